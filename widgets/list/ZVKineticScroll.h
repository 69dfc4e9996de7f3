#pragma once
// ZVKineticScroll: the drag, inertia and bounce of a vertically scrolling
// view (the row list; combo lists, scroll panels and menus follow the same
// rules). A press is followed; a move beyond the drag threshold becomes a
// drag that scrolls with the pointer; the release settles an overshoot back
// into range, continues a flick with an inertia tween, or stops; every frame
// the running tween moves the view, and an inertia that runs too far beyond
// an end bounces back.
//
// Positions are the host's camera eye y in window units: 0 shows the top of
// the content, the valid range is GetMinScroll() to 0.
//
// Threads: Press, Move and Release run on the main thread (input handlers,
// window manager's lock held), Step and the tween end on the render thread
// (paint, the same lock held), so the press state needs no lock of its own;
// the tweens themselves are atomic. The host is called on the thread of the
// call that needs it.
#include "framework/gl/GLTween.h"

// What the scroller moves and asks; the row list implements it over its
// camera, its rows, the pointer capture and its scroll bar.
class ZVKineticScrollHost {
 public:
  virtual ~ZVKineticScrollHost() = default;
  virtual float GetEyeY() = 0;         // the eye as last set
  virtual float GetAppliedEyeY() = 0;  // the eye the last frame drew with
  virtual void ScrollTo(float y) = 0;
  // Whether any window holds the pointer capture (a slider being dragged).
  virtual bool IsCaptureHeld() = 0;
  // A drag begins: take the capture, clear every row's pressed flag.
  virtual void BeginDrag() = 0;
  // A press ends: give the capture back if the host holds it.
  virtual void EndPress() = 0;
  // The movement stopped: fade the scroll bar out if it is shown.
  virtual void FadeBar() = 0;
};

// The layout's interaction values the scroller works with.
struct ZVKineticMetrics {
  int dragThreshold;  // pixels a press moves before it is a drag
  int clickSlop;      // a last step of at most this many pixels starts no inertia
  int overshootBase;  // inertia allowance beyond an end: (base + content) / 16 pixels
  int settleMs;       // the bounce back into range
  int inertiaMs;      // the flick
};

class ZVKineticScroll {
 public:
  // The two input families; a flick continues 16 times the last step for the
  // mouse, 4 times for the pointer family.
  enum Family { MOUSE, POINTER };
  static constexpr int MOUSE_INERTIA = 16;
  static constexpr int POINTER_INERTIA = 4;
  static constexpr int ALLOWANCE_DIVISOR = 16;

  ZVKineticScroll(ZVKineticScrollHost* host, const ZVKineticMetrics& metrics);
  ZVKineticScroll(const ZVKineticScroll&) = delete;
  ZVKineticScroll& operator=(const ZVKineticScroll&) = delete;

  // The clock of both tweens; null is VClock::NowMs.
  void SetClock(GLTweenClock clock);
  // The view's height and the content's, in pixels. A view height of 0
  // keeps the units per pixel (1 until a height is known).
  void SetExtent(int visibleHeight, int contentHeight);

  void Press(int y);
  void Move(int y);
  void Release(Family family);
  // Once a frame, before drawing: moves the view along the running tween.
  void Step();
  // Brings y back into range with the settle tween, or fades the bar when it
  // is in range already.
  void Settle(float y);

  bool IsTracking() const { return m_tracking; }
  bool IsDragging() const { return m_dragging; }
  bool IsMoving() const { return m_settleTween.IsRunning() || m_inertiaTween.IsRunning(); }
  float GetUnitsPerPixel() const { return m_unitsPerPixel; }
  float GetMinScroll() const { return m_minScroll; }
  int GetContentHeight() const { return m_contentHeight; }
  int PixelsOf(float y) const { return static_cast<int>(y / m_unitsPerPixel); }

 private:
  static void OnTweenEnd(GLTween* tween, float endValue, void* user);

  ZVKineticScrollHost* m_host;
  ZVKineticMetrics m_metrics;
  bool m_tracking = false;
  bool m_dragging = false;
  int m_startY = 0;
  float m_unitsPerPixel = 1.0f;
  float m_dragStartEye = 0.0f;
  int m_newPos = 0;
  int m_lastPos = 0;
  float m_minScroll = 0.0f;
  int m_contentHeight = 0;
  GLTween m_settleTween;
  GLTween m_inertiaTween;
};
