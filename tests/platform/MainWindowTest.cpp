// The main window as the desktop sees it, and the main thread's event loop.
#include "platform/MainWindow.h"

#include "platform/RenderContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <signal.h>

// After gtest: X's headers define None and other bare names.
#include "tests/platform/XTestHelpers.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

constexpr int kWaitMs = 30000;

MainWindowConfig SmallWindow() {
  MainWindowConfig config;
  config.title = "uvo remote controller \xe2\x82\xac";
  config.windowClass = "ZVCLIENT";
  return config;
}

TEST(MainWindowTest, HasFixedSizeTitleClassAndCloseProtocol) {
  MainWindow window;
  ASSERT_TRUE(window.Create(SmallWindow()));
  EXPECT_EQ(window.Width(), 320);
  EXPECT_EQ(window.Height(), 480);
  EXPECT_NE(window.Surface().fbConfigId, 0);

  DesktopConnection desktop;
  Window w = window.NativeWindow();
  EXPECT_EQ(desktop.Utf8Property(w, "_NET_WM_NAME"), SmallWindow().title);
  XClassHint hint = {};
  ASSERT_TRUE(XGetClassHint(desktop.Dpy(), w, &hint));
  EXPECT_STREQ(hint.res_class, "ZVCLIENT");
  XFree(hint.res_name);
  XFree(hint.res_class);
  XSizeHints size = {};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(desktop.Dpy(), w, &size, &supplied));
  EXPECT_EQ(size.min_width, 320);
  EXPECT_EQ(size.max_width, 320);
  EXPECT_EQ(size.max_height, 480);
  Atom* protocols = nullptr;
  int count = 0;
  ASSERT_TRUE(XGetWMProtocols(desktop.Dpy(), w, &protocols, &count));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(protocols[0], XInternAtom(desktop.Dpy(), "WM_DELETE_WINDOW", False));
  XFree(protocols);

  // The visual stays a 24-bit one, also when alpha is asked for.
  MainWindowConfig alpha = SmallWindow();
  alpha.alpha = true;
  MainWindow second;
  ASSERT_TRUE(second.Create(alpha));
  XWindowAttributes attrs = {};
  XGetWindowAttributes(desktop.Dpy(), second.NativeWindow(), &attrs);
  EXPECT_EQ(attrs.depth, 24);

  // A sample count no configuration offers falls back to a plain one.
  MainWindowConfig many = SmallWindow();
  many.samples = 64;
  MainWindow third;
  ASSERT_TRUE(third.Create(many));
  EXPECT_EQ(third.Samples(), 0);
}

TEST(MainWindowTest, RefusesSizesXCannotMake) {
  const int sizes[][2] = {{0, 480}, {320, -1}, {100000, 480}, {320, 40000}};
  for (const auto& s : sizes) {
    MainWindowConfig config = SmallWindow();
    config.width = s[0];
    config.height = s[1];
    MainWindow window;
    EXPECT_FALSE(window.Create(config)) << s[0] << " x " << s[1];
    EXPECT_FALSE(window.IsCreated());
  }
}

TEST(MainWindowTest, FullScreenTakesTheScreenSize) {
  const ScreenSize screen = PlatformScreenSize();
  EXPECT_EQ(screen.width, 1280);  // xvfb-run's screen
  EXPECT_EQ(screen.height, 1024);
  MainWindowConfig config = SmallWindow();
  config.fullScreen = true;
  MainWindow window;
  ASSERT_TRUE(window.Create(config));
  EXPECT_EQ(window.Width(), screen.width);
  EXPECT_EQ(window.Height(), screen.height);
  DesktopConnection desktop;
  EXPECT_FALSE(desktop.Utf8Property(window.NativeWindow(), "_NET_WM_STATE").empty());
}

TEST(MainWindowTest, CloseRequestArrivesAsCloseAndKeepsTheWindow) {
  MainWindow window;
  ASSERT_TRUE(window.Create(SmallWindow()));
  DesktopConnection desktop;
  desktop.SendClose(window.NativeWindow());
  EXPECT_EQ(window.NextEvent().kind, PlatformEventKind::kClose);
  EXPECT_TRUE(window.IsCreated());  // the render thread may still draw into it
}

