// A picture button's two looks from one picture: the left half is the normal
// look, the right half the pressed one. Both quads share the picture's one
// texture and draw it unmodulated (GL_REPLACE).
//
// Render thread only (every call touches OpenGL).
#pragma once

#include "framework/gl/GLTex.h"

#include <string>

class ZVTwoLooks {
 public:
  // False when the picture cannot be loaded (nothing is drawn then).
  bool Open(const std::string& path);
  // Both quads over x from -aspect to aspect and y from -1 to 1.
  void Build(float aspect);
  // The aspect of one look: half the picture's width over its height.
  float HalfAspect() const;
  void Draw(bool pressed);
  void Release();
  const GLTex& Normal() const { return m_normal; }

 private:
  GLTex m_normal;
  GLTex m_pressed;
};
