/*
 * Owns the client's main X window: it picks a GLX framebuffer configuration, creates the window
 * with its window manager properties, and turns X events into platform events. Create opens a
 * connection that the window, cursor and key translator share until Destroy closes it. m_surface
 * describes the window by display name, window id and configuration id, along with a shared flag
 * that is raised when the window is destroyed from outside. NextEvent waits on both the X
 * connection and the quit descriptor. The screen size and frame extent queries use short-lived
 * connections of their own, so they work without a window.
 */
#include "platform/MainWindow.h"

#include "platform/KeyTranslator.h"
#include "platform/QuitRequest.h"
#include "platform/XChildWindow.h"
#include "platform/XDisplay.h"

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

Display* Dpy(void* display) { return static_cast<Display*>(display); }

// Builds the name and value pairs for glXChooseFBConfig, ended by None. The colour, alpha, depth
// and sample sizes are minimums, so the chosen configuration may offer more.
std::vector<int> ConfigAttributes(bool alpha, int samples) {
  std::vector<int> a = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                        GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR,
                        GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, True};
  if (alpha) a.insert(a.end(), {GLX_ALPHA_SIZE, 8});
  if (samples > 0) a.insert(a.end(), {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, samples});
  a.push_back(None);
  return a;
}

// The first offered configuration whose visual is a 24-bit one.
GLXFBConfig FindConfig(Display* dpy, bool alpha, int samples) {
  std::vector<int> attributes = ConfigAttributes(alpha, samples);
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), attributes.data(), &count);
  GLXFBConfig chosen = nullptr;
  // GLX sorts the configurations by its own preference, so the first match is the best ranked one.
  // A 32-bit visual is passed over, as a compositor may blend its alpha with the desktop.
  for (int i = 0; i < count && !chosen; ++i) {
    XVisualInfo* vi = glXGetVisualFromFBConfig(dpy, configs[i]);
    if (vi && vi->depth == 24) chosen = configs[i];
    if (vi) XFree(vi);
  }
  // This frees the array and not the configurations it lists, so chosen stays usable.
  if (configs) XFree(configs);
  return chosen;
}

// X reports the state just before the event: a left button press lacks kModButtonLeft unless the
// button was already held, while its release has it.
unsigned Modifiers(unsigned state) {
  unsigned m = 0;
  if (state & ShiftMask) m |= kModShift;
  if (state & ControlMask) m |= kModControl;
  if (state & Mod1Mask) m |= kModAlt;
  if (state & Button1Mask) m |= kModButtonLeft;
  if (state & Button2Mask) m |= kModButtonMiddle;
  if (state & Button3Mask) m |= kModButtonRight;
  return m;
}

constexpr int kMaxSide = 32767;
constexpr int kMaxIconSide = 1024;
// The total time allowed for the window manager's answer, however many events arrive meanwhile.
constexpr int kFrameExtentsWaitMs = 200;

// A format-32 property of n longs, or false.
bool ReadLongs(Display* dpy, Window w, Atom property, Atom type, unsigned long n,
               std::vector<long>* out) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* bytes = nullptr;
  // The length is counted in 32-bit units, so it equals the number of values. A missing property
  // still succeeds here, but its type fails the check below.
  if (XGetWindowProperty(dpy, w, property, 0, long(n), False, type, &actualType, &format, &count,
                         &after, &bytes) != Success)
    return false;
  const bool ok = bytes && actualType == type && format == 32 && count == n;
  if (ok) {
    // Xlib hands out format 32 values as C longs, 8 bytes apiece on 64-bit Linux, so they cannot
    // be read as an array of int.
    const long* longs = reinterpret_cast<const long*>(bytes);
    out->assign(longs, longs + n);
  }
  if (bytes) XFree(bytes);
  return ok;
}

// Tests for the property that an EWMH window manager puts on the root window, so that the caller
// can skip a wait nobody would answer.
bool WindowManagerRuns(Display* dpy) {
  std::vector<long> check;
  return ReadLongs(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False),
                   XA_WINDOW, 1, &check) && check[0] != 0;
}

