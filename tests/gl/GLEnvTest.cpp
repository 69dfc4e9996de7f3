// The main window's environment: the context made on a render thread, the
// readiness the main thread waits for, the message loop's two ends, and the
// state cache across a new context.
#include "framework/gl/GLEnv.h"

#include "framework/gl/GLExtensions.h"
#include "framework/gl/GLState.h"
#include "platform/XDisplay.h"
#include "tests/support/GLEnvFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

#include <X11/Xlib.h>  // after gtest: X defines bare names such as None

namespace {

MainWindowConfig Config() {
  MainWindowConfig config;
  config.title = "env";
  config.windowClass = "ZVTEST";
  return config;
}

// The main thread may first look while the context is current or only after
// the render thread destroyed it again; either way it learns at once that the
// context was made. The render thread holds each state until the look. After
// the end nothing more can come, so that look waits for nothing: a wait there
// would sit out its whole minute before showing a context that went unseen.
TEST(GLEnvThreadTest, ContextIsMadeOnTheRenderThreadAndClearsTheFrame) {
  for (const bool lookAfterTheEnd : {false, true}) {
    SCOPED_TRACE(lookAfterTheEnd ? "looked after the context was destroyed" : "looked while current");
    MainWindow window;
    ASSERT_TRUE(window.Create(Config()));
    GLEnv env;
    EXPECT_FALSE(env.IsReady());
    zvtest::Rgba seen;
    std::pair<int, int> size;
    std::promise<void> looked;
    std::thread render([&, lookDone = looked.get_future()] {
      if (!env.Create(&window)) return;
      size = env.GetSize();
      env.SetClearColor(0, 0, 1, 1);
      env.Clear();
      seen = zvtest::ReadBackBuffer(319, 479, 1, 1).At(0, 0);
      env.SwapBuffers();
      if (!lookAfterTheEnd) lookDone.wait();
      env.Create(nullptr);
    });
    if (lookAfterTheEnd) render.join();
    const bool ready = lookAfterTheEnd ? env.WaitReady(0) : env.WaitReady();
    const bool currentWhenLooked = env.IsReady();
    looked.set_value();
    if (render.joinable()) render.join();
    ASSERT_TRUE(ready);
    EXPECT_EQ(currentWhenLooked, !lookAfterTheEnd);
    EXPECT_EQ(size, std::make_pair(320, 480));
    EXPECT_EQ(seen, (zvtest::Rgba{0, 0, 255, 255}));
    EXPECT_FALSE(env.IsReady());  // destroyed again
    // Told once: a next start's wait is for a context of its own.
    EXPECT_FALSE(env.WaitReady(0));
  }
}

// A window another client destroyed takes no more drawing, whether the
// server answers the frame's size query first or the main thread has read
// the destroy: the driver would ask the server for the window's size at the
// first draw after a swap, and Mesa's software loader then sizes the frame
// from an answer it never got (a clear took seconds). A second GetGeometry
// error is that query.
TEST(GLEnvThreadTest, AWindowDestroyedFromOutsideIsNotDrawnIntoAgain) {
  for (const bool eventRead : {false, true}) {
    SCOPED_TRACE(eventRead ? "the main thread read the destroy" : "the server answered first");
    MainWindow window;
    ASSERT_TRUE(window.Create(Config()));
    GLEnv env;
    ASSERT_TRUE(env.Create(&window));
    ASSERT_TRUE(env.Clear());
    env.SwapBuffers();
    int width = 0, height = 0;
    // A round trip: the swap's image reached the server while the window stood.
    ASSERT_TRUE(env.GetContext()->GetClientSize(&width, &height));
    const unsigned long errors = XDisplayErrorCount();

    Display* desktop = XDisplayOpen(nullptr);
    ASSERT_NE(desktop, nullptr);
    XDestroyWindow(desktop, window.NativeWindow());
    XSync(desktop, False);
    XCloseDisplay(desktop);
    if (eventRead) {
      PlatformEvent event;
      do event = window.NextEvent(10000);
      while (event.kind == PlatformEventKind::kFocusLost);
      ASSERT_EQ(event.kind, PlatformEventKind::kClose);
    }
    EXPECT_FALSE(env.Clear());
    EXPECT_FALSE(env.Clear());
    // Only the size query of the first Clear, when nothing had told it so.
    EXPECT_EQ(XDisplayErrorCount(), errors + (eventRead ? 0 : 1));
    env.Create(nullptr);
    window.Destroy();
  }
}

// The caller of WaitReady learns of a context that could not be made, and
// does not wait out the whole time-out for it.
TEST(GLEnvThreadTest, FailedContextIsReportedToTheWaiter) {
  MainWindow noWindow;  // never created: nothing to put a context on
  GLEnv env;
  std::thread render([&] { EXPECT_FALSE(env.Create(&noWindow)); });
  EXPECT_FALSE(env.WaitReady());
  render.join();
  EXPECT_EQ(env.GetState(), GLEnv::State::kFailed);
}

TEST(GLEnvThreadTest, FirstEnvironmentIsThePrimaryOne) {
  ASSERT_EQ(GLGetEnv(), nullptr);
  auto first = std::make_unique<GLEnv>();
  {
    GLEnv second;
    EXPECT_EQ(GLGetEnv(), first.get());
  }
  EXPECT_EQ(GLGetEnv(), first.get());
  first.reset();
  EXPECT_EQ(GLGetEnv(), nullptr);
}

class GLEnvTest : public zvtest::GLEnvTest {};

TEST_F(GLEnvTest, StartsWithTheFrameworkState) {
  EXPECT_TRUE(Env().WaitReady(0));  // already set: no wait
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 320);
  EXPECT_EQ(viewport[3], 480);
  // 45 degrees over 320 x 480: the projection's y scale is 1 / tan(22.5 deg).
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_NEAR(projection[5], 1 / std::tan(22.5 * M_PI / 180), 1e-4);
  EXPECT_NEAR(projection[0], projection[5] * 480 / 320, 1e-4);

