#pragma once
// Layout of a font's glyph atlas: square cells of a power-of-two side, a
// power-of-two number of cells a row, so the atlas side is a power of two and
// every cell of every glyph code lies inside the texture. Plain arithmetic,
// no GL; any thread.

// Widest and tallest atlas texture, in texels.
constexpr unsigned FONT_ATLAS_LIMIT = 1024;

struct GLFontAtlas {
  unsigned cell = 0;     // cell side in texels: smallest power of two >= the pixel size
  unsigned perRow = 0;   // cells a row (and rows of cells)
  unsigned side = 0;     // texture side: cell * perRow

  // The layout for glyphCount glyphs at size pixels; false when either is 0
  // or the atlas would be wider than FONT_ATLAS_LIMIT.
  static bool Fit(unsigned size, unsigned glyphCount, GLFontAtlas& out);

  unsigned CellColumn(unsigned glyph) const { return glyph % perRow; }
  unsigned CellRow(unsigned glyph) const { return glyph / perRow; }
};

// Smallest power of two >= n, counting from 1; n above 2^31 gives 0.
unsigned FontPowerOfTwo(unsigned n);
