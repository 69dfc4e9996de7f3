// The dark band that slides in at the left edge behind the collapsed main
// menu, one return button wide and the menu's height, with a one-pixel grey
// line along its right edge.
//
// Threads: constructed on any thread; Show and Hide come from the menu on the
// main or the render thread (the tween is atomic); painting on the render
// thread. No lock of its own.
#pragma once

#include "framework/gl/GLObj.h"
#include "framework/gl/GLTween.h"
#include "framework/gl/GLWindow.h"

class ZVMStrip : public GLWindow {
 public:
  ZVMStrip(int width, int height);
  ~ZVMStrip() override;

  void Show();
  void Hide();
  // Tests drive the slide with their own clock.
  void SetClock(GLTweenClock clock) { m_tween.SetClock(clock); }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

 private:
  static void OnSlideEnd(GLTween* tween, float value, void* user);

  GLTween m_tween;
  GLObj m_band;
  GLObj m_border;
  int m_width;
  std::atomic<bool> m_hiding{false};
};
