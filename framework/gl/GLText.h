#pragma once
// A string drawn in one font of g_font_cache, centred horizontally on the
// current model-view origin (a line of the font's size is centred vertically
// on it), in a colour, with letter spacing and with translations and rotations
// queued for the next draw. Byte strings draw codes 0-255 (Latin-1, the euro
// sign at 0x80); UTF-16 strings draw each unit as a glyph code, and units of
// 256 and above have no glyph (they are skipped). Atlas fonts draw the whole
// string as one cached triangle list, rebuilt only when the string (or its
// kind, the font or the spacing) changes; per-glyph fonts draw glyph by glyph.
//
// Render thread only: setting a font may build it with OpenGL, and measuring
// selects the font in the shared cache.
#include "framework/gl/GLObj.h"
#include "framework/gl/GLTex.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class GLFont;

class GLText {
public:
  GLText() = default;
  ~GLText();
  GLText(const GLText&) = delete;
  GLText& operator=(const GLText&) = delete;

  // Releases the current font, then acquires (file, pixelSize, faceIndex)
  // from g_font_cache; false (and no font) when that fails.
  bool SetFont(const char* file, int pixelSize, int faceIndex = 0);
  bool SetFont(const std::string& file, int pixelSize, int faceIndex = 0);
  // SetFont at fraction of the GL surface's height (truncated; no surface
  // gives size 0, which fails).
  bool SetFontRelative(const char* file, float fraction, int faceIndex = 0);
  bool SetFontRelative(const std::string& file, float fraction, int faceIndex = 0);

  void SetColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
  // Four bytes R, G, B, A; ignored when null.
  void SetColor(const void* rgba);
  std::array<unsigned char, 4> GetColor() const { return m_color; }

  // Letter spacing in GL units (2 units = the surface height).
  void SetSpacing(float spacing) { m_spacing = spacing; }
  float GetSpacing() const { return m_spacing; }
  // Spacing of pixels on the GL surface; nothing without a GL environment.
  void SetSpacingPixels(int pixels);

  // The batch object of atlas fonts (the cached triangle list).
  GLTex& GetTex() { return m_batch; }

  // Queued for the next draw that gets past its early returns.
  void Translate(float x, float y, float z);
  void Rotate(float x, float y, float z);     // degrees
  void RotateRad(float x, float y, float z);  // radians

  // Sum of (advance + spacing) over the characters, in GL units; 0 for a
  // null or empty string or without a font.
  float GetWidth(const char* text);
  float GetWidth(const char16_t* text);
  float GetWidth(const std::string& text) { return GetWidth(text.c_str()); }
  float GetWidth(const std::u16string& text) { return GetWidth(text.c_str()); }
  // The same in whole pixels: pixel advances plus the spacing in pixels
  // (truncated once) per character.
  int GetPixelWidth(const char* text);
  int GetPixelWidth(const char16_t* text);
  int GetPixelWidth(const std::string& text) { return GetPixelWidth(text.c_str()); }
  int GetPixelWidth(const std::u16string& text) { return GetPixelWidth(text.c_str()); }

  // Pixels its font's line reaches above the origin (the ascent) and below
  // it (the descent, descenders included), and pixels to move a line up so
  // that it is centred from the one to the other (see GLFont); 0 without a
  // font.
  int GetPixelLineAbove() const;
  int GetPixelLineBelow() const;
  int GetPixelLineDrop() const;

  // Draws the string; nothing (the queued transforms kept) for a null or
  // empty string or without a font.
  void Draw(const char* text);
  void Draw(const char16_t* text);
  void Draw(const std::string& text) { Draw(text.c_str()); }
  void Draw(const std::u16string& text) { Draw(text.c_str()); }

private:
  template <class Char> float Width(const Char* text);
  template <class Char> int PixelWidth(const Char* text);
  template <class Char> void DrawText(const Char* text);
  template <class Char> void DrawGlyphs(const Char* text);
  template <class Char> void DrawBatch(const Char* text);
  template <class Char> bool BatchHolds(const Char* text) const;
  template <class Char> void RebuildBatch(const Char* text);
  template <class Char, class Place> void ForEachGlyph(const Char* text, Place place) const;
  void QueueOps(GLObj& target) const;
  void ForgetBatch();

  GLFont* m_font = nullptr;
  std::vector<GLTransformOp> m_ops;
  std::array<unsigned char, 4> m_color{255, 255, 255, 255};
  float m_spacing = 0;
  GLTex m_batch;
  // The string whose triangles m_batch holds: at most one of the two is set,
  // so a byte string and a wide string never pass for each other's batch.
  std::optional<std::string> m_lastText;
  std::optional<std::u16string> m_lastWideText;
  bool m_batchEmpty = true;  // the cached string placed no glyph
  float m_batchSpacing = 0;  // the spacing the batch's pen positions were laid out with
};
