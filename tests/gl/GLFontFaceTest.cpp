// Glyph rasterisation and atlas arithmetic, without GL: the atlas cells of
// every glyph lie inside the texture, coverage rows are copied by their pitch,
// code 128 is the euro sign, and a face of bitmaps alone renders nothing.
#include "framework/gl/GLFontAtlas.h"
#include "framework/gl/GLFontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

namespace {

// ZV_DATA_DIR must be a string literal set by the build, since it becomes a std::string at
// start-up, before any test runs.
const std::string REGULAR = std::string(ZV_DATA_DIR) + "/Helvetica.ttf";

// One Fit call: the pixel size and glyph count given, then whether it succeeds and the atlas
// expected. Refused cases expect zero in all three fields.
struct LayoutCase {
  unsigned size, glyphs;
  bool fits;
  unsigned cell, perRow, side;
};

TEST(GLFontAtlasTest, LayoutOfSizesAndCounts) {
  // Cell, row length and side are powers of two. Size 20 rounds up to a 32-texel cell, 256 glyphs
  // make 16 to a row, and 16 * 32 = 512. With 128 glyphs the row is still 16, because 8 * 8 holds
  // too few, so the side stays 512. Size 65 would need 128-texel cells and a side of 2048, which
  // is refused.
  const LayoutCase cases[] = {
      {20, 256, true, 32, 16, 512},  {64, 256, true, 64, 16, 1024}, {65, 256, false, 0, 0, 0},
      {1, 1, true, 1, 1, 1},         {14, 256, true, 16, 16, 256},  {20, 128, true, 32, 16, 512},
      {16, 512, true, 16, 32, 512},  {0, 256, false, 0, 0, 0},      {20, 0, false, 0, 0, 0},
      {32, 1024, true, 32, 32, 1024}, {4096, 1, false, 0, 0, 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << ", " << c.glyphs << " glyphs");
    GLFontAtlas atlas;
    ASSERT_EQ(GLFontAtlas::Fit(c.size, c.glyphs, atlas), c.fits);
    EXPECT_EQ(atlas.cell, c.cell);
    EXPECT_EQ(atlas.perRow, c.perRow);
    EXPECT_EQ(atlas.side, c.side);
  }
}

TEST(GLFontAtlasTest, EveryGlyphCellLiesInsideTheTexture) {
  // The counts sit on and around exact squares and powers of two, where rounding the row length
  // down would lose the last glyphs.
  for (unsigned glyphs : {1u, 2u, 3u, 100u, 128u, 255u, 256u, 300u, 512u, 2048u}) {
    for (unsigned size = 1; size <= 64; ++size) {
      GLFontAtlas atlas;
      // Combinations too large for one texture have no cells to check.
      if (!GLFontAtlas::Fit(size, glyphs, atlas))
        continue;
      const unsigned last = glyphs - 1;
      ASSERT_GE(atlas.cell, size);
      // Cells fill row by row, so the last glyph has the highest row. For 256 glyphs at 20 pixels
      // that is row 15, whose far edge (15 + 1) * 32 = 512 may equal the side but not pass it.
      ASSERT_LE((atlas.CellRow(last) + 1) * atlas.cell, atlas.side) << size << " px, " << glyphs << " glyphs";
      ASSERT_LE((atlas.CellColumn(last) + 1) * atlas.cell, atlas.side);
      ASSERT_LE(atlas.side, FONT_ATLAS_LIMIT);
    }
  }
  GLFontAtlas atlas;
  ASSERT_TRUE(GLFontAtlas::Fit(20, 256, atlas));
  // 17 = 1 * 16 + 1, so row and column are both 1.
  EXPECT_EQ(atlas.CellRow(17), 1u);
  EXPECT_EQ(atlas.CellColumn(17), 1u);
}

// The pitch is the signed distance in bytes from one row to the next, and expected is the packed
// result, width * rows bytes without padding.
struct CopyCase {
  const char* name;
  int width, rows, pitch;
  bool ok;
  std::vector<unsigned char> expected;
};

TEST(GLFontFaceTest, CoverageRowsAreCopiedByPitch) {
  // Three rows of 8 bytes each; the glyph is 3 pixels wide.
  const unsigned char buffer[] = {1, 2, 3, 90, 90, 90, 90, 90, 4, 5, 6, 91, 91, 91, 91, 91,
                                  7, 8, 9, 92, 92, 92, 92, 92};
  // A pitch of -8 means the top row lies last in memory: copying starts at byte 16 (7, 8, 9) and
  // steps back 8 bytes a row. A pitch of 3 under a width of 8 would make rows overlap, so it is
  // refused.
  const CopyCase cases[] = {
      {"padded rows", 3, 3, 8, true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"bottom-up rows", 3, 3, -8, true, {7, 8, 9, 4, 5, 6, 1, 2, 3}},
      {"tight rows", 8, 1, 8, true, {1, 2, 3, 90, 90, 90, 90, 90}},
      {"empty glyph", 0, 0, 0, true, {}},
      {"rows closer than the width", 8, 3, 3, false, {}},
      {"negative size", -1, 3, 8, false, {}},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The stale 42 shows that empty and refused copies clear the output too.
    std::vector<unsigned char> out{42};
    EXPECT_EQ(GLFontFace::CopyCoverage(buffer, c.width, c.rows, c.pitch, out), c.ok);
    EXPECT_EQ(out, c.expected);
  }
}

// The euro sign rendered by FreeType directly, as the reference for code 128.
std::vector<unsigned char> RenderEuroDirectly(unsigned size) {
  // Each failure path returns an empty vector, which the caller must rule out before comparing.
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<unsigned char> coverage;
  if (FT_Init_FreeType(&library) != 0)
    return coverage;
  // FreeType takes sizes in 1/64 point. At 72 dpi a point is a pixel, so 20 * 64 = 1280 asks for
  // 20 pixels.
  if (FT_New_Face(library, REGULAR.c_str(), 0, &face) == 0 &&
      FT_Set_Char_Size(face, size * 64, size * 64, 72, 72) == 0 &&
      FT_Load_Char(face, 0x20AC, FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) == 0) {
    const FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned y = 0; y < b.rows; ++y)
      coverage.insert(coverage.end(), b.buffer + y * b.pitch, b.buffer + y * b.pitch + b.width);
  }
  // The face goes before the library, whose teardown would free it and leave this pointer
  // dangling.
  if (face)
    FT_Done_Face(face);
  FT_Done_FreeType(library);
  return coverage;
}

