#include "platform/XChildWindow.h"

#include "platform/XDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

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

// Input shapes came with version 1.1 of the extension.
bool ServerShapes(Display* dpy) {
  int event = 0, error = 0, major = 0, minor = 0;
  return XShapeQueryExtension(dpy, &event, &error) && XShapeQueryVersion(dpy, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 1));
}

}  // namespace

XChildWindow::~XChildWindow() { Destroy(); }

// The round trip brings every event the server sent before it: a parent
// destroyed before this call was made has taken the window with it by now.
// The other structure events are read and dropped.
bool XChildWindow::Alive() {
  if (!m_window || m_gone) return false;
  XSync(m_display, False);
  while (XPending(m_display) > 0) {
    XEvent ev;
    XNextEvent(m_display, &ev);
    if (ev.type == DestroyNotify && ev.xdestroywindow.window == m_window) m_gone = true;
  }
  return !m_gone;
}

bool XChildWindow::Create(const std::string& display, unsigned long parent, int x, int y,
                          int width, int height) {
  Destroy();
  if (!parent || !SideFits(width) || !SideFits(height)) return false;
  Display* dpy = XDisplayOpen(display.empty() ? nullptr : display.c_str());
  if (!dpy) return false;
  XSetWindowAttributes attrs = {};
  attrs.background_pixmap = None;
  attrs.border_pixel = 0;
  attrs.event_mask = StructureNotifyMask;  // tells when the window is destroyed
  const Window window = XCreateWindow(dpy, parent, x, y, unsigned(width), unsigned(height), 0,
                                      CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixmap | CWBorderPixel | CWEventMask, &attrs);
  XSync(dpy, False);
  const bool canShape = ServerShapes(dpy);
  std::lock_guard<std::mutex> guard(m_lock);
  m_display = dpy;
  m_window = window;
  m_gone = false;
  m_canShape = canShape;
  return true;
}

void XChildWindow::MoveResize(int x, int y, int width, int height) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!SideFits(width) || !SideFits(height) || !Alive()) return;
  XMoveResizeWindow(m_display, m_window, x, y, unsigned(width), unsigned(height));
  XSync(m_display, False);
}

bool XChildWindow::SetShape(const std::vector<Part>& parts) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!Alive()) return true;
  if (!m_canShape) return parts.empty();
  if (parts.empty()) {
    XShapeCombineMask(m_display, m_window, ShapeBounding, 0, 0, None, ShapeSet);
    XShapeCombineMask(m_display, m_window, ShapeInput, 0, 0, None, ShapeSet);
    XSync(m_display, False);
    return true;
  }
  std::vector<XRectangle> rects;
  for (const Part& part : parts) {
    if (!SideFits(part.width) || !SideFits(part.height)) continue;
    rects.push_back(XRectangle{short(part.x), short(part.y), static_cast<unsigned short>(part.width),
                               static_cast<unsigned short>(part.height)});
  }
  // The input shape too: a press on a cut-out part reaches the parent.
  for (int kind : {ShapeBounding, ShapeInput}) {
    XShapeCombineRectangles(m_display, m_window, kind, 0, 0, rects.data(), int(rects.size()),
                            ShapeSet, Unsorted);
  }
  XSync(m_display, False);
  return true;
}

void XChildWindow::Map() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!Alive()) return;
  XMapWindow(m_display, m_window);
  // Done when this returns, so that what another connection does next
  // (a frame, a focus change) already sees the window shown.
  XSync(m_display, False);
}

void XChildWindow::Unmap() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!Alive()) return;
  XUnmapWindow(m_display, m_window);
  XSync(m_display, False);
}

void XChildWindow::Destroy() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_display) return;
  if (Alive()) XDestroyWindow(m_display, m_window);
  XSync(m_display, False);
  XCloseDisplay(m_display);
  m_display = nullptr;
  m_window = 0;
  m_gone = false;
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
