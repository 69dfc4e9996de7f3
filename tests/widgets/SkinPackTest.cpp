// The skin packer: manifest parsing, deterministic packing with repeated-edge
// gutters, the tagged text in manifest order, and probe skins.
#include "tools/skinpack/SkinPack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using skinpack::Rgba;
using skinpack::SkinImage;
using skinpack::SkinManifest;

namespace {

// A file that cannot be opened reads as an empty string, with no failure raised, so callers that
// compare two reads must first rule out emptiness.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the whole text is in the file
  // before the caller goes on to read it.
  std::ofstream(path, std::ios::binary) << text;
}

// Writes a root element with a width and height and nothing to draw. The manifest needs only the
// size; the pixels the packer reads come from WriteSprites.
void WriteSvg(const std::string& path, int w, int h) {
  WriteAll(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                     "\" height=\"" + std::to_string(h) + "\"/>\n");
}

// A sprite whose every pixel is different, so a misplaced copy shows.
SkinImage Pattern(int w, int h, uint8_t seed) {
  // Red follows the column, green steps by 16 a row and blue holds the seed: with seed 41, pixel
  // (2,3) is {43, 89, 41, 200}. Green repeats after 16 rows, which is more than the sprites here
  // have. The alpha of 200 shows up a copy that forces pixels opaque.
  SkinImage s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Set(x, y, {uint8_t(seed + x), uint8_t(seed + 16 * y), seed, 200});
  return s;
}

// Gives each test a scratch directory of its own, with a standard manifest and matching rasters.
// The order is manifest first, then WriteSprites for one form, then packing that form, because the
// rasters' sizes come from the loaded manifest and the packer reads them from disk.
class SkinPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/zv_skinpack_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    fs::create_directories(m_dir + "/sprites");
    fs::create_directories(m_dir + "/out");
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // The file name is fixed, so each call overwrites the manifest before it. Load a manifest before
  // asking for the next one.
  std::string Manifest(const std::string& text) {
    std::string path = m_dir + "/test.skin";
    WriteAll(path, text);
    return path;
  }

  // close 5x4, two rows 3x6 (big: 4x9), combo up/down 2x2 beside each other.
  std::string StandardManifest() {
    // The pictures must exist before the manifest is loaded, since Load fails on a sprite whose
    // source is missing or has no size.
    WriteSvg(m_dir + "/close.svg", 5, 4);
    WriteSvg(m_dir + "/row.svg", 3, 6);
    WriteSvg(m_dir + "/up.svg", 2, 2);
    WriteSvg(m_dir + "/down.svg", 2, 2);
    return Manifest(
        "# a test skin\n"
        "form normal 1 t.xml t.vpg\n"
        "form big 1.5 t_big.xml t_big.vpg\n"
        "close sprite close.svg\n"
        "close/pos/x length 6\n"
        "close/pos/y length 5 big=9   # own value for big\n"
        "scroll/color/r value 200\n"
        "rows/row sprite row.svg big=4x9\n"
        "rows/row sprite row.svg big=4x9\n"
        "combo/up sprite up.svg\n"
        "combo/down sprite down.svg beside\n");
  }

  // Draws every sprite at the size the given form wants. The raster names do not depend on the
  // form, so a call for another form replaces the earlier rasters. A failed assertion leaves only
  // this helper, not the test that called it.
  void WriteSprites(const SkinManifest& m, const skinpack::SkinForm& form) {
    // Counts sprites only, not lengths or values, as the raster names do: in the standard manifest
    // the second row is element 5 but sprite 2.
    size_t i = 0;
    for (const skinpack::SkinElement& e : m.Elements()) {
      if (e.kind != skinpack::SkinElement::Kind::Sprite) continue;
      int w = 0, h = 0;
      SkinManifest::SpriteSize(e, form, &w, &h);
      std::string error;
      // Seeds run 1, 41, 81, 121, 161 for the five standard sprites, so even two of equal size
      // differ in every pixel.
      ASSERT_TRUE(Pattern(w, h, uint8_t(40 * i + 1))
                      .WritePng(m_dir + "/sprites/" + skinpack::RasterName(i, e), &error))
          << error;
      ++i;
    }
  }

  // Holds the manifest and the SVG sources directly, the rasters in sprites and the packed results
  // in out.
  std::string m_dir;
};

