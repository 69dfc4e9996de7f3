// The list's drag, inertia and bounce without OpenGL: a host that records what
// the scroller asks for, and a clock the test moves.
#include <gtest/gtest.h>

#include <cstdint>

#include "widgets/list/ZVKineticScroll.h"

namespace {

// Time moves only when a test or Frame adds to it, so durations can be checked to the millisecond.
// All tests in the process share the variable, which is why SetUp puts it back to 1000.
uint32_t g_now = 1000;
uint32_t TestClock() { return g_now; }

// 256 pixels high, so one pixel is exactly 1/128 units.
constexpr int kHeight = 256;
constexpr float kUnit = 2.0f / kHeight;

// Keeps the position asked for apart from the one on screen: ScrollTo changes eye alone, and
// applied follows when Frame copies it. The counters tell a callback that came once from one that
// came twice or not at all.
struct FakeHost : ZVKineticScrollHost {
  float eye = 0.0f;
  float applied = 0.0f;
  bool captureHeld = false;
  int drags = 0;
  int pressEnds = 0;
  int fades = 0;
  int scrolls = 0;
  float highest = 0.0f;

  float GetEyeY() override { return eye; }
  float GetAppliedEyeY() override { return applied; }
  void ScrollTo(float y) override {
    eye = y;
    ++scrolls;
    // Since highest starts at 0, the top of the list, it records only overshoot past the top;
    // positions inside the range are negative.
    if (y > highest) highest = y;
  }
  bool IsCaptureHeld() override { return captureHeld; }
  void BeginDrag() override { ++drags; }
  void EndPress() override { ++pressEnds; }
  void FadeBar() override { ++fades; }
};

// The cases below depend on these numbers: 10 pixels of travel is still a press, a last step of 5
// throws nothing, 75 enters the 84.7 pixel allowance, and a bounce ends at 333 ms.
const ZVKineticMetrics kMetrics = {10, 5, 75, 333, 1000};

class KineticScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    m_scroll.SetClock(&TestClock);
    m_scroll.SetExtent(kHeight, 1280);
  }
  // A frame: the tween moves the view, the camera applies it.
  void Frame(int ms = 15) {
    // The clock goes first so that Step sees the new time, and applied is copied last so that it
    // picks up what Step has just asked for.
    g_now += ms;
    m_scroll.Step();
    m_host.applied = m_host.eye;
  }
  // Both positions are set, as if a frame had already been drawn; otherwise applied would still be
  // 0 when the press comes.
  void StartAt(float pixels) { m_host.eye = m_host.applied = pixels * kUnit; }
  // Press at y, then move through the given points with a frame after each.
  void Drag(int from, std::initializer_list<int> moves) {
    // The press is left open for the caller to release. Frame(0) applies each move without
    // spending time, so a test's own milliseconds count from the release.
    m_scroll.Press(from);
    for (int y : moves) {
      m_scroll.Move(y);
      Frame(0);
    }
  }
  void RunOut() {
    // The cap of 200 frames, 3000 ms, makes a motion that never ends fail the caller's next check
    // instead of hanging the run.
    for (int i = 0; i < 200 && m_scroll.IsMoving(); ++i) Frame();
  }
  float Pixels() const { return m_host.eye / kUnit; }

  FakeHost m_host;
  ZVKineticScroll m_scroll{&m_host, kMetrics};
};

TEST_F(KineticScrollTest, ExtentGivesTheRangeAndShortContentHasNone) {
  EXPECT_FLOAT_EQ(m_scroll.GetUnitsPerPixel(), kUnit);
  EXPECT_FLOAT_EQ(m_scroll.GetMinScroll(), -(1280 - kHeight) * kUnit);
  m_scroll.SetExtent(kHeight, 100);
  EXPECT_EQ(m_scroll.GetMinScroll(), 0.0f);
  // A height of 0 would make the scale 2 / 0, so the previous scale has to stay.
  m_scroll.SetExtent(0, 100);
  EXPECT_FLOAT_EQ(m_scroll.GetUnitsPerPixel(), kUnit);
}

