#pragma once
// The geometry of a scroll bar: a sprite whose top cap shows as it is, whose
// middle stretches the sprite's lowest row and whose bottom cap shows it
// mirrored, as long as the visible share of the content (or a minimum when
// the content is far longer than the view), and how far it moves per pixel
// of scroll. Window units as everywhere: y from -1 to 1 over the bar
// window's height, one pixel 2 / height units.
//
// Threads: a plain calculation, any thread.
#include "widgets/skin/ZVWinSkin.h"

struct ZVScrollBarShape {
  float halfWidth = 0;   // of the whole bar window
  float cap = 0;         // the sprite's height in units
  float mid = 0;
  float halfLength = 0;  // half the bar's length in units
  float factor = 1;      // units the bar moves per pixel of scroll
  // Eight GL_T2F_V3F vertices of a triangle strip, top to bottom.
  float vertices[8][5] = {};

  // The bar's vertical offset at a scroll of pixels.
  float Offset(int pixels) const { return 1 - pixels * factor - halfLength; }
};

// width x height: the bar window; sprite: the scroll/up rectangle with its
// texture rectangle in a texture texHeight pixels high; overflow: content
// height minus visible height in pixels (0 when it fits).
ZVScrollBarShape ZVBuildScrollBarShape(int width, int height, const ZVSkinRect& sprite,
                                       const ZVSkinUV& uv, unsigned texHeight, int overflow);
