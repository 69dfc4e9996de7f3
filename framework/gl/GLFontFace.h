#pragma once
// One face of a font file at one pixel size, rendering glyph codes to 8-bit
// coverage bitmaps through FreeType. No GL: GLFont copies the coverage into
// its textures. Each object has its own FreeType library instance, so objects
// may be used on different threads, each object on one thread at a time.
#include <vector>

// Glyph code that holds the euro sign (U+20AC), so byte strings can carry it.
constexpr unsigned FONT_EURO_CODE = 128;

// Widest or tallest glyph bitmap accepted, in pixels. A face whose outlines
// render larger at the requested size is refused rather than rasterised.
constexpr int FONT_BITMAP_LIMIT = 1024;

struct GLGlyphImage {
  int width = 0;      // bitmap width in pixels
  int rows = 0;       // bitmap height in pixels
  int top = 0;        // pixels from the baseline up to the bitmap's first row
  long advance = 0;   // horizontal advance, 26.6 fixed point
  std::vector<unsigned char> coverage;  // rows top-down, width bytes apart
};

class GLFontFace {
public:
  GLFontFace() = default;
  ~GLFontFace();
  GLFontFace(const GLFontFace&) = delete;
  GLFontFace& operator=(const GLFontFace&) = delete;

  // Opens face faceIndex of file at size pixels (an em of size * 64 at dpi
  // dots an inch). False when the file is not a regular file, or FreeType
  // cannot open it or the face, or cannot set the size.
  bool Open(const char* file, int faceIndex, unsigned size, unsigned dpi);

  // Renders glyph code (the character code, U+20AC for FONT_EURO_CODE) from
  // its outline. False when the face has no outline for it (a bitmap-only
  // face), the render is not 8-bit grey, or the bitmap exceeds the limit.
  bool Render(unsigned code, GLGlyphImage& out) const;

  // The face's line at the open size: whole pixels from the baseline up to
  // its ascent and down to its descent, each from 0 to FONT_BITMAP_LIMIT
  // (0 when no face is open).
  int GetAscent() const;
  int GetDescent() const;

  void Close();

  // Copies a rendered bitmap into a top-down coverage buffer of width bytes a
  // row. Rows are |pitch| bytes apart in buffer (FreeType may pad them past
  // the width); a negative pitch stores them bottom-up, buffer pointing at the
  // bottom row. False for a negative size or rows closer than the width.
  static bool CopyCoverage(const unsigned char* buffer, int width, int rows, int pitch,
                           std::vector<unsigned char>& out);

private:
  struct FT_LibraryRec_* m_library = nullptr;
  struct FT_FaceRec_* m_face = nullptr;
};
