// Fonts and the font cache against a real context: the atlas and per-glyph
// textures hold each glyph's coverage where its quad says (read back), the
// cache shares fonts by key and reference count, and bad font files or sizes
// fail cleanly.
#include "framework/gl/GLFont.h"
#include "framework/gl/GLFontAtlas.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLFontFace.h"

#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const std::string REGULAR = std::string(ZV_DATA_DIR) + "/Helvetica.ttf";
const std::string BOLD = std::string(ZV_DATA_DIR) + "/HelveticaBold.ttf";
constexpr int SURFACE_HEIGHT = 200;  // the builders' surface without a GL environment

class GLFontTest : public zvtest::GLTest {
protected:
  void TearDown() override {
    ReleaseAllFonts();
    zvtest::GLTest::TearDown();
  }
};

GLGlyphImage Reference(unsigned code, unsigned size, unsigned dpi) {
  GLFontFace face;
  GLGlyphImage glyph;
  EXPECT_TRUE(face.Open(REGULAR.c_str(), 0, size, dpi));
  EXPECT_TRUE(face.Render(code, glyph));
  return glyph;
}

// Texels (x0 + x, y0 + y) of image hold the glyph's coverage as alpha and 255
// or 0 as luminance (read back as red), and (0, 0) beyond the bitmap up to w x h.
void ExpectGlyphTexels(const zvtest::Image& image, int x0, int y0, int w, int h, const GLGlyphImage& glyph) {
  int wrong = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool inside = x < glyph.width && y < glyph.rows;
      const int coverage = inside ? glyph.coverage[size_t(y) * glyph.width + x] : 0;
      const zvtest::Rgba texel = image.At(x0 + x, y0 + y);
      if ((texel.r != (coverage ? 255 : 0) || texel.a != coverage) && wrong++ < 3)
        ADD_FAILURE() << "texel (" << x0 + x << ", " << y0 + y << "): " << texel << ", coverage " << coverage;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(GLFontTest, AtlasCellsHoldTheirGlyphs) {
  GLFont font;
  ASSERT_TRUE(font.Build(REGULAR.c_str(), 20, FONT_GLYPH_COUNT, 0));
  EXPECT_EQ(font.GetTextureCount(), 1u);
  EXPECT_EQ(font.GetRefCount(), 1);
  const GLuint atlas = font.GetGlyph(0)->GetTexture();
  const zvtest::Image image = zvtest::GLTestContext::ReadTexture(atlas);
  ASSERT_EQ(image.width, 512);
  ASSERT_EQ(image.height, 512);
  // Glyph 17 in cell row 1, column 1; 'A' (65) in row 4, column 1; the euro
  // sign at 128 in row 8, column 0; 255 in the last cell.
  const struct {
    unsigned code;
    int column, row;
  } cells[] = {{17, 1, 1}, {'A', 1, 4}, {FONT_EURO_CODE, 0, 8}, {255, 15, 15}, {0, 0, 0}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(font.GetGlyph(c.code)->GetTexture(), atlas);
    const GLGlyphImage glyph = Reference(c.code, 20, 72);
    ExpectGlyphTexels(image, c.column * 32, c.row * 32, 32, 32, glyph);
    // The quad: six vertices (s, t, x, y, z), its top edge on the cell's first row.
    const GLGeometry* quad = font.GetGlyph(c.code)->GetGeometry();
    ASSERT_EQ(quad->count, 6u);
    ASSERT_EQ(quad->mode, GLenum(GL_TRIANGLES));
    const float* v = static_cast<const float*>(quad->data);
    const float hw = float(glyph.width) / SURFACE_HEIGHT, hh = float(glyph.rows) / SURFACE_HEIGHT;
    EXPECT_FLOAT_EQ(v[0], c.column / 16.0f);
    EXPECT_FLOAT_EQ(v[1], c.row / 16.0f);
    EXPECT_FLOAT_EQ(v[2], -hw);
    EXPECT_FLOAT_EQ(v[3], hh);
    EXPECT_FLOAT_EQ(v[25], c.column / 16.0f + glyph.width / 512.0f);
    EXPECT_FLOAT_EQ(v[26], c.row / 16.0f + glyph.rows / 512.0f);
    EXPECT_FLOAT_EQ(v[27], hw);
    EXPECT_FLOAT_EQ(v[28], -hh);
    // Metrics in GL units of a 200-pixel surface; the glyph's centre sits
    // (top - rows / 2) above the baseline, the baseline 10 pixels below the origin.
    EXPECT_EQ(font.GetPixelAdvance(c.code), glyph.advance / 64);
    EXPECT_FLOAT_EQ(font.GetAdvance(c.code), glyph.advance / 64.0f / SURFACE_HEIGHT * 2);
    EXPECT_FLOAT_EQ(font.GetVerticalOffset(c.code), 2.0f * (glyph.top - glyph.rows / 2.0f - 10) / SURFACE_HEIGHT);
  }
}

// At 8 pixels the cells are 8 texels high and the capital A with grave (192)
// is 9 rows tall: its last row is cut at the cell's edge rather than written
// into the cell below (208), while its quad still spans all 9 rows.
TEST_F(GLFontTest, GlyphsTallerThanTheirCellAreCut) {
  GLFont font;
  ASSERT_TRUE(font.Build(REGULAR.c_str(), 8, FONT_GLYPH_COUNT, 0));
  const zvtest::Image image = zvtest::GLTestContext::ReadTexture(font.GetGlyph(0)->GetTexture());
  ASSERT_EQ(image.width, 128);
  const GLGlyphImage tall = Reference(192, 8, 72);
  ASSERT_GT(tall.rows, 8);
  ExpectGlyphTexels(image, 0, 12 * 8, 8, 8, tall);
  ExpectGlyphTexels(image, 0, 13 * 8, 8, 8, Reference(208, 8, 72));
  const float* v = static_cast<const float*>(font.GetGlyph(192)->GetGeometry()->data);
  EXPECT_FLOAT_EQ(v[26], 12 / 16.0f + tall.rows / 128.0f);
  EXPECT_FLOAT_EQ(v[3], float(tall.rows) / SURFACE_HEIGHT);
}

TEST_F(GLFontTest, SixtyFourPixelsShareAnAtlasSixtyFiveGetATextureEach) {
  GLFont atlasFont;
  ASSERT_TRUE(atlasFont.Build(REGULAR.c_str(), 64, FONT_GLYPH_COUNT, 0));
  EXPECT_EQ(atlasFont.GetTextureCount(), 1u);
  EXPECT_EQ(zvtest::GLTestContext::ReadTexture(atlasFont.GetGlyph('A')->GetTexture()).width, 1024);

  GLFont big;
  ASSERT_TRUE(big.Build(REGULAR.c_str(), 65, FONT_GLYPH_COUNT, 0));
  ASSERT_EQ(big.GetTextureCount(), FONT_GLYPH_COUNT);
  std::set<GLuint> names;
  for (unsigned code = 0; code < FONT_GLYPH_COUNT; ++code)
    names.insert(big.GetGlyph(code)->GetTexture());
  EXPECT_EQ(names.size(), size_t(FONT_GLYPH_COUNT));
  EXPECT_EQ(names.count(0), 0u);
  // Per-glyph fonts render at 96 dpi; each texture is the bitmap padded to
  // power-of-two sides, and the strip's texture rectangle covers the bitmap.
  for (unsigned code : {unsigned('A'), FONT_EURO_CODE, unsigned('g')}) {
    SCOPED_TRACE(code);
    const GLGlyphImage glyph = Reference(code, 65, 96);
    EXPECT_EQ(big.GetGlyphPixelSize(code), std::make_pair(glyph.width, glyph.rows));
    const zvtest::Image image = zvtest::GLTestContext::ReadTexture(big.GetGlyph(code)->GetTexture());
    EXPECT_EQ(image.width, int(FontPowerOfTwo(glyph.width)));
    EXPECT_EQ(image.height, int(FontPowerOfTwo(glyph.rows)));
    ExpectGlyphTexels(image, 0, 0, image.width, image.height, glyph);
    const GLGeometry* strip = big.GetGlyph(code)->GetGeometry();
    ASSERT_EQ(strip->count, 4u);
    EXPECT_EQ(strip->mode, GLenum(GL_TRIANGLE_STRIP));
    const float* v = static_cast<const float*>(strip->data);
    EXPECT_FLOAT_EQ(v[15], float(glyph.width) / image.width);
    EXPECT_FLOAT_EQ(v[16], float(glyph.rows) / image.height);
  }
}

TEST_F(GLFontTest, RefusedSizesAndFilesLeaveNoFont) {
  const std::string dir = std::filesystem::temp_directory_path() / ("zv_font_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string cut = dir + "/cut.ttf";
  std::filesystem::copy_file(REGULAR, cut);
  std::filesystem::resize_file(cut, 3000);
  const struct {
    const char* name;
    const char* file;
    unsigned size, glyphs;
    int face;
  } cases[] = {
      {"missing file", "/nonexistent/font.ttf", 20, 256, 0},
      {"truncated file", cut.c_str(), 20, 256, 0},
      {"truncated file, per glyph", cut.c_str(), 80, 256, 0},
      {"bitmap-only face", ZV_BITMAP_FONT, 16, 256, 0},
      {"bitmap-only face, per glyph", ZV_BITMAP_FONT, 100, 256, 0},
      {"no such face", REGULAR.c_str(), 20, 256, 3},
      {"empty name", "", 20, 256, 0},
      {"size 0", REGULAR.c_str(), 0, 256, 0},
      {"size above the limit", REGULAR.c_str(), FONT_SIZE_LIMIT + 1, 256, 0},
      {"a size that would overflow", REGULAR.c_str(), 0x80000001u, 256, 0},
      {"no glyphs", REGULAR.c_str(), 20, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GLFont font;
    EXPECT_FALSE(font.Build(c.file, c.size, c.glyphs, c.face));
    EXPECT_EQ(font.GetGlyphCount(), 0u);
    EXPECT_EQ(font.GetTextureCount(), 0u);
    EXPECT_EQ(font.GetRefCount(), 0);
    EXPECT_EQ(font.GetGlyph(0), nullptr);
    if (c.glyphs == FONT_GLYPH_COUNT) {
      EXPECT_EQ(g_font_cache.Acquire(c.file, static_cast<int>(c.size), c.face), nullptr);
    }
  }
  EXPECT_FALSE(GLFont().Build(nullptr, 20, 256, 0));
  EXPECT_EQ(g_font_cache.Acquire(REGULAR.c_str(), -20), nullptr);
  EXPECT_EQ(g_font_cache.GetFontCount(), 0u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  std::filesystem::remove_all(dir);
}

// Building binds a font's textures through the state cache; deleting the
// font must tell the cache, or a later bind of that name (made anew by the
// next texture) would be skipped while OpenGL has fallen back to texture 0.
TEST_F(GLFontTest, DeletedFontTexturesAreForgottenByTheStateCache) {
  for (unsigned size : {20u, 70u}) {
    SCOPED_TRACE(size);
    GLuint last = 0;
    {
      GLFont font;
      ASSERT_TRUE(font.Build(REGULAR.c_str(), size, FONT_GLYPH_COUNT, 0));
      last = font.GetGlyph(FONT_GLYPH_COUNT - 1)->GetTexture();
      GLint bound = 0;
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
      ASSERT_EQ(GLuint(bound), last) << "the last upload bound it";
    }
    GLBindTexture2D(last);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), last);
    GLBindTexture2D(0);
  }
}

TEST_F(GLFontTest, CacheSharesFontsByKeyAndCount) {
  GLFont* a = g_font_cache.Acquire(REGULAR.c_str(), 20);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(g_font_cache.Acquire(REGULAR.c_str(), 20, 0), a);
  EXPECT_EQ(a->GetRefCount(), 2);
  GLFont* other = g_font_cache.Acquire(REGULAR.c_str(), 21);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, a);
  EXPECT_EQ(g_font_cache.Find(REGULAR.c_str(), 20), a);
  EXPECT_EQ(g_font_cache.Find(BOLD.c_str(), 20), nullptr) << "Find never builds";
  EXPECT_EQ(g_font_cache.GetFontCount(), 2u);

  ASSERT_TRUE(g_font_cache.Select(a));
  g_font_cache.Release(a);
  EXPECT_EQ(g_font_cache.GetCurrent(), a) << "one reference is left";
  g_font_cache.Release(a);
  EXPECT_EQ(g_font_cache.GetCurrent(), nullptr) << "a deleted font is no longer current";
  EXPECT_EQ(g_font_cache.Find(REGULAR.c_str(), 20), nullptr);
  g_font_cache.Release(a);  // not held any more: ignored
  EXPECT_EQ(g_font_cache.GetFontCount(), 1u);
  EXPECT_EQ(other->GetRefCount(), 1);

  ASSERT_TRUE(g_font_cache.Select(other));
  EXPECT_FALSE(g_font_cache.Select(a)) << "a released font cannot be selected";
  EXPECT_EQ(g_font_cache.GetCurrent(), other);
  ReleaseAllFonts();
  EXPECT_EQ(g_font_cache.GetFontCount(), 0u);
  EXPECT_EQ(g_font_cache.GetCurrent(), nullptr);
}

TEST_F(GLFontTest, FileNamesCompareCaseSensitively) {
  const std::string dir = std::filesystem::temp_directory_path() / ("zv_fontcase_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(REGULAR, dir + "/Font.ttf");
  std::filesystem::copy_file(REGULAR, dir + "/font.ttf");
  GLFont* upper = g_font_cache.Acquire((dir + "/Font.ttf").c_str(), 20);
  GLFont* lower = g_font_cache.Acquire((dir + "/font.ttf").c_str(), 20);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_NE(upper, lower);
  std::filesystem::remove_all(dir);
}

TEST_F(GLFontTest, GettersWorkOnTheCurrentFont) {
  EXPECT_EQ(g_font_cache.GetTextureCount(), 0u);
  EXPECT_EQ(g_font_cache.GetFileName(), nullptr);
  EXPECT_EQ(g_font_cache.GetGlyph('A'), nullptr);
  GLFont* font = g_font_cache.Acquire(REGULAR.c_str(), 20);
  ASSERT_TRUE(g_font_cache.Select(font));
  EXPECT_STREQ(g_font_cache.GetFileName(), REGULAR.c_str());
  EXPECT_EQ(g_font_cache.GetSize(), 20u);
  EXPECT_EQ(g_font_cache.GetTextureCount(), 1u);
  EXPECT_EQ(g_font_cache.GetGlyph('A'), font->GetGlyph('A'));
  EXPECT_EQ(g_font_cache.GetAdvanceAndOffset('A'),
            std::make_pair(font->GetAdvance('A'), font->GetVerticalOffset('A')));
  EXPECT_EQ(g_font_cache.GetGlyphPixelWidth('A'), font->GetGlyphPixelSize('A').first);
  EXPECT_GT(g_font_cache.GetGlyphHalfWidth('A'), 0.0f);
  // Codes beyond the glyph count have nothing.
  EXPECT_EQ(g_font_cache.GetGlyph(256), nullptr);
  EXPECT_EQ(g_font_cache.GetAdvance(256), 0.0f);
  EXPECT_EQ(g_font_cache.GetPixelAdvance(0x20AC), 0);
  EXPECT_EQ(g_font_cache.GetGlyphPixelSize(300), std::make_pair(0, 0));
  EXPECT_EQ(g_font_cache.GetGlyphHalfSize(256), std::make_pair(0.0f, 0.0f));
}

// The cache has no lock: a call from a second thread is a fault that debug
// builds stop at once.
TEST(GLFontCacheThreadTest, AnotherThreadIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEBUG_DEATH(
      {
        g_font_cache.Find("font.ttf", 10);
        std::thread([] { g_font_cache.Find("font.ttf", 10); }).join();
      },
      "render thread");
  g_font_cache.Clear();
}

}  // namespace
