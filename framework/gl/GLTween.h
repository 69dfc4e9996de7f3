#pragma once
// One float animated from a start to an end value over a duration in
// milliseconds along a GLEaseCurve, with a callback when it ends. Widgets
// start and stop tweens from input handlers (main thread) and sample them in
// paint handlers (render thread): the start time, range and duration are
// atomic, so a handler may retarget a tween the render thread is sampling (one
// sample may then mix the old and the new range); curve and callback are set
// before the tween is first started and not while it runs.
#include <atomic>
#include <cstdint>

#include "framework/gl/GLEaseCurve.h"

class GLTween;
using GLTweenCallback = void (*)(GLTween* tween, float endValue, void* user);
// The millisecond clock a tween reads (VClock::NowMs unless a test injects one).
using GLTweenClock = uint32_t (*)();

class GLTween {
 public:
  GLTween();
  ~GLTween() = default;
  GLTween(const GLTween&) = delete;
  GLTween& operator=(const GLTween&) = delete;

  // The widgets use (0, 0.75, 0, 0.75) to ease out and (0.75, 0, 0.75, 0) to ease in.
  void SetCurve(float x1, float y1, float x2, float y2) { m_curve.Set(x1, y1, x2, y2); }
  void SetRange(float from, float to);
  void SetDuration(int milliseconds) { m_duration.store(milliseconds, std::memory_order_relaxed); }
  void SetEndCallback(GLTweenCallback callback, void* user);
  // Null restores VClock::NowMs.
  void SetClock(GLTweenClock clock);

  // Starts (or restarts) at the current clock, which is returned.
  int Start();
  void Stop() { m_start.store(0); }
  bool IsRunning() const { return m_start.load() != 0; }

  // 0 while stopped; the eased value while running. The first sample at or
  // after the duration stops the tween, calls the end callback (on the
  // sampling thread) and gives the end value of the run that ended; the
  // callback may restart the tween with a new range, or delete it.
  float GetValue();

 private:
  // Elapsed share of the duration, clamped to [0, 1]; 1 for a duration of 0 or less.
  float Progress(int start, int duration) const;

  GLEaseCurve m_curve;
  std::atomic<int> m_start{0};  // clock at start; 0 means stopped
  std::atomic<float> m_from{0.0f};
  std::atomic<float> m_to{0.0f};
  std::atomic<int> m_duration{0};
  GLTweenCallback m_callback = nullptr;
  void* m_user = nullptr;
  GLTweenClock m_clock;
};
