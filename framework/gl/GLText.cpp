#include "framework/gl/GLText.h"

#include "framework/gl/GLEnv.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLState.h"
#include "framework/gl/GLTextScale.h"

#include <string>

namespace {

constexpr float DEGREES_PER_RADIAN = 180.0f / 3.1415927f;
constexpr unsigned FLOATS_PER_VERTEX = 5;  // GL_T2F_V3F: s, t, x, y, z
constexpr unsigned ATLAS_QUAD_VERTICES = 6;

unsigned Code(char c) { return static_cast<unsigned char>(c); }
unsigned Code(char16_t c) { return c; }

// The GL surface's height in pixels; false without a GL environment.
bool SurfaceHeight(int& height) {
  const GLEnv* env = GLGetEnv();
  if (!env)
    return false;
  height = env->GetSize().second;
  return true;
}

}  // namespace

GLText::~GLText() {
  // A text that never got a font may be dropped on any thread: it must not
  // touch the render thread's cache.
  if (m_font)
    g_font_cache.Release(m_font);
}

bool GLText::SetFont(const char* file, int pixelSize, int faceIndex) {
  // Triangles built with the old font must not outlive it.
  ForgetBatch();
  if (m_font)
    g_font_cache.Release(m_font);
  m_font = g_font_cache.Acquire(file, pixelSize, faceIndex);
  return m_font != nullptr;
}

bool GLText::SetFont(const std::string& file, int pixelSize, int faceIndex) {
  return SetFont(file.c_str(), pixelSize, faceIndex);
}

bool GLText::SetFontRelative(const char* file, float fraction, int faceIndex) {
  int height = 0;
  const float size = SurfaceHeight(height) ? height * fraction : 0.0f;
  // Out of range (or not a number) becomes 0, which the cache refuses, rather
  // than an undefined conversion.
  const bool inRange = size >= 0 && size < FONT_SIZE_LIMIT + 1.0f;
  return SetFont(file, inRange ? static_cast<int>(size) : 0, faceIndex);
}

bool GLText::SetFontRelative(const std::string& file, float fraction, int faceIndex) {
  return SetFontRelative(file.c_str(), fraction, faceIndex);
}

void GLText::SetColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a) { m_color = {r, g, b, a}; }

void GLText::SetColor(const void* rgba) {
  if (!rgba)
    return;
  const auto* bytes = static_cast<const unsigned char*>(rgba);
  m_color = {bytes[0], bytes[1], bytes[2], bytes[3]};
}

void GLText::SetSpacingPixels(int pixels) {
  int height = 0;
  if (!SurfaceHeight(height))
    return;
  if (height == 0)
    height = 1;
  m_spacing = static_cast<float>(pixels) / height * 2;
}

void GLText::Translate(float x, float y, float z) { m_ops.push_back(GLTransformOp{GLTransformOp::TRANSLATE, x, y, z}); }

void GLText::Rotate(float x, float y, float z) { m_ops.push_back(GLTransformOp{GLTransformOp::ROTATE, x, y, z}); }

void GLText::RotateRad(float x, float y, float z) {
  Rotate(x * DEGREES_PER_RADIAN, y * DEGREES_PER_RADIAN, z * DEGREES_PER_RADIAN);
}

template <class Char> float GLText::Width(const Char* text) {
  if (!text || !*text || !m_font || !g_font_cache.Select(m_font))
    return 0;
  float width = 0;
  for (; *text; ++text)
    width += g_font_cache.GetAdvance(Code(*text)) + m_spacing;
  return width;
}

template <class Char> int GLText::PixelWidth(const Char* text) {
  if (!text || !*text || !m_font || !g_font_cache.Select(m_font))
    return 0;
  int height = 0;
  if (!SurfaceHeight(height) || height == 0)
    height = 1;
  // In double, so that a spacing a hair below a whole pixel stays below it.
  const int spacing = static_cast<int>(height * static_cast<double>(m_spacing) / 2);
  int width = 0;
  for (; *text; ++text)
    width += g_font_cache.GetPixelAdvance(Code(*text)) + spacing;
  return width;
}

int GLText::GetPixelLineAbove() const { return m_font ? m_font->GetPixelLineAbove() : 0; }
int GLText::GetPixelLineBelow() const { return m_font ? m_font->GetPixelLineBelow() : 0; }
int GLText::GetPixelLineDrop() const { return m_font ? m_font->GetPixelLineDrop() : 0; }

float GLText::GetWidth(const char* text) { return Width(text); }
float GLText::GetWidth(const char16_t* text) { return Width(text); }
int GLText::GetPixelWidth(const char* text) { return PixelWidth(text); }
int GLText::GetPixelWidth(const char16_t* text) { return PixelWidth(text); }
void GLText::Draw(const char* text) { DrawText(text); }
void GLText::Draw(const char16_t* text) { DrawText(text); }