// Asks for the extents of a window that is never mapped, then waits for the
// window manager to set _NET_FRAME_EXTENTS on it.
FrameExtents AskFrameExtents(Display* dpy) {
  FrameExtents extents;
  Window root = DefaultRootWindow(dpy);
  XSetWindowAttributes attrs = {};
  // Selecting property changes makes the answer arrive as an event, which wakes the poll below.
  attrs.event_mask = PropertyChangeMask;
  Window probe = XCreateWindow(dpy, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWEventMask, &attrs);
  Atom request = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
  Atom property = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = probe;
  ev.xclient.message_type = request;
  ev.xclient.format = 32;
  // EWMH requests go to the root window with these two masks, which deliver them to the window
  // manager.
  XSendEvent(dpy, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &ev);
  // poll knows nothing of Xlib's output buffer, so the request must be sent out before the wait.
  XFlush(dpy);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameExtentsWaitMs);
  std::vector<long> values;
  // The events themselves are ignored: each wake empties the queue and reads the property again.
  // Reading it before the first wait also catches an answer that is already there.
  for (;;) {
    while (XPending(dpy) > 0) XNextEvent(dpy, &ev);
    if (ReadLongs(dpy, probe, property, XA_CARDINAL, 4, &values)) {
      extents.left = int(values[0]);
      extents.right = int(values[1]);
      extents.top = int(values[2]);
      extents.bottom = int(values[3]);
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // On a timeout the extents keep their initial values.
    if (left.count() <= 0) break;
    pollfd fd = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&fd, 1, int(left.count()));
  }
  XDestroyWindow(dpy, probe);
  XSync(dpy, False);
  // Extents are never negative nor larger than a screen side.
  for (int* side : {&extents.left, &extents.right, &extents.top, &extents.bottom})
    if (*side < 0 || *side > kMaxSide) *side = 0;
  return extents;
}

// X's wheel is buttons 4 (away from the user) and 5; a notch is 120 units.
constexpr int kWheelNotch = 120;

// Fills out from a button or motion event. False means that there is nothing to report, though
// some fields may already have been written.
bool TranslatePointer(const XEvent& ev, PlatformEvent* out) {
  switch (ev.type) {
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& b = ev.xbutton;
      out->x = b.x;
      out->y = b.y;
      out->modifiers = Modifiers(b.state);
      if (b.button == Button4 || b.button == Button5) {
        // X sends a press and a release for a wheel notch; dropping the release keeps one notch
        // from counting twice.
        if (ev.type == ButtonRelease) return false;
        out->kind = PlatformEventKind::kWheel;
        out->wheelDelta = b.button == Button4 ? kWheelNotch : -kWheelNotch;
        return true;
      }
      // Higher button numbers, such as those of horizontal wheels or side buttons, are dropped.
      if (b.button < Button1 || b.button > Button3) return false;
      out->kind = ev.type == ButtonPress ? PlatformEventKind::kButtonDown
                                         : PlatformEventKind::kButtonUp;
      out->button = int(b.button);
      out->timeMs = uint32_t(b.time);
      return true;
    }
    case MotionNotify:
      out->kind = PlatformEventKind::kMotion;
      out->x = ev.xmotion.x;
      out->y = ev.xmotion.y;
      out->modifiers = Modifiers(ev.xmotion.state);
      return true;
    default:
      return false;
  }
}

}  // namespace

MainWindow::MainWindow() = default;
MainWindow::~MainWindow() { Destroy(); }