  Env().SetDepthTest(false);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(Env().IsDepthTest());
}

TEST_F(GLEnvTest, ExtensionRequirements) {
  EXPECT_NE(g_gl.BindFramebufferEXT, nullptr);
  EXPECT_NE(g_gl.BlendFuncSeparate, nullptr);
  struct Case {
    const char* list;
    bool met;
  };
  const Case cases[] = {
      {"GL_VERSION_1_4 GL_EXT_framebuffer_object", true},
      {"GL_VERSION_1_3", false},  // refused without asking the loader
      {"GL_VERSION_1_4 GL_VERSION_1_2", false},
      {"GL_EXT_no_such_extension", false},
      {"GL_VERSION_99_0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Env().RequireExtensions(c.list), c.met) << c.list;
}

// A new context starts with every switch off; the cache must not believe what
// it set in the old one.
TEST_F(GLEnvTest, NewContextResetsTheStateCache) {
  GLEnableCap(GL_SCISSOR_TEST);
  GLBindTexture2D(3);
  ASSERT_TRUE(Env().Create(&Window()));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  GLEnableCap(GL_SCISSOR_TEST);
  GLBindTexture2D(3);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 3);
}

TEST_F(GLEnvTest, QuitRequestFromAnotherThreadEndsTheMessageLoop) {
  std::thread other([] { PlatformRequestQuit(3); });
  EXPECT_EQ(Env().MessageLoop(), 3);
  other.join();
}

TEST_F(GLEnvTest, DesktopCloseRequestEndsTheMessageLoop) {
  Display* desktop = XDisplayOpen(nullptr);
  ASSERT_NE(desktop, nullptr);
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = Window().NativeWindow();
  ev.xclient.message_type = XInternAtom(desktop, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(desktop, "WM_DELETE_WINDOW", False));
  XSendEvent(desktop, Window().NativeWindow(), False, NoEventMask, &ev);
  XCloseDisplay(desktop);
  EXPECT_EQ(Env().MessageLoop(), 0);
}

// A surface of no height must not give an infinite frustum.
struct FrustumProbe : GLDC {
  static void Of(int w, int h, float f[6]) { ComputeFrustum(45, w, h, f); }
};

TEST(GLDCTest, FrustumIsFiniteForEverySize) {
  const int sizes[][2] = {{320, 480}, {320, 0}, {0, 0}, {0, 480}};
  for (const auto& s : sizes) {
    float f[6];
    FrustumProbe::Of(s[0], s[1], f);
    for (float v : f) EXPECT_TRUE(std::isfinite(v)) << s[0] << " x " << s[1];
    EXPECT_LT(f[0], f[1]);
    EXPECT_FLOAT_EQ(f[3], std::tan(45 * 3.1415927f / 360) * 0.1f);
  }
}

}  // namespace
