// What the platform tests do to a window from outside, as the desktop would:
// a second X connection that sends client messages and reads properties.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

class DesktopConnection {
 public:
  DesktopConnection() : m_dpy(XOpenDisplay(nullptr)) {}
  ~DesktopConnection() {
    if (m_dpy) XCloseDisplay(m_dpy);
  }
  Display* Dpy() const { return m_dpy; }

  // The close button of a window manager: WM_DELETE_WINDOW.
  void SendClose(unsigned long window) {
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(m_dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_dpy, window, False, NoEventMask, &ev);
    XFlush(m_dpy);
  }

  std::string Utf8Property(unsigned long window, const char* name) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(m_dpy, window, XInternAtom(m_dpy, name, False), 0, 1024, False,
                       AnyPropertyType, &type, &format, &count, &after, &data);
    std::string text = data ? std::string(reinterpret_cast<char*>(data), count) : std::string();
    if (data) XFree(data);
    return text;
  }

 private:
  Display* m_dpy;
};