bool MainWindow::Create(const MainWindowConfig& config) {
  // A second Create replaces the window, so everything from the first is released before a new
  // connection opens.
  Destroy();
  Display* dpy = XDisplayOpen(nullptr);
  if (!dpy) return false;
  m_display = dpy;
  if (!ChooseConfig(config)) {
    Close();
    return false;
  }
  XVisualInfo* vi = static_cast<XVisualInfo*>(m_visual);
  m_fullScreen = config.fullScreen;
  m_width = config.width;
  m_height = config.height;
  if (m_fullScreen) {
    // If no screen size can be found, the configured size stays in use.
    ScreenSize screen = PlatformScreenSize();
    if (screen.width > 0 && screen.height > 0) {
      m_width = screen.width;
      m_height = screen.height;
    }
  }
  // The size may come from a file: X cannot make a side of 0 or above 32767.
  if (m_width <= 0 || m_height <= 0 || m_width > kMaxSide || m_height > kMaxSide) {
    Close();
    return false;
  }
  Window root = RootWindow(dpy, vi->screen);
  // The chosen visual may differ from the root's. The window then needs a colormap made for that
  // visual and an explicit border pixel, or X refuses to create it with BadMatch.
  m_colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
  XSetWindowAttributes attrs = {};
  attrs.colormap = m_colormap;
  attrs.border_pixel = 0;
  attrs.background_pixel = 0;
  attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                     PointerMotionMask | FocusChangeMask | StructureNotifyMask;
  // At (0, 0): where a full-screen window must be without a window manager,
  // and where a window manager places a normal one as it likes.
  m_window = XCreateWindow(dpy, root, 0, 0, unsigned(m_width), unsigned(m_height), 0, vi->depth,
                           InputOutput, vi->visual,
                           CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &attrs);
  if (!m_window) {
    Close();
    return false;
  }
  // The properties are set before the window is mapped, since a window manager reads them when it
  // first handles the window.
  SetProperties(config);
  m_keys = std::make_unique<KeyTranslator>(dpy, m_window);
  m_surface.display = DisplayString(dpy);
  m_surface.window = m_window;
  // Each window gets a fresh flag, shared with m_surface, so a holder of the surface can still
  // read it after this object lets go.
  m_destroyed = std::make_shared<std::atomic<bool>>(false);
  m_surface.destroyed = m_destroyed;
  XMapWindow(dpy, m_window);
  // The round trip ensures that the server has processed the window's creation before its id is
  // used from another connection.
  XSync(dpy, False);
  return true;
}

// Falls back step by step. With alpha and 4 samples wanted, it tries alpha with 4, alpha with 0,
// no alpha with 4, then no alpha with 0. The conditions skip attempts that would repeat an earlier
// one.
bool MainWindow::ChooseConfig(const MainWindowConfig& config) {
  Display* dpy = Dpy(m_display);
  const int samples = config.samples > 0 ? config.samples : 0;
  // Wanted first; then without multisampling; then without alpha.
  GLXFBConfig fb = FindConfig(dpy, config.alpha, samples);
  if (!fb && samples) fb = FindConfig(dpy, config.alpha, 0);
  if (!fb && config.alpha) fb = FindConfig(dpy, false, samples);
  if (!fb && config.alpha && samples) fb = FindConfig(dpy, false, 0);
  if (!fb) return false;
  // The visual is kept for Create and released by Close.
  m_visual = glXGetVisualFromFBConfig(dpy, fb);
  if (!m_visual) return false;
  // Unlike the GLXFBConfig handle, the id is a plain number by which another connection can find
  // the same configuration.
  glXGetFBConfigAttrib(dpy, fb, GLX_FBCONFIG_ID, &m_surface.fbConfigId);
  int sampleBuffers = 0;
  glXGetFBConfigAttrib(dpy, fb, GLX_SAMPLE_BUFFERS, &sampleBuffers);
  // Records what was obtained, not what was asked for: 0 after a fallback without multisampling.
  m_samples = 0;
  if (sampleBuffers) glXGetFBConfigAttrib(dpy, fb, GLX_SAMPLES, &m_samples);
  return true;
}

void MainWindow::SetProperties(const MainWindowConfig& config) {
  Display* dpy = Dpy(m_display);
  Window w = m_window;
  // WM_NAME serves older window managers; _NET_WM_NAME below carries the title as UTF-8.
  XStoreName(dpy, w, config.title.c_str());
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(config.title.data()),
                  int(config.title.size()));

  // XClassHint takes writable strings, hence the local copy, which must live until XSetClassHint
  // returns.
  std::string cls = config.windowClass;
  XClassHint hint;
  hint.res_name = cls.data();
  hint.res_class = cls.data();
  XSetClassHint(dpy, w, &hint);

  // A fixed client size: the user cannot resize the window.
  XSizeHints* size = XAllocSizeHints();
  // The position flags ask the window manager to keep (0, 0); without them it is free to place the
  // window.
  const bool fixedPlace = m_fullScreen || config.atOrigin;
  size->flags = PMinSize | PMaxSize | (fixedPlace ? PPosition | USPosition : 0);
  size->x = size->y = 0;
  size->min_width = size->max_width = m_width;
  size->min_height = size->max_height = m_height;
  XSetWMNormalHints(dpy, w, size);
  XFree(size);

  // Announcing WM_DELETE_WINDOW makes the window manager send a message when the user closes the
  // window, which Translate reports as kClose. Without it, the window manager would typically cut
  // the client's connection.
  Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  m_deleteAtom = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  Atom del = m_deleteAtom;
  XChangeProperty(dpy, w, protocols, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&del), 1);

  SetIcons(config.icons);

  if (m_fullScreen) {
    // Read by a window manager when the window is mapped; without one the
    // screen-sized window at (0, 0) is the full screen.
    Atom fullScreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&fullScreen), 1);
  }
}

