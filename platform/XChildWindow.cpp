#include "platform/XChildWindow.h"

#include "platform/XDisplay.h"

#include <X11/Xlib.h>

namespace {

constexpr int kMaxSide = 32767;

bool SideFits(int side) { return side >= 1 && side <= kMaxSide; }

// Whether window lies inside ancestor (one query per level).
bool IsInside(Display* dpy, Window window, Window ancestor) {
  while (window != None && window != PointerRoot) {
    if (window == ancestor) return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, window, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    window = parent;
  }
  return false;
}

}  // namespace

XChildWindow::~XChildWindow() { Destroy(); }

bool XChildWindow::Create(const std::string& display, unsigned long parent, int x, int y,
                          int width, int height) {
  Destroy();
  if (!parent || !SideFits(width) || !SideFits(height)) return false;
  Display* dpy = XDisplayOpen(display.empty() ? nullptr : display.c_str());
  if (!dpy) return false;
  XSetWindowAttributes attrs = {};
  attrs.background_pixmap = None;
  attrs.border_pixel = 0;
  const Window window = XCreateWindow(dpy, parent, x, y, unsigned(width), unsigned(height), 0,
                                      CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixmap | CWBorderPixel, &attrs);
  XSync(dpy, False);
  std::lock_guard<std::mutex> guard(m_lock);
  m_display = dpy;
  m_window = window;
  return true;
}

void XChildWindow::MoveResize(int x, int y, int width, int height) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_window || !SideFits(width) || !SideFits(height)) return;
  XMoveResizeWindow(m_display, m_window, x, y, unsigned(width), unsigned(height));
  XSync(m_display, False);
}

void XChildWindow::Map() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_window) return;
  XMapWindow(m_display, m_window);
  // Done when this returns, so that what another connection does next
  // (a frame, a focus change) already sees the window shown.
  XSync(m_display, False);
}

void XChildWindow::Unmap() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_window) return;
  XUnmapWindow(m_display, m_window);
  XSync(m_display, False);
}

void XChildWindow::Destroy() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_display) return;
  if (m_window) XDestroyWindow(m_display, m_window);
  XSync(m_display, False);
  XCloseDisplay(m_display);
  m_display = nullptr;
  m_window = 0;
}

unsigned long XChildWindow::Id() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_window;
}

void PlatformReclaimFocus(void* display, unsigned long window) {
  Display* dpy = static_cast<Display*>(display);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  // Only a focus that a page inside the window took: the desktop's own focus
  // handling stays untouched.
  if (focus == window || !IsInside(dpy, focus, window)) return;
  XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
  XFlush(dpy);
}
