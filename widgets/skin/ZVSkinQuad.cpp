/*
 * Turns a pixel rectangle and a texture rectangle into a four-vertex strip in window units,
 * guarding the height against division by zero.
 */
#include "widgets/skin/ZVSkinQuad.h"

ZVPixelSpace::ZVPixelSpace(int width, int height)
    : aspect(height > 0 ? static_cast<float>(width) / height : 1.0f),
      height(height > 0 ? static_cast<float>(height) : 1.0f) {}

void ZVSetSkinQuad(GLTex* quad, const ZVPixelSpace& space, float left, float top, float right,
                   float bottom, const ZVSkinUV& uv, bool mirrored) {
    const float uL = mirrored ? uv.uRight : uv.uLeft;
    const float uR = mirrored ? uv.uLeft : uv.uRight;
    // In a 200 x 100 window a = 2, so left = 180 gives x0 = -2 + 360 / 100 = 1.6.
    const float x0 = space.X(left), x1 = space.X(right);
    const float y0 = space.Y(bottom), y1 = space.Y(top);
    const float vertices[4][5] = {
        {uL, uv.vBottom, x0, y0, 0},
        {uL, uv.vTop, x0, y1, 0},
        {uR, uv.vBottom, x1, y0, 0},
        {uR, uv.vTop, x1, y1, 0},
    };
    quad->SetVertices(vertices, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
}
