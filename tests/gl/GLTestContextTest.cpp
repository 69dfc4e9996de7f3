// The drawing-test support itself: what it reads back is what was drawn, and a
// failed frame is a PNG a person can open.
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <thread>

namespace {

// Checks the test support by drawing or building small images whose pixels are known and comparing
// them with what comes back. Frames and textures are read with row 0 at the bottom, whereas a PNG
// starts at the top, so several checks use rows that differ.
class GLTestContextTest : public zvtest::GLTest {};

TEST_F(GLTestContextTest, BackBufferReadsBackWhereItWasDrawn) {
  EXPECT_EQ(Gl().Width(), 320);
  EXPECT_EQ(Gl().Height(), 480);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 10, 20);  // the lower-left corner in red
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  const zvtest::Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  EXPECT_EQ(Gl().ReadPixel(0, 0), red);
  // The scissor box covers x 0 to 9 and y 0 to 19, so this is its last red pixel and x = 10 is
  // already blue.
  EXPECT_EQ(Gl().ReadPixel(9, 19), red);
  EXPECT_EQ(Gl().ReadPixel(10, 19), blue);
  EXPECT_EQ(Gl().ReadPixel(319, 479), blue);
  zvtest::Image frame = Gl().ReadFrame();
  ASSERT_EQ(frame.width, 320);
  EXPECT_EQ(frame.At(9, 0), red);
  EXPECT_EQ(frame.At(0, 20), blue);
}

TEST_F(GLTestContextTest, TextureReadsBackAndKeepsTheBinding) {
  const uint8_t texels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  GLuint tex[2];
  glGenTextures(2, tex);
  glBindTexture(GL_TEXTURE_2D, tex[0]);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glBindTexture(GL_TEXTURE_2D, tex[1]);

  // The other texture is bound here, so a read that left tex[0] bound would show in the binding
  // query below.
  zvtest::Image image = zvtest::GLTestContext::ReadTexture(tex[0]);
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 2);
  // Texel (1, 1) starts at byte (1 * 2 + 1) * 4 = 12, hence the values 13 to 16.
  EXPECT_EQ(image.At(1, 1), (zvtest::Rgba{13, 14, 15, 16}));
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, GLint(tex[1]));
  glDeleteTextures(2, tex);
}

// The top row of the file is the top of the frame.
TEST_F(GLTestContextTest, PngIsWrittenTopRowFirst) {
  zvtest::Image image;
  image.width = 1;
  image.height = 2;
  image.rgba = {255, 0, 0, 255, /* top: */ 0, 255, 0, 255};
  const std::string path = "support-test.png";
  ASSERT_TRUE(zvtest::WritePng(path, image));

  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
  read.format = PNG_FORMAT_RGBA;
  uint8_t pixels[8] = {};
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels, 0, nullptr));
  // Byte 1 is the first pixel's green and byte 4 the second pixel's red.
  EXPECT_EQ(pixels[1], 255);  // green first
  EXPECT_EQ(pixels[4], 255);
  std::remove(path.c_str());
  EXPECT_FALSE(zvtest::WritePng("no-such-folder/x.png", image));
}

TEST_F(GLTestContextTest, ContextMovesToAnotherThread) {
  // A context can be current on only one thread at a time, so this thread must let go before the
  // other takes it.
  Gl().Release();
  zvtest::Rgba seen;
  std::thread render([&] {
    ASSERT_TRUE(Gl().MakeCurrent());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    seen = Gl().ReadPixel(5, 5);
    Gl().Release();
  });
  render.join();
  EXPECT_EQ(seen, (zvtest::Rgba{0, 255, 0, 255}));
  ASSERT_TRUE(Gl().MakeCurrent());
}

}  // namespace
