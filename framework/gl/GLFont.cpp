/*
 * Renders the glyphs of a font file into OpenGL textures and gives each a quad and metrics. Build
 * picks one of two builders; each runs Begin to clear the font and allocate, opens a GLFontFace,
 * then takes every code through rendering, SetMetrics and its quad. The atlas builder uploads its
 * one texture at the end, the other builder one per glyph as it goes. A builder that fails returns
 * through Fail, which empties the font, so the getters then give zeros or null.
 */
#include "framework/gl/GLFont.h"

#include "framework/gl/GLEnv.h"
#include "framework/gl/GLFontAtlas.h"
#include "framework/gl/GLFontFace.h"

#include <algorithm>

namespace {

// FreeType counts 72 points to the inch, so at 72 dpi a size of 32 gives an em of 32 pixels, the
// side of its atlas cell.
constexpr unsigned ATLAS_DPI = 72;
constexpr unsigned PER_GLYPH_DPI = 96;
// The surface the builders measure GL units against when no environment exists.
constexpr int FALLBACK_SURFACE_HEIGHT = 200;

// Each builder reads this once and bakes it into the metrics, so a font keeps the scale of the
// surface height it was built with.
int SurfaceHeight() {
  const GLEnv* env = GLGetEnv();
  if (!env)
    return FALLBACK_SURFACE_HEIGHT;
  return env->GetSize().second;
}

// Glyph texels are luminance/alpha pairs: white wherever the glyph covers the
// texel, the coverage as alpha, so GL_MODULATE draws it in the current colour.
void PutTexel(unsigned char* texel, unsigned char coverage) {
  texel[0] = coverage > 0 ? 255 : 0;
  texel[1] = coverage;
}

// Uploads a width x height luminance/alpha picture into texture name, rows
// tightly packed whatever the context's unpack alignment.
void Upload(GLuint name, unsigned width, unsigned height, const unsigned char* texels) {
  GLBindTexture2D(name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // A glyph filling its texture edge to edge must not pick up the far edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A texel takes two bytes, so a picture 1 texel wide has 2-byte rows, which an alignment of 4
  // would read as 4 bytes apart.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
               GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

bool ValidRequest(const char* file, unsigned size, unsigned glyphCount) {
  return file && *file && size > 0 && glyphCount > 0 && size <= FONT_SIZE_LIMIT && glyphCount <= FONT_GLYPH_LIMIT;
}

}  // namespace

GLFont::~GLFont() { Reset(); }

// Names are forgotten before they are deleted, because GL may give a deleted name to a new
// texture. A font that was never built has no names and makes no GL call here.
void GLFont::Reset() {
  for (GLuint name : m_textures)
    GLForgetTexture(name);
  if (!m_textures.empty())
    glDeleteTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
  m_textures.clear();
  m_metrics.clear();
  m_quads.reset();
  m_fileName.clear();
  m_refCount = 0;
  m_size = 0;
  m_faceIndex = 0;
  m_glyphCount = 0;
  m_textureCount = 0;
  m_ascent = 0;
  m_descent = 0;
}

bool GLFont::Fail() {
  Reset();
  return false;
}

// Fit only decides here; BuildAtlas works the layout out again. With 256 glyphs, size 64 gives 16
// cells of 64 a row, side 1024, which fits; size 65 needs cells of 128, side 2048, and goes to the
// per-glyph builder. An invalid request returns before the font is touched, whereas the builders
// empty it.
bool GLFont::Build(const char* file, unsigned size, unsigned glyphCount, int faceIndex) {
  if (!ValidRequest(file, size, glyphCount))
    return false;
  GLFontAtlas atlas;
  if (GLFontAtlas::Fit(size, glyphCount, atlas))
    return BuildAtlas(file, size, glyphCount, faceIndex);
  return BuildPerGlyph(file, size, glyphCount, faceIndex);
}

// Must come before SetMetrics and the glyph loops, which rely on m_size, the arrays and the
// texture names set here. The count starts at 1, the reference of whoever asked for the build.
bool GLFont::Begin(const char* file, unsigned size, unsigned glyphCount, int faceIndex, unsigned textureCount) {
  Reset();
  if (!ValidRequest(file, size, glyphCount))
    return false;
  m_glyphCount = glyphCount;
  m_textureCount = textureCount;
  m_faceIndex = faceIndex;
  m_textures.assign(textureCount, 0);
  m_metrics.assign(glyphCount, Metrics());
  m_quads.reset(new GLTex[glyphCount]);
  m_fileName = file;
  m_refCount = 1;
  m_size = size;
  glGenTextures(static_cast<GLsizei>(textureCount), m_textures.data());
  return true;
}

// Turns pixels into GL units with the same scale across as down. advance comes in 1/64 pixel: 640
// is 10 pixels, or 10 / 600 * 2 = 0.033 on a surface 600 high. For size 32, top 20 and rows 20,
// the centre is 10 above the baseline and the baseline 16 below the origin, so offset is 2 * (10 -
// 16) / 600 = -0.02.
void GLFont::SetMetrics(unsigned code, int width, int rows, int top, long advance, int surfaceHeight) {
  const double h = surfaceHeight;
  Metrics& m = m_metrics[code];
  m.width = width;
  m.rows = rows;
  m.pixelAdvance = static_cast<int>(advance >> 6);
  m.advance = static_cast<float>(advance / 64.0 / h * 2.0);
  // The quad's centre sits (top - rows / 2) above the baseline; the baseline
  // sits half a line (size / 2) below the text origin, so a line of height
  // size is centred on the origin.
  m.offset = static_cast<float>(2.0 * (top - rows / 2.0) / h - 2.0 * BaselineDrop() / h);
  m.halfWidth = static_cast<float>(width / h);
  m.halfHeight = static_cast<float>(rows / h);
}

void GLFont::SetLine(const GLFontFace& face) {
  m_ascent = face.GetAscent();
  m_descent = face.GetDescent();
}

bool GLFont::BuildAtlas(const char* file, unsigned size, unsigned glyphCount, int faceIndex) {
  GLFontAtlas atlas;
  if (!GLFontAtlas::Fit(size, glyphCount, atlas))
    return Fail();
  if (!Begin(file, size, glyphCount, faceIndex, 1))
    return Fail();
  const size_t side = atlas.side;
  std::vector<unsigned char> texels(side * side * 2, 0);
  GLFontFace face;
  if (!face.Open(file, faceIndex, size, ATLAS_DPI))
    return Fail();
  SetLine(face);
  const int surfaceHeight = SurfaceHeight();
  if (surfaceHeight <= 0)
    return Fail();
  for (unsigned i = 0; i < glyphCount; ++i) {
    GLGlyphImage glyph;
    if (!face.Render(i, glyph))
      return Fail();
    const unsigned column = atlas.CellColumn(i);
    const unsigned row = atlas.CellRow(i);
    // A bitmap larger than its cell is cut at the cell's edge.
    const int width = std::min<int>(glyph.width, atlas.cell);
    const int rows = std::min<int>(glyph.rows, atlas.cell);
    for (int y = 0; y < rows; ++y) {
      // With 32-texel cells, 16 a row, side is 512. Glyph 18 sits in column 2, row 1, so its first
      // line starts at byte (32 * 512 + 64) * 2 = 32896, and s0 and t0 below are 0.125 and 0.0625.
      unsigned char* line = &texels[((row * atlas.cell + y) * side + column * atlas.cell) * 2];
      for (int x = 0; x < width; ++x)
        PutTexel(line + x * 2, glyph.coverage[static_cast<size_t>(y) * glyph.width + x]);
    }
    SetMetrics(i, glyph.width, glyph.rows, glyph.top, glyph.advance, surfaceHeight);
    const Metrics& m = m_metrics[i];
    const float s0 = static_cast<float>(static_cast<double>(atlas.cell) * column / side);
    const float t0 = static_cast<float>(static_cast<double>(atlas.cell) * row / side);
    const float s1 = static_cast<float>(static_cast<double>(s0) + static_cast<double>(glyph.width) / side);
    const float t1 = static_cast<float>(static_cast<double>(t0) + static_cast<double>(glyph.rows) / side);
    const float hw = m.halfWidth, hh = m.halfHeight;
    // Each vertex is s, t, x, y, z. Bitmap rows run downwards, so the smaller t goes with the
    // upper edge, +hh.
    const float quad[6][5] = {
        {s0, t0, -hw, hh, 0}, {s0, t1, -hw, -hh, 0}, {s1, t0, hw, hh, 0},
        {s0, t1, -hw, -hh, 0}, {s1, t0, hw, hh, 0}, {s1, t1, hw, -hh, 0},
    };
    m_quads[i].SetVertices(quad, 6, GL_TRIANGLES, GL_T2F_V3F);
    m_quads[i].SetTexture(m_textures[0]);
  }
  Upload(m_textures[0], atlas.side, atlas.side, texels.data());
  return true;
}

bool GLFont::BuildPerGlyph(const char* file, unsigned size, unsigned glyphCount, int faceIndex) {
  if (!Begin(file, size, glyphCount, faceIndex, glyphCount))
    return Fail();
  GLFontFace face;
  if (!face.Open(file, faceIndex, size, PER_GLYPH_DPI))
    return Fail();
  SetLine(face);
  const int surfaceHeight = SurfaceHeight();
  if (surfaceHeight <= 0)
    return Fail();
  std::vector<unsigned char> texels;
  for (unsigned i = 0; i < glyphCount; ++i) {
    GLGlyphImage glyph;
    if (!face.Render(i, glyph))
      return Fail();
    // A blank glyph such as a space has an empty bitmap; it still gets a 1 x 1 transparent texture
    // and a quad of no area.
    const unsigned tw = FontPowerOfTwo(std::max(glyph.width, 1));
    const unsigned th = FontPowerOfTwo(std::max(glyph.rows, 1));
    texels.assign(static_cast<size_t>(tw) * th * 2, 0);
    for (int y = 0; y < glyph.rows; ++y)
      for (int x = 0; x < glyph.width; ++x)
        PutTexel(&texels[(static_cast<size_t>(y) * tw + x) * 2], glyph.coverage[static_cast<size_t>(y) * glyph.width + x]);
    Upload(m_textures[i], tw, th, texels.data());
    SetMetrics(i, glyph.width, glyph.rows, glyph.top, glyph.advance, surfaceHeight);
    const Metrics& m = m_metrics[i];
    // The bitmap fills only a corner of its texture: 20 pixels in 32 texels end at 0.625.
    const float s1 = static_cast<float>(glyph.width) / tw;
    const float t1 = static_cast<float>(glyph.rows) / th;
    const float hw = m.halfWidth, hh = m.halfHeight;
    const float strip[4][5] = {{0, 0, -hw, hh, 0}, {0, t1, -hw, -hh, 0}, {s1, 0, hw, hh, 0}, {s1, t1, hw, -hh, 0}};
    m_quads[i].SetVertices(strip, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
    m_quads[i].SetTexture(m_textures[i]);
  }
  return true;
}

float GLFont::GetAdvance(unsigned code) const { return Has(code) ? m_metrics[code].advance : 0.0f; }

float GLFont::GetVerticalOffset(unsigned code) const { return Has(code) ? m_metrics[code].offset : 0.0f; }

int GLFont::GetPixelAdvance(unsigned code) const { return Has(code) ? m_metrics[code].pixelAdvance : 0; }

std::pair<int, int> GLFont::GetGlyphPixelSize(unsigned code) const {
  if (!Has(code))
    return {0, 0};
  return {m_metrics[code].width, m_metrics[code].rows};
}

std::pair<float, float> GLFont::GetGlyphHalfSize(unsigned code) const {
  if (!Has(code))
    return {0.0f, 0.0f};
  return {m_metrics[code].halfWidth, m_metrics[code].halfHeight};
}

// The font keeps ownership of the quad; the pointer is dead after the next builder run or the
// font's deletion.
GLTex* GLFont::GetGlyph(unsigned code) { return Has(code) ? &m_quads[code] : nullptr; }
