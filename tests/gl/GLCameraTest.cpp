// The look-at camera against the reference look-at, and the standard camera's
// promise: y in [-1, 1] fills a 45-degree view.
#include "framework/gl/GLCamera.h"

#include "tests/support/GLEnvFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class GLCameraMatrixTest : public zvtest::GLTest {};

struct Vec {
  float x, y, z;
};

Vec Transform(const GLfloat m[16], Vec p) {  // column-major, w = 1
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// What a look-at is, checked on the matrix OpenGL ends up with: the eye goes to
// the origin, the target straight ahead on -z, the up vector into the upper
// half of the y-z plane, and lengths are kept.
TEST_F(GLCameraMatrixTest, LoadsALookAtView) {
  struct Case {
    Vec eye, target, up;
  };
  const Case cases[] = {
      {{0, 0, GLCAMERA_EYE_Z}, {0, 0, 0}, {0, 1, 0}},
      {{0, 0.75f, GLCAMERA_EYE_Z}, {0, 0.75f, 0}, {0, 1, 0}},  // scrolled
      {{3, -2, 5}, {1, 1, -1}, {0, 1, 0}},
      {{0, 0, 4}, {0, 0, 0}, {1, 1, 0}},  // up not orthogonal to the view
  };
  glMatrixMode(GL_MODELVIEW);
  for (const Case& c : cases) {
    GLCamera camera(nullptr);
    camera.SetEye(c.eye.x, c.eye.y, c.eye.z);
    camera.SetTarget(c.target.x, c.target.y, c.target.z);
    camera.SetUp(c.up.x, c.up.y, c.up.z);
    camera.Apply();
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);

    const Vec eye = Transform(m, c.eye);
    EXPECT_NEAR(eye.x, 0, 1e-5);
    EXPECT_NEAR(eye.y, 0, 1e-5);
    EXPECT_NEAR(eye.z, 0, 1e-5);
    const float dx = c.target.x - c.eye.x, dy = c.target.y - c.eye.y, dz = c.target.z - c.eye.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const Vec target = Transform(m, c.target);
    EXPECT_NEAR(target.x, 0, 1e-5);
    EXPECT_NEAR(target.y, 0, 1e-5);
    EXPECT_NEAR(target.z, -distance, 1e-5);
    const Vec up = Transform(m, {c.eye.x + c.up.x, c.eye.y + c.up.y, c.eye.z + c.up.z});
    EXPECT_NEAR(up.x, 0, 1e-5);
    EXPECT_GT(up.y, 0);
    const Vec side = Transform(m, {c.eye.x + 1, c.eye.y, c.eye.z});
    EXPECT_NEAR(side.x * side.x + side.y * side.y + side.z * side.z, 1, 1e-5);
  }
}

TEST(GLCameraStateTest, SettersMarkDirtyOnlyOnChange) {
  GLCamera camera(nullptr);
  EXPECT_FALSE(camera.IsDirty());
  camera.SetEye(0, 0, GLCAMERA_EYE_Z);
  camera.SetTarget(0, 0, 0);
  camera.SetUp(0, 1, 0);
  EXPECT_FALSE(camera.IsDirty());
  camera.SetEye(0, 0.5f, GLCAMERA_EYE_Z);
  EXPECT_TRUE(camera.IsDirty());
  float x, y, z;
  camera.GetEye(&x, &y, &z);
  EXPECT_EQ(y, 0.5f);
  camera.GetAppliedEye(&x, &y, &z);
  EXPECT_EQ(y, 0.0f);  // not applied yet

  camera.SetFov(0);
  camera.SetFov(-5);
  EXPECT_EQ(camera.GetFov(), 45.0f);
  camera.SetFov(30);
  EXPECT_EQ(camera.GetFov(), 30.0f);
}

TEST(GLCameraStateTest, FirstCameraIsTheDefaultUntilDestroyed) {
  ASSERT_EQ(g_default_camera, nullptr);
  auto first = std::make_unique<GLCamera>();
  GLCamera second;
  EXPECT_EQ(g_default_camera, first.get());
  first.reset();
  EXPECT_EQ(g_default_camera, nullptr);
}

class GLCameraTest : public zvtest::GLEnvTest {
 protected:
  // A white quad from y = -1 to top over the whole width, on black.
  void DrawQuad(float top) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(1, top, 0);
    glVertex3f(-1, top, 0);
    glEnd();
  }
};

TEST_F(GLCameraTest, OwnerFollowsTheCameraFieldOfView) {
  GLCamera camera;
  EXPECT_EQ(camera.GetOwner(), &Env());
  camera.SetFov(30);
  camera.Apply();
  EXPECT_EQ(Env().GetFov(), 30.0f);
  EXPECT_EQ(camera.GetAppliedFov(), 30.0f);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_NEAR(projection[5], 1 / std::tan(15 * M_PI / 180), 1e-4);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(GLCameraTest, StandardCameraShowsExactlyMinusOneToOne) {
  GLCamera camera;
  Env().SetDepthTest(false);
  camera.Apply();
  const zvtest::Rgba white{255, 255, 255, 255}, black{0, 0, 0, 255};
  DrawQuad(1);
  EXPECT_EQ(ReadPixel(160, 0), white);
  EXPECT_EQ(ReadPixel(160, 479), white);
  // A hair below 1 leaves the top row: the range is not larger than the view.
  DrawQuad(0.99f);
  EXPECT_EQ(ReadPixel(160, 479), black);
  EXPECT_EQ(ReadPixel(160, 470), white);
}

}  // namespace
