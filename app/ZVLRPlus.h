// The login window's arrow buttons in its title bar: one button that shows
// the previous arrow, the next arrow or the plus (a new entry) by its
// action, each in a pressed look while held, drawn from the window skin's
// lrplus sprites, vertically centred. The owner reacts to its clicks.
//
// Threads: constructed in the owner's OnCreate (render thread); SetAction
// from the main thread (the owner's click reaction), read by paint: an
// atomic. The press flag changes only in the input handlers under the window
// manager's lock, which paint also runs under.
#pragma once

#include "framework/gl/GLTex.h"
#include "framework/gl/GLWindow.h"

#include <atomic>

class ZVLRPlus : public GLWindow {
 public:
  enum { ACTION_NONE = 0, ACTION_PREVIOUS = -1, ACTION_NEXT = 1, ACTION_NEW = 2 };

  // Unlike the other widgets, the position comes first.
  ZVLRPlus(int x, int y, int width, int height, GLWindow* parent);
  ~ZVLRPlus() override;

  int GetAction() const { return m_action.load(); }
  // -1, 0, 1 and 2 only; other values are ignored.
  void SetAction(int action);
  bool IsPressed() const { return m_pressed; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;

 private:
  GLTex m_left_up, m_left_down, m_right_up, m_right_down, m_plus_up, m_plus_down;
  std::atomic<int> m_action{ACTION_PREVIOUS};
  bool m_pressed = false;
};
