#include "framework/gl/GLFontAtlas.h"

unsigned FontPowerOfTwo(unsigned n) {
  unsigned p = 1;
  while (p < n) {
    if (p > 0x80000000u / 2)
      return 0;
    p *= 2;
  }
  return p;
}

bool GLFontAtlas::Fit(unsigned size, unsigned glyphCount, GLFontAtlas& out) {
  out = GLFontAtlas();
  if (size == 0 || glyphCount == 0 || size > FONT_ATLAS_LIMIT || glyphCount > FONT_ATLAS_LIMIT * FONT_ATLAS_LIMIT)
    return false;
  // A square grid of perRow x perRow cells holding the power of two above the
  // glyph count; when that power is not a perfect square (128, 512) the grid
  // grows to the next power-of-two side instead of truncating a square root,
  // which would leave the last rows of cells outside the texture.
  const unsigned cell = FontPowerOfTwo(size);
  const unsigned glyphs = FontPowerOfTwo(glyphCount);
  unsigned perRow = 1;
  while (perRow * perRow < glyphs)
    perRow *= 2;
  const unsigned long long side = static_cast<unsigned long long>(cell) * perRow;
  if (side > FONT_ATLAS_LIMIT)
    return false;
  out.cell = cell;
  out.perRow = perRow;
  out.side = static_cast<unsigned>(side);
  return true;
}
