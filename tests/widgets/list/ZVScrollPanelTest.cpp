// The scroll panel under Xvfb on the probe skin: children taller than the
// panel, moved by drags through the window manager, on the test clock; the
// drawn stripes tell where the content is.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/ListTestSupport.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVScrollPanel.h"
#include "widgets/list/ZVWScroll.h"

using zvtest::Rgba;

namespace {

constexpr int kPanelX = 20, kPanelY = 60, kPanelW = 200, kPanelH = 300;
constexpr int kStripe = 100;

Rgba StripeColour(int i) { return Rgba{static_cast<uint8_t>(40 * i), 200, 0, 255}; }

// A stripe of content: fills its window with a colour of its own.
class Stripe : public GLWindow {
 public:
  Stripe(int i, GLWindow* parent) : m_colour(StripeColour(i)) {
    Create(kPanelW, kStripe, parent);
    SetPosition(0, i * kStripe);
  }
  void OnPaint(GLWindow*, GLCamera*, int) override {
    glDisable(GL_TEXTURE_2D);
    glColor4ub(m_colour.r, m_colour.g, m_colour.b, 255);
    const float a = 2 * GetAspect();
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(-a, -2, 0);
    glVertex3f(-a, 2, 0);
    glVertex3f(a, -2, 0);
    glVertex3f(a, 2, 0);
    glEnd();
  }

