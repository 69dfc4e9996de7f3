/*
 * Builds the rows and the bar when the list is created, then scrolls them. A press, move or
 * release on a row or its control reaches a forwarder, which shifts the point into list pixels and
 * calls the list's own handler; presses and moves go on to m_kinetics as a vertical position.
 * Painting steps m_kinetics, which works back on the list through the host methods at the end:
 * they read the camera, take and give up the capture and fade the bar. ScrollTo moves camera and
 * bar together.
 */
#include "widgets/list/ZVWList.h"

#include <algorithm>

#include "framework/gl/GLCamera.h"
#include "framework/gl/GLWindowManager.h"
#include "model/UIRecords.h"
#include "widgets/list/ZVRowKind.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWScroll.h"
#include "widgets/skin/ZVWinSkin.h"
#include "widgets/list/ZVWindow.h"

namespace {

ZVKineticMetrics LayoutMetrics() {
  return ZVKineticMetrics{g_drag_threshold, g_click_slop, g_overshoot_base, g_anim_base_ms / 6,
                          g_inertia_ms};
}

// An event point of a row, or of a control inside a row, in list pixels.
GLPoint ToListPoint(GLWindow* sender, const GLPoint* point) {
  // A row's rectangle is relative to the list, a control's to its row, so a control needs both
  // offsets: y 5 in a control at top 10 of a row at top 120 gives 135. IsInRow tells the two
  // apart, since a row is a ZVWListElement as well and adding its parent's offset would include
  // the list's own position.
  GLPoint out = *point;
  const GLRect own = sender->GetRect();
  out.x += own.left;
  out.y += own.top;
  auto* element = dynamic_cast<ZVWListElement*>(sender);
  if (element != nullptr && element->IsInRow() && sender->GetParent() != nullptr) {
    const GLRect row = sender->GetParent()->GetRect();
    out.x += row.left;
    out.y += row.top;
  }
  return out;
}

// user must be the exact ZVWList pointer that InstallForwarders passes: a base class pointer sent
// through void* could come back pointing at the wrong part of the object.
void ForwardMouseDown(GLWindow* sender, int button, const GLPoint* point, int keys, void* user) {
  const GLPoint p = ToListPoint(sender, point);
  static_cast<ZVWList*>(user)->OnMouseDown(sender, button, &p, keys);
}

void ForwardMouseUp(GLWindow* sender, int button, const GLPoint* point, int keys, void* user) {
  const GLPoint p = ToListPoint(sender, point);
  static_cast<ZVWList*>(user)->OnMouseUp(sender, button, &p, keys);
}

void ForwardMouseMove(GLWindow* sender, const GLPoint* point, int keys, void* user) {
  const GLPoint p = ToListPoint(sender, point);
  static_cast<ZVWList*>(user)->OnMouseMove(sender, &p, keys);
}

void ForwardPointerDown(GLWindow* sender, int id, const GLPoint* point, int extra, void* user) {
  const GLPoint p = ToListPoint(sender, point);
  static_cast<ZVWList*>(user)->OnPointerDown(sender, id, &p, extra);
}

void ForwardPointerUp(GLWindow* sender, int id, const GLPoint* point, int extra, void* user) {
  const GLPoint p = ToListPoint(sender, point);
  static_cast<ZVWList*>(user)->OnPointerUp(sender, id, &p, extra);
}

void ForwardPointerMove(GLWindow* sender, int id, const GLPoint* point, void* user) {
  const GLPoint p = ToListPoint(sender, point);
  static_cast<ZVWList*>(user)->OnPointerMove(sender, id, &p);
}

}  // namespace

ZVWList::ZVWList(UIWindowRecord* record, int width, int height, int x, int y, ZVWindow* owner,
                 ZVWElement::ItemCallback itemCallback, void* itemUser,
                 ZVWElement::OpenCallback openCallback, void* openUser)
    : m_record(record),
      m_kinetics(this, LayoutMetrics()),
      m_onItem(itemCallback),
      m_onItemUser(itemUser),
      m_onOpen(openCallback),
      m_onOpenUser(openUser),
      m_owner(owner) {
  Create(width, height, owner);
  SetPosition(x, y);
  m_left = x;
  m_top = y;
}

ZVWList::~ZVWList() {
  // The bar is the window's child, not ours: it may be gone already.
  if (ZVWScroll* bar = LiveScrollBar()) bar->Destroy();
}

// m_scrollBar keeps its old value when the window destroys the bar, so the list checks it here
// before each use.
ZVWScroll* ZVWList::LiveScrollBar() {
  return m_scrollBar != nullptr && GLIsWindow(m_scrollBar) ? m_scrollBar : nullptr;
}

// The clock is also stored, because the bar may not exist yet; BuildScrollBar hands it on then.
void ZVWList::SetClock(GLTweenClock clock) {
  m_clock = clock;
  m_kinetics.SetClock(clock);
  if (ZVWScroll* bar = LiveScrollBar()) bar->SetClock(clock);
}

void ZVWList::ActivateAll() {
  for (ZVWElement* row : m_rows) row->Activate();
}

void ZVWList::DeactivateAll() {
  for (ZVWElement* row : m_rows) row->Deactivate();
}

// Storing the pair lets BuildRows give it to rows made after this call.
void ZVWList::SetOpenCallbackAll(ZVWElement::OpenCallback callback, void* user) {
  m_onOpen = callback;
  m_onOpenUser = user;
  for (ZVWElement* row : m_rows) row->SetOpenCallback(callback, user);
}

