// The context on the main window, made on a second thread with its own
// connection, as the render thread makes it.
#include "platform/RenderContext.h"

#include "platform/GLProcAddress.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

// The window is made on this thread and the GL work runs on the other. The lambda reads surface
// and writes the locals declared before it; join() comes before they are checked, so they need no
// lock.
TEST(RenderContextTest, ContextOnAnotherThreadDrawsIntoTheWindow) {
  MainWindowConfig config;
  config.title = "t";
  config.windowClass = "T";
  MainWindow window;
  ASSERT_TRUE(window.Create(config));
  const MainWindowSurface surface = window.Surface();
  // The two swap flags start out unequal, so their final comparison cannot pass on untouched
  // values.
  bool created = false, swapInterval = false, swapControl = true;
  int width = 0, height = 0;
  unsigned char pixel[4] = {};
  std::thread render([&] {
    RenderContext context;
    created = context.Create(surface);
    // This leaves only the thread's lambda; ASSERT_TRUE(created) after the join is what ends the
    // test.
    if (!created) return;
    context.GetClientSize(&width, &height);
    swapInterval = context.SetSwapInterval(0);
    swapControl = context.HasGLXExtension("GLX_EXT_swap_control") ||
                  context.HasGLXExtension("GLX_MESA_swap_control");
    glClearColor(1, 0.5f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The pixel is read before Swap, because the back buffer's content is undefined once it has
    // been swapped.
    glReadBuffer(GL_BACK);
    glReadPixels(160, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    context.Swap();
    EXPECT_TRUE(PlatformHasCurrentContext());
    context.Destroy();
    EXPECT_FALSE(PlatformHasCurrentContext());
  });
  render.join();
  ASSERT_TRUE(created);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(pixel[0], 255);
  // 0.5 * 255 is 127.5, which a driver may store as 127 or 128, hence the tolerance of 1.
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_EQ(pixel[2], 0);
  // Set exactly when the GLX extension string offers a way (Xvfb's software
  // path may offer none).
  EXPECT_EQ(swapInterval, swapControl);
}

TEST(RenderContextTest, FailsCleanlyWithoutAUsableSurface) {
  RenderContext context;
  EXPECT_FALSE(context.Create(MainWindowSurface{}));
  MainWindowSurface noConfig;
  noConfig.display = ":no-such-display";
  noConfig.window = 1;
  EXPECT_FALSE(context.Create(noConfig));
  // The same object has now failed two creations and must still count as not created.
  EXPECT_FALSE(context.IsCreated());
  EXPECT_FALSE(context.MakeCurrent(true));
}

TEST(RenderContextTest, NamesMatchOnlyAsWholeWords) {
  struct Case {
    const char* list;
    const char* name;
    bool found;
  };
  // A match needs a list boundary on both sides. In the fifth case the first hit is only the start
  // of a longer name, so the search has to go on to the last word. An empty name matches nothing.
  const Case cases[] = {
      {"GLX_EXT_swap_control GLX_MESA_swap_control", "GLX_EXT_swap_control", true},
      {"GLX_EXT_swap_control GLX_MESA_swap_control", "GLX_MESA_swap_control", true},
      {"GLX_EXT_swap_control_tear", "GLX_EXT_swap_control", false},
      {"XGLX_EXT_swap_control", "GLX_EXT_swap_control", false},
      {"A GLX_EXT_swap_control_tear GLX_EXT_swap_control", "GLX_EXT_swap_control", true},
      {"", "A", false},
      {nullptr, "A", false},
      {"A", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlatformListHasName(c.list, c.name), c.found) << (c.list ? c.list : "null");
  EXPECT_EQ(PlatformGLProcAddress(""), nullptr);
}

}  // namespace
