// zvclient run as a child process for the whole-program tests: its own
// per-user folder, its standard error kept in a file, its window found by
// WM_CLASS and read back with XGetImage, input through XTest.
//
// The tests that use it run on an X server of their own (OWN_DISPLAY): they
// map a top-level window, read it back and drive the pointer.
#pragma once

#include "framework/gl/GLTapRun.h"
#include "tests/support/GLTestContext.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/XTestHelpers.h"  // after gtest: X defines bare names

extern char** environ;

namespace e2e {

constexpr int kWaitMs = 30000;

inline bool Eventually(const std::function<bool()>& done, int ms = kWaitMs, int stepMs = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
  return true;
}

// The test's own folder (the current one when the test began; the in-process
// runs move the current folder to the program's).
inline const std::string& OutputFolder() {
  static const std::string dir = std::filesystem::current_path().string();
  return dir;
}

// A fresh per-user folder for one run.
inline std::string FreshConfigHome(const std::string& name) {
  const std::string dir = OutputFolder() + "/e2e-home/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/uvoremote");
  return dir;
}

// A picture read from an X window: RGB, rows from the top.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  zvtest::Rgba At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return {p[0], p[1], p[2], 255};
  }
  bool Save(const std::string& path) const {
    zvtest::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        zvtest::Rgba c = At(x, y);
        uint8_t* o = &image.rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
        o[0] = c.r, o[1] = c.g, o[2] = c.b, o[3] = 255;
      }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return zvtest::WritePng(path, image);
  }
};

