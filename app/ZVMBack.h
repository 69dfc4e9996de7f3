// The return button in the top-left corner: slides in with the strip beside
// the collapsed main menu and calls the menu back when clicked.
//
// Threads: constructed on any thread; Show and Hide from the menu on the main
// or the render thread (the tween is atomic); press and click handlers on the
// main thread; painting on the render thread. No lock of its own.
#pragma once

#include "app/ZVTwoLooks.h"
#include "framework/gl/GLTween.h"
#include "framework/gl/GLWindow.h"

#include <atomic>

class ZVMBack : public GLWindow {
 public:
  typedef void (*Callback)(void* user);

  ZVMBack(int width, int height, GLWindow* parent);
  ~ZVMBack() override;

  // Set before the button is shown.
  void SetCallback(Callback callback, void* user);
  void Show();
  void Hide();
  bool IsPressed() const { return m_pressed.load(); }
  void SetClock(GLTweenClock clock) { m_tween.SetClock(clock); }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;

 private:
  static void OnSlideEnd(GLTween* tween, float value, void* user);
  void Clicked();

  ZVTwoLooks m_looks;
  GLTween m_tween;
  Callback m_callback = nullptr;
  void* m_user = nullptr;
  int m_width;
  std::atomic<bool> m_pressed{false};
  std::atomic<bool> m_hiding{false};
};
