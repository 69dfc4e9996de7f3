/*
 * Computes symmetric glFrustum bounds, scaling the half height by the aspect to get the half
 * width.
 */
#include "framework/gl/GLDC.h"

#include <cmath>

void GLDC::ComputeFrustum(float fov, int width, int height, float frustum[6]) {
  const float kNear = 0.1f, kFar = 500.0f;
  const float aspect = height > 0 && width > 0 ? float(width) / float(height) : 1.0f;
  // Dividing by 360 halves the angle too: 90 degrees gives 0.1.
  const float top = std::tan(fov * 3.1415927f / 360.0f) * kNear;
  frustum[0] = -top * aspect;
  frustum[1] = top * aspect;
  frustum[2] = -top;
  frustum[3] = top;
  frustum[4] = kNear;
  frustum[5] = kFar;
}
