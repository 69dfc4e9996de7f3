#pragma once
// The program's fonts, shared by reference count: one GLFont per (file name,
// pixel size, face index), built on first Acquire and deleted by the Release
// that drops its count to 0. The cache also holds a current font, on which
// the glyph getters work; GLText selects its font before each use.
//
// Render thread only, with no lock: building or deleting a font makes OpenGL
// calls. Debug builds assert that every call comes from one thread (the first
// caller's, until Clear hands the cache on). Fonts hold GL textures, so the
// render thread empties the cache (ReleaseAllFonts) before its context goes:
// the single instance g_font_cache is never destroyed, and no static
// destructor ever deletes a texture without a context.
#include "framework/gl/GLFont.h"

#include <thread>
#include <utility>
#include <vector>

class GLFontCache {
public:
  GLFontCache() = default;
  GLFontCache(const GLFontCache&) = delete;
  GLFontCache& operator=(const GLFontCache&) = delete;

  // The font of that key with one more reference, built with FONT_GLYPH_COUNT
  // glyphs when new; null for a null or empty name, a size of 0 or less, or
  // a failed build. File names compare byte for byte (case-sensitive).
  GLFont* Acquire(const char* file, int size, int faceIndex = 0);
  // One reference less; at 0 the font is deleted (and no longer current).
  // A font the cache does not hold is ignored.
  void Release(GLFont* font);
  // The font of that key, without a reference and without building.
  GLFont* Find(const char* file, int size, int faceIndex = 0) const;
  // Makes font current; false (current font unchanged) when not held.
  bool Select(GLFont* font);
  // Deletes every font; none is current afterwards.
  void Clear();

  GLFont* GetCurrent() const { return m_current; }
  size_t GetFontCount() const { return m_fonts.size(); }

  // Getters on the current font: 0 (zeros, null) without one or for a code
  // not below its glyph count.
  unsigned GetTextureCount() const;
  const char* GetFileName() const;
  unsigned GetSize() const;
  float GetAdvance(unsigned code) const;
  float GetVerticalOffset(unsigned code) const;
  std::pair<float, float> GetAdvanceAndOffset(unsigned code) const;
  int GetPixelAdvance(unsigned code) const;
  std::pair<int, int> GetGlyphPixelSize(unsigned code) const;
  int GetGlyphPixelWidth(unsigned code) const;
  std::pair<float, float> GetGlyphHalfSize(unsigned code) const;
  float GetGlyphHalfWidth(unsigned code) const;
  GLTex* GetGlyph(unsigned code) const;

private:
  bool Holds(const GLFont* font) const;
  void CheckThread() const;

  std::vector<GLFont*> m_fonts;
  GLFont* m_current = nullptr;
  mutable std::thread::id m_owner;
};

// The program's font cache; lives until the process ends.
extern GLFontCache& g_font_cache;

// Empties g_font_cache; the render thread calls it before it destroys its context.
void ReleaseAllFonts();