class ClientProcess {
 public:
  // argv[0] is the program; the child runs in the build's bin folder (its
  // data folder beside it) with XDG_CONFIG_HOME set to configHome.
  ClientProcess(std::vector<std::string> argv, const std::string& configHome,
                const std::string& stderrPath)
      : m_stderrPath(stderrPath) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(*e);
    env.push_back("XDG_CONFIG_HOME=" + configHome);
    std::vector<char*> envp, args;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    for (auto& s : argv) args.push_back(s.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, ZV_BIN_DIR);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ClientProcess() {
    if (m_pid > 0 && !m_ended) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  bool Started() const { return m_pid > 0; }
  void Signal(int sig) { kill(m_pid, sig); }
  // The exit status once the child ended within ms; false while it runs.
  bool Wait(int* status, int ms = kWaitMs) {
    const bool ended = Eventually([&] { return Reap(); }, ms);
    if (ended) *status = m_status;
    return ended;
  }
  bool Running() { return !Reap(); }
  std::string Stderr() const {
    std::ifstream in(m_stderrPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  bool Reap() {
    if (m_ended) return true;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
    m_ended = true;
    m_status = status;
    return true;
  }
  pid_t m_pid = -1;
  bool m_ended = false;
  int m_status = 0;
  std::string m_stderrPath;
};

// The desktop's side: finds the client's window, moves it where no other
// test's window lies, reads it and clicks into it.
class ClientScreen {
 public:
  // The first top-level window whose WM_CLASS is "ZVCLIENT" and that is mapped.
  bool Find(int ms = kWaitMs) {
    return Eventually([&] { return (m_window = Lookup()) != 0; }, ms);
  }
  unsigned long Window() const { return m_window; }
  void PlaceAt(int x, int y) {
    m_x = x;
    m_y = y;
    XMoveWindow(m_desktop.Dpy(), m_window, x, y);
    XRaiseWindow(m_desktop.Dpy(), m_window);
    XSync(m_desktop.Dpy(), False);
  }
  // False also while the window shows nothing of the client's yet (see
  // Painted): a screen is only ever looked for in the client's own frames.
  bool Read(Shot* shot) {
    return ReadPixels(shot) && Painted(*shot);
  }
  // Until the client's first frame reaches the window, the X server shows the
  // window's background pixel, black, all over it; the client draws its
  // background picture into every frame, so a window black all over is one
  // it has not painted yet (and black differs from that picture everywhere,
  // so every check for content would pass on it). Without the picture the
  // client's frames are black too, and so is what the checks compare with.
  static bool Painted(const Shot& shot) {
    static const bool picture = std::filesystem::exists(std::string(ZV_DATA_DIR) + "/fondo.vpg");
    if (!picture) return true;
    for (uint8_t byte : shot.rgb)
      if (byte != 0) return true;
    return false;
  }
  bool ReadPixels(Shot* shot) {
    XWindowAttributes attrs = {};
    if (!XGetWindowAttributes(m_desktop.Dpy(), m_window, &attrs)) return false;
    XImage* image = XGetImage(m_desktop.Dpy(), m_window, 0, 0, unsigned(attrs.width),
                              unsigned(attrs.height), AllPlanes, ZPixmap);
    if (!image) return false;
    shot->width = attrs.width;
    shot->height = attrs.height;
    shot->rgb.resize(size_t(attrs.width) * size_t(attrs.height) * 3);
    for (int y = 0; y < attrs.height; ++y)
      for (int x = 0; x < attrs.width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        uint8_t* o = &shot->rgb[(size_t(y) * size_t(attrs.width) + size_t(x)) * 3];
        o[0] = uint8_t(p >> 16), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p);
      }
    XDestroyImage(image);
    return true;
  }
  // Waits until a read of the window satisfies the test; on a time-out the
  // last read is saved as screens/timed-out-N.png for a person to look at.
  bool WaitFor(const std::function<bool(const Shot&)>& look, Shot* last, int ms = kWaitMs) {
    if (Eventually([&] { return Read(last) && look(*last); }, ms)) return true;
    static int failures = 0;
    const std::string path = OutputFolder() + "/screens/timed-out-" + std::to_string(++failures) + ".png";
    std::fprintf(stderr, "no such screen; the last one is %s\n", path.c_str());
    last->Save(path);
    return false;
  }
  // A person's click: never within the double-click time of the last one,
  // with which it would form one double click (whose later clicks reach only
  // the window the first one met).
  void Click(int x, int y) {
    std::this_thread::sleep_until(m_lastClick + std::chrono::milliseconds(GLTapRun::kTimeMs + 100));
    Move(x, y);
    Button(true);
    Button(false);
    m_lastClick = std::chrono::steady_clock::now();
  }
  void Move(int x, int y) {
    XTestFakeMotionEvent(m_desktop.Dpy(), DefaultScreen(m_desktop.Dpy()), m_x + x, m_y + y, CurrentTime);
    XSync(m_desktop.Dpy(), False);
  }
  void Button(bool press) {
    XTestFakeButtonEvent(m_desktop.Dpy(), 1, press, CurrentTime);
    XSync(m_desktop.Dpy(), False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  // A left-button press or release at (x, y) of the window as the X server
  // makes one, sent straight to the window with the time given: the client
  // tells a double tap by its buttons' times, so a test that chooses them
  // holds the gap however late it sends the event.
  void SendButton(bool press, int x, int y, ::Time time) {
    Display* dpy = m_desktop.Dpy();
    XEvent ev = {};
    ev.xbutton.type = press ? ButtonPress : ButtonRelease;
    ev.xbutton.display = dpy;
    ev.xbutton.window = m_window;
    ev.xbutton.root = DefaultRootWindow(dpy);
    ev.xbutton.time = time;
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.x_root = m_x + x;
    ev.xbutton.y_root = m_y + y;
    ev.xbutton.state = press ? 0 : Button1Mask;
    ev.xbutton.button = Button1;
    ev.xbutton.same_screen = True;
    XSendEvent(dpy, m_window, False, press ? ButtonPressMask : ButtonReleaseMask, &ev);
    XSync(dpy, False);
  }
  // The X server's time now, in the milliseconds its events carry: the time
  // of a property change on a window of the test's own, never mapped.
  ::Time ServerTime() {
    Display* dpy = m_desktop.Dpy();
    const ::Window own = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(dpy, own, PropertyChangeMask);
    XChangeProperty(dpy, own, XInternAtom(dpy, "ZV_TEST_TIME", False), XA_STRING, 8, PropModeAppend,
                    nullptr, 0);
    XEvent ev = {};
    XWindowEvent(dpy, own, PropertyChangeMask, &ev);
    XDestroyWindow(dpy, own);
    XSync(dpy, False);
    return ev.xproperty.time;
  }
  void Close() { m_desktop.SendClose(m_window); }
  // Another client destroys the window, as xdotool's windowclose does.
  void DestroyWindow() {
    XDestroyWindow(m_desktop.Dpy(), m_window);
    XSync(m_desktop.Dpy(), False);
  }
  // Two reads 150 ms apart agree: the animations have ended.
  bool WaitStill(Shot* shot, int ms = kWaitMs) {
    return Eventually([&] {
      Shot first;
      if (!Read(&first)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      return Read(shot) && shot->rgb == first.rgb;
    }, ms);
  }

 private:
  unsigned long Lookup() {
    Display* dpy = m_desktop.Dpy();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      XClassHint hint = {};
      if (!XGetClassHint(dpy, children[i], &hint)) continue;
      XWindowAttributes attrs = {};
      if (std::string(hint.res_class) == "ZVCLIENT" && XGetWindowAttributes(dpy, children[i], &attrs) &&
          attrs.map_state == IsViewable)
        found = children[i];
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (children) XFree(children);
    return found;
  }

  DesktopConnection m_desktop;
  unsigned long m_window = 0;
  int m_x = 0, m_y = 0;
  std::chrono::steady_clock::time_point m_lastClick;
};

}  // namespace e2e
