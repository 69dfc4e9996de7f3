#include "widgets/list/ZVKineticScroll.h"

#include <cstdlib>

namespace {

// Quick out, soft landing: the curve of every settle and inertia tween.
void SetScrollCurve(GLTween* tween) { tween->SetCurve(0.0f, 0.95f, 0.0f, 0.95f); }

}  // namespace

ZVKineticScroll::ZVKineticScroll(ZVKineticScrollHost* host, const ZVKineticMetrics& metrics)
    : m_host(host), m_metrics(metrics) {
  SetScrollCurve(&m_settleTween);
  SetScrollCurve(&m_inertiaTween);
  m_settleTween.SetDuration(metrics.settleMs);
  m_inertiaTween.SetDuration(metrics.inertiaMs);
  m_settleTween.SetEndCallback(&ZVKineticScroll::OnTweenEnd, this);
  m_inertiaTween.SetEndCallback(&ZVKineticScroll::OnTweenEnd, this);
}

void ZVKineticScroll::SetClock(GLTweenClock clock) {
  m_settleTween.SetClock(clock);
  m_inertiaTween.SetClock(clock);
}

void ZVKineticScroll::SetExtent(int visibleHeight, int contentHeight) {
  m_contentHeight = contentHeight;
  if (visibleHeight > 0) m_unitsPerPixel = 2.0f / visibleHeight;
  m_minScroll = contentHeight > visibleHeight ? -(contentHeight - visibleHeight) * m_unitsPerPixel : 0.0f;
}

void ZVKineticScroll::Press(int y) {
  m_tracking = true;
  m_startY = y;
  m_settleTween.Stop();
  m_inertiaTween.Stop();
  m_lastPos = m_newPos = PixelsOf(m_host->GetEyeY());
}

void ZVKineticScroll::Move(int y) {
  if (!m_tracking) return;
  const int diff = m_startY - y;
  if (!m_dragging) {
    if (std::abs(diff) <= m_metrics.dragThreshold) return;
    // A slider or pulse that holds the pointer keeps its gesture.
    if (m_host->IsCaptureHeld()) return;
    m_dragging = true;
    m_dragStartEye = m_host->GetAppliedEyeY();
    m_host->BeginDrag();
  }
  m_lastPos = PixelsOf(m_host->GetAppliedEyeY());
  const float target = m_dragStartEye - diff * m_unitsPerPixel;
  m_newPos = PixelsOf(target);
  m_host->ScrollTo(target);
}

void ZVKineticScroll::Release(Family family) {
  m_host->EndPress();
  // A release that ends no followed press (the release of a right press the
  // list ignored) must not throw the view with the last drag's positions.
  const bool tracked = m_tracking;
  m_tracking = false;
  m_dragging = false;
  if (!tracked) return;
  const float p = m_host->GetEyeY();
  if (p > 0.0f || p < m_minScroll) {
    Settle(p);
    return;
  }
  const int step = m_newPos - m_lastPos;
  if (std::abs(step) <= m_metrics.clickSlop) {
    // Also after a tap that stopped an inertia: the bar must not stay shown.
    m_host->FadeBar();
    return;
  }
  const int factor = family == MOUSE ? MOUSE_INERTIA : POINTER_INERTIA;
  m_inertiaTween.SetRange(p, p + step * factor * m_unitsPerPixel);
  m_inertiaTween.Start();
}

void ZVKineticScroll::Step() {
  if (m_settleTween.IsRunning()) {
    m_host->ScrollTo(m_settleTween.GetValue());
    return;
  }
  if (!m_inertiaTween.IsRunning()) return;
  const float v = m_inertiaTween.GetValue();
  // The tween's end may have started a bounce already; the view follows it
  // from the next frame on.
  const float allowance =
      (m_metrics.overshootBase + m_contentHeight) * m_unitsPerPixel / ALLOWANCE_DIVISOR;
  if (v > allowance || v < m_minScroll - allowance) {
    m_inertiaTween.Stop();
    Settle(v);
    return;
  }
  m_host->ScrollTo(v);
}

void ZVKineticScroll::Settle(float y) {
  float target;
  if (y > 0.0f) {
    target = 0.0f;
  } else if (y < m_minScroll) {
    target = m_minScroll;
  } else {
    m_host->FadeBar();
    return;
  }
  m_settleTween.SetRange(y, target);
  m_settleTween.Start();
}

void ZVKineticScroll::OnTweenEnd(GLTween*, float endValue, void* user) {
  static_cast<ZVKineticScroll*>(user)->Settle(endValue);
}
