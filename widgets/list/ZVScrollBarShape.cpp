/*
 * Derives the bar's length, its travel per scrolled pixel and its strip vertices from the bar
 * window's size and the overflow; under both length rules the bar starts at the top edge and
 * reaches the bottom edge at full scroll, up to rounding.
 */
#include "widgets/list/ZVScrollBarShape.h"

namespace {

void SetPair(float (*v)[5], float halfWidth, float y, float vCoord, const ZVSkinUV& uv) {
  const float left[5] = {uv.uLeft, vCoord, -halfWidth, y, 0};
  const float right[5] = {uv.uRight, vCoord, halfWidth, y, 0};
  for (int i = 0; i < 5; ++i) {
    v[0][i] = left[i];
    v[1][i] = right[i];
  }
}

}  // namespace

ZVScrollBarShape ZVBuildScrollBarShape(int width, int height, const ZVSkinRect& sprite,
                                       const ZVSkinUV& uv, unsigned texHeight, int overflow) {
  ZVScrollBarShape s;
  // An empty bar window keeps the default shape, whose vertices are all zero, and avoids dividing
  // by zero below.
  if (width <= 0 || height <= 0) return s;
  const float h = static_cast<float>(height);
  const float aspect = static_cast<float>(width) / h;
  const float spriteHeight = static_cast<float>(sprite.Height());
  s.halfWidth = sprite.Width() / static_cast<float>(width) * aspect;
  s.cap = spriteHeight / h;
  const float edge = s.cap / 2 + 2 / h;
  // Height 400, overflow 200 and a sprite 10 high give t = 300, halfLength 0.75 and offsets from
  // 0.25 down to -0.25.
  const int t = static_cast<int>((2 * height - overflow) * 0.5);
  if (t > 0) {
    s.mid = (t - 2 * spriteHeight) / h;
    s.halfLength = 2 * s.cap + s.mid;
    s.factor = 1 / h;
  } else {
    // Reached once overflow nears twice the height, so it is above zero here.
    s.mid = 0.5f / (overflow / h) + 4 * s.cap;
    s.halfLength = 2 * s.cap + s.mid;
    s.factor = (2 - 2 * s.halfLength) / overflow;
  }
  // The middle stretches the sprite's lowest row.
  const float vStretch = uv.vBottom + (texHeight > 0 ? 1.0f / texHeight : 0.0f);
  SetPair(&s.vertices[0], s.halfWidth, s.cap + s.mid + edge, uv.vTop, uv);
  SetPair(&s.vertices[2], s.halfWidth, -s.cap + s.mid + edge, vStretch, uv);
  SetPair(&s.vertices[4], s.halfWidth, -s.mid, vStretch, uv);
  SetPair(&s.vertices[6], s.halfWidth, -s.cap - s.mid - edge, uv.vTop, uv);
  return s;
}