TEST_F(SkinPackTest, TaggedTextFollowsManifestOrderAndScalesLengths) {
  SkinManifest m;
  std::string error;
  ASSERT_TRUE(m.Load(StandardManifest(), &error)) << error;
  // Each form is packed right after its sprites are drawn, because both forms use the same raster
  // files and the second round overwrites the first.
  for (const auto& form : m.Forms()) {
    WriteSprites(m, form);
    ASSERT_TRUE(skinpack::PackForm(m, form, m_dir + "/sprites", m_dir + "/out", &error)) << error;
  }
  std::string text = ReadAll(m_dir + "/out/t_big.xml");
  // Structure with the numbers blanked: order, nesting and both rows.
  std::string shape = std::regex_replace(text, std::regex(">[0-9]+<"), ">#<");
  // A sprite's own rectangle comes before its nested entries, and neighbouring paths with a common
  // start share one container: close/pos/x and close/pos/y sit in a single pos. The pattern blanks
  // plain digits only, so a negative or fractional number would stay visible and fail the
  // comparison.
  EXPECT_EQ(shape,
            "<gfx_elements>\n"
            "  <close>\n"
            "    <x>#</x>\n    <y>#</y>\n    <x1>#</x1>\n    <y1>#</y1>\n"
            "    <pos>\n      <x>#</x>\n      <y>#</y>\n    </pos>\n"
            "  </close>\n"
            "  <scroll>\n    <color>\n      <r>#</r>\n    </color>\n  </scroll>\n"
            "  <rows>\n"
            "    <row>\n      <x>#</x>\n      <y>#</y>\n      <x1>#</x1>\n      <y1>#</y1>\n    </row>\n"
            "    <row>\n      <x>#</x>\n      <y>#</y>\n      <x1>#</x1>\n      <y1>#</y1>\n    </row>\n"
            "  </rows>\n"
            "  <combo>\n"
            "    <up>\n      <x>#</x>\n      <y>#</y>\n      <x1>#</x1>\n      <y1>#</y1>\n    </up>\n"
            "    <down>\n      <x>#</x>\n      <y>#</y>\n      <x1>#</x1>\n      <y1>#</y1>\n    </down>\n"
            "  </combo>\n"
            "</gfx_elements>\n")
      << text;
  // Lengths: 6 x 1.5 = 9, the own big value 9; the colour as it stands.
  EXPECT_NE(text.find("<pos>\n      <x>9</x>\n      <y>9</y>"), std::string::npos) << text;
  EXPECT_NE(text.find("<r>200</r>"), std::string::npos);
  std::string normal = ReadAll(m_dir + "/out/t.xml");
  // At scale 1 the lengths stay 6 and 5, which also shows that the value given for big does not
  // reach the normal form.
  EXPECT_NE(normal.find("<pos>\n      <x>6</x>\n      <y>5</y>"), std::string::npos) << normal;
  EXPECT_NE(normal.find("<r>200</r>"), std::string::npos);
}