// Another client destroys the window, as xdotool's windowclose does: the
// loop gets a close, and after it neither the render thread's context nor
// the window's own end asks anything of the window (each request would be
// an X error). The render thread is held while the window goes.
TEST(MainWindowTest, WindowDestroyedFromOutsideArrivesAsCloseAndIsLeftAlone) {
  MainWindow window;
  ASSERT_TRUE(window.Create(SmallWindow()));
  const MainWindowSurface surface = window.Surface();
  std::promise<bool> drawn;
  std::promise<void> closed;
  bool madeCurrent = true;
  std::thread render([&] {
    RenderContext context;
    const bool created = context.Create(surface);
    if (created) {
      glClear(GL_COLOR_BUFFER_BIT);
      context.Swap();
    }
    drawn.set_value(created);
    closed.get_future().wait();
    context.Swap();
    int width = 0, height = 0;
    context.GetClientSize(&width, &height);
    madeCurrent = context.MakeCurrent(true);
    context.Destroy();
  });
  const bool created = drawn.get_future().get();
  DesktopConnection desktop;
  XDestroyWindow(desktop.Dpy(), window.NativeWindow());
  XSync(desktop.Dpy(), False);
  PlatformEvent event;
  do event = window.NextEvent(kWaitMs); while (event.kind == PlatformEventKind::kFocusLost);
  const unsigned long errors = XDisplayErrorCount();
  closed.set_value();
  render.join();
  window.Destroy();
  ASSERT_TRUE(created);
  EXPECT_EQ(event.kind, PlatformEventKind::kClose);
  EXPECT_FALSE(madeCurrent);
  EXPECT_EQ(XDisplayErrorCount(), errors);
}

// The same before the main thread has read that the window went: the render
// thread's next size query fails, and from then on its context leaves the
// window alone as well.
TEST(MainWindowTest, AFailedSizeQueryTellsTheContextTheWindowIsGone) {
  MainWindow window;
  ASSERT_TRUE(window.Create(SmallWindow()));
  const MainWindowSurface surface = window.Surface();
  std::promise<bool> drawn;
  std::promise<void> destroyed;
  bool sized = true, resized = true, madeCurrent = true;
  unsigned long afterQuery = 0;
  std::thread render([&] {
    RenderContext context;
    const bool created = context.Create(surface);
    if (created) {
      glClear(GL_COLOR_BUFFER_BIT);
      context.Swap();
    }
    drawn.set_value(created);
    destroyed.get_future().wait();
    int width = 0, height = 0;
    sized = context.GetClientSize(&width, &height);
    afterQuery = XDisplayErrorCount();
    context.Swap();
    resized = context.GetClientSize(&width, &height);
    madeCurrent = context.MakeCurrent(true);
    context.Destroy();
  });
  const bool created = drawn.get_future().get();
  DesktopConnection desktop;
  XDestroyWindow(desktop.Dpy(), window.NativeWindow());
  XSync(desktop.Dpy(), False);
  destroyed.set_value();
  render.join();
  ASSERT_TRUE(created);
  EXPECT_FALSE(sized);
  EXPECT_FALSE(resized);
  EXPECT_FALSE(madeCurrent);
  EXPECT_EQ(XDisplayErrorCount(), afterQuery);
  PlatformEvent event;
  do event = window.NextEvent(kWaitMs); while (event.kind == PlatformEventKind::kFocusLost);
  EXPECT_EQ(event.kind, PlatformEventKind::kClose);
  window.Destroy();
}

TEST(MainWindowTest, QuitRequestFromAnotherThreadWakesTheLoop) {
  MainWindow window;
  ASSERT_TRUE(window.Create(SmallWindow()));
  std::thread other([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PlatformRequestQuit(7);
  });
  PlatformEvent event = window.NextEvent();
  other.join();
  EXPECT_EQ(event.kind, PlatformEventKind::kQuit);
  EXPECT_EQ(event.quitCode, 7);

  PlatformRequestQuit(4);
  PlatformRequestQuit(9);  // the first code holds until the loop takes it
  event = window.NextEvent();
  EXPECT_EQ(event.quitCode, 4);
  EXPECT_FALSE(window.HasEvent());  // taken once
}

TEST(MainWindowTest, TerminationSignalBecomesAQuitRequest) {
  MainWindow window;
  ASSERT_TRUE(window.Create(SmallWindow()));
  PlatformInstallQuitSignals();
  raise(SIGTERM);
  PlatformEvent event = window.NextEvent();
  EXPECT_EQ(event.kind, PlatformEventKind::kQuit);
  EXPECT_EQ(event.quitCode, 128 + SIGTERM);
  signal(SIGTERM, SIG_DFL);
}

}  // namespace
