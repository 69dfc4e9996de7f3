/*
 * Opens and closes a drop-down window by animating its height. The constructor picks the side of
 * the box and the full size, creates the window one pixel high with the list inside, and starts
 * the opening tween. From then on OnPaint drives everything: it samples the running tween and
 * hands the height to Follow, which resizes the window and keeps the edge at the box in place.
 * Close swaps in the shrinking tween, whose end callback destroys the window.
 */
#include "widgets/text/ZVComboWin.h"

#include <algorithm>

#include "framework/gl/GLWindowManager.h"
#include "widgets/text/ZVComboScroll.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVSkinQuad.h"

namespace {

const uint8_t BACKGROUND_RGBA[4] = {0, 0, 0, 220};
const uint8_t OUTLINE_NEW[4] = {0, 0, 0, 255};
const uint8_t OUTLINE_SHOWN[4] = {95, 95, 95, 255};
// An upward pop-up overlaps the box by two pixels until it is this close to
// its full height.
constexpr int UPWARD_OVERLAP_END = 8;

}  // namespace

// Five 18-pixel rows need 92 pixels. On a 768-pixel screen a box ending at 600 gets them below, as
// 692 is less than 768; one ending at 700 would reach 792, so the pop-up goes above. Just touching
// the bottom also counts as not fitting.
ZVComboPlacement ZVComboPlacement::For(int itemCount, int rowHeight, int screenHeight,
                                       const GLRect& boxRect) {
  ZVComboPlacement p;
  p.listHeight = ZVComboScroll::VisibleHeight(itemCount, rowHeight, screenHeight) + 2;
  p.below = p.listHeight + boxRect.bottom < screenHeight;
  p.x = boxRect.left;
  p.y = p.below ? boxRect.bottom : boxRect.top;
  p.width = boxRect.right - boxRect.left;
  return p;
}

ZVComboWin::ZVComboWin(ZVComboBox* box, const std::vector<std::u16string>& items,
                       const std::string& fontFile, int fontSize,
                       ZVComboBox::Callback selectHandler, void* user) {
  int screenWidth, screenHeight;
  GLWindowManager::ScreenSize(&screenWidth, &screenHeight);
  const ZVComboPlacement place =
      ZVComboPlacement::For(static_cast<int>(items.size()), ZVComboScroll::RowHeightFor(fontSize),
                            screenHeight, box->GetAbsoluteRect());
  // OnCreate needs these: BuildDrawables picks the open side by m_below and divides by
  // m_listHeight.
  m_below = place.below;
  m_width = place.width;
  m_listHeight = place.listHeight;
  m_x = place.x;
  m_y = place.y;

  m_openTween.SetCurve(0, 0.75f, 0, 0.75f);
  m_openTween.SetDuration(g_anim_base_ms / 8);
  m_openTween.SetRange(1, static_cast<float>(m_listHeight));
  m_closeTween.SetCurve(0.75f, 0, 0.75f, 0);
  m_closeTween.SetDuration(static_cast<int>(g_anim_base_ms / 12));
  m_closeTween.SetEndCallback(&ZVComboWin::OnCloseEnd, this);
  m_openTween.SetClock(box->GetClock());
  m_closeTween.SetClock(box->GetClock());

  // One pixel high, matching the initial m_height and the start of the opening tween.
  Create(m_width, 1, nullptr);
  SetPosition(m_x, m_y);
  // The list works out its own height with the same row and screen rules, so it comes to
  // m_listHeight - 2. Change the rules in one place for both.
  m_scroll = new ZVComboScroll(box, items, fontFile, fontSize, this, selectHandler, user);
  m_openTween.Start();
}

// Later calls do nothing, so a running close is not started again from a new height.
void ZVComboWin::Close() {
  if (m_closing) return;
  m_closing = true;
  // A close during the opening shrinks from the height reached.
  m_openTween.Stop();
  m_closeTween.SetRange(static_cast<float>(m_height), 1);
  m_closeTween.Start();
}

void ZVComboWin::Detach() {
  // The list may already be destroyed while m_scroll still points to it, hence the window check.
  // Detaching does not close the pop-up.
  if (m_scroll != nullptr && GLIsWindow(m_scroll)) m_scroll->SetSelectCallback(nullptr, nullptr);
  SetOnDestroy(nullptr, nullptr);
}

void ZVComboWin::OnCloseEnd(GLTween*, float, void* user) {
  static_cast<ZVComboWin*>(user)->Destroy();
}

void ZVComboWin::OnCreate(GLWindow*, GLCamera*) { BuildDrawables(OUTLINE_NEW); }

void ZVComboWin::OnResize(GLWindow*, GLCamera*) { BuildDrawables(OUTLINE_SHOWN); }

void ZVComboWin::BuildDrawables(const uint8_t outline[4]) {
  int width, height;
  GetSize(&width, &height);
  // The height is a divisor below; with none, the previous drawables stay.
  if (height <= 0) return;
  const float a = GetAspect();
  ZVColorVertex quad[4];
  const float corners[4][2] = {{-a, -1}, {-a, 1}, {a, -1}, {a, 1}};
  for (int i = 0; i < 4; ++i) {
    std::copy(BACKGROUND_RGBA, BACKGROUND_RGBA + 4, quad[i].rgba);
    quad[i].x = corners[i][0];
    quad[i].y = corners[i][1];
  }
  m_background.SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
  // Three sides: the side against the box stays open.
  const float c = static_cast<float>(width - 1) / height;
  const float d = 1.0f - 1.0f / m_listHeight;
  const float below[4][2] = {{-c, d}, {-c, -d}, {c, -d}, {c, d}};
  const float above[4][2] = {{-c, -d}, {-c, d}, {c, d}, {c, -d}};
  ZVColorVertex line[4];
  for (int i = 0; i < 4; ++i) {
    std::copy(outline, outline + 4, line[i].rgba);
    line[i].x = m_below ? below[i][0] : above[i][0];
    line[i].y = m_below ? below[i][1] : above[i][1];
  }
  m_outline.SetVertices(line, 4, GL_LINE_STRIP, GL_C4UB_V2F);
}

void ZVComboWin::OnPaint(GLWindow*, GLCamera*, int) {
  if (m_openTween.IsRunning()) {
    Follow(m_openTween.GetValue());
  } else if (m_closeTween.IsRunning()) {
    const float h = m_closeTween.GetValue();
    // The last sample ended the tween, whose callback destroyed the window.
    if (GetState() != GLW_STATE_DESTROY) Follow(h);
  }
  m_background.Draw();
  m_outline.Draw();
}

// Placed by the whole-pixel height, so the edge against the box stays put
// while the height grows by fractions of a pixel.
void ZVComboWin::Follow(float h) {
  // Resizes only when the whole-pixel height changes, since a resize rebuilds both drawables. The
  // height never goes below 1.
  const int height = std::max(1, static_cast<int>(h));
  if (height != m_height) {
    Resize(m_width, height);
    m_height = height;
  }
  if (m_below) {
    // The top edge stays at the box, so the list slides instead: at 32 of 92 pixels it is shifted
    // up by 60 and seems to come out from under the box.
    if (m_scroll != nullptr) m_scroll->SlideTo(m_listHeight - height);
    return;
  }
  const int overlap = height < m_listHeight - UPWARD_OVERLAP_END ? 2 : 0;
  // The bottom edge stays at the box's top. With m_y 700 and a full height of 92, a height of 50
  // gives y 652 and a bottom at 702; from 84 on the overlap is 0 and the bottom is at 700.
  SetPosition(m_x, m_y - height + overlap);
}