void MainWindow::SetIcons(const std::vector<PlatformIcon>& icons) {
  // _NET_WM_ICON: for each picture its width, its height, then its pixels, each
  // one a long as format 32 properties are on the client side.
  std::vector<unsigned long> data;
  for (const PlatformIcon& icon : icons) {
    // A picture whose pixel count does not match its sides would shift the data of those after it,
    // so it is skipped and the others are kept. A 32 by 32 icon needs 1024 pixels and adds 1026
    // values.
    if (icon.width <= 0 || icon.height <= 0 || icon.width > kMaxIconSide ||
        icon.height > kMaxIconSide || icon.argb.size() != size_t(icon.width) * size_t(icon.height))
      continue;
    data.push_back(static_cast<unsigned long>(icon.width));
    data.push_back(static_cast<unsigned long>(icon.height));
    data.insert(data.end(), icon.argb.begin(), icon.argb.end());
  }
  if (data.empty()) return;
  Display* dpy = Dpy(m_display);
  XChangeProperty(dpy, m_window, XInternAtom(dpy, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
}

void MainWindow::SetCursorVisible(bool visible) {
  Display* dpy = Dpy(m_display);
  if (!dpy || !m_window || WindowGone()) return;
  if (visible) {
    XUndefineCursor(dpy, m_window);
    XFlush(dpy);
    return;
  }
  // The blank cursor is made on first use and kept for later calls; Destroy frees it.
  if (!m_invisibleCursor) {
    static const char kEmpty[1] = {0};
    // The same zero bitmap serves as shape and mask, and a mask of 0 draws no pixel.
    Pixmap blank = XCreateBitmapFromData(dpy, m_window, kEmpty, 1, 1);
    XColor black = {};
    m_invisibleCursor = XCreatePixmapCursor(dpy, blank, blank, &black, &black, 0, 0);
    // The cursor does not depend on the pixmap once created, so it can be freed at once.
    XFreePixmap(dpy, blank);
  }
  XDefineCursor(dpy, m_window, m_invisibleCursor);
  XFlush(dpy);
}

// Releases things in order of dependence: the key translator first, as its input context needs the
// connection, and the connection last. Calling it again does nothing, since Close leaves m_display
// null.
void MainWindow::Destroy() {
  Display* dpy = Dpy(m_display);
  if (!dpy) return;
  m_keys.reset();
  if (m_invisibleCursor) XFreeCursor(dpy, m_invisibleCursor);
  // Destroying a window that is already gone would raise a BadWindow error.
  if (m_window && !WindowGone()) XDestroyWindow(dpy, m_window);
  if (m_colormap) XFreeColormap(dpy, m_colormap);
  m_invisibleCursor = 0;
  m_window = 0;
  m_colormap = 0;
  m_surface = MainWindowSurface();
  m_destroyed.reset();
  Close();
}

void MainWindow::Close() {
  if (m_visual) XFree(m_visual);
  m_visual = nullptr;
  if (m_display) XCloseDisplay(Dpy(m_display));
  m_display = nullptr;
}

// True does not promise that NextEvent has something to return: the pending X events may all be
// filtered or ignored, and a call with a negative timeout would then go on waiting.
bool MainWindow::HasEvent() {
  if (PlatformQuitPending()) return true;
  return m_display && XPending(Dpy(m_display)) > 0;
}

// A negative timeout waits without limit. When the time runs out, the result is a default
// PlatformEvent; a timeout of 0 handles what is pending and returns without sleeping.
PlatformEvent MainWindow::NextEvent(int timeoutMs) {
  PlatformEvent out;
  Display* dpy = Dpy(m_display);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Checked on every turn, so a quit request goes ahead of queued X events. Without a display
    // the answer is also kQuit, which lets an event loop end.
    if (PlatformTakeQuit(&out.quitCode) || !dpy) {
      out.kind = PlatformEventKind::kQuit;
      return out;
    }
    // Xlib may already have read events into its own queue, where poll cannot see them, so the
    // queue must be empty before the wait. XPending also sends buffered requests.
    while (XPending(dpy) > 0) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (XFilterEvent(&ev, None)) continue;  // taken by the input method (compose)
      if (Translate(ev, &out)) return out;
      // An ignored event may have filled some fields; the release of a wheel button, for one, sets
      // the position before it is dropped.
      out = PlatformEvent();
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return out;
      wait = int(left.count());
    }
    // The second descriptor lets a quit request wake the wait even when no X event comes.
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {PlatformQuitFd(), POLLIN, 0}};
    poll(fds, 2, wait);
  }
}

