/*
 * Gives drawing tests a window with an OpenGL context, reads pixels back and saves the frame of a
 * failed test. Read-backs fill an Image with tightly packed rows, which At indexes and WritePng
 * turns over on output. GLTestContext calls GLForgetState after it switches contexts, so cached
 * state is not carried from one to the next.
 */
#include "tests/support/GLTestContext.h"

#include "framework/gl/GLState.h"

#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace zvtest {

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  // Without the casts a uint8_t would be streamed as a character, not a number.
  return os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
            << ")";
}

bool Near(const Rgba& a, const Rgba& b, int tolerance) {
  auto close = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && close(a.a, b.a);
}

Rgba Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Rgba{};
  // For a width of 320, pixel (10, 2) starts at byte (2 * 320 + 10) * 4 = 2600.
  const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
  return Rgba{p[0], p[1], p[2], p[3]};
}

bool WritePng(const std::string& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error jumps back to this setjmp with a nonzero value, so ok becomes false and control
  // falls through to the cleanup.
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = image.height - 1; row >= 0; --row)
      png_write_row(png, &image.rgba[size_t(row) * image.width * 4]);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  // fclose comes first in the condition so that the file is closed even when ok is false; it also
  // reports a failed flush of buffered data.
  return std::fclose(file) == 0 && ok;
}

GLTestContext::GLTestContext(int width, int height) : m_width(width), m_height(height) {
  KeepGLDriverLoaded();
  MainWindowConfig config;
  config.title = "test";
  config.windowClass = "ZVTEST";
  config.width = width;
  config.height = height;
  if (!m_window.Create(config)) {
    m_error = "cannot open a 24-bit double-buffered window (run under xvfb-run -a)";
    return;
  }
  if (!m_context.Create(m_window.Surface())) {
    m_error = "no OpenGL context on the window";
    return;
  }
  GLForgetState();
  m_ok = true;
}

GLTestContext::~GLTestContext() {
  // The context was created on the window's surface, so it goes before the window.
  m_context.Destroy();
  GLForgetState();
  m_window.Destroy();
}

bool GLTestContext::MakeCurrent() {
  bool ok = m_context.MakeCurrent(true);
  GLForgetState();
  return ok;
}

void GLTestContext::Release() {
  m_context.MakeCurrent(false);
  GLForgetState();
}

void GLTestContext::Swap() { m_context.Swap(); }

Rgba GLTestContext::ReadPixel(int x, int y) const { return ReadRect(x, y, 1, 1).At(0, 0); }

Image GLTestContext::ReadFrame() const { return ReadRect(0, 0, m_width, m_height); }

Image GLTestContext::ReadRect(int x, int y, int width, int height) const {
  return ReadBackBuffer(x, y, width, height);
}

Image GLTestContext::ReadTexture(GLuint name) { return zvtest::ReadTexture(name); }

Image ReadBackBuffer(int x, int y, int width, int height) {
  Image image;
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  image.rgba.resize(size_t(width) * height * 4);
  glReadBuffer(GL_BACK);
  // Alignment 1 keeps rows free of padding, as the buffer size assumes; with 8, a row of 3 pixels
  // (12 bytes) would take 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  return image;
}

Image ReadTexture(GLuint name) {
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, name);
  Image image;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
  // A texture without a level 0 image reports size 0 and yields an empty Image.
  if (image.width > 0 && image.height > 0) {
    image.rgba.resize(size_t(image.width) * image.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  }
  glBindTexture(GL_TEXTURE_2D, previous);
  return image;
}

void KeepGLDriverLoaded() {
  struct Anchor {
    MainWindow window;
    RenderContext context;
  };
  // The static initializer runs once per process, so later calls do nothing and a failed creation
  // is not retried. The Anchor is never deleted, which keeps its context alive until exit.
  static Anchor* anchor = [] {
    auto* a = new Anchor;
    MainWindowConfig config;
    config.width = config.height = 16;
    if (a->window.Create(config) && a->context.Create(a->window.Surface()))
      a->context.MakeCurrent(false);
    return a;
  }();
  (void)anchor;
}

void WriteFailedFrame(const Image& frame) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "frame";
  // Parameterized test names contain slashes: "Sizes/DrawTest.Fills/0" becomes
  // "Sizes_DrawTest.Fills_0", a single file name.
  for (char& c : name)
    if (c == '/') c = '_';
  mkdir("failed-frames", 0755);
  std::string path = "failed-frames/" + name + ".png";
  if (WritePng(path, frame))
    std::printf("frame of the failed test written to %s\n", path.c_str());
}

void GLTest::SetUp() {
  m_gl = std::make_unique<GLTestContext>();
  ASSERT_TRUE(m_gl->Ok()) << m_gl->Error();
}

void GLTest::TearDown() {
  // The frame must be read before the reset destroys the context.
  if (m_gl && m_gl->Ok() && HasFailure()) WriteFailedFrame(m_gl->ReadFrame());
  m_gl.reset();
}

}  // namespace zvtest
