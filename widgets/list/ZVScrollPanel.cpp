/*
 * Turns input on the panel and its children into calls on the kinetic scroller, which calls back
 * through the host methods to move the camera and the bar. Children's events are first shifted
 * into panel pixels, so a gesture reads the same wherever it began. Each paint then advances the
 * running tween by one step. UpdateContent must run once the children exist, because until then
 * the content height is 0 and there is no bar.
 */
#include "widgets/list/ZVScrollPanel.h"

#include <algorithm>
#include <cstdint>

#include "framework/gl/GLCamera.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWScroll.h"
#include "widgets/skin/ZVWinSkin.h"

namespace {

// The scroller keeps a copy of these values, so a later change of the layout globals does not
// reach a panel that already exists.
ZVKineticMetrics LayoutMetrics() {
  return ZVKineticMetrics{g_drag_threshold, g_click_slop, g_overshoot_base, g_anim_base_ms / 6,
                          g_inertia_ms};
}

// A child's event point in panel pixels.
GLPoint ToPanelPoint(GLWindow* child, const GLPoint* point) {
  // A point at y 5 in a child whose top is 80 becomes y 85. Without the shift, a drag threshold
  // measured across two children would compare unrelated origins.
  GLPoint out = *point;
  const GLRect rect = child->GetRect();
  out.x += rect.left;
  out.y += rect.top;
  return out;
}

ZVScrollPanel* PanelOf(void* user) { return static_cast<ZVScrollPanel*>(user); }

void ForwardMouseDown(GLWindow* child, int button, const GLPoint* point, int keys, void* user) {
  const GLPoint p = ToPanelPoint(child, point);
  PanelOf(user)->OnMouseDown(child, button, &p, keys);
}
void ForwardMouseUp(GLWindow* child, int button, const GLPoint* point, int keys, void* user) {
  const GLPoint p = ToPanelPoint(child, point);
  PanelOf(user)->OnMouseUp(child, button, &p, keys);
}
void ForwardMouseMove(GLWindow* child, const GLPoint* point, int keys, void* user) {
  const GLPoint p = ToPanelPoint(child, point);
  PanelOf(user)->OnMouseMove(child, &p, keys);
}
void ForwardPointerDown(GLWindow* child, int id, const GLPoint* point, int extra, void* user) {
  const GLPoint p = ToPanelPoint(child, point);
  PanelOf(user)->OnPointerDown(child, id, &p, extra);
}
void ForwardPointerUp(GLWindow* child, int id, const GLPoint* point, int extra, void* user) {
  const GLPoint p = ToPanelPoint(child, point);
  PanelOf(user)->OnPointerUp(child, id, &p, extra);
}
void ForwardPointerMove(GLWindow* child, int id, const GLPoint* point, void* user) {
  const GLPoint p = ToPanelPoint(child, point);
  PanelOf(user)->OnPointerMove(child, id, &p);
}

}  // namespace

ZVScrollPanel::ZVScrollPanel(int width, int height, int x, int y, GLWindow* parent)
    : m_kinetics(this, LayoutMetrics()) {
  // Set before Create, so that any callback finds the real units per pixel instead of the initial
  // 1. A content height of 0 leaves no scroll range yet.
  m_kinetics.SetExtent(height, 0);
  Create(width, height, parent);
  SetPosition(x, y);
}

ZVScrollPanel::~ZVScrollPanel() {
  // The bar is a child of our parent, not ours: it may be gone already.
  if (ZVWScroll* bar = GetScrollBar()) bar->Destroy();
}

ZVWScroll* ZVScrollPanel::GetScrollBar() {
  // m_scrollBar is not cleared when the bar is destroyed elsewhere, so the pointer has to pass
  // this test before it is used.
  return m_scrollBar != nullptr && GLIsWindow(m_scrollBar) ? m_scrollBar : nullptr;
}

void ZVScrollPanel::SetClock(GLTweenClock clock) {
  // Kept as well as passed on, because UpdateContent builds a new bar that needs the same clock.
  m_clock = clock;
  m_kinetics.SetClock(clock);
  if (ZVWScroll* bar = GetScrollBar()) bar->SetClock(clock);
}

void ZVScrollPanel::SetDragStartCallback(DragStartCallback fn, void* user) {
  m_onDragStart = fn;
  m_onDragStartUser = user;
}

void ZVScrollPanel::Adopt(GLWindow* child) {
  child->SetOnMouseDown(&ForwardMouseDown, this);
  child->SetOnMouseUp(&ForwardMouseUp, this);
  child->SetOnMouseMove(&ForwardMouseMove, this);
  child->SetOnPointerDown(&ForwardPointerDown, this);
  child->SetOnPointerUp(&ForwardPointerUp, this);
  child->SetOnPointerMove(&ForwardPointerMove, this);
  // The lowest bottom edge seen so far: children ending at 40, 120 and 80 give 120. It never
  // shrinks, even when a later call finds fewer children.
  m_contentHeight = std::max(m_contentHeight, child->GetRect().bottom);
}

