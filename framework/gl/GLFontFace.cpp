/*
 * Opens a font file with FreeType and renders single glyphs to rows of 8-bit coverage. Open sets
 * up library, face and size; Render then goes from code to glyph index, outline and bitmap, and
 * CopyCoverage packs the result. The library and face are owned here and freed by Close, which
 * Open calls first, so an object can be opened again. Without an open face, Render fails and the
 * line metrics are 0.
 */
#include "framework/gl/GLFontFace.h"

#include "base/VSystem.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cstring>

namespace {

constexpr FT_ULong EURO_SIGN = 0x20AC;

// An FT_Glyph released on every path.
struct GlyphHolder {
  FT_Glyph glyph = nullptr;
  ~GlyphHolder() {
    if (glyph)
      FT_Done_Glyph(glyph);
  }
};

// A line metric of a size (26.6 fixed point), bounded: a font file is outside data.
int LinePixels(FT_Pos value) {
  return static_cast<int>(std::clamp<FT_Pos>(value / 64, 0, FONT_BITMAP_LIMIT));
}

}  // namespace

// Packs the rows top to bottom without padding. A negative pitch means the bottom row comes first
// in memory: with 3 rows and pitch -8, row 0 is read from offset 16. An empty bitmap succeeds with
// out empty, even without a buffer.
bool GLFontFace::CopyCoverage(const unsigned char* buffer, int width, int rows, int pitch,
                              std::vector<unsigned char>& out) {
  out.clear();
  if (width < 0 || rows < 0)
    return false;
  if (width == 0 || rows == 0)
    return true;
  const long stride = pitch < 0 ? -static_cast<long>(pitch) : pitch;
  if (!buffer || stride < width)
    return false;
  out.resize(static_cast<size_t>(width) * rows);
  for (int y = 0; y < rows; ++y) {
    const long source = pitch < 0 ? (rows - 1 - y) * stride : y * stride;
    std::memcpy(&out[static_cast<size_t>(y) * width], buffer + source, static_cast<size_t>(width));
  }
  return true;
}

GLFontFace::~GLFontFace() { Close(); }

void GLFontFace::Close() {
  // The face goes before the library, since FT_Done_FreeType also frees the faces the library
  // still has.
  if (m_face)
    FT_Done_Face(m_face);
  if (m_library)
    FT_Done_FreeType(m_library);
  m_face = nullptr;
  m_library = nullptr;
}

bool GLFontFace::Open(const char* file, int faceIndex, unsigned size, unsigned dpi) {
  Close();
  if (!file || !*file || faceIndex < 0 || size == 0)
    return false;
  // FreeType opens any path: a FIFO would block the render thread until a
  // writer came, and a folder opens like a file.
  if (!VSystem::FileExists(file))
    return false;
  if (FT_Init_FreeType(&m_library) != 0) {
    m_library = nullptr;
    return false;
  }
  const FT_F26Dot6 em = static_cast<FT_F26Dot6>(size) * 64;
  if (FT_New_Face(m_library, file, faceIndex, &m_face) != 0) {
    m_face = nullptr;
    Close();
    return false;
  }
  if (FT_Set_Char_Size(m_face, em, em, dpi, dpi) != 0) {
    Close();
    return false;
  }
  return true;
}

int GLFontFace::GetAscent() const { return m_face ? LinePixels(m_face->size->metrics.ascender) : 0; }

int GLFontFace::GetDescent() const { return m_face ? LinePixels(-m_face->size->metrics.descender) : 0; }

bool GLFontFace::Render(unsigned code, GLGlyphImage& out) const {
  out = GLGlyphImage();
  if (!m_face)
    return false;
  const FT_ULong character = code == FONT_EURO_CODE ? EURO_SIGN : code;
  // A character the face does not map gives index 0, the face's missing-glyph shape, so its code
  // still gets an image.
  const FT_UInt index = FT_Get_Char_Index(m_face, character);
  // Outlines only: embedded bitmaps come as 1-bit or colour images that the
  // coverage copy cannot take, and a face made of bitmaps alone fails here.
  if (FT_Load_Glyph(m_face, index, FT_LOAD_NO_BITMAP) != 0)
    return false;
  if (m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return false;
  GlyphHolder holder;
  if (FT_Get_Glyph(m_face->glyph, &holder.glyph) != 0) {
    holder.glyph = nullptr;
    return false;
  }
  FT_BBox box;
  FT_Glyph_Get_CBox(holder.glyph, FT_GLYPH_BBOX_PIXELS, &box);
  // The outline's box is tested before rendering, so that a huge glyph is refused before its
  // bitmap is allocated.
  if (box.xMax - box.xMin > FONT_BITMAP_LIMIT || box.yMax - box.yMin > FONT_BITMAP_LIMIT)
    return false;
  // The final 1 makes FreeType free the outline once the bitmap glyph has replaced it in holder.
  // On failure the outline stays there, so holder releases the right one either way.
  if (FT_Glyph_To_Bitmap(&holder.glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0)
    return false;
  const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(holder.glyph);
  const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256)
    return false;
  if (static_cast<int>(bitmap.width) > FONT_BITMAP_LIMIT || static_cast<int>(bitmap.rows) > FONT_BITMAP_LIMIT)
    return false;
  out.width = static_cast<int>(bitmap.width);
  out.rows = static_cast<int>(bitmap.rows);
  out.top = bitmapGlyph->top;
  out.advance = m_face->glyph->advance.x;
  return CopyCoverage(bitmap.buffer, out.width, out.rows, bitmap.pitch, out.coverage);
}
