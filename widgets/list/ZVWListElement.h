#pragma once
// ZVWListElement: the common base of a list's rows and of every device
// control placed in a row. It adds the pressed flag (set by a press on the
// row or control, cleared by Clear, so that a list that starts a drag keeps
// the release from acting as a click), the in-row flag (the list's event
// forwarders convert a control's points through its row) and the three
// operations the list and the menu call on every row: Clear when a drag
// starts, Activate once a window has finished opening, Deactivate before it
// closes or turns away.
//
// Threads: the flags are written by input handlers and Clear on the main
// thread; Activate and Deactivate run on the thread of the menu's window
// transitions. No lock of its own.
#include <atomic>

#include "framework/gl/GLWindow.h"

class ZVWListElement : public GLWindow {
 public:
  ZVWListElement() = default;

  virtual void Clear() { m_pressed = 0; }
  virtual void Activate() {}
  virtual void Deactivate() {}
  bool IsInRow() const { return m_inRow != 0; }
  bool IsPressed() const { return m_pressed.load() != 0; }

 protected:
  std::atomic<int> m_pressed{0};
  int m_inRow = 0;  // set by every device-control constructor
};
