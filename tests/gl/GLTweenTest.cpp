// Easing curves, tweens on an injected clock, and the Bezier path.
#include "framework/gl/GLTween.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "framework/gl/GLBezierPath.h"
#include "framework/gl/GLEaseCurve.h"

namespace {

uint32_t g_now = 1000;
uint32_t TestClock() { return g_now; }

TEST(EaseCurve, EndsAndMiddleOfTheWidgetsCurves) {
  struct Case {
    const char* name;
    float x1, y1, x2, y2;
    float atQuarter;  // the curve's y at x = 0.25 from its own polynomials; < 0: not checked
  };
  // (0, 0.75, 0, 0.75): x(t) = t³, y(t) = 2.25·t - 2.25·t² + t³ (eases out).
  // (0.75, 0, 0.75, 0): the mirror image (eases in).
  const float t = std::cbrt(0.25f);
  const float easeOut = 2.25f * t - 2.25f * t * t + t * t * t;
  const Case cases[] = {{"ease out", 0, 0.75f, 0, 0.75f, easeOut},
                        {"ease in", 0.75f, 0, 0.75f, 0, -1.0f},
                        {"linear", 1.0f / 3, 1.0f / 3, 2.0f / 3, 2.0f / 3, 0.25f}};
  for (const Case& c : cases) {
    GLEaseCurve curve;
    curve.Set(c.x1, c.y1, c.x2, c.y2);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 0.0f) << c.name;
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 1.0f) << c.name;
    EXPECT_FLOAT_EQ(curve.Evaluate(1.5f), 1.5f) << c.name;  // identity from 1 on
    EXPECT_FLOAT_EQ(curve.Evaluate(-0.5f), 0.0f) << c.name;  // below the table reads as 0
    if (c.atQuarter >= 0.0f) {
      EXPECT_NEAR(curve.Evaluate(0.25f), c.atQuarter, 0.01f) << c.name;
    }
  }
  GLEaseCurve out, in;
  out.Set(0, 0.75f, 0, 0.75f);
  in.Set(0.75f, 0, 0.75f, 0);
  // Ease out rises fast at first, ease in slowly; swapping x and y turns one
  // into the other, so each undoes the other.
  EXPECT_GT(out.Evaluate(0.1f), 0.5f);
  EXPECT_LT(in.Evaluate(0.1f), 0.05f);
  EXPECT_NEAR(in.Evaluate(out.Evaluate(0.25f)), 0.25f, 0.01f);
}

TEST(EaseCurve, FindSegmentGivesTheLastEntryNotAboveX) {
  GLEaseCurve curve;
  curve.Set(1.0f / 3, 1.0f / 3, 2.0f / 3, 2.0f / 3);  // x(t) = t
  EXPECT_EQ(curve.FindSegment(0.0f), 0);
  EXPECT_EQ(curve.FindSegment(-3.0f), 0);
  EXPECT_EQ(curve.FindSegment(0.5f), 32);
  EXPECT_EQ(curve.FindSegment(0.5f + 0.5f / 64), 32);
  EXPECT_EQ(curve.FindSegment(0.999f), 62);
  EXPECT_EQ(curve.FindSegment(1.0f), 63);
  EXPECT_EQ(curve.FindSegment(7.0f), 63);
}

TEST(EaseCurve, StandingControlPointsGiveNoInfiniteSlopes) {
  GLEaseCurve curve;
  curve.Set(-2.0f, 0.5f, 3.0f, 0.5f);  // x goes back and forth
  for (int k = 0; k < GLEaseCurve::SEGMENTS; ++k) EXPECT_TRUE(std::isfinite(curve.GetSegment(k).slope)) << k;
  for (float x = 0.0f; x <= 1.0f; x += 0.125f) EXPECT_TRUE(std::isfinite(curve.Evaluate(x))) << x;
}

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    tween.SetClock(TestClock);
    tween.SetCurve(0, 0.75f, 0, 0.75f);
    tween.SetRange(0.0f, 10.0f);
    tween.SetDuration(300);
    tween.SetEndCallback(
        [](GLTween* t, float end, void* user) {
          auto* self = static_cast<TweenTest*>(user);
          self->ends.push_back(end);
          if (self->restartFromCallback) t->Start();
        },
        this);
  }
  GLTween tween;
  std::vector<float> ends;
  bool restartFromCallback = false;
};

