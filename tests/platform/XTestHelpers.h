// What the tests do to a window from outside, as the desktop and the user
// would: a second X connection that sends client messages, reads properties,
// moves the focus and types and clicks through XTest. Tests that use it run on
// an X server of their own (OWN_DISPLAY): the server has one pointer and
// keyboard, and no other test's window may lie over theirs.
#pragma once

#include "platform/MainWindow.h"
#include "platform/XDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <string>
#include <vector>

class DesktopConnection {
 public:
  // Fails the test at once when the server does not take the connection.
  DesktopConnection() : m_dpy(XDisplayOpen(nullptr)) {
    if (!m_dpy) throw std::runtime_error("no X connection for the desktop side");
  }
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

  // Places the window away from the corner where every window is made and on
  // top; Move is then relative to it.
  void PlaceApart(unsigned long window) {
    XMoveWindow(m_dpy, window, kApartX, kApartY);
    XRaiseWindow(m_dpy, window);
    XSync(m_dpy, False);
  }
  static constexpr int kApartX = 900, kApartY = 500;

  // Keyboard focus to the window; the pointer onto (x, y) of the placed window.
  void Focus(unsigned long window) {
    XSetInputFocus(m_dpy, window, RevertToPointerRoot, CurrentTime);
    XSync(m_dpy, False);
  }
  void FocusElsewhere() {
    XSetInputFocus(m_dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(m_dpy, False);
  }
  void Move(int x, int y) {
    XTestFakeMotionEvent(m_dpy, DefaultScreen(m_dpy), kApartX + x, kApartY + y, CurrentTime);
    XSync(m_dpy, False);
  }
  void Button(unsigned button, bool press) {
    XTestFakeButtonEvent(m_dpy, button, press, CurrentTime);
    XSync(m_dpy, False);
  }
  void PressCode(unsigned code, bool press) {
    XTestFakeKeyEvent(m_dpy, code, press, CurrentTime);
    XSync(m_dpy, False);
  }
  void Key(KeySym keysym, bool press) { PressCode(XKeysymToKeycode(m_dpy, keysym), press); }
  // Press and release, with Shift held around it when asked.
  void Tap(KeySym keysym, bool shift = false) {
    if (shift) Key(XK_Shift_L, true);
    Key(keysym, true);
    Key(keysym, false);
    if (shift) Key(XK_Shift_L, false);
  }
  // Puts symbols the default keymap lacks on free key codes (the highest
  // ones without symbols); returns the codes, 0 where none was free. A symbol
  // that already has a code of its own (an earlier test on the same server
  // put it there) keeps it, so repeated runs never use up the free codes.
  std::vector<unsigned> MapSpareKeys(const std::vector<KeySym>& keysyms) {
    int min = 0, max = 0, perCode = 0;
    XDisplayKeycodes(m_dpy, &min, &max);
    KeySym* map = XGetKeyboardMapping(m_dpy, ::KeyCode(min), max - min + 1, &perCode);
    auto symbol = [&](int code, int level) { return map[(code - min) * perCode + level]; };
    std::vector<unsigned> codes(keysyms.size(), 0);
    for (size_t k = 0; k < keysyms.size(); ++k)
      for (int code = min; code <= max && !codes[k]; ++code)
        if (symbol(code, 0) == keysyms[k]) codes[k] = unsigned(code);
    int code = max;
    for (size_t k = 0; k < keysyms.size(); ++k) {
      for (; code >= min && !codes[k]; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i) empty &= symbol(code, i) == NoSymbol;
        if (!empty) continue;
        KeySym syms[2] = {keysyms[k], keysyms[k]};
        XChangeKeyboardMapping(m_dpy, code, 2, syms, 1);
        codes[k] = unsigned(code);
      }
    }
    XFree(map);
    XSync(m_dpy, False);
    return codes;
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
