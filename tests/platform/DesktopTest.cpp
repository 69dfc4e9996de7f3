// What the client asks of the desktop beside its window: the browser for a web
// page, the window manager's frame size, and the window's pictures.
#include "platform/MainWindow.h"
#include "platform/OpenUrl.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// After gtest: X's headers define None and other bare names.
#include "tests/platform/XTestHelpers.h"

namespace {

// A file that can't be opened yields an empty string, not an error. The tests rely on this: an
// empty record means the fake opener never ran.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fake "xdg-open" first on PATH, which records what it was given and ends
// with the code the test chose.
class FakeOpener {
 public:
  explicit FakeOpener(const std::string& body) {
    char pattern[] = "/tmp/zv_opener_XXXXXX";
    // mkdtemp writes the chosen name back into its argument, so the pattern has to be a writable
    // array.
    m_dir = mkdtemp(pattern);
    const std::string script = m_dir + "/xdg-open";
    std::ofstream out(script);
    // The first record holds the argument count, the first argument, and where the script's stdin
    // and stdout point, joined by bars. The chosen body comes last, so both records are already
    // written when it exits or replaces the shell.
    out << "#!/bin/sh\n"
        << "echo \"$#|$1|$(readlink /proc/$$/fd/0)|$(readlink /proc/$$/fd/1)\" > '" << m_dir
        << "/args'\n"
        << "echo $$ > '" << m_dir << "/pid'\n"
        << body << "\n";
    // Closing flushes the script and gives up the write handle; Linux refuses to execute a file
    // that is still open for writing.
    out.close();
    chmod(script.c_str(), 0700);
    const char* path = getenv("PATH");
    m_oldPath = path ? path : "";
    // The old entries stay behind the new one because the script itself still needs readlink and
    // sleep. PATH belongs to the whole process, so the fake applies only while this object lives.
    setenv("PATH", (m_dir + ":" + m_oldPath).c_str(), 1);
  }
  // rmdir removes only an empty directory, so the files go first. Removing a record that was never
  // written just fails without effect.
  ~FakeOpener() {
    setenv("PATH", m_oldPath.c_str(), 1);
    std::remove((m_dir + "/xdg-open").c_str());
    std::remove((m_dir + "/args").c_str());
    std::remove((m_dir + "/pid").c_str());
    rmdir(m_dir.c_str());
  }
  std::string Args() const { return ReadFile(m_dir + "/args"); }
  // A missing record converts to 0, which callers must rule out before signalling.
  int Pid() const { return std::atoi(ReadFile(m_dir + "/pid").c_str()); }

 private:
  std::string m_dir;
  std::string m_oldPath;
};

// The accepted cases show that the scheme's case doesn't matter. The refused ones cover an empty
// host, other schemes, leading dashes that a program could read as options, and space or control
// characters, including 0x7f.
TEST(OpenUrlTest, OnlyWebAddressesAreHandedOn) {
  struct Case {
    const char* url;
    bool accepted;
  } cases[] = {
      {"http://example.org", true},
      {"HTTPS://example.org/uvo?a=1&b=2", true},
      {"", false},
      {"http://", false},
      {"ftp://example.org", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-http://example.org", false},
      {"--help", false},
      {"http://exa mple.org", false},
      {"http://example.org\n--x", false},
      {"http://example.org\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PlatformIsWebAddress(c.url), c.accepted) << c.url;
  // Every character here is acceptable, so the refusal of these 5007 characters comes from length
  // alone.
  EXPECT_FALSE(PlatformIsWebAddress("http://" + std::string(5000, 'a')));

  FakeOpener opener("exit 0");
  EXPECT_FALSE(PlatformOpenUrl("file:///etc/passwd"));
  EXPECT_EQ(opener.Args(), "");  // never started
}

TEST(OpenUrlTest, TheOpenersOutcomeDecides) {
  {
    FakeOpener opener("exit 0");
    EXPECT_FALSE(PlatformOpenUrl("https://example.org/a b"));  // refused: space
    EXPECT_EQ(opener.Args(), "");
    EXPECT_TRUE(PlatformOpenUrl("https://example.org/uvo;$(id)"));
    // One argument, as given, no shell in between; nothing to read or print on.
    EXPECT_EQ(opener.Args(), "1|https://example.org/uvo;$(id)|/dev/null|/dev/null\n");
  }
  {
    FakeOpener opener("exit 3");
    EXPECT_FALSE(PlatformOpenUrl("http://example.org"));
    // A written record proves the opener did start, so the false result came from its exit code 3.
    EXPECT_NE(opener.Args(), "");
  }
  {
    // A browser that stays in the foreground counts as opened after 2 s.
    FakeOpener opener("exec sleep 30");
    EXPECT_TRUE(PlatformOpenUrl("http://example.org"));
    // exec keeps the shell's process id, so the recorded one is now the sleep's. The check matters
    // because kill with 0 would signal the test's own process group.
    ASSERT_GT(opener.Pid(), 0);
    kill(opener.Pid(), SIGTERM);
  }
}

TEST(OpenUrlTest, NoOpenerMeansFailure) {
  const char* path = getenv("PATH");
  const std::string old = path ? path : "";
  setenv("PATH", "/nonexistent", 1);
  EXPECT_FALSE(PlatformOpenUrl("http://example.org"));
  setenv("PATH", old.c_str(), 1);
}

// A window manager that answers the frame-extents request, on its own
// connection, once.
class FakeWindowManager {
 public:
  // The thread starts last: the constructor and Serve use the same display connection without a
  // lock, so all setup must be finished and synced first.
  explicit FakeWindowManager(bool answers) : m_answers(answers) {
    Display* dpy = m_desktop.Dpy();
    Window root = DefaultRootWindow(dpy);
    m_check = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    // Selecting this mask on the root window lets this connection receive client messages sent
    // there.
    XSelectInput(dpy, root, SubstructureNotifyMask);
    SetCheck(m_check);
    XSync(dpy, False);
    m_thread = std::thread([this] { Serve(); });
  }
  ~FakeWindowManager() {
    // The thread must be joined before the connection is used again here, for the same reason as
    // in the constructor.
    m_stop = true;
    m_thread.join();
    Display* dpy = m_desktop.Dpy();
    XDeleteProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False));
    XDestroyWindow(dpy, m_check);
    XSync(dpy, False);
  }
  int Requests() const { return m_requests.load(); }

 private:
  void SetCheck(Window w) {
    Display* dpy = m_desktop.Dpy();
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False),
                    XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&w), 1);
  }
  // Polls instead of blocking in XNextEvent, so that a stop request is noticed even when no event
  // arrives.
  void Serve() {
    Display* dpy = m_desktop.Dpy();
    Atom request = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
    while (!m_stop) {
      while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type != ClientMessage || ev.xclient.message_type != request) continue;
        // Counted before the decision to answer, so a silent manager still shows that it was
        // asked.
        ++m_requests;
        if (!m_answers) continue;
        // The order is left, right, top, bottom. Xlib takes format-32 data as an array of long,
        // whatever the width of long.
        long extents[4] = {4, 5, 20, 6};
        XChangeProperty(dpy, ev.xclient.window, XInternAtom(dpy, "_NET_FRAME_EXTENTS", False),
                        XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(extents), 4);
        XFlush(dpy);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  DesktopConnection m_desktop;
  bool m_answers;
  Window m_check = 0;
  // The test's thread and the serving thread share these two, hence atomics.
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_requests{0};
  std::thread m_thread;
};