bool MainWindow::Translate(const XEvent& ev, PlatformEvent* out) {
  // This must come before the window test, because a mapping event does not belong to a particular
  // window.
  if (ev.type == MappingNotify) {
    // The keyboard was remapped: key symbols must be looked up anew.
    XMappingEvent mapping = ev.xmapping;
    XRefreshKeyboardMapping(&mapping);
    return false;
  }
  if (ev.xany.window != m_window) return false;
  switch (ev.type) {
    case KeyPress:
    case KeyRelease:
      return m_keys->Translate(ev, out);
    case FocusOut:
      // A keyboard grab, such as for a window manager's shortcut, sends FocusOut although the
      // window keeps the focus, so it is not reported as a loss.
      if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab) return false;
      out->kind = PlatformEventKind::kFocusLost;
      return true;
    // An unmapped window can no longer take keys, so hiding it is reported like a loss of focus.
    case UnmapNotify:
      out->kind = PlatformEventKind::kFocusLost;
      return true;
    case ClientMessage:
      if (ev.xclient.format != 32 || Atom(ev.xclient.data.l[0]) != m_deleteAtom) return false;
      out->kind = PlatformEventKind::kClose;
      return true;
    case DestroyNotify:
      // Another client destroyed the window: the program ends as after a
      // close, and nothing may draw into the window or ask about it again.
      if (ev.xdestroywindow.window != m_window) return false;
      // The flag is shared through m_surface, so whoever draws with that surface sees the change
      // too.
      m_destroyed->store(true);
      out->kind = PlatformEventKind::kClose;
      return true;
    case ButtonPress:
      // A page shown in a child window may hold the keyboard: a press on the
      // client's own area takes it back.
      PlatformReclaimFocus(m_display, m_window);
      return TranslatePointer(ev, out);
    default:
      return TranslatePointer(ev, out);
  }
}

ScreenSize PlatformScreenSize() {
  ScreenSize size;
  Display* dpy = XDisplayOpen(nullptr);
  if (!dpy) return size;
  Window root = DefaultRootWindow(dpy);
  int eventBase = 0, errorBase = 0;
  if (XRRQueryExtension(dpy, &eventBase, &errorBase)) {
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    RROutput primary = XRRGetOutputPrimary(dpy, root);
    // The first pass accepts the primary output and the second takes the first one that is in use.
    // If no primary is set, the first pass matches nothing.
    for (int pass = 0; res && pass < 2 && size.width == 0; ++pass) {
      for (int i = 0; i < res->noutput && size.width == 0; ++i) {
        if (pass == 0 && res->outputs[i] != primary) continue;
        XRROutputInfo* output = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        // An output without a CRTC shows no picture, so it has no size to offer.
        if (output && output->crtc) {
          XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, output->crtc);
          if (crtc && crtc->width > 0 && crtc->height > 0) {
            size.width = int(crtc->width);
            size.height = int(crtc->height);
          }
          if (crtc) XRRFreeCrtcInfo(crtc);
        }
        if (output) XRRFreeOutputInfo(output);
      }
    }
    if (res) XRRFreeScreenResources(res);
  }
  // Without a usable RandR answer, the size is that of the whole X screen, which may span
  // monitors: two of 1920 by 1080 side by side give 3840 by 1080.
  if (size.width == 0) {
    size.width = DisplayWidth(dpy, DefaultScreen(dpy));
    size.height = DisplayHeight(dpy, DefaultScreen(dpy));
  }
  XCloseDisplay(dpy);
  return size;
}

FrameExtents PlatformFrameExtents() {
  FrameExtents extents;
  // A separate connection matters here, because AskFrameExtents throws away the events it reads
  // and would otherwise lose those of the main window.
  Display* dpy = XDisplayOpen(nullptr);
  if (!dpy) return extents;
  if (WindowManagerRuns(dpy)) extents = AskFrameExtents(dpy);
  XCloseDisplay(dpy);
  return extents;
}
