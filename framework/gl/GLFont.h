#pragma once
// One TrueType face at one pixel size as OpenGL glyphs: for each glyph code
// (0 to glyph count - 1; code 128 holds the euro sign) its metrics in pixels
// and in GL units (2 units = the GL surface's height) and a ready textured
// quad centred on its own origin. Fonts up to 64 pixels (with 256 glyphs)
// share one atlas texture, so a string draws as one triangle list; larger
// fonts get one texture per glyph, rendered at 96 dpi (4/3 of the size).
//
// Render thread only: building and destroying make OpenGL calls and need the
// context current. Fonts are made and shared through GLFontCache.
#include "framework/gl/GLState.h"
#include "framework/gl/GLTex.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Glyph codes of every font the cache builds.
constexpr unsigned FONT_GLYPH_COUNT = 256;
// Largest pixel size and glyph count a font accepts, so that the texture
// arithmetic cannot overflow and a build stays within memory.
constexpr unsigned FONT_SIZE_LIMIT = 256;
constexpr unsigned FONT_GLYPH_LIMIT = 65536;

class GLFontFace;

class GLFont {
public:
  GLFont() = default;
  ~GLFont();
  GLFont(const GLFont&) = delete;
  GLFont& operator=(const GLFont&) = delete;

  // Builds glyphCount glyphs of face faceIndex of file at size pixels with the
  // atlas builder when the atlas fits in FONT_ATLAS_LIMIT texels, else with
  // the per-glyph builder. False for a null or empty name, a size or count of
  // 0 or above its limit, or a failed build.
  bool Build(const char* file, unsigned size, unsigned glyphCount, int faceIndex);
  // The two builders. A glyph that cannot be loaded or rendered, an unopenable
  // file or face, or a GL surface of height 0 fail the whole build, which then
  // leaves the font empty (every count 0) with its textures deleted.
  bool BuildAtlas(const char* file, unsigned size, unsigned glyphCount, int faceIndex);
  bool BuildPerGlyph(const char* file, unsigned size, unsigned glyphCount, int faceIndex);

  const char* GetFileName() const { return m_fileName.c_str(); }
  unsigned GetSize() const { return m_size; }
  int GetFaceIndex() const { return m_faceIndex; }
  unsigned GetGlyphCount() const { return m_glyphCount; }
  // 1 for an atlas font, else the glyph count (0 when not built).
  unsigned GetTextureCount() const { return m_textureCount; }
  int GetRefCount() const { return m_refCount; }

  // Per glyph; 0, zeros or null for a code not below the glyph count.
  float GetAdvance(unsigned code) const;         // GL units
  float GetVerticalOffset(unsigned code) const;  // GL units: centre of the quad above the text origin
  int GetPixelAdvance(unsigned code) const;      // whole pixels
  std::pair<int, int> GetGlyphPixelSize(unsigned code) const;       // bitmap width, rows
  std::pair<float, float> GetGlyphHalfSize(unsigned code) const;    // GL units
  GLTex* GetGlyph(unsigned code);
  // Pixels the face's line reaches above the text origin (its ascent) and
  // below it (its descent): a line of the font's size is centred on the
  // origin, with descenders hanging below it.
  int GetPixelLineAbove() const { return m_ascent - BaselineDrop(); }
  int GetPixelLineBelow() const { return BaselineDrop() + m_descent; }
  // Pixels the middle of that line lies below the text origin.
  int GetPixelLineDrop() const { return (GetPixelLineBelow() - GetPixelLineAbove()) / 2; }

private:
  friend class GLFontCache;

  struct Metrics {
    int width = 0, rows = 0;  // bitmap size in pixels
    int pixelAdvance = 0;
    float advance = 0, offset = 0;
    float halfWidth = 0, halfHeight = 0;
  };

  bool Begin(const char* file, unsigned size, unsigned glyphCount, int faceIndex, unsigned textureCount);
  bool Fail();
  void Reset();
  bool Has(unsigned code) const { return code < m_glyphCount; }
  void SetMetrics(unsigned code, int width, int rows, int top, long advance, int surfaceHeight);
  void SetLine(const GLFontFace& face);
  // Pixels the baseline lies below the text origin.
  int BaselineDrop() const { return static_cast<int>(m_size / 2); }

  int m_refCount = 0;
  unsigned m_size = 0;
  std::string m_fileName;
  int m_faceIndex = 0;
  std::vector<GLuint> m_textures;
  std::vector<Metrics> m_metrics;
  std::unique_ptr<GLTex[]> m_quads;
  unsigned m_glyphCount = 0;
  unsigned m_textureCount = 0;
  int m_ascent = 0, m_descent = 0;  // the face's line, pixels from the baseline
};
