// The state cache against a real context: a call the cache skips leaves a state
// changed behind its back untouched, a call it issues restores it.
#include "framework/gl/GLState.h"

#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

namespace {

class GLStateTest : public zvtest::GLTest {};

bool IsOn(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

GLint BoundTexture() {
  GLint name = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return name;
}

GLfloat TexEnvMode() {
  GLfloat mode = 0;
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  return mode;
}

GLfloat ModelviewX() {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  return m[0];
}

struct CapCase {
  GLenum cap;
  bool cached;
};

TEST_F(GLStateTest, CachedCapabilitiesSkipRepeatsOthersPassThrough) {
  const CapCase cases[] = {{GL_DEPTH_TEST, true}, {GL_NORMALIZE, true}, {GL_SCISSOR_TEST, true},
                           {GL_BLEND, false}, {GL_CULL_FACE, false}};
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.cap);
    GLEnableCap(c.cap);
    EXPECT_TRUE(IsOn(c.cap));
    glDisable(c.cap);  // behind the cache's back
    GLEnableCap(c.cap);
    EXPECT_EQ(IsOn(c.cap), !c.cached);

    glEnable(c.cap);
    GLDisableCap(c.cap);
    EXPECT_FALSE(IsOn(c.cap));
    glEnable(c.cap);
    GLDisableCap(c.cap);
    EXPECT_EQ(IsOn(c.cap), c.cached);
  }
}

TEST_F(GLStateTest, TextureSwitchBindingAndEnvModeSkipRepeats) {
  GLEnableTexture2D();
  glDisable(GL_TEXTURE_2D);
  GLEnableTexture2D();
  EXPECT_FALSE(IsOn(GL_TEXTURE_2D));
  GLDisableTexture2D();
  glEnable(GL_TEXTURE_2D);
  GLDisableTexture2D();
  EXPECT_TRUE(IsOn(GL_TEXTURE_2D));

  GLuint tex[2];
  glGenTextures(2, tex);
  GLBindTexture2D(tex[0]);
  EXPECT_EQ(BoundTexture(), GLint(tex[0]));
  glBindTexture(GL_TEXTURE_2D, tex[1]);
  GLBindTexture2D(tex[0]);
  EXPECT_EQ(BoundTexture(), GLint(tex[1]));
  GLBindTexture2D(tex[1]);
  GLBindTexture2D(tex[0]);
  EXPECT_EQ(BoundTexture(), GLint(tex[0]));
  glDeleteTextures(2, tex);
  GLForgetTexture(tex[0]);
  GLForgetTexture(tex[1]);

  GLSetTexEnvMode(GL_REPLACE);
  EXPECT_EQ(TexEnvMode(), GLfloat(GL_REPLACE));
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  GLSetTexEnvMode(GL_REPLACE);
  EXPECT_EQ(TexEnvMode(), GLfloat(GL_MODULATE));
}

TEST_F(GLStateTest, ScaleSkipsOnlyAnUnchangedTriple) {
  struct Step {
    float x;
    float expectedMatrixX;
  };
  // 2 then 2 again is one glScalef; 2, 1, 2 issues all three.
  const Step steps[] = {{2, 2}, {2, 2}, {1, 2}, {2, 4}};
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (const Step& s : steps) {
    GLScale(s.x, s.x, 1);
    EXPECT_EQ(ModelviewX(), s.expectedMatrixX) << "after GLScale(" << s.x << ")";
  }
}

// A new or different context knows nothing of what the cache believes.
TEST_F(GLStateTest, ForgetStateReissuesEveryEntry) {
  GLEnableCap(GL_DEPTH_TEST);
  GLEnableTexture2D();
  GLBindTexture2D(5);
  GLSetTexEnvMode(GL_REPLACE);
  glLoadIdentity();
  GLScale(2, 2, 1);

  // The state a fresh context would have.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glLoadIdentity();

  GLForgetState();
  GLEnableCap(GL_DEPTH_TEST);
  GLEnableTexture2D();
  GLBindTexture2D(5);
  GLSetTexEnvMode(GL_REPLACE);
  GLScale(2, 2, 1);
  EXPECT_TRUE(IsOn(GL_DEPTH_TEST));
  EXPECT_TRUE(IsOn(GL_TEXTURE_2D));
  EXPECT_EQ(BoundTexture(), 5);
  EXPECT_EQ(TexEnvMode(), GLfloat(GL_REPLACE));
  EXPECT_EQ(ModelviewX(), 2.0f);
}

TEST_F(GLStateTest, ContextChangeThroughTheFixtureForgetsState) {
  GLEnableCap(GL_SCISSOR_TEST);
  zvtest::GLTestContext other(64, 64);  // current now, scissor test off there
  ASSERT_TRUE(other.Ok()) << other.Error();
  GLEnableCap(GL_SCISSOR_TEST);
  EXPECT_TRUE(IsOn(GL_SCISSOR_TEST));
}

// Deleting the bound texture rebinds 0; a texture made anew under the same name
// must then really be bound, not skipped as "already bound".
TEST_F(GLStateTest, DeletedTextureIsForgotten) {
  const GLuint name = 77;
  GLBindTexture2D(name);
  glDeleteTextures(1, &name);
  ASSERT_EQ(BoundTexture(), 0);
  GLForgetTexture(name);
  GLBindTexture2D(name);
  EXPECT_EQ(BoundTexture(), GLint(name));

  // Forgetting another name leaves the binding believed.
  GLForgetTexture(name + 1);
  glBindTexture(GL_TEXTURE_2D, 0);
  GLBindTexture2D(name);
  EXPECT_EQ(BoundTexture(), 0);
}

}  // namespace