TEST_F(KineticScrollTest, TenPixelsAreAPressElevenADrag) {
  StartAt(-300);
  // Travel counts from the press, not from the previous move: 190 and 210 are each 10 away from
  // 200, although they lie 20 apart.
  Drag(200, {190, 210});
  EXPECT_EQ(m_host.drags, 0);
  EXPECT_EQ(m_host.scrolls, 0);
  EXPECT_FALSE(m_scroll.IsDragging());
  m_scroll.Move(189);
  EXPECT_TRUE(m_scroll.IsDragging());
  EXPECT_EQ(m_host.drags, 1);
  // The content catches up with the whole distance once the drag starts: -300 + (189 - 200) =
  // -311, with the first 10 pixels included.
  EXPECT_FLOAT_EQ(Pixels(), -311);
  m_scroll.Move(150);
  EXPECT_EQ(m_host.drags, 1);
  EXPECT_FLOAT_EQ(Pixels(), -350);
  m_scroll.Release(ZVKineticScroll::MOUSE);
  EXPECT_EQ(m_host.pressEnds, 1);
  EXPECT_FALSE(m_scroll.IsTracking());
}

TEST_F(KineticScrollTest, AMoveWithoutAPressDoesNothing) {
  m_scroll.Move(100);
  m_scroll.Move(0);
  EXPECT_EQ(m_host.scrolls, 0);
}

TEST_F(KineticScrollTest, AnotherWindowsCaptureStopsTheDrag) {
  m_host.captureHeld = true;
  StartAt(-300);
  // Both moves are far beyond the 10 pixel limit, so only the held capture can keep the list
  // still.
  Drag(200, {150, 100});
  EXPECT_EQ(m_host.drags, 0);
  EXPECT_EQ(m_host.scrolls, 0);
  EXPECT_FLOAT_EQ(Pixels(), -300);
}

struct FlickCase {
  ZVKineticScroll::Family family;
  int lastStep;        // pixels moved by the last move before the release
  float expectedThrow; // pixels the inertia adds (0: none)
};

class FlickTable : public KineticScrollTest, public ::testing::WithParamInterface<FlickCase> {};

TEST_P(FlickTable, TheLastStepDecidesTheInertia) {
  const FlickCase c = GetParam();
  StartAt(-300);
  // The first move starts the drag, so the second alone sets the last step. With 6 the list is
  // released at -356; a mouse throws it 6 x 16 = 96 further to -452, a pointer 6 x 4 = 24. Neither
  // gets near an end, so no bounce blurs the result.
  Drag(200, {150, 150 - c.lastStep});
  const float released = Pixels();
  m_scroll.Release(c.family);
  EXPECT_EQ(m_scroll.IsMoving(), c.expectedThrow != 0);
  EXPECT_EQ(m_host.fades, c.expectedThrow != 0 ? 0 : 1);
  RunOut();
  EXPECT_FLOAT_EQ(Pixels(), released - c.expectedThrow);
}

INSTANTIATE_TEST_SUITE_P(Steps, FlickTable,
                         ::testing::Values(FlickCase{ZVKineticScroll::MOUSE, 5, 0},
                                           FlickCase{ZVKineticScroll::MOUSE, -5, 0},
                                           FlickCase{ZVKineticScroll::MOUSE, 6, 96},
                                           FlickCase{ZVKineticScroll::MOUSE, -6, -96},
                                           FlickCase{ZVKineticScroll::POINTER, 6, 24},
                                           FlickCase{ZVKineticScroll::POINTER, 5, 0}));

TEST_F(KineticScrollTest, PastTheTopBouncesBackOverASixthOfTheBase) {
  Drag(100, {150});
  EXPECT_FLOAT_EQ(Pixels(), 50);
  m_scroll.Release(ZVKineticScroll::MOUSE);
  ASSERT_TRUE(m_scroll.IsMoving());
  // At 332 ms the bounce must still be under way; the single millisecond after it completes the
  // 333.
  Frame(332);
  EXPECT_GT(Pixels(), 0.0f);
  EXPECT_EQ(m_host.fades, 0);
  Frame(1);
  EXPECT_FLOAT_EQ(Pixels(), 0);
  EXPECT_FALSE(m_scroll.IsMoving());
  // The finished bounce fades the bar.
  EXPECT_EQ(m_host.fades, 1);
}

