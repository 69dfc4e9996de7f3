/*
 * Keeps a list of built fonts and hands them out by key, counting holders in each font's
 * m_refCount. Acquire reuses what Find returns or builds a new font, and Release undoes one
 * Acquire. Select sets the font that the getters at the end forward to; without one they answer
 * zero or null. Acquire, Find, Release, Select and Clear check the calling thread first.
 */
#include "framework/gl/GLFontCache.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// Never destroyed: a text object destroyed at exit may still release its font,
// and the fonts' textures went with the context the render thread destroyed.
GLFontCache& g_font_cache = *new GLFontCache;

void ReleaseAllFonts() { g_font_cache.Clear(); }

void GLFontCache::CheckThread() const {
#ifndef NDEBUG
  // A default id stands for no thread, so the first checked call claims the cache. m_owner is
  // mutable because Find, which is const, may be that call.
  if (m_owner == std::thread::id())
    m_owner = std::this_thread::get_id();
  assert(m_owner == std::this_thread::get_id() && "the font cache belongs to the render thread");
#endif
}

// Compares addresses without reading the font, so Release and Select touch a font only after it
// was found in the list.
bool GLFontCache::Holds(const GLFont* font) const {
  return font && std::find(m_fonts.begin(), m_fonts.end(), font) != m_fonts.end();
}

GLFont* GLFontCache::Find(const char* file, int size, int faceIndex) const {
  CheckThread();
  if (!file || !*file || size <= 0)
    return nullptr;
  for (GLFont* font : m_fonts) {
    if (font->GetSize() == static_cast<unsigned>(size) && font->GetFaceIndex() == faceIndex &&
        std::strcmp(font->GetFileName(), file) == 0)
      return font;
  }
  return nullptr;
}

GLFont* GLFontCache::Acquire(const char* file, int size, int faceIndex) {
  CheckThread();
  // A negative size would turn into a huge unsigned one below.
  if (!file || !*file || size <= 0)
    return nullptr;
  if (GLFont* font = Find(file, size, faceIndex)) {
    ++font->m_refCount;
    return font;
  }
  // Build leaves the count at 1, so it is not raised here. The font joins the list only once
  // built, so Find cannot return a half-built one.
  auto* font = new GLFont;
  if (!font->Build(file, static_cast<unsigned>(size), FONT_GLYPH_COUNT, faceIndex)) {
    delete font;
    return nullptr;
  }
  m_fonts.push_back(font);
  return font;
}

void GLFontCache::Release(GLFont* font) {
  CheckThread();
  if (!Holds(font))
    return;
  if (--font->m_refCount > 0)
    return;
  m_fonts.erase(std::find(m_fonts.begin(), m_fonts.end(), font));
  // Select takes no reference, so the current font can lose its last holder; the getters must not
  // be left with a deleted font.
  if (m_current == font)
    m_current = nullptr;
  delete font;
}

bool GLFontCache::Select(GLFont* font) {
  CheckThread();
  if (!Holds(font))
    return false;
  m_current = font;
  return true;
}

// Counts are ignored: fonts still held are deleted too, and their holders' pointers are dead
// afterwards.
void GLFontCache::Clear() {
  CheckThread();
  for (GLFont* font : m_fonts)
    delete font;
  m_fonts.clear();
  m_current = nullptr;
  // The next render thread (or a test's thread) may take the cache over.
  m_owner = std::thread::id();
}

unsigned GLFontCache::GetTextureCount() const { return m_current ? m_current->GetTextureCount() : 0; }

// The text belongs to the current font and lasts only as long as that font does.
const char* GLFontCache::GetFileName() const { return m_current ? m_current->GetFileName() : nullptr; }

unsigned GLFontCache::GetSize() const { return m_current ? m_current->GetSize() : 0; }

float GLFontCache::GetAdvance(unsigned code) const { return m_current ? m_current->GetAdvance(code) : 0.0f; }

float GLFontCache::GetVerticalOffset(unsigned code) const {
  return m_current ? m_current->GetVerticalOffset(code) : 0.0f;
}

std::pair<float, float> GLFontCache::GetAdvanceAndOffset(unsigned code) const {
  return {GetAdvance(code), GetVerticalOffset(code)};
}

int GLFontCache::GetPixelAdvance(unsigned code) const { return m_current ? m_current->GetPixelAdvance(code) : 0; }

std::pair<int, int> GLFontCache::GetGlyphPixelSize(unsigned code) const {
  return m_current ? m_current->GetGlyphPixelSize(code) : std::pair<int, int>(0, 0);
}

int GLFontCache::GetGlyphPixelWidth(unsigned code) const { return GetGlyphPixelSize(code).first; }

std::pair<float, float> GLFontCache::GetGlyphHalfSize(unsigned code) const {
  return m_current ? m_current->GetGlyphHalfSize(code) : std::pair<float, float>(0.0f, 0.0f);
}

float GLFontCache::GetGlyphHalfWidth(unsigned code) const { return GetGlyphHalfSize(code).first; }

GLTex* GLFontCache::GetGlyph(unsigned code) const { return m_current ? m_current->GetGlyph(code) : nullptr; }
