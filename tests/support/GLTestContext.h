// Test support for drawing tests: a small X window with an OpenGL context that is
// current on the calling thread, pixel read-back, and a PNG of the frame when a
// test fails.
//
// Runs under Xvfb (`xvfb-run -a`, LIBGL_ALWAYS_SOFTWARE=1). Each GLTestContext
// is the platform layer's own main window and render context (MainWindow and
// RenderContext), so a test draws exactly as the client does.
//
// Typical use:
//
//   class MyDrawTest : public zvtest::GLTest {};   // 320 x 480, context current
//   TEST_F(MyDrawTest, ClearsToRed) {
//     glClearColor(1, 0, 0, 1);
//     glClear(GL_COLOR_BUFFER_BIT);
//     EXPECT_EQ(Gl().ReadPixel(10, 10), (zvtest::Rgba{255, 0, 0, 255}));
//   }
//
// On a failed test, GLTest writes the back buffer to
// "failed-frames/<suite>.<test>.png" under the test's working folder (the
// test's build folder under ctest) and prints the path.
//
// Threads: a context is current on one thread at a time. Construct it on any
// thread (it is then current there); Release() it and MakeCurrent() on another
// thread to move it. Reading pixels needs it current on the calling thread.
// Making a context current also resets the framework's state cache
// (GLForgetState), since a fresh context knows nothing of the previous one.
#pragma once

#include "platform/MainWindow.h"
#include "platform/RenderContext.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zvtest {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Rgba& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& os, const Rgba& c);

// True when every channel differs by at most tolerance (blending, filtering).
bool Near(const Rgba& a, const Rgba& b, int tolerance = 2);

// A picture read back from OpenGL: RGBA bytes, rows bottom-up as OpenGL gives them.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // x from the left, y from the bottom (OpenGL window coordinates).
  Rgba At(int x, int y) const;
};

// Writes an RGBA bottom-up image as a PNG (top row first, as viewers expect);
// false on any failure.
bool WritePng(const std::string& path, const Image& image);

// Read-back in whatever context is current on the calling thread: a rectangle
// of the back buffer (glReadBuffer(GL_BACK)), and level 0 of a 2D texture
// (glGetTexImage; the texture binding is left as it was).
Image ReadBackBuffer(int x, int y, int width, int height);
Image ReadTexture(GLuint name);

class GLTestContext {
 public:
  // A window of width x height client pixels with 24 colour bits, 16 depth bits
  // and double buffering, mapped, with a context current on this thread.
  explicit GLTestContext(int width = 320, int height = 480);
  ~GLTestContext();
  GLTestContext(const GLTestContext&) = delete;
  GLTestContext& operator=(const GLTestContext&) = delete;

  // False when the display, a configuration, the window or the context could
  // not be made; Error() then says which.
  bool Ok() const { return m_ok; }
  const std::string& Error() const { return m_error; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

  // Makes the context current on the calling thread (and resets the state
  // cache); Release() makes no context current on it.
  bool MakeCurrent();
  void Release();
  void Swap();

  // The back buffer (what the next Swap would show), glReadBuffer(GL_BACK).
  Rgba ReadPixel(int x, int y) const;
  Image ReadFrame() const;
  Image ReadRect(int x, int y, int width, int height) const;
  // Level 0 of a 2D texture, read with glGetTexImage; the texture binding of
  // the context is left as it was.
  static Image ReadTexture(GLuint name);

  // The window's X connection and window, for tests that send X events (a
  // Display* and an X Window id, kept opaque here).
  void* NativeDisplay() const { return m_window.NativeDisplay(); }
  unsigned long NativeWindow() const { return m_window.NativeWindow(); }

 private:
  bool m_ok = false;
  std::string m_error;
  int m_width, m_height;
  MainWindow m_window;
  RenderContext m_context;
};

// Fixture: a 320 x 480 context current for the test's body, the frame written as
// a PNG when the test failed. A test that needs another size constructs its own
// GLTestContext.
class GLTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  GLTestContext& Gl() { return *m_gl; }

 private:
  std::unique_ptr<GLTestContext> m_gl;
};

// Loads the GL driver for the rest of the process (a small context kept,
// current nowhere). A test whose last context goes away would
// otherwise unload Mesa, and LeakSanitizer could then no longer name Mesa's own
// allocations to match them to the suppressions. GLTestContext and GLEnvTest
// call it; a test that makes contexts otherwise calls it first.
void KeepGLDriverLoaded();

// Writes a frame to "failed-frames/<suite>.<test>.png" and prints the path;
// GLTest and GLEnvTest call it on failure, a test with its own context may too.
void WriteFailedFrame(const Image& frame);

}  // namespace zvtest
