// Off-screen surfaces: sizes, content that ends up in the texture, and a main
// frame that rendering a surface leaves untouched.
#include "framework/gl/GLOffScreen.h"

#include "framework/gl/GLState.h"
#include "tests/support/GLEnvFixture.h"

#include <gtest/gtest.h>

namespace {

class GLOffScreenTest : public zvtest::GLEnvTest {};

TEST_F(GLOffScreenTest, SizesAndRejectedSizes) {
  struct Case {
    unsigned w, h;
    bool ok;
    int texW, texH;
    float u, v, aspect;
  };
  // Each side of the texture is rounded up to a power of two, and u and v give the part in use:
  // 300 x 100 gets 512 x 128, so u = 300 / 512 and v = 100 / 128. The aspect comes from the
  // requested size, 300 / 100 = 3, not from the texture's.
  const Case cases[] = {
      {300, 100, true, 512, 128, 0.5859375f, 0.78125f, 3.0f},
      {1, 1, true, 1, 1, 1, 1, 1},
      {256, 257, true, 256, 512, 1, 257 / 512.0f, 256 / 257.0f},
      {0, 100, false, 0, 0, 0, 0, 0},
      {100, 0, false, 0, 0, 0, 0, 0},
      {100000, 10, false, 0, 0, 0, 0, 0},       // above GL_MAX_TEXTURE_SIZE
      {unsigned(-1), 10, false, 0, 0, 0, 0, 0},  // a negative size handed over as unsigned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    GLOffScreen surface;
    ASSERT_EQ(surface.Setup(c.w, c.h), c.ok);
    if (!c.ok) {
      // Name 0 is OpenGL's "no texture", so a refused size must leave no texture behind.
      EXPECT_EQ(surface.GetTexture(), 0u);
      continue;
    }
    EXPECT_EQ(surface.GetTextureWidth(), c.texW);
    EXPECT_EQ(surface.GetTextureHeight(), c.texH);
    EXPECT_FLOAT_EQ(surface.GetU(), c.u);
    EXPECT_FLOAT_EQ(surface.GetV(), c.v);
    EXPECT_FLOAT_EQ(surface.GetAspect(), c.aspect);
    EXPECT_NE(surface.GetTexture(), 0u);
  }
}

// Rendering a surface (which clears it first, as a window's repaint does) must
// neither wipe nor mark the main frame, and what it drew is in its texture.
TEST_F(GLOffScreenTest, RendersIntoItsTextureAndLeavesTheFrame) {
  // The frame gets a green square on blue, two colours the surface never uses, so both a wipe and
  // a stray mark would alter some pixel.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(10, 10, 50, 50);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear obeys the scissor box, so a test left on could confine the surface's own clear to the
  // 50 x 50 square.
  glDisable(GL_SCISSOR_TEST);
  const zvtest::Image before = ReadFrame();
  GLfloat projectionBefore[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);

  GLOffScreen surface;
  ASSERT_TRUE(surface.Setup(100, 40));
  ASSERT_TRUE(surface.Begin());
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // With texturing left on, the quad's colour would be combined with whatever texture is bound,
  // and the exact yellow below would not be certain.
  GLDisableTexture2D();
  glColor3f(1, 1, 0);  // the right half yellow, in the surface's world units
  glBegin(GL_QUADS);
  // x = 0 is the middle of the surface, which is why texel 40 of 100 is expected red and texel 60
  // yellow.
  glVertex3f(0, -1, 0);
  glVertex3f(5, -1, 0);
  glVertex3f(5, 1, 0);
  glVertex3f(0, 1, 0);
  glEnd();
  surface.End();

  const zvtest::Image frame = ReadFrame();
  EXPECT_TRUE(frame.rgba == before.rgba) << "the main frame changed";
  // End has to put back the frame's viewport and projection as well as its pixels, or later
  // drawing to the frame would land in the wrong place.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 320);
  EXPECT_EQ(viewport[3], 480);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(projection[i], projectionBefore[i]);

  // 100 x 40 is rounded up to 128 x 64, but only columns 0 to 99 and rows 0 to 39 belong to the
  // surface. The probes stay inside that part, with (99, 39) as its last texel.
  const zvtest::Image texture = zvtest::ReadTexture(surface.GetTexture());
  ASSERT_EQ(texture.width, 128);
  ASSERT_EQ(texture.height, 64);
  EXPECT_EQ(texture.At(0, 0), (zvtest::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(texture.At(40, 39), (zvtest::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(texture.At(60, 0), (zvtest::Rgba{255, 255, 0, 255}));
  EXPECT_EQ(texture.At(99, 39), (zvtest::Rgba{255, 255, 0, 255}));
}

// With depth, the nearer quad wins although it is drawn first.
TEST_F(GLOffScreenTest, DepthBufferWhenAsked) {
  for (bool depth : {true, false}) {
    SCOPED_TRACE(depth ? "with depth" : "without depth");
    GLOffScreen surface;
    // A lazy Setup accepts the size without creating the surface; the first Begin creates it.
    ASSERT_TRUE(surface.Setup(32, 32, depth, GL_RGBA, /*lazy=*/true));
    EXPECT_FALSE(surface.IsCreated());
    ASSERT_TRUE(surface.Begin());
    EXPECT_TRUE(surface.IsCreated());
    // Enabled in both passes on purpose: without a depth buffer OpenGL lets every fragment pass
    // the depth test, so the quad drawn last wins.
    GLEnableCap(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The larger z is nearer the viewer, so red at 0.5 is in front of green at -0.5. With depth
    // the later green quad is rejected and red stays; without it green paints over red.
    const float z[2] = {0.5f, -0.5f};
    const float colour[2][3] = {{1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 2; ++i) {
      glColor3fv(colour[i]);
      glBegin(GL_QUADS);
      glVertex3f(-1, -1, z[i]);
      glVertex3f(1, -1, z[i]);
      glVertex3f(1, 1, z[i]);
      glVertex3f(-1, 1, z[i]);
      glEnd();
    }
    surface.End();
    GLDisableCap(GL_DEPTH_TEST);
    const zvtest::Rgba centre = zvtest::ReadTexture(surface.GetTexture()).At(16, 16);
    EXPECT_EQ(centre, depth ? (zvtest::Rgba{255, 0, 0, 255}) : (zvtest::Rgba{0, 255, 0, 255}));
  }
}

TEST_F(GLOffScreenTest, SetupAgainReleasesTheOldTexture) {
  GLOffScreen surface;
  ASSERT_TRUE(surface.Setup(16, 16));
  const GLuint first = surface.GetTexture();
  ASSERT_TRUE(surface.Setup(64, 64));
  // OpenGL may hand out a freed name again. If the new texture got the same one, glIsTexture would
  // be true for it and say nothing about the old texture.
  if (first != surface.GetTexture()) {
    EXPECT_FALSE(glIsTexture(first));
  }
  // Release drops the texture but not the size, so Begin can follow without another Setup and
  // gives 64, the latest size, not the 16 of the first.
  surface.Release();
  EXPECT_EQ(surface.GetTexture(), 0u);
  ASSERT_TRUE(surface.Begin());  // made again at its last size
  surface.End();
  EXPECT_EQ(surface.GetTextureWidth(), 64);
  EXPECT_NE(surface.GetTexture(), 0u);
}

}  // namespace
