#include "framework/gl/GLTween.h"

#include "base/VClock.h"

GLTween::GLTween() : m_clock(&VClock::NowMs) {}

void GLTween::SetClock(GLTweenClock clock) { m_clock = clock ? clock : &VClock::NowMs; }

void GLTween::SetRange(float from, float to) {
  m_from.store(from, std::memory_order_relaxed);
  m_to.store(to, std::memory_order_relaxed);
}

void GLTween::SetEndCallback(GLTweenCallback callback, void* user) {
  m_callback = callback;
  m_user = user;
}

int GLTween::Start() {
  // 0 means stopped, so a start exactly at clock 0 is taken one tick later.
  uint32_t now = m_clock();
  if (now == 0) now = 1;
  const int start = static_cast<int>(now);
  m_start.store(start);
  return start;
}

float GLTween::Progress(int start, int duration) const {
  if (duration <= 0) return 1.0f;
  // Wrap-safe difference; a restart on another thread after the clock was
  // read gives a small negative one, which counts as the very beginning.
  const int32_t elapsed = static_cast<int32_t>(m_clock() - static_cast<uint32_t>(start));
  if (elapsed <= 0) return 0.0f;
  if (elapsed >= duration) return 1.0f;
  return static_cast<float>(elapsed) / static_cast<float>(duration);
}

float GLTween::GetValue() {
  for (;;) {
    int start = m_start.load();
    if (start == 0) return 0.0f;
    const float t = Progress(start, m_duration.load(std::memory_order_relaxed));
    const float from = m_from.load(std::memory_order_relaxed);
    const float to = m_to.load(std::memory_order_relaxed);
    if (t < 1.0f) return from + m_curve.Evaluate(t) * (to - from);
    // Only the sampler that stops this run calls the callback; a restart
    // from another thread in between is sampled afresh.
    if (!m_start.compare_exchange_strong(start, 0)) continue;
    // The callback may set a new range, or delete the tween: nothing of it is
    // read afterwards.
    if (m_callback) m_callback(this, to, m_user);
    return to;
  }
}
