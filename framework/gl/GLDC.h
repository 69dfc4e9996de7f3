// Base of everything that owns an OpenGL drawing surface and a perspective
// projection: the main window's environment (GLEnv) and the windows' off-screen
// surfaces (GLOffScreen).
//
// Render thread, except GetSize, which any thread may call (the size is
// atomic: input handlers on the main thread read it as the screen size).
#pragma once

#include <atomic>
#include <utility>

class GLDC {
 public:
  GLDC() = default;
  virtual ~GLDC() = default;
  GLDC(const GLDC&) = delete;
  GLDC& operator=(const GLDC&) = delete;

  // Sets the viewport and loads the projection matrix from the field of view.
  virtual void UpdateProjection() {}

  // Pixel size of the surface (for GLEnv: the main window's client size as
  // measured at its last UpdateProjection).
  std::pair<int, int> GetSize() const { return {m_width.load(), m_height.load()}; }
  // left, right, bottom, top, near, far.
  const float* GetFrustum() const { return m_frustum; }
  float GetFov() const { return m_fov; }
  void SetFov(float fov) { m_fov = fov; }

 protected:
  // The frustum of a vertical field of view over a width/height aspect, with
  // near 0.1 and far 500. A height of 0 counts as an aspect of 1 (never an
  // infinite frustum).
  static void ComputeFrustum(float fov, int width, int height, float frustum[6]);

  float m_frustum[6] = {0, 0, 0, 0, 0, 0};
  float m_fov = 45.0f;
  std::atomic<int> m_width{0};
  std::atomic<int> m_height{0};
};
