// The settings button in the top-left corner, shown with the main menu. Its
// clicks reach the callbacks its creator stores; it only shows the press.
//
// Threads: constructed on any thread; press handlers on the main thread;
// loading and painting on the render thread. No lock of its own.
#pragma once

#include "app/ZVTwoLooks.h"
#include "framework/gl/GLWindow.h"

#include <atomic>

class ZVMSettings : public GLWindow {
 public:
  // 49 x 45 pixels, 73 x 68 on a screen wider than 640, at (0, 0).
  ZVMSettings();
  ~ZVMSettings() override;

  bool IsPressed() const { return m_pressed.load(); }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;

 private:
  ZVTwoLooks m_looks;
  std::atomic<bool> m_pressed{false};
};
