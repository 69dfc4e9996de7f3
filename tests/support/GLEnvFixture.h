// Test support for code that needs the real OpenGL environment: a 320 x 480
// main window (platform MainWindow) and a GLEnv whose context is current on the
// test's thread, so GLGetEnv(), GLDC::GetSize, the state cache, the entry
// points and off-screen surfaces all work as on the render thread.
//
//   class MySurfaceTest : public zvtest::GLEnvTest {};
//   TEST_F(MySurfaceTest, Draws) {
//     Env().SetClearColor(0, 0, 0, 1);
//     Env().Clear();
//     EXPECT_EQ(ReadPixel(0, 0), (zvtest::Rgba{0, 0, 0, 255}));
//   }
//
// A fixture for another screen size passes it to the constructor:
//   class BigScreenTest : public zvtest::GLEnvTest {
//    protected:
//     BigScreenTest() : GLEnvTest(480, 800) {}
//   };
//
// The GLEnv is g_primary_env for the test's duration (no other GLEnv may be
// alive). A failed test writes the back buffer as a PNG (see GLTestContext.h).
// Everything runs on the test's thread; a test that wants a real render thread
// calls Env().MakeCurrent(false) first and Env().MakeCurrent(true) on it.
#pragma once

#include "framework/gl/GLEnv.h"
#include "platform/MainWindow.h"
#include "tests/support/GLTestContext.h"

#include <memory>

namespace zvtest {

class GLEnvTest : public ::testing::Test {
 protected:
  explicit GLEnvTest(int width = 320, int height = 480) : m_width(width), m_height(height) {}
  void SetUp() override;
  void TearDown() override;

  GLEnv& Env() { return *m_env; }
  MainWindow& Window() { return *m_window; }
  Rgba ReadPixel(int x, int y) { return ReadBackBuffer(x, y, 1, 1).At(0, 0); }
  Image ReadFrame();

 private:
  int m_width, m_height;
  std::unique_ptr<MainWindow> m_window;
  std::unique_ptr<GLEnv> m_env;
};

}  // namespace zvtest