// Calls place(code, pen) for every character that has a glyph, pen being the
// horizontal centre of that glyph. The run of advances and spacings is
// centred on the origin; a character without a glyph is skipped (its spacing
// still counts in the run), and the glyph after it follows the glyph before
// it as if it were not there.
template <class Char, class Place> void GLText::ForEachGlyph(const Char* text, Place place) const {
  float total = 0;
  for (const Char* c = text; *c; ++c)
    total += g_font_cache.GetAdvance(Code(*c)) + m_spacing;
  float pen = -total / 2;
  float previous = 0;
  bool first = true;
  for (const Char* c = text; *c; ++c) {
    const unsigned code = Code(*c);
    if (!g_font_cache.GetGlyph(code))
      continue;
    const float advance = g_font_cache.GetAdvance(code);
    pen += first ? advance / 2 : previous / 2 + m_spacing + advance / 2;
    place(code, pen);
    previous = advance;
    first = false;
  }
}

void GLText::QueueOps(GLObj& target) const {
  // Translations are queued inside the text scale, so they are divided by it
  // to land where they were meant on screen; angles need no such correction.
  const GLTextScale& s = g_text_scale;
  for (const GLTransformOp& op : m_ops) {
    if (op.kind == GLTransformOp::TRANSLATE)
      target.Translate(op.x / s.x, op.y / s.y, op.z / s.z);
    else
      target.Rotate(op.x, op.y, op.z);
  }
}

template <class Char> void GLText::DrawText(const Char* text) {
  if (!text || !*text || !m_font || !g_font_cache.Select(m_font))
    return;
  const GLEnv* env = GLGetEnv();
  const bool depthOff = env && env->GetClearMask() == (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) && env->IsDepthTest();
  if (depthOff)
    GLDisableCap(GL_DEPTH_TEST);
  glColor4ub(m_color[0], m_color[1], m_color[2], m_color[3]);
  GLEnableTexture2D();
  GLSetTexEnvMode(GL_MODULATE);
  glPushMatrix();
  if (g_text_scale.on) {
    GLEnableCap(GL_NORMALIZE);
    GLScale(g_text_scale.x, g_text_scale.y, g_text_scale.z);
  }
  if (g_font_cache.GetTextureCount() == 1)
    DrawBatch(text);
  else
    DrawGlyphs(text);
  if (g_text_scale.on) {
    GLScale(1, 1, 1);
    GLDisableCap(GL_NORMALIZE);
  }
  glPopMatrix();
  if (depthOff)
    GLEnableCap(GL_DEPTH_TEST);
  m_ops.clear();
}

template <class Char> void GLText::DrawGlyphs(const Char* text) {
  ForEachGlyph(text, [this](unsigned code, float pen) {
    GLTex* quad = g_font_cache.GetGlyph(code);
    quad->Translate(pen, g_font_cache.GetVerticalOffset(code), 0);
    QueueOps(*quad);
    quad->DrawBare();
  });
}

template <class Char> bool GLText::BatchHolds(const Char* text) const {
  if (m_batchSpacing != m_spacing)
    return false;
  if constexpr (sizeof(Char) == 1)
    return m_lastText && *m_lastText == text;
  else
    return m_lastWideText && *m_lastWideText == text;
}

void GLText::ForgetBatch() {
  m_lastText.reset();
  m_lastWideText.reset();
  m_batchEmpty = true;
  m_batch.Release();
}

template <class Char> void GLText::RebuildBatch(const Char* text) {
  ForgetBatch();
  if constexpr (sizeof(Char) == 1)
    m_lastText = text;
  else
    m_lastWideText = text;
  m_batchSpacing = m_spacing;
  std::vector<float> vertices;
  GLuint texture = 0;
  ForEachGlyph(text, [&](unsigned code, float pen) {
    const GLGeometry* quad = g_font_cache.GetGlyph(code)->GetGeometry();
    if (!quad || !quad->data || quad->count != ATLAS_QUAD_VERTICES)
      return;
    const float offset = g_font_cache.GetVerticalOffset(code);
    const auto* source = static_cast<const float*>(quad->data);
    for (unsigned v = 0; v < ATLAS_QUAD_VERTICES; ++v) {
      const float* vertex = source + v * FLOATS_PER_VERTEX;
      vertices.insert(vertices.end(), {vertex[0], vertex[1], vertex[2] + pen, vertex[3] + offset, vertex[4]});
    }
    // Every glyph of an atlas font shows the same texture.
    texture = g_font_cache.GetGlyph(code)->GetTexture();
  });
  const unsigned count = static_cast<unsigned>(vertices.size() / FLOATS_PER_VERTEX);
  if (count == 0 || !m_batch.SetIndexedVertices(vertices.data(), count, GL_TRIANGLES, GL_T2F_V3F))
    return;
  m_batch.SetTexture(texture);
  m_batchEmpty = false;
}

template <class Char> void GLText::DrawBatch(const Char* text) {
  if (!BatchHolds(text))
    RebuildBatch(text);
  // A string with no glyph draws nothing, and must not draw the previous one.
  if (m_batchEmpty)
    return;
  QueueOps(m_batch);
  m_batch.DrawBare();
}