// Rows come before the bar, whose overflow depends on their summed height. SetExtent between them
// gives the kinetics the list's height even when there is no record and so no rows.
void ZVWList::OnCreate(GLWindow*, GLCamera* camera) {
  m_camera = camera;
  int w, h;
  GetSize(&w, &h);
  if (m_record != nullptr) BuildRows(w, h);
  m_kinetics.SetExtent(h, m_kinetics.GetContentHeight());
  if (m_record != nullptr) BuildScrollBar(w, h);
  // Without rows, or with a last row that can never be made, no row will
  // report the list ready.
  if (m_onItem != nullptr && (m_rows.empty() || m_rows.back()->IsRefused())) m_onItem(m_onItemUser);
}

// Stacks the rows from the top: heights 40, 40 and 60 give tops 0, 40 and 80 and a content height
// of 140. A negative widget count is taken as zero.
void ZVWList::BuildRows(int width, int height) {
  const int count = std::max(0, m_record->m_widget_count);
  const int skinRow = g_win_rects.rect[WIN_ROW_0].Height();
  int y = 0;
  for (int i = 0; i < count; ++i) {
    UIWidgetRecord* widget = &m_record->m_widgets[i];
    const int rowHeight =
        ZVRowHeightForRule(ZVRowKindOf(widget->m_kind).height, height, skinRow,
                           g_switch_height, g_rgb_height);
    const bool last = i == count - 1;
    // Only the last row gets the item callback, so the owner hears once, not once per row; odd
    // indexes are shaded.
    auto* row = new ZVWElement(widget, width, rowHeight, 0, y, (i & 1) != 0,
                               last ? m_onItem : nullptr, last ? m_onItemUser : nullptr, this);
    InstallForwarders(row);
    m_rows.push_back(row);
    y += rowHeight;
  }
  for (ZVWElement* row : m_rows) row->SetOpenCallback(m_onOpen, m_onOpenUser);
  m_kinetics.SetExtent(height, y);
}

void ZVWList::InstallForwarders(ZVWElement* row) {
  row->SetOnMouseDown(&ForwardMouseDown, this);
  row->SetOnMouseUp(&ForwardMouseUp, this);
  row->SetOnMouseMove(&ForwardMouseMove, this);
  row->SetOnPointerDown(&ForwardPointerDown, this);
  row->SetOnPointerUp(&ForwardPointerUp, this);
  row->SetOnPointerMove(&ForwardPointerMove, this);
}

// The bar is placed in the owner's pixels, 2 short of the list's right edge: a list at left 10,
// 300 wide, puts a 12 pixel bar at 296. Content of 900 in a height of 600 overflows by 300,
// shorter content by 0.
void ZVWList::BuildScrollBar(int width, int height) {
  const int barWidth = g_win_rects.rect[WIN_SCROLL_UP].Width();
  const int overflow = std::max(0, m_kinetics.GetContentHeight() - height);
  m_scrollBar = new ZVWScroll(barWidth, height, m_left + width - barWidth - 2, m_top,
                              m_owner, overflow);
  const uint8_t* c = g_win_rects.scrollColor;
  // The first byte lands lowest: 1, 2, 3, 4 becomes 0x04030201. The cast keeps a last byte of 128
  // or more from being shifted into the sign bit of an int.
  m_scrollBar->SetColor(c[0] | c[1] << 8 | c[2] << 16 | static_cast<uint32_t>(c[3]) << 24);
  if (m_clock != nullptr) m_scrollBar->SetClock(m_clock);
}

// Eye and target move together, so the view shifts without tilting. y is in camera units and falls
// as the list scrolls down, while the bar takes positive whole pixels: y -3 at 0.25 units per
// pixel is 12.
void ZVWList::ScrollTo(float y) {
  if (m_camera != nullptr) {
    m_camera->SetEye(0, y, GLCAMERA_EYE_Z);
    m_camera->SetTarget(0, y, 0);
  }
  if (ZVWScroll* bar = LiveScrollBar()) bar->SetScroll(static_cast<int>(-y / m_kinetics.GetUnitsPerPixel()));
}

void ZVWList::OnPaint(GLWindow*, GLCamera*, int) { m_kinetics.Step(); }

void ZVWList::OnMouseDown(GLWindow*, int button, const GLPoint* point, int) {
  if (button == GLW_BUTTON_LEFT) m_kinetics.Press(point->y);
}

void ZVWList::OnMouseUp(GLWindow*, int, const GLPoint*, int) {
  m_kinetics.Release(ZVKineticScroll::MOUSE);
}

void ZVWList::OnMouseMove(GLWindow*, const GLPoint* point, int) { m_kinetics.Move(point->y); }

void ZVWList::OnPointerDown(GLWindow*, int, const GLPoint* point, int) {
  m_kinetics.Press(point->y);
}

void ZVWList::OnPointerUp(GLWindow*, int, const GLPoint*, int) {
  m_kinetics.Release(ZVKineticScroll::POINTER);
}

void ZVWList::OnPointerMove(GLWindow*, int, const GLPoint* point) { m_kinetics.Move(point->y); }

// Until OnCreate has stored the camera the eye counts as 0, the unscrolled position.
float ZVWList::GetEyeY() {
  if (m_camera == nullptr) return 0;
  float x, y, z;
  m_camera->GetEye(&x, &y, &z);
  return y;
}

float ZVWList::GetAppliedEyeY() {
  if (m_camera == nullptr) return 0;
  float x, y, z;
  m_camera->GetAppliedEye(&x, &y, &z);
  return y;
}

// True for a capture held by any window, not just by this list.
bool ZVWList::IsCaptureHeld() { return GLGetCapture() != nullptr; }

void ZVWList::BeginDrag() {
  SetCapture(true);
  // No row may take the release that ends the drag for a click.
  for (ZVWElement* row : m_rows) row->Clear();
}

void ZVWList::EndPress() { SetCapture(false); }

void ZVWList::FadeBar() {
  if (ZVWScroll* bar = LiveScrollBar()) bar->FadeIfShown();
}