TEST(FrameExtentsTest, AskedOnlyWhereAWindowManagerRuns) {
  FrameExtents none = PlatformFrameExtents();
  EXPECT_EQ(none.left + none.right + none.top + none.bottom, 0);
  {
    FakeWindowManager wm(true);
    FrameExtents e = PlatformFrameExtents();
    EXPECT_EQ(wm.Requests(), 1);
    EXPECT_EQ(e.left, 4);
    EXPECT_EQ(e.right, 5);
    EXPECT_EQ(e.top, 20);
    EXPECT_EQ(e.bottom, 6);
  }
  {
    // A window manager that never answers: no frame, after the bounded wait.
    FakeWindowManager wm(false);
    FrameExtents e = PlatformFrameExtents();
    EXPECT_EQ(wm.Requests(), 1);
    EXPECT_EQ(e.left + e.right + e.top + e.bottom, 0);
  }
}

TEST(MainWindowIconTest, PicturesAndPlaceReachTheDesktop) {
  MainWindowConfig config;
  config.title = "uvo remote controller";
  config.windowClass = "ZVCLIENT";
  config.atOrigin = true;
  config.icons.push_back({2, 2, {0xFF000001u, 0xFF000002u, 0x80000003u, 0x00000004u}});
  config.icons.push_back({3, 3, {1, 2}});  // wrong pixel count: left out
  config.icons.push_back({1, 1, {0xFFFFFFFFu}});
  MainWindow window;
  ASSERT_TRUE(window.Create(config));
  DesktopConnection desktop;
  Display* dpy = desktop.Dpy();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* bytes = nullptr;
  ASSERT_EQ(XGetWindowProperty(dpy, window.NativeWindow(), XInternAtom(dpy, "_NET_WM_ICON", False), 0,
                               100, False, XA_CARDINAL, &type, &format, &count, &after, &bytes),
            Success);
  ASSERT_NE(bytes, nullptr);
  const unsigned long* longs = reinterpret_cast<const unsigned long*>(bytes);
  // Xlib hands format-32 items out as longs, sign-extended: 32 bits count.
  std::vector<unsigned long> got;
  for (unsigned long i = 0; i < count; ++i) got.push_back(longs[i] & 0xFFFFFFFFul);
  XFree(bytes);
  // Each picture is its width, its height, then its pixels: 2 + 4 items for the first and 2 + 1
  // for the last, nine in all.
  EXPECT_EQ(got, (std::vector<unsigned long>{2, 2, 0xFF000001u, 0xFF000002u, 0x80000003u, 4, 1, 1,
                                             0xFFFFFFFFu}));
  XSizeHints size = {};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(dpy, window.NativeWindow(), &size, &supplied));
  // This flag marks the position as the user's choice; without it, 0,0 could simply be an unset
  // field.
  EXPECT_TRUE(size.flags & USPosition);
  EXPECT_EQ(size.x, 0);
  EXPECT_EQ(size.y, 0);
}

}  // namespace