 private:
  Rgba m_colour;
};

class ScrollPanelTest : public zvtest::ListTest {
 protected:
  // A panel of count stripes inside a screen-wide root, created and drawn.
  ZVScrollPanel* Open(int count) {
    // The bar draws from the window skin, which the panel's owner loads.
    EXPECT_TRUE(ZVLoadWinSkin());
    m_root = new GLWindow();
    m_root->Create(Width(), Height(), nullptr);
    auto* panel = new ZVScrollPanel(kPanelW, kPanelH, kPanelX, kPanelY, m_root);
    for (int i = 0; i < count; ++i) new Stripe(i, panel);
    Frame();
    panel->SetClock(&zvtest::TestNow);
    panel->UpdateContent();
    Frames(2);
    return panel;
  }
  // A drag from y0 through the given points, a frame after each move.
  void Drag(int y0, const std::vector<int>& ys) {
    Press(kX, y0);
    for (int y : ys) {
      Move(kX, y);
      Frame();
    }
  }
  int Bars() {
    GLWindowLock lock;
    unsigned count = 0;
    GLWindow* const* windows = GLGetWindowList(&count);
    int bars = 0;
    for (unsigned i = 0; i < count; ++i) bars += dynamic_cast<ZVWScroll*>(windows[i]) != nullptr;
    return bars;
  }
  static constexpr int kX = kPanelX + 60;
  GLWindow* m_root = nullptr;
};

TEST_F(ScrollPanelTest, TenPixelsAreAClickElevenADragThatMovesTheDrawnContent) {
  ZVScrollPanel* panel = Open(6);
  EXPECT_EQ(At(kX, kPanelY + 10), StripeColour(0));
  Drag(250, {240});
  EXPECT_EQ(panel->GetPosition(), 0);
  Move(kX, 239);
  Frame();
  EXPECT_EQ(panel->GetPosition(), 11);
  EXPECT_TRUE(panel->HasCapture());
  Move(kX, 150);
  Frame();
  Frame();
  EXPECT_EQ(panel->GetPosition(), 100);
  // Content row 100 + 10 is the second stripe; the panel clips the rest.
  EXPECT_EQ(At(kX, kPanelY + 10), StripeColour(1));
  EXPECT_EQ(At(kX, kPanelY + kPanelH + 5), zvtest::kClearColour);
  EXPECT_TRUE(panel->GetScrollBar()->IsVisible());
  SaveScreenshot("scroll_panel");
}

TEST_F(ScrollPanelTest, PastTheTopSpringsBackIn333MsThenTheBarFades) {
  ZVScrollPanel* panel = Open(6);
  Drag(100, {150, 200});
  ASSERT_LT(panel->GetPosition(), 0);
  Release(kX, 200);
  EXPECT_FALSE(panel->HasCapture());
  Frame();
  zvtest::AdvanceTestNow(g_anim_base_ms / 12);
  Frame();
  EXPECT_LT(panel->GetPosition(), 0);
  zvtest::AdvanceTestNow(g_anim_base_ms / 6 - g_anim_base_ms / 12 - 1);
  Frame();
  EXPECT_TRUE(panel->GetKinetics().IsMoving());
  zvtest::AdvanceTestNow(1);
  Frames(2);
  EXPECT_FALSE(panel->GetKinetics().IsMoving());
  EXPECT_EQ(panel->GetPosition(), 0);
  ZVWScroll* bar = panel->GetScrollBar();
  EXPECT_TRUE(bar->IsFading());
  zvtest::AdvanceTestNow(g_anim_base_ms / 8);
  Frames(2);
  EXPECT_FALSE(bar->IsVisible());
}

// The last drag step decides: up to the click slop the content stays and the
// bar fades; beyond it the content runs sixteen steps further.
TEST_F(ScrollPanelTest, TheLastStepDecidesTheInertia) {
  struct Case {
    int lastStep;
    int restsAt;
    bool fadesAtOnce;
  } cases[] = {{5, 55, true}, {6, 56 + 6 * 16, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastStep);
    ZVScrollPanel* panel = Open(6);
    Drag(300, {250, 250 - c.lastStep});
    Release(kX, 250 - c.lastStep);
    ZVWScroll* bar = panel->GetScrollBar();
    EXPECT_EQ(bar->IsFading(), c.fadesAtOnce);
    zvtest::AdvanceTestNow(g_inertia_ms);
    Frames(3);
    EXPECT_EQ(panel->GetPosition(), c.restsAt);
    // The inertia's end fades the bar in turn.
    EXPECT_TRUE(bar->IsFading() || !bar->IsVisible());
    m_root->Destroy();
    Frames(2);
  }
}

TEST_F(ScrollPanelTest, AnInertiaPastTheMarginSpringsBackToTheBottom) {
  ZVScrollPanel* panel = Open(6);  // 600 px in 300: the bottom shows at 300
  Drag(350, {300, 250, 200, 150});
  Release(kX, 150);  // at 200, a last step of 50: 800 px more
  Frame();
  // The run stops where it passes the margin beyond the end, then springs.
  zvtest::AdvanceTestNow(g_inertia_ms / 2);
  Frames(2);
  EXPECT_GT(panel->GetPosition(), 300);
  zvtest::AdvanceTestNow(g_anim_base_ms / 6);
  Frames(3);
  EXPECT_EQ(panel->GetPosition(), 300);
}

TEST_F(ScrollPanelTest, ShortContentDragsBackToTheTop) {
  ZVScrollPanel* panel = Open(2);
  EXPECT_EQ(panel->GetKinetics().GetMinScroll(), 0.0f);
  Drag(300, {250, 200});
  EXPECT_EQ(panel->GetPosition(), 100);
  Release(kX, 200);
  zvtest::AdvanceTestNow(g_anim_base_ms / 6);
  Frames(3);
  EXPECT_EQ(panel->GetPosition(), 0);
}

TEST_F(ScrollPanelTest, AnotherWindowsCaptureKeepsThePanelStill) {
  ZVScrollPanel* panel = Open(6);
  m_root->SetCapture(true);  // a slider being dragged holds the pointer
  Drag(300, {200});
  m_root->SetCapture(false);
  Release(kX, 200);
  Frames(2);
  EXPECT_EQ(panel->GetPosition(), 0);
}

TEST_F(ScrollPanelTest, ReleasesThatEndNoPressThrowNothingAndATapStopsAFlick) {
  ZVScrollPanel* panel = Open(6);
  Drag(300, {280, 270});
  Release(kX, 270);  // at 30, a last step of 10: on to 190
  zvtest::AdvanceTestNow(g_inertia_ms / 4);
  Frames(2);
  // A tap stops the flick where it is.
  Press(kX, 200);
  Release(kX, 200);
  const int stopped = panel->GetPosition();
  EXPECT_GT(stopped, 30);
  EXPECT_LT(stopped, 190);
  EXPECT_TRUE(panel->GetScrollBar()->IsFading());
  // A right press is not followed: its release throws nothing.
  Press(kX, 200, GLW_BUTTON_RIGHT);
  Release(kX, 200, GLW_BUTTON_RIGHT);
  zvtest::AdvanceTestNow(g_inertia_ms);
  Frames(3);
  EXPECT_EQ(panel->GetPosition(), stopped);
}

TEST_F(ScrollPanelTest, UpdatingTheContentAgainKeepsTheTallestAndOneBar) {
  ZVScrollPanel* panel = Open(3);
  EXPECT_EQ(panel->GetKinetics().GetContentHeight(), 300);
  new Stripe(5, panel);
  Frame();
  panel->UpdateContent();
  Frames(2);
  EXPECT_EQ(panel->GetKinetics().GetContentHeight(), 600);
  EXPECT_EQ(Bars(), 1);
  EXPECT_NEAR(panel->GetScrollBar()->GetHalfLength(), 0.5f, 0.01f);
}

}  // namespace