// Packs the big form's sprites directly through SkinAtlas and checks every pixel of each cell,
// gutter included, against the sprite it came from.
TEST_F(SkinPackTest, SpritesSitInsideRepeatedEdgeGutters) {
  SkinManifest m;
  std::string error;
  ASSERT_TRUE(m.Load(StandardManifest(), &error)) << error;
  const skinpack::SkinForm& form = m.Forms()[1];
  WriteSprites(m, form);
  std::vector<SkinImage> sprites;
  size_t i = 0;
  for (const skinpack::SkinElement& e : m.Elements()) {
    if (e.kind != skinpack::SkinElement::Kind::Sprite) continue;
    SkinImage s;
    // The sprites are read back from the files under the same running number WriteSprites used, so
    // the two loops must skip the same elements.
    ASSERT_TRUE(s.ReadPng(m_dir + "/sprites/" + skinpack::RasterName(i++, e), &error)) << error;
    sprites.push_back(s);
  }
  skinpack::SkinAtlas atlas;
  // One flag for each sprite, in order; only the fifth, combo/down, stands beside its predecessor.
  // The atlas does not see the manifest, so the flag is repeated here by hand.
  ASSERT_TRUE(atlas.Pack(sprites, {false, false, false, false, true}, &error)) << error;
  const SkinImage& pic = atlas.Picture();
  const int g = skinpack::SkinAtlas::kGutter;
  ASSERT_EQ(atlas.Rects().size(), sprites.size());
  for (size_t k = 0; k < sprites.size(); ++k) {
    const skinpack::SpriteRect& r = atlas.Rects()[k];
    SCOPED_TRACE("sprite " + std::to_string(k));
    ASSERT_EQ(r.x1 - r.x, sprites[k].Width());
    ASSERT_EQ(r.y1 - r.y, sprites[k].Height());
    // A full gutter must fit on all four sides. These checks come before the pixel loop, which
    // reads the picture from r.x - g to r.x1 + g - 1 and likewise in y.
    ASSERT_GE(r.x, g);
    ASSERT_GE(r.y, g);
    ASSERT_LE(r.x1 + g, pic.Width());
    ASSERT_LE(r.y1 + g, pic.Height());
    for (int y = r.y - g; y < r.y1 + g; ++y)
      for (int x = r.x - g; x < r.x1 + g; ++x) {
        // Clamping maps a gutter pixel to the nearest edge pixel of the sprite. For a sprite 4
        // wide, one pixel left of it gives -1 and so column 0, one pixel right gives 4 and so
        // column 3; in the corners both axes clamp.
        int sx = std::clamp(x - r.x, 0, sprites[k].Width() - 1);
        int sy = std::clamp(y - r.y, 0, sprites[k].Height() - 1);
        ASSERT_EQ(pic.At(x, y), sprites[k].At(sx, sy)) << "at " << x << "," << y;
      }
  }
  // combo/down on combo/up's rows, right of it.
  EXPECT_EQ(atlas.Rects()[4].y, atlas.Rects()[3].y);
  // Neighbours do not share a gutter: the right one of combo/up and the left one of combo/down lie
  // between them, hence twice g.
  EXPECT_EQ(atlas.Rects()[4].x, atlas.Rects()[3].x1 + 2 * g);
  // The two rows are distinct cells.
  EXPECT_NE(atlas.Rects()[1].x * 10000 + atlas.Rects()[1].y, atlas.Rects()[2].x * 10000 + atlas.Rects()[2].y);
}

TEST_F(SkinPackTest, SameInputSameBytes) {
  SkinManifest m;
  std::string error;
  ASSERT_TRUE(m.Load(StandardManifest(), &error)) << error;
  const skinpack::SkinForm& form = m.Forms()[0];
  WriteSprites(m, form);
  ASSERT_TRUE(skinpack::PackForm(m, form, m_dir + "/sprites", m_dir + "/out", &error)) << error;
  std::string png = ReadAll(m_dir + "/out/t.vpg"), xml = ReadAll(m_dir + "/out/t.xml");
  // Two missing files would both read as empty and compare equal, so the first result has to hold
  // something.
  ASSERT_FALSE(png.empty());
  // With the first picture gone, the later comparison can only succeed on one that the second run
  // wrote.
  fs::remove(m_dir + "/out/t.vpg");
  ASSERT_TRUE(skinpack::PackForm(m, form, m_dir + "/sprites", m_dir + "/out", &error)) << error;
  EXPECT_EQ(ReadAll(m_dir + "/out/t.vpg"), png);
  EXPECT_EQ(ReadAll(m_dir + "/out/t.xml"), xml);
}