TEST(GLFontFaceTest, RendersEveryCodeWithTheEuroSignAt128) {
  GLFontFace face;
  ASSERT_TRUE(face.Open(REGULAR.c_str(), 0, 20, 72));
  for (unsigned code = 0; code < 256; ++code) {
    GLGlyphImage glyph;
    ASSERT_TRUE(face.Render(code, glyph)) << code;
    // Coverage is packed at one byte per pixel, so a glyph without pixels, such as a space, must
    // have size 0.
    ASSERT_EQ(glyph.coverage.size(), static_cast<size_t>(glyph.width) * glyph.rows) << code;
  }
  GLGlyphImage euro, a;
  ASSERT_TRUE(face.Render(FONT_EURO_CODE, euro));
  ASSERT_TRUE(face.Render('A', a));
  EXPECT_GT(a.width, 0);
  // Advances count 1/64 pixel: 13 pixels are 832, which leaves no remainder.
  EXPECT_EQ(a.advance % 64, 0) << "hinted advances are whole pixels";
  const std::vector<unsigned char> reference = RenderEuroDirectly(20);
  // Without this, two empty bitmaps would compare equal and prove nothing.
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(euro.coverage, reference);
}

// Gives each test an empty folder named by process id, so test processes running side by side
// don't share files.
class TempFolder : public testing::Test {
protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() / ("zv_fontface_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::filesystem::path m_dir;
};

using GLFontFaceFileTest = TempFolder;

// Truncated copies of the regular font: cut inside its tables, the face or
// some glyph fails; cut after the glyphs of the first 256 codes it may still
// render them. Either way nothing reads past what is there (ASan).
TEST_F(GLFontFaceFileTest, BrokenFilesFailCleanly) {
  std::ifstream in(REGULAR, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Keeps the 3000-byte cut well inside the file and the half-way cut beyond it.
  ASSERT_GT(bytes.size(), 10000u);
  const struct {
    // False makes no claim about the outcome; that cut only has to be survived.
    size_t keep;
    bool fails;
  } cuts[] = {{0, true}, {12, true}, {3000, true}, {bytes.size() / 2, false}};
  for (const auto& cut : cuts) {
    const size_t keep = cut.keep;
    SCOPED_TRACE(keep);
    const std::string path = (m_dir / ("cut" + std::to_string(keep) + ".ttf")).string();
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // Open reads them.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(keep));
    GLFontFace face;
    bool all = face.Open(path.c_str(), 0, 20, 72);
    // Stops at the first failure, and never starts if Open failed.
    for (unsigned code = 0; all && code < 256; ++code) {
      GLGlyphImage glyph;
      all = face.Render(code, glyph);
    }
    if (cut.fails) {
      EXPECT_FALSE(all);
    }
  }
  GLFontFace face;
  EXPECT_FALSE(face.Open((m_dir / "missing.ttf").c_str(), 0, 20, 72));
  // The same object is reused after a failed Open, so the Render below follows two failures in a
  // row.
  EXPECT_FALSE(face.Open(REGULAR.c_str(), 7, 20, 72)) << "no such face";
  GLGlyphImage glyph;
  EXPECT_FALSE(face.Render('A', glyph)) << "a face that failed to open renders nothing";
}

// A FIFO in place of the font would block the opening thread (the render
// thread) until some writer came; a folder opens like a file on Linux.
TEST_F(GLFontFaceFileTest, OnlyRegularFilesOpen) {
  const std::string fifo = (m_dir / "fifo.ttf").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, m_dir.string()}) {
    SCOPED_TRACE(path);
    // The async policy forces a thread of its own. A deferred call would run only inside get(), on
    // this thread, and the time-out could not catch a blocked open.
    auto opened = std::async(std::launch::async, [&path] {
      GLFontFace face;
      return face.Open(path.c_str(), 0, 20, 72);
    });
    if (opened.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
      ADD_FAILURE() << "the open blocked";
      ::close(::open(fifo.c_str(), O_WRONLY));  // a writer that leaves at once ends the wait
    }
    // Joins the worker, so path, captured by reference, outlives its use.
    EXPECT_FALSE(opened.get());
  }
}

TEST(GLFontFaceTest, BitmapOnlyFaceRendersNoGlyph) {
  GLFontFace face;
  // Opening succeeds here; it is each glyph that is refused, so a caller can't take an open face
  // as proof that it renders.
  ASSERT_TRUE(face.Open(ZV_BITMAP_FONT, 0, 16, 72));
  for (unsigned code : {0u, unsigned('A'), FONT_EURO_CODE, 255u}) {
    GLGlyphImage glyph;
    EXPECT_FALSE(face.Render(code, glyph)) << code;
    EXPECT_TRUE(glyph.coverage.empty());
  }
}

}  // namespace
