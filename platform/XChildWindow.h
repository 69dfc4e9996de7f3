// A child window of another X window (the main window), on an X connection of
// its own, for a page that another process draws into (the web browser host).
// Its background is None, so the server never paints over what the page or
// the OpenGL frames drew; created unmapped. A shape may cut parts out of it:
// there the parent shows, and takes the presses.
//
// The parent may be destroyed by another client, which takes this window
// with it: once the server has reported that, every call leaves the window
// alone (a request about it would only fail with an X error).
//
// Any thread: every call takes the object's lock (m_lock guards the
// connection, the window id and m_gone) and waits for the server, so a move
// or an unmap has taken effect when it returns (another connection that
// draws next draws into the new place). The window goes away with Destroy or
// the destructor.
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct _XDisplay;

class XChildWindow {
 public:
  // A part of the window, in its own pixels.
  struct Part {
    int x, y, width, height;
  };

  XChildWindow() = default;
  ~XChildWindow();
  XChildWindow(const XChildWindow&) = delete;
  XChildWindow& operator=(const XChildWindow&) = delete;

  // On display (empty: $DISPLAY), a child of parent at (x, y) relative to
  // it, width x height pixels (at least 1 each), unmapped. False (and nothing
  // made) when the display does not open or a side is out of X's range.
  bool Create(const std::string& display, unsigned long parent, int x, int y, int width,
              int height);
  void MoveResize(int x, int y, int width, int height);
  // The parts of the window that show and take presses; none: all of it.
  // False when the server cannot shape windows and parts were given: the
  // window then shows whole.
  bool SetShape(const std::vector<Part>& parts);
  void Map();
  void Unmap();
  void Destroy();
  // The X window id; 0 when none.
  unsigned long Id() const;

 private:
  // Whether requests about the window may still be made (m_lock held).
  bool Alive();

  mutable std::mutex m_lock;
  _XDisplay* m_display = nullptr;
  unsigned long m_window = 0;
  bool m_gone = false;       // destroyed with its parent
  bool m_canShape = false;   // the server shapes windows and their input
};

// Gives the keyboard back to window when another client (a page) holds the
// X input focus inside it: called on a button press in window's own area.
void PlatformReclaimFocus(void* display, unsigned long window);