TEST_F(SkinPackTest, SpriteOfAnotherSizeThanTheManifestsIsRefused) {
  SkinManifest m;
  std::string error;
  ASSERT_TRUE(m.Load(StandardManifest(), &error)) << error;
  WriteSprites(m, m.Forms()[0]);
  // Sprites drawn for normal do not fit big (close is 5x4, big wants 8x6).
  EXPECT_FALSE(skinpack::PackForm(m, m.Forms()[1], m_dir + "/sprites", m_dir + "/out", &error));
  // The message has to give the size the manifest asks for: 5 x 1.5 = 7.5 becomes 8, and 4 x 1.5 =
  // 6.
  EXPECT_NE(error.find("8x6"), std::string::npos) << error;
}

// For a 25 x 13 source, the form's 1.5 gives 37.5 x 19.5 and so 38 x 20. A factor of the sprite's
// own replaces the form's instead of multiplying it: 1.3 gives 32.5 x 16.9 and so 33 x 17. An
// explicit 7x9 is taken as it is, and form n ignores what is set for b.
TEST_F(SkinPackTest, ZoomedSizesRoundUpAsTheRasteriserDoes) {
  WriteSvg(m_dir + "/a.svg", 25, 13);
  WriteSvg(m_dir + "/a_big.svg", 31, 11);
  SkinManifest m;
  std::string error;
  ASSERT_TRUE(m.Load(Manifest("form n 1 a.xml a.vpg\nform b 1.5 b.xml b.vpg\n"
                              "a sprite a.svg\na2 sprite a.svg b=1.3\na3 sprite a.svg b=7x9\n"
                              "a4 sprite a.svg b=a_big.svg\n"),
                     &error))
      << error;
  // An own source for a form is drawn at its own size.
  struct Case { size_t element; size_t form; int w, h; } cases[] = {
      {0, 0, 25, 13}, {0, 1, 38, 20}, {1, 1, 33, 17}, {2, 1, 7, 9}, {2, 0, 25, 13},
      {3, 1, 31, 11}, {3, 0, 25, 13}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    SkinManifest::SpriteSize(m.Elements()[c.element], m.Forms()[c.form], &w, &h);
    EXPECT_EQ(w, c.w) << c.element << " " << c.form;
    EXPECT_EQ(h, c.h) << c.element << " " << c.form;
  }
}

TEST_F(SkinPackTest, BadManifestsNameTheirLine) {
  WriteSvg(m_dir + "/a.svg", 4, 4);
  // A viewBox alone does not count as a size; the manifest wants width and height.
  WriteAll(m_dir + "/nosize.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\"/>");
  const std::string form = "form n 1 a.xml a.vpg\n";
  struct Case { std::string text; std::string where; } cases[] = {
      {"a sprite a.svg\n", ":1:"},                          // no form yet
      {form + "a sprite missing.svg\n", "missing.svg"},
      {form + "a sprite nosize.svg\n", "nosize.svg"},
      {form + "a/ sprite a.svg\n", ":2:"},
      {form + "a length x\n", ":2:"},
      {form + "a value 3 n=4\n", ":2:"},                    // only lengths take forms
      {form + "a sprite a.svg z=2\n", ":2:"},                // unknown form
      {form + "a sprite a.svg n=0\n", ":2:"},
      {form + "a sprite a.svg n=missing.svg\n", "missing.svg"},
      {form + "a sprite a.svg beside\n", ":2:"},             // nothing to stand beside
      {form + "a frob 3\n", ":2:"},
      {form + "a sprite a.svg\nform m 2 b.xml b.vpg\n", ":3:"},
      {form + form, ":2:"},
      {"", "no form"},
  };
  for (const Case& c : cases) {
    SkinManifest m;
    std::string error;
    EXPECT_FALSE(m.Load(Manifest(c.text), &error)) << c.text;
    // The colons on both sides keep ":2:" from matching a line such as 12.
    EXPECT_NE(error.find(c.where), std::string::npos) << c.text << " -> " << error;
  }
}

// A sprite placed beside another shares its top row, and heights of 2 and 3 are refused rather
// than padded. An empty list of sprites is an error too.
TEST_F(SkinPackTest, BesideSpritesMustBeEquallyHigh) {
  std::string error;
  skinpack::SkinAtlas atlas;
  EXPECT_FALSE(atlas.Pack({SkinImage(2, 2), SkinImage(2, 3)}, {false, true}, &error));
  EXPECT_FALSE(atlas.Pack({}, {}, &error));
}

