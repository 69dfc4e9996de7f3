/*
 * Cuts one loaded picture into two side-by-side quads on a shared texture; Open comes before
 * Build, which reads the picture's used extent.
 */
#include "app/ZVTwoLooks.h"

namespace {

void Quad(GLTex& tex, float s0, float s1, float v, float aspect) {
  const float vertices[] = {
      s0, 0, -aspect, -1, 0,  //
      s0, v, -aspect, 1,  0,  //
      s1, 0, aspect,  -1, 0,  //
      s1, v, aspect,  1,  0,
  };
  tex.SetVertices(vertices, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
  tex.SetEnvMode(float(GL_REPLACE));
}

}  // namespace

bool ZVTwoLooks::Open(const std::string& path) {
  if (!m_normal.Open(path)) return false;
  m_pressed.SetTexture(m_normal.GetTexture());
  return true;
}

void ZVTwoLooks::Build(float aspect) {
  // Halves the used extent, not the whole texture: at u = 0.75 the looks meet at 0.375.
  const float u = m_normal.GetUsedU();
  const float v = m_normal.GetUsedV();
  Quad(m_normal, 0, u / 2, v, aspect);
  Quad(m_pressed, u / 2, u, v, aspect);
}

float ZVTwoLooks::HalfAspect() const {
  const unsigned h = m_normal.GetImageHeight();
  // A 200 x 50 picture gives 2; zero height gives 1 instead of dividing by zero.
  return h ? float(m_normal.GetImageWidth()) / 2.0f / float(h) : 1.0f;
}

void ZVTwoLooks::Draw(bool pressed) { (pressed ? m_pressed : m_normal).Draw(); }

void ZVTwoLooks::Release() {
  m_pressed.Release();
  m_normal.Release();
}
