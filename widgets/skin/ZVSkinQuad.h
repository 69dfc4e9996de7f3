#pragma once
// Building skinned quads in a window's own units from pixel positions: x from
// -a to a and y from 1 (top) to -1 (bottom), a = width / height, one pixel
// being 2 / height units. Shared by the framed window and the controls that
// draw from the skin atlases.
//
// Render thread (the quads are drawables drawn there); no state, no lock.
#include <cstdint>

#include "framework/gl/GLObj.h"
#include "framework/gl/GLTex.h"
#include "widgets/skin/ZVWinSkin.h"

struct ZVPixelSpace {
    ZVPixelSpace(int width, int height);
    // Window units of a pixel position from the top-left corner.
    float X(float px) const { return -aspect + 2 * px / height; }
    float Y(float py) const { return 1 - 2 * py / height; }
    float Units(float pixels) const { return 2 * pixels / height; }
    float aspect;
    float height;
};

// One vertex of a GL_C4UB_V2F array.
struct ZVColorVertex {
    uint8_t rgba[4];
    float x, y;
};

// A four-vertex GL_T2F_V3F triangle strip over the pixel rectangle (left, top)
// to (right, bottom), vertices left-bottom, left-top, right-bottom, right-top;
// the texture rectangle maps onto it, mirrored left to right when asked.
void ZVSetSkinQuad(GLTex* quad, const ZVPixelSpace& space, float left, float top, float right,
                   float bottom, const ZVSkinUV& uv, bool mirrored = false);