TEST_F(SkinPackTest, ProbeSkinPaintsEachSpriteInItsOwnColour) {
  std::string manifest = StandardManifest();
  skinpack::ProbeSkin probe;
  // The size has to be set before Write, which lays out the atlas. It applies to occurrence 0 of
  // close and replaces the 8x6 the big form would give.
  probe.OverrideSize("close", 0, 7, 3);
  std::string error;
  // The last two names replace the form's own output names, so the results are p.xml and p.vpg
  // instead of t_big.xml and t_big.vpg.
  ASSERT_TRUE(probe.Write(manifest, "big", m_dir + "/out", &error, "p.xml", "p.vpg")) << error;
  ASSERT_EQ(probe.Sprites().size(), 5u);
  SkinImage pic;
  ASSERT_TRUE(pic.ReadPng(m_dir + "/out/p.vpg", &error)) << error;
  std::set<uint32_t> colours;
  for (const skinpack::ProbeSprite& s : probe.Sprites()) {
    SCOPED_TRACE(s.path);
    const skinpack::SpriteRect& r = s.rect;
    EXPECT_EQ(pic.At(r.x, r.y), s.colour);
    // x1 and y1 lie just past the sprite, so its last pixel is one less on both axes.
    EXPECT_EQ(pic.At(r.x1 - 1, r.y1 - 1), s.colour);
    EXPECT_EQ(probe.ElementAt(s.colour), s.path);
    EXPECT_EQ(r.x1 - r.x, s.width);
    // Packs red, green and blue into one number; if two sprites shared a colour, the set would end
    // up smaller than the sprite list.
    colours.insert(uint32_t(s.colour.r) << 16 | s.colour.g << 8 | s.colour.b);
  }
  EXPECT_EQ(colours.size(), probe.Sprites().size());
  // Occurrences count from 0, so 1 is the second row and 2, checked below, finds nothing. The null
  // check comes first because the next line dereferences the result.
  ASSERT_NE(probe.Find("rows/row", 1), nullptr);
  EXPECT_EQ(probe.Find("rows/row", 1)->height, 9);  // the big form's own row size
  EXPECT_EQ(probe.Find("close")->width, 7);         // overridden
  EXPECT_EQ(probe.Find("close")->height, 3);
  EXPECT_EQ(probe.Find("rows/row", 2), nullptr);
  // Lookups that fail return a default value rather than raising an error: a default Rgba for an
  // unknown path, an empty path for a colour no sprite has.
  EXPECT_EQ(probe.ColourOf("nothing"), Rgba{});
  EXPECT_EQ(probe.ElementAt({1, 2, 3, 255}), "");
  // The tagged text names the probe rectangles.
  std::string text = ReadAll(m_dir + "/out/p.xml");
  const skinpack::SpriteRect& c = probe.Find("close")->rect;
  EXPECT_NE(text.find("<close>\n    <x>" + std::to_string(c.x) + "</x>\n    <y>" + std::to_string(c.y) +
                      "</y>\n    <x1>" + std::to_string(c.x1) + "</x1>\n    <y1>" +
                      std::to_string(c.y1) + "</y1>"),
            std::string::npos)
      << text;
}

// Tests tell sprites apart by colour alone, so a repeated colour would make ElementAt ambiguous. A
// duplicate among the first 80 indices would leave the set with fewer than 80 entries.
TEST(SkinPackColours, ProbeColoursAreDistinctAndOpaque) {
  std::set<uint32_t> seen;
  for (size_t i = 0; i < 80; ++i) {
    Rgba c = skinpack::ProbeColour(i);
    EXPECT_EQ(c.a, 255);
    seen.insert(uint32_t(c.r) << 16 | c.g << 8 | c.b);
  }
  EXPECT_EQ(seen.size(), 80u);
}

}  // namespace
