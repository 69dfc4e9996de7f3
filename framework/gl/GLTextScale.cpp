/*
 * Replaces the global text scale as a whole, so no old factor lingers.
 */
#include "framework/gl/GLTextScale.h"

GLTextScale g_text_scale;

void SetTextScale(float x, float y, float z) {
  if (x <= 0 || y <= 0 || z <= 0 || (x == 1 && y == 1 && z == 1)) {
    g_text_scale = GLTextScale();
    return;
  }
  g_text_scale = GLTextScale{x, y, z, true};
}