TEST_F(TweenTest, RunsFromStartToEndAndStopsItself) {
  EXPECT_FALSE(tween.IsRunning());
  EXPECT_EQ(tween.GetValue(), 0.0f);  // stopped: 0, not the start value
  EXPECT_EQ(tween.Start(), 1000);
  EXPECT_TRUE(tween.IsRunning());
  EXPECT_EQ(tween.GetValue(), 0.0f);
  g_now = 1150;
  GLEaseCurve curve;
  curve.Set(0, 0.75f, 0, 0.75f);
  EXPECT_FLOAT_EQ(tween.GetValue(), 10.0f * curve.Evaluate(0.5f));
  EXPECT_TRUE(ends.empty());
  g_now = 1300;
  EXPECT_EQ(tween.GetValue(), 10.0f);
  EXPECT_EQ(ends, std::vector<float>{10.0f});
  EXPECT_FALSE(tween.IsRunning());
  EXPECT_EQ(tween.GetValue(), 0.0f);
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(TweenTest, ARestartAfterTheSampledClockCountsAsTheBeginning) {
  tween.SetRange(4.0f, 10.0f);
  g_now = 5000;
  tween.Start();
  g_now = 4990;  // the clock read before another thread's restart
  EXPECT_EQ(tween.GetValue(), 4.0f);
  EXPECT_TRUE(tween.IsRunning());
  EXPECT_TRUE(ends.empty());
}

TEST_F(TweenTest, ADurationOfZeroOrLessEndsAtTheFirstSample) {
  for (int duration : {0, -5}) {
    ends.clear();
    tween.SetDuration(duration);
    tween.Start();
    const float value = tween.GetValue();
    EXPECT_EQ(value, 10.0f) << duration;
    EXPECT_FALSE(std::isnan(value));
    EXPECT_EQ(ends.size(), 1u) << duration;
    EXPECT_FALSE(tween.IsRunning());
  }
}

TEST_F(TweenTest, RestartFromTheEndCallbackKeepsRunning) {
  restartFromCallback = true;
  tween.Start();
  g_now += 400;
  EXPECT_EQ(tween.GetValue(), 10.0f);
  EXPECT_TRUE(tween.IsRunning());
  EXPECT_EQ(ends.size(), 1u);
  EXPECT_EQ(tween.GetValue(), 0.0f);  // the new run at its beginning
  g_now += 300;
  EXPECT_EQ(tween.GetValue(), 10.0f);
  EXPECT_EQ(ends.size(), 2u);
}

TEST_F(TweenTest, TheEndValueIsTheEndedRunsWhateverTheCallbackDoes) {
  // A callback that plays the tween back the other way...
  tween.SetEndCallback(
      [](GLTween* t, float end, void*) {
        t->SetRange(end, 0.0f);
        t->Start();
      },
      nullptr);
  tween.Start();
  g_now += 300;
  EXPECT_EQ(tween.GetValue(), 10.0f);
  EXPECT_TRUE(tween.IsRunning());
  g_now += 300;
  EXPECT_EQ(tween.GetValue(), 0.0f);
  // ...and one that deletes its tween (a closing menu destroys itself).
  auto* owned = new GLTween;
  owned->SetClock(TestClock);
  owned->SetRange(1.0f, 5.0f);
  owned->SetDuration(100);
  owned->SetEndCallback([](GLTween* t, float, void*) { delete t; }, nullptr);
  owned->Start();
  g_now += 100;
  EXPECT_EQ(owned->GetValue(), 5.0f);
}

TEST_F(TweenTest, ClockWrapAndClockZero) {
  g_now = 0xFFFFFF00u;  // 256 ms before the 32-bit clock wraps
  tween.Start();
  g_now = 0x0000004Cu;  // 332 ms later
  EXPECT_EQ(tween.GetValue(), 10.0f);
  g_now = 0;
  EXPECT_NE(tween.Start(), 0);
  EXPECT_TRUE(tween.IsRunning());
  tween.Stop();
  EXPECT_FALSE(tween.IsRunning());
  EXPECT_TRUE(ends.size() == 1u);
}

TEST(TweenThreads, RestartsOnOneThreadWhileAnotherSamples) {
  // The widgets' pattern: input handlers restart, the render thread samples.
  GLTween tween;
  tween.SetCurve(0, 0.75f, 0, 0.75f);
  tween.SetRange(2.0f, 8.0f);
  tween.SetDuration(3);
  std::atomic<bool> done{false};
  std::thread restarter([&] {
    for (int i = 0; i < 2000; ++i) tween.Start();
    done = true;
  });
  int outside = 0;
  for (int i = 0; i < 20000 || !done; ++i) {
    const float v = tween.GetValue();
    outside += !(v == 0.0f || (v >= 2.0f && v <= 8.0f));
  }
  restarter.join();
  EXPECT_EQ(outside, 0);
}

TEST(TweenThreads, RetargetsOnOneThreadWhileAnotherSamples) {
  // A list's release handler sets a new range and duration and starts the
  // tween while the render thread still samples the previous run.
  GLTween tween;
  tween.SetCurve(0, 0.75f, 0, 0.75f);
  tween.SetRange(2.0f, 8.0f);
  tween.SetDuration(2);
  tween.Start();
  std::atomic<bool> done{false};
  std::thread handler([&] {
    for (int i = 0; i < 2000; ++i) {
      tween.SetRange(i % 2 ? 2.0f : 8.0f, i % 2 ? 8.0f : 2.0f);
      tween.SetDuration(1 + i % 3);
      tween.Start();
    }
    done = true;
  });
  int outside = 0;
  for (int i = 0; i < 20000 || !done; ++i) {
    const float v = tween.GetValue();
    outside += !(v == 0.0f || (v >= 2.0f && v <= 8.0f));
  }
  handler.join();
  EXPECT_EQ(outside, 0);
}

TEST(BezierPath, FollowsAStraightLineAndItsControlPoints) {
  GLBezierPath line({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0});
  for (float x : {0.0f, 0.25f, 0.5f, 0.9f}) {
    const GLPathPoint p = line.Evaluate(x);
    EXPECT_NEAR(p.x, 3.0f * x, 1e-4f) << x;
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
  }
  GLBezierPath arc({0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0});
  // Halfway along the chord the symmetric arc is at its top: B(0.5) = (0.5, 0.75).
  const GLPathPoint top = arc.Evaluate(0.5f);
  EXPECT_NEAR(top.x, 0.5f, 1e-3f);
  EXPECT_NEAR(top.y, 0.75f, 1e-3f);
  EXPECT_EQ(arc.GetPoint2().x, 1.0f);
  EXPECT_EQ(arc.GetPoint3().y, 0.0f);
  // A closed path has no chord: keys 0, spans 1, and no division by zero.
  GLBezierPath loop({1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {1, 1, 1});
  EXPECT_TRUE(std::isfinite(loop.Evaluate(0.5f).x));
  loop.Clear();
  EXPECT_EQ(loop.GetPoint0().x, 0.0f);
}

}  // namespace
