#pragma once
// ZVWListElement: the common base of a list's rows and of every device
// control placed in a row. It adds the pressed flag (set by a press on the
// row or control, cleared by Clear, so that a list that starts a drag keeps
// the release from acting as a click), the in-row flag (the list's event
// forwarders convert a control's points through its row) and the three
// operations the list and the menu call on every row: Clear when a drag
// starts, Activate once a window has finished opening, Deactivate before it
// closes or turns away. A control that shows a text shares its row with the
// row's caption through TextReach.
//
// Threads: the flags are written by input handlers and Clear on the main
// thread; Activate and Deactivate run on the thread of the menu's window
// transitions; TextReach on the render thread. No lock of its own.
#include <atomic>

#include "framework/gl/GLWindow.h"

class ZVWListElement : public GLWindow {
 public:
  ZVWListElement() = default;

  virtual void Clear() { m_pressed = 0; }
  virtual void Activate() {}
  virtual void Deactivate() {}
  // The pixels the control's text needs, counted from the control's right
  // edge and its margin there included, to show whole; 0 while it shows
  // none. The row asks before it draws its caption and fits the caption
  // beside what the text gets (ZVWElement::TextRoom). -1, the default: the
  // control keeps to its own window, and the caption keeps clear of it all.
  virtual int TextReach() { return -1; }
  bool IsInRow() const { return m_inRow != 0; }
  bool IsPressed() const { return m_pressed.load() != 0; }

 protected:
  std::atomic<int> m_pressed{0};
  int m_inRow = 0;  // set by every device-control constructor
};
