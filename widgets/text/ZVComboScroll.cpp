/*
 * Shows a column of text rows through a camera and turns presses on it into scrolling or a single
 * result. Construction fixes the geometry in pixels and the scale to window units, and OnCreate
 * then fits, measures and places the texts, which needs the fonts. Eye height 0 shows the first
 * row at the top, and the eye goes negative as the list scrolls down. Presses and moves feed
 * m_kinetics, stepped in OnPaint, which works on the list through the host methods such as
 * ScrollTo. Finish ends all this by setting m_done, and from then on just SlideTo is meant to move
 * the view.
 */
#include "widgets/text/ZVComboScroll.h"

#include <algorithm>
#include <cmath>

#include "framework/gl/GLCamera.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/text/ZVComboWin.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/list/ZVWScroll.h"
#include "widgets/skin/ZVWinSkin.h"

namespace {

const uint8_t HIGHLIGHT_RGBA[4] = {80, 100, 120, 255};
constexpr float ROW_FACTOR = 1.3f;
constexpr int TEXT_LEFT_PIXELS = 6;

// Reads the layout globals at the time of the call, so each list starts with the values in force
// when it is built.
ZVKineticMetrics LayoutMetrics() {
  return ZVKineticMetrics{g_drag_threshold, g_click_slop, g_overshoot_base, g_anim_base_ms / 6,
                          g_inertia_ms};
}

// Division rounding towards minus infinity: a press in the overshoot above
// the first row is row -1, not row 0.
int FloorDiv(int a, int b) {
  // C++ division truncates towards zero: -5 / 18 gives 0 with remainder -5, and the differing
  // signs make it -1. An exact -18 / 18 has no remainder and stays -1.
  const int q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int ScreenHeight() {
  int width, height;
  GLWindowManager::ScreenSize(&width, &height);
  return height;
}

}  // namespace

// At least 1, because the row height is a divisor in Press and DrawRowsInView.
int ZVComboScroll::RowHeightFor(int fontSize) {
  return std::max(1, static_cast<int>(static_cast<float>(fontSize) * ROW_FACTOR));
}

// With 18-pixel rows on a 768-pixel screen the limit is 18 + (384 / 18) * 18 = 396, or 22 rows. A
// shorter list gets just its own rows, and an empty one gets 0.
int ZVComboScroll::VisibleHeight(int itemCount, int rowHeight, int screenHeight) {
  const int row = std::max(1, rowHeight);
  return std::min(std::max(0, itemCount) * row, row + ((screenHeight / 2) / row) * row);
}

ZVComboScroll::ZVComboScroll(ZVComboBox* box, const std::vector<std::u16string>& items,
                             const std::string& fontFile, int fontSize, ZVComboWin* parent,
                             ZVComboBox::Callback selectHandler, void* user)
    : m_kinetics(this, LayoutMetrics()),
      m_popup(parent),
      m_clock(box->GetClock()),
      m_fontFile(fontFile),
      m_fontSize(fontSize),
      m_rowHeight(RowHeightFor(fontSize)),
      m_onSelect(selectHandler),
      m_onSelectUser(user) {
  // m_itemStrings, m_anchors and, after OnCreate, m_itemTexts run in parallel: one index names the
  // same row in each.
  for (const std::u16string& item : items) m_itemStrings.push_back(ZVFontText(item));
  const int count = static_cast<int>(items.size());
  m_contentHeight = count * m_rowHeight;
  m_visibleHeight = VisibleHeight(count, m_rowHeight, ScreenHeight());
  // The visible height spans 2 window units, from -1 to 1. An empty list has no height to divide
  // by and takes 1.
  m_unitsPerPixel = m_visibleHeight > 0 ? 2.0f / m_visibleHeight : 1.0f;
  const float rowUnits = m_rowHeight * m_unitsPerPixel;
  // The centre of row i, counted down from the top edge at 1. Five 18-pixel rows make 90 pixels,
  // so a row is 0.4 units and the centres run from 0.8 to -0.8. The horizontal part waits for the
  // text widths in OnCreate.
  for (int i = 0; i < count; ++i) m_anchors.emplace_back(0.0f, 1 - rowUnits / 2 - i * rowUnits);
  m_kinetics.SetClock(m_clock);
  m_kinetics.SetExtent(m_visibleHeight, m_contentHeight);
  const GLRect boxRect = box->GetAbsoluteRect();
  // Two pixels narrower than the box and set in by one, which leaves the pop-up's 1-pixel border
  // uncovered.
  Create(boxRect.right - boxRect.left - 2, m_visibleHeight, parent);
  SetPosition(1, 1);
  // Every press comes here while the pop-up exists: one outside closes it.
  SetCapture(true);
}

ZVComboScroll::~ZVComboScroll() {
  // The bar is the pop-up's child, not ours: it may be gone already.
  if (ZVWScroll* bar = GetScrollBar()) bar->Destroy();
}

// m_scrollBar is not cleared when the bar goes, so the pointer is checked against the live windows
// here. Callers must expect null, also before OnCreate.
ZVWScroll* ZVComboScroll::GetScrollBar() {
  return m_scrollBar != nullptr && GLIsWindow(m_scrollBar) ? m_scrollBar : nullptr;
}

void ZVComboScroll::SetSelectCallback(ZVComboBox::Callback fn, void* user) {
  m_onSelect = fn;
  m_onSelectUser = user;
}

// Must run once per list: it appends to m_itemTexts and shifts the anchors in place.
void ZVComboScroll::OnCreate(GLWindow*, GLCamera* camera) {
  m_camera = camera;
  int width, height;
  GetSize(&width, &height);
  const float a = GetAspect();
  // A long item is cut to end as far from the right edge as it starts from
  // the left, and clear of the scroll bar when the list scrolls.
  const int barWidth = g_win_rects.rect[WIN_SCROLL_UP].Width();
  const bool scrolls = m_contentHeight > m_visibleHeight;
  const int room = width - 2 * TEXT_LEFT_PIXELS - (scrolls ? barWidth + 2 : 0);
  for (size_t i = 0; i < m_itemStrings.size(); ++i) {
    auto text = std::make_unique<GLText>();
    text->SetFont(m_fontFile, m_fontSize);
    // The cut string replaces the full one, so the width measured next is that of the text really
    // drawn.
    m_itemStrings[i] = ZVFitText(*text, m_itemStrings[i], room);
    const int textWidth = text->GetPixelWidth(m_itemStrings[i]);
    // The text is centred on its anchor, so the anchor lies half the text plus the margin from the
    // left edge. In a window 200 wide, a text of 88 gives 100 / 200, or -a / 2, which is pixel 50
    // = 6 + 44.
    if (width > 0) m_anchors[i].first = -a + static_cast<float>(textWidth + 2 * TEXT_LEFT_PIXELS) / width * a;
    // Each entry centred in its row descenders and all, so the last one
    // stays clear of the pop-up's frame.
    m_anchors[i].second += text->GetPixelLineDrop() * m_unitsPerPixel;
    m_itemTexts.push_back(std::move(text));
  }
  // Made even when every row fits; its scroll range is then 0.
  m_scrollBar = new ZVWScroll(barWidth, m_visibleHeight, width - barWidth - 2, 0, m_popup,
                              std::max(0, m_contentHeight - m_visibleHeight));
  const uint8_t* c = g_win_rects.scrollColor;
  // The first colour byte lands in the lowest bits. The cast keeps the top byte from being shifted
  // into the sign bit of an int.
  m_scrollBar->SetColor(c[0] | c[1] << 8 | c[2] << 16 | static_cast<uint32_t>(c[3]) << 24);
  if (m_clock != nullptr) m_scrollBar->SetClock(m_clock);
  BuildHighlight(a);
}

// Builds the quad once, over the first row's place; OnPaint shifts it by m_highlightY to the
// pressed row.
void ZVComboScroll::BuildHighlight(float aspect) {
  const float bottom = 1 - m_rowHeight * m_unitsPerPixel;
  ZVColorVertex quad[4];
  const float corners[4][2] = {{-aspect, bottom}, {-aspect, 1}, {aspect, bottom}, {aspect, 1}};
  for (int i = 0; i < 4; ++i) {
    std::copy(HIGHLIGHT_RGBA, HIGHLIGHT_RGBA + 4, quad[i].rgba);
    quad[i].x = corners[i][0];
    quad[i].y = corners[i][1];
  }
  m_highlight.SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
}

// Eye and target move together so that the view keeps looking straight at the rows. The sign turns
// for the bar, which counts pixels down from the top.
void ZVComboScroll::ScrollTo(float y) {
  if (m_camera != nullptr) {
    m_camera->SetEye(0, y, GLCAMERA_EYE_Z);
    m_camera->SetTarget(0, y, 0);
  }
  if (ZVWScroll* bar = GetScrollBar()) bar->SetScroll(m_kinetics.PixelsOf(-y));
}

// Moves the camera alone, leaving the bar and m_kinetics as they are. m_restEye is 0 until Finish
// stores the eye, so the opening slides from the top of the list.
void ZVComboScroll::SlideTo(int pixels) {
  if (m_camera == nullptr) return;
  const float y = m_restEye - pixels * m_unitsPerPixel;
  m_camera->SetEye(0, y, GLCAMERA_EYE_Z);
  m_camera->SetTarget(0, y, 0);
}

void ZVComboScroll::OnPaint(GLWindow*, GLCamera*, int) {
  // After the result the view only follows the closing pop-up.
  if (!m_done) m_kinetics.Step();
  if (m_highlightOn) {
    m_highlight.Translate(0, m_highlightY, 0);
    m_highlight.Draw();
  }
  DrawRowsInView();
}

// Only the rows the view shows: a long list costs no more a frame than a
// short one.
void ZVComboScroll::DrawRowsInView() {
  m_drawn = 0;
  const int count = static_cast<int>(m_itemTexts.size());
  if (count == 0) return;
  // Pixels from the top of the content to the top of the view. With 18-pixel rows, 90 visible and
  // an eye of -1, top is 45, so rows 2 (45 / 18 = 2.5) to 7 (135 / 18 = 7.5) are drawn. The clamps
  // take care of overshoot, and a view wholly past the end draws nothing.
  const float top = -GetEyeY() / m_unitsPerPixel;
  const int first = std::max(0, static_cast<int>(std::floor(top / m_rowHeight)));
  const int last =
      std::min(count - 1, static_cast<int>(std::floor((top + m_visibleHeight) / m_rowHeight)));
  for (int i = first; i <= last; ++i) {
    m_itemTexts[i]->Translate(m_anchors[i].first, m_anchors[i].second, 0);
    m_itemTexts[i]->Draw(m_itemStrings[i]);
    ++m_drawn;
  }
}

void ZVComboScroll::Press(const GLPoint* point) {
  if (m_done) return;
  int width, height;
  GetSize(&width, &height);
  const bool inside = point->x >= 0 && point->x < width && point->y >= 0 && point->y < height;
  if (!inside) {
    Finish(-1);
    return;
  }
  m_kinetics.Press(point->y);
  const float eye = GetEyeY();
  // Zero or negative unless the list is pulled past its top, so subtracting it turns a view
  // position into a content position. Scrolled down by 45, a press at 10 is at 55, in row 3 of
  // 18-pixel rows.
  const int scrolled = m_kinetics.PixelsOf(eye);
  m_highlightRow = FloorDiv(point->y - scrolled, m_rowHeight);
  // In that example row 3 starts at 54, 9 pixels below the view's top, so the highlight sits 9
  // pixels under the eye's offset. It is fixed to the content and scrolls with its row.
  m_highlightY = eye - m_unitsPerPixel * static_cast<float>(scrolled + m_highlightRow * m_rowHeight);
  m_highlightOn = true;
}

// The row is the one found at the press, not at the click's point. A press that became a drag
// chooses nothing.
void ZVComboScroll::Click() {
  if (m_done || !m_kinetics.IsTracking() || m_kinetics.IsDragging()) return;
  Finish(m_highlightRow);
}

// State is set before the handler runs, because the handler may start closing the pop-up, and
// SlideTo then measures from m_restEye. Detach makes the handler null.
void ZVComboScroll::Finish(int index) {
  m_done = true;
  m_restEye = GetEyeY();
  if (m_onSelect != nullptr) m_onSelect(index, m_onSelectUser);
}

void ZVComboScroll::OnMouseDown(GLWindow*, int button, const GLPoint* point, int) {
  if (button == GLW_BUTTON_LEFT) Press(point);
}

void ZVComboScroll::OnMouseUp(GLWindow*, int, const GLPoint*, int) {
  if (!m_done) m_kinetics.Release(ZVKineticScroll::MOUSE);
}

void ZVComboScroll::OnClick(GLWindow*, int button, const GLPoint*, int) {
  if (button == GLW_BUTTON_LEFT) Click();
}

void ZVComboScroll::OnMouseMove(GLWindow*, const GLPoint* point, int) {
  if (!m_done) m_kinetics.Move(point->y);
}

// The pointer family mirrors the mouse, flick included.
void ZVComboScroll::OnPointerDown(GLWindow*, int, const GLPoint* point, int) { Press(point); }

void ZVComboScroll::OnPointerUp(GLWindow*, int, const GLPoint*, int) {
  if (!m_done) m_kinetics.Release(ZVKineticScroll::MOUSE);
}

void ZVComboScroll::OnPointerClick(GLWindow*, int, const GLPoint*) { Click(); }

void ZVComboScroll::OnPointerMove(GLWindow*, int, const GLPoint* point) {
  if (!m_done) m_kinetics.Move(point->y);
}

float ZVComboScroll::GetEyeY() {
  if (m_camera == nullptr) return 0;
  float x, y, z;
  m_camera->GetEye(&x, &y, &z);
  return y;
}

float ZVComboScroll::GetAppliedEyeY() {
  if (m_camera == nullptr) return 0;
  float x, y, z;
  m_camera->GetAppliedEye(&x, &y, &z);
  return y;
}

// The list holds the capture itself; only another holder keeps its gesture.
bool ZVComboScroll::IsCaptureHeld() {
  GLWindow* capture = GLGetCapture();
  return capture != nullptr && capture != this;
}

// Hides the highlight but keeps m_highlightRow; Click refuses a dragged press by itself.
void ZVComboScroll::BeginDrag() { m_highlightOn = false; }

// The capture stays: the next press outside must still come here.
void ZVComboScroll::EndPress() {}

void ZVComboScroll::FadeBar() {
  if (ZVWScroll* bar = GetScrollBar()) bar->FadeIfShown();
}