TEST_F(KineticScrollTest, PastTheBottomBouncesBackToTheLowestPosition) {
  StartAt(-1000);
  // This ends at -1100, 76 pixels below the lowest position of -(1280 - 256) = -1024.
  Drag(200, {100});
  m_scroll.Release(ZVKineticScroll::MOUSE);
  RunOut();
  EXPECT_FLOAT_EQ(m_host.eye, m_scroll.GetMinScroll());
}

TEST_F(KineticScrollTest, InertiaFarBeyondAnEndStopsAndBounces) {
  // Allowance (75 + 1280) / 16 = 84.7 pixels beyond the top.
  StartAt(-100);
  Drag(100, {120, 140});  // last step 20: a throw of 320 pixels
  m_scroll.Release(ZVKineticScroll::MOUSE);
  RunOut();
  EXPECT_FLOAT_EQ(Pixels(), 0);
  EXPECT_LE(m_host.highest / kUnit, 84.7f);
  EXPECT_GT(m_host.highest, 0.0f);  // it did pass the top (the throw aimed 260 beyond)
}

TEST_F(KineticScrollTest, InertiaEndingOutOfRangeWithinTheAllowanceBouncesToo) {
  StartAt(-30);
  Drag(100, {120, 126});  // pointer: 6 x 4 = 24 pixels, ending 20 beyond the top
  m_scroll.Release(ZVKineticScroll::POINTER);
  RunOut();
  EXPECT_FLOAT_EQ(Pixels(), 0);
  EXPECT_NEAR(m_host.highest / kUnit, 20.0f, 0.01f);
}

TEST_F(KineticScrollTest, ShortContentDragsBackToTheTopEitherWay) {
  m_scroll.SetExtent(kHeight, 100);
  for (int to : {40, 160}) {
    // The range is the single position 0, so 40 drags to -60 and 160 to +60, and both have to
    // return.
    Drag(100, {to});
    EXPECT_NE(Pixels(), 0);
    m_scroll.Release(ZVKineticScroll::MOUSE);
    RunOut();
    EXPECT_FLOAT_EQ(Pixels(), 0) << "moved to " << to;
  }
}

TEST_F(KineticScrollTest, AReleaseWithoutAFollowedPressThrowsNothing) {
  StartAt(-300);
  // The last step of 6 is enough for a throw. If it outlived its own release, the second one below
  // would throw the list another 96 pixels.
  Drag(200, {150, 144});
  m_scroll.Release(ZVKineticScroll::MOUSE);
  RunOut();
  const float rested = Pixels();
  const int fades = m_host.fades;
  // The release of a right press, which the list does not follow.
  m_scroll.Release(ZVKineticScroll::MOUSE);
  EXPECT_FALSE(m_scroll.IsMoving());
  EXPECT_EQ(m_host.fades, fades);
  EXPECT_EQ(m_host.pressEnds, 2);
  RunOut();
  EXPECT_FLOAT_EQ(Pixels(), rested);
}

TEST_F(KineticScrollTest, ATapThatStopsAnInertiaFadesTheBar) {
  StartAt(-300);
  Drag(200, {150, 140});
  m_scroll.Release(ZVKineticScroll::MOUSE);
  Frame();
  ASSERT_TRUE(m_scroll.IsMoving());
  const float stopped = Pixels();
  m_scroll.Press(50);
  EXPECT_FALSE(m_scroll.IsMoving());
  // The tap made no move, so the earlier step of 10 must not count again; the release finds
  // nothing to run and fades the bar at once.
  m_scroll.Release(ZVKineticScroll::MOUSE);
  EXPECT_EQ(m_host.fades, 1);
  EXPECT_FALSE(m_scroll.IsMoving());
  Frame();
  EXPECT_FLOAT_EQ(Pixels(), stopped);
}

}  // namespace