void ZVScrollPanel::UpdateContent() {
  GLLockWindows();
  unsigned count = 0;
  GLWindow* const* windows = GLGetWindowList(&count);
  for (unsigned i = 0; i < count; ++i) {
    // Direct children only; a grandchild keeps its own handlers.
    if (windows[i] != nullptr && windows[i]->GetParent() == this) Adopt(windows[i]);
  }
  GLUnlockWindows();

  // The pointer is overwritten below, so the old bar has to go first or the parent would keep
  // both.
  if (ZVWScroll* bar = GetScrollBar()) bar->Destroy();
  const GLRect rect = GetRect();
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  m_kinetics.SetExtent(height, m_contentHeight);
  const int barWidth = g_win_rects.rect[WIN_SCROLL_UP].Width();
  // Made a child of the parent, since the panel's moving camera would carry a bar of its own along
  // with the content. With the panel's left at 10, a width of 300 and a bar 6 wide, x is 302,
  // which leaves 2 pixels at the right edge.
  m_scrollBar = new ZVWScroll(barWidth, height, rect.left + width - barWidth - 2, rect.top,
                              GetParent(), std::max(0, m_contentHeight - height));
  const uint8_t* c = g_win_rects.scrollColor;
  // Packs the first byte lowest: 1, 2, 3, 4 become 0x04030201. The cast keeps the top byte from
  // being shifted into an int's sign bit.
  m_scrollBar->SetColor(c[0] | c[1] << 8 | c[2] << 16 | static_cast<uint32_t>(c[3]) << 24);
  if (m_clock != nullptr) m_scrollBar->SetClock(m_clock);
}

void ZVScrollPanel::ScrollTo(float y) {
  if (m_camera != nullptr) {
    m_camera->SetEye(0, y, GLCAMERA_EYE_Z);
    // The target moves with the eye, so the view slides without tilting.
    m_camera->SetTarget(0, y, 0);
  }
  // The eye goes negative down the content while the bar counts positive pixels: in a panel 256
  // high, y = -0.5 is pixel 64.
  if (ZVWScroll* bar = GetScrollBar()) bar->SetScroll(m_kinetics.PixelsOf(-y));
}

void ZVScrollPanel::OnCreate(GLWindow*, GLCamera* camera) { m_camera = camera; }

void ZVScrollPanel::OnPaint(GLWindow*, GLCamera*, int) { m_kinetics.Step(); }

void ZVScrollPanel::OnMouseDown(GLWindow*, int button, const GLPoint* point, int) {
  // Other buttons start no press, so the moves that follow them are ignored by the scroller.
  if (button == GLW_BUTTON_LEFT) m_kinetics.Press(point->y);
}

void ZVScrollPanel::OnMouseUp(GLWindow*, int, const GLPoint*, int) {
  m_kinetics.Release(ZVKineticScroll::MOUSE);
}

void ZVScrollPanel::OnMouseMove(GLWindow*, const GLPoint* point, int) {
  m_kinetics.Move(point->y);
}

void ZVScrollPanel::OnPointerDown(GLWindow*, int, const GLPoint* point, int) {
  m_kinetics.Press(point->y);
}

// The panel's flick is the same sixteen last steps for both input families.
void ZVScrollPanel::OnPointerUp(GLWindow*, int, const GLPoint*, int) {
  m_kinetics.Release(ZVKineticScroll::MOUSE);
}

void ZVScrollPanel::OnPointerMove(GLWindow*, int, const GLPoint* point) {
  m_kinetics.Move(point->y);
}

float ZVScrollPanel::GetEyeY() {
  // Before OnCreate there is no camera, and the panel counts as being at the top.
  if (m_camera == nullptr) return 0;
  float x, y, z;
  m_camera->GetEye(&x, &y, &z);
  return y;
}

// A drag starts from this eye, the one on screen, so the content does not jump when the threshold
// is passed.
float ZVScrollPanel::GetAppliedEyeY() {
  if (m_camera == nullptr) return 0;
  float x, y, z;
  m_camera->GetAppliedEye(&x, &y, &z);
  return y;
}

bool ZVScrollPanel::IsCaptureHeld() { return GLGetCapture() != nullptr; }

void ZVScrollPanel::BeginDrag() {
  SetCapture(true);
  if (m_onDragStart != nullptr) m_onDragStart(m_onDragStartUser);
}

void ZVScrollPanel::EndPress() {
  // Release calls this even for a press that was never followed, so a capture held by another
  // window must be left alone.
  if (HasCapture()) SetCapture(false);
}

void ZVScrollPanel::FadeBar() {
  if (ZVWScroll* bar = GetScrollBar()) bar->FadeIfShown();
}
