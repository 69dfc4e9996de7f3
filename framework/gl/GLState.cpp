/*
 * Keeps the last value issued for each piece of OpenGL state in one file-wide cache and calls
 * OpenGL only when the requested value differs or is unknown. Each setter compares, issues, then
 * records; the two forget functions put entries back to unknown.
 */
#include "framework/gl/GLState.h"

#include <optional>

namespace {

// Every entry starts unknown: no context has been made current yet.
struct StateCache {
  std::optional<bool> depthTest;
  std::optional<bool> normalize;
  std::optional<bool> scissorTest;
  std::optional<bool> texture2D;
  std::optional<GLuint> boundTexture;
  std::optional<float> texEnvMode;
  bool scaleKnown = false;
  float scale[3] = {1.0f, 1.0f, 1.0f};
};

StateCache g_cache;

std::optional<bool>* CachedCap(GLenum cap) {
  switch (cap) {
    case GL_DEPTH_TEST: return &g_cache.depthTest;
    case GL_NORMALIZE: return &g_cache.normalize;
    case GL_SCISSOR_TEST: return &g_cache.scissorTest;
    default: return nullptr;
  }
}

}  // namespace

void GLEnableCap(GLenum cap) {
  std::optional<bool>* flag = CachedCap(cap);
  // An unknown entry equals neither true nor false, so the first request after GLForgetState
  // reaches OpenGL. A null flag means the capability is not cached.
  if (flag && *flag == true) return;
  glEnable(cap);
  if (flag) *flag = true;
}

void GLDisableCap(GLenum cap) {
  std::optional<bool>* flag = CachedCap(cap);
  if (flag && *flag == false) return;
  glDisable(cap);
  if (flag) *flag = false;
}

void GLEnableTexture2D() {
  if (g_cache.texture2D == true) return;
  glEnable(GL_TEXTURE_2D);
  g_cache.texture2D = true;
}

void GLDisableTexture2D() {
  if (g_cache.texture2D == false) return;
  glDisable(GL_TEXTURE_2D);
  g_cache.texture2D = false;
}

void GLBindTexture2D(GLuint name) {
  if (g_cache.boundTexture == name) return;
  glBindTexture(GL_TEXTURE_2D, name);
  g_cache.boundTexture = name;
}

void GLSetTexEnvMode(float mode) {
  if (g_cache.texEnvMode == mode) return;
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
  g_cache.texEnvMode = mode;
}

void GLScale(float x, float y, float z) {
  float* last = g_cache.scale;
  // Scaling by 2 and then by 1 does not undo the 2: the second call only makes the cache hold 1,
  // so that a scale by 2 is issued again after the glPopMatrix.
  if (g_cache.scaleKnown && last[0] == x && last[1] == y && last[2] == z) return;
  glScalef(x, y, z);
  last[0] = x;
  last[1] = y;
  last[2] = z;
  g_cache.scaleKnown = true;
}

void GLForgetState() { g_cache = StateCache(); }

void GLForgetTexture(GLuint name) {
  if (g_cache.boundTexture == name) g_cache.boundTexture.reset();
}
