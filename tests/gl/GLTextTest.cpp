// Text drawn into a real frame and read back: the ink lies inside the
// measured box, both drawing paths agree, and the cached batch never shows
// the wrong string (another kind of string, another font, a string of no
// glyphs). The frame is 320 x 200 pixels with y in [-1, 1] over its height,
// as the fonts measure GL units against a 200-pixel surface here.
#include "framework/gl/GLText.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLTextScale.h"

#include "tests/support/GLEnvFixture.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>

namespace {

const std::string REGULAR = std::string(ZV_DATA_DIR) + "/Helvetica.ttf";
constexpr int W = 320, H = 200;
constexpr float PIXELS_PER_UNIT = H / 2.0f;
constexpr int ATLAS_SIZE = 20, PER_GLYPH_SIZE = 70;

struct Box {
  int left = W, right = -1, bottom = H, top = -1;  // inclusive pixel bounds, y from the bottom
  bool Empty() const { return right < left; }
  float CenterX() const { return (left + right + 1) / 2.0f; }
  int Height() const { return top - bottom + 1; }
};

class GLTextTest : public zvtest::GLTest {
protected:
  void SetUp() override {
    zvtest::GLTest::SetUp();
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.6, 1.6, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
  }
  void TearDown() override {
    SetTextScale(1, 1, 1);
    ReleaseAllFonts();
    zvtest::GLTest::TearDown();
  }

  zvtest::Image Frame(const std::function<void()>& draw) {
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    return Gl().ReadRect(0, 0, W, H);
  }

  static Box Ink(const zvtest::Image& image) {
    Box box;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (image.At(x, y).r > 16 || image.At(x, y).g > 16) {
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x);
          box.bottom = std::min(box.bottom, y);
          box.top = std::max(box.top, y);
        }
    return box;
  }

  template <class S> zvtest::Image Drawn(int size, const S& text) {
    GLText t;
    EXPECT_TRUE(t.SetFont(REGULAR, size));
    return Frame([&] { t.Draw(text); });
  }
};

bool Same(const zvtest::Image& a, const zvtest::Image& b) { return a.rgba == b.rgba; }

TEST_F(GLTextTest, InkLiesInsideTheMeasuredBox) {
  const struct {
    int size;
    const char* text;
    float spacing;
  } cases[] = {{14, "Hello, world", 0}, {20, "Hang on", 0.02f}, {20, "W.i.l", 0}, {64, "Mx", 0},
               {PER_GLYPH_SIZE, "Hg", 0}, {PER_GLYPH_SIZE, "Ho", 0.05f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " px \"" << c.text << "\"");
    GLText t;
    ASSERT_TRUE(t.SetFont(REGULAR, c.size));
    t.SetSpacing(c.spacing);
    t.SetColor(255, 0, 0, 255);
    const zvtest::Image image = Frame([&] { t.Draw(c.text); });
    const Box ink = Ink(image);
    ASSERT_FALSE(ink.Empty());
    const float width = t.GetWidth(c.text) * PIXELS_PER_UNIT;
    // Glyphs sit centred in their advance cells; the run is centred on the origin.
    EXPECT_GE(ink.left, W / 2 - width / 2 - 1);
    EXPECT_LE(ink.right, W / 2 + width / 2 + 1);
    EXPECT_GE(ink.right - ink.left + 1, 0.7f * width);
    EXPECT_NEAR(ink.CenterX(), W / 2.0f, 0.15f * width);
    // A line of the font's size is centred on the origin (per-glyph fonts draw 4/3 larger).
    EXPECT_GE(ink.bottom, H / 2 - c.size);
    EXPECT_LE(ink.top, H / 2 + c.size);
    EXPECT_LT(ink.bottom, H / 2);
    EXPECT_GT(ink.top, H / 2);
    EXPECT_EQ(image.At(ink.left, ink.bottom).g, 0) << "drawn in its colour";
    // The same string as UTF-16 draws the same pixels.
    const std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    EXPECT_TRUE(Same(Frame([&] { t.Draw(wide); }), image));
  }
}

TEST_F(GLTextTest, WidthsSumAdvancesAndSpacing) {
  GLText t;
  EXPECT_EQ(t.GetWidth("ab"), 0.0f) << "no font";
  ASSERT_TRUE(t.SetFont(REGULAR, ATLAS_SIZE));
  GLFont* font = g_font_cache.Find(REGULAR.c_str(), ATLAS_SIZE);
  ASSERT_NE(font, nullptr);
  const float a = font->GetAdvance('a'), b = font->GetAdvance('b');
  EXPECT_FLOAT_EQ(t.GetWidth("ab"), a + b);
  EXPECT_EQ(t.GetPixelWidth("ab"), font->GetPixelAdvance('a') + font->GetPixelAdvance('b'));
  t.SetSpacing(0.05f);
  EXPECT_FLOAT_EQ(t.GetWidth("ab"), a + b + 2 * 0.05f);
  EXPECT_FLOAT_EQ(t.GetWidth(std::u16string(u"ab")), a + b + 2 * 0.05f);
  EXPECT_FLOAT_EQ(t.GetWidth(u"a\u20ACb"), a + b + 3 * 0.05f) << "a unit without a glyph still spaces";
  EXPECT_EQ(t.GetWidth(""), 0.0f);
  EXPECT_EQ(t.GetWidth(static_cast<const char*>(nullptr)), 0.0f);
  EXPECT_EQ(t.GetPixelWidth(static_cast<const char16_t*>(nullptr)), 0);
  EXPECT_FALSE(t.SetFont("/nonexistent.ttf", ATLAS_SIZE));
  EXPECT_EQ(t.GetWidth("ab"), 0.0f) << "a failed SetFont leaves no font";
}

// One cached batch must never pass for another kind of string: "A", then
// u"B", then "A" again draws "A".
TEST_F(GLTextTest, ByteAndWideStringsKeepTheirOwnBatch) {
  const zvtest::Image a = Drawn(ATLAS_SIZE, "A");
  const zvtest::Image b = Drawn(ATLAS_SIZE, u"B");
  ASSERT_FALSE(Same(a, b));
  GLText t;
  ASSERT_TRUE(t.SetFont(REGULAR, ATLAS_SIZE));
  EXPECT_TRUE(Same(Frame([&] { t.Draw("A"); }), a));
  EXPECT_TRUE(Same(Frame([&] { t.Draw(u"B"); }), b));
  EXPECT_TRUE(Same(Frame([&] { t.Draw("A"); }), a));
  EXPECT_TRUE(Same(Frame([&] { t.Draw(u"A"); }), a));
  EXPECT_TRUE(Same(Frame([&] { t.Draw("B"); }), b));
}

TEST_F(GLTextTest, AFontChangeRebuildsTheBatch) {
  const zvtest::Image small = Drawn(ATLAS_SIZE, "A");
  const zvtest::Image large = Drawn(40, "A");
  GLText t;
  ASSERT_TRUE(t.SetFont(REGULAR, ATLAS_SIZE));
  EXPECT_TRUE(Same(Frame([&] { t.Draw("A"); }), small));
  ASSERT_TRUE(t.SetFont(REGULAR, 40));
  EXPECT_TRUE(Same(Frame([&] { t.Draw("A"); }), large));
}

// The batch holds the pen positions, so a new letter spacing must rebuild it
// even when the string stays the same.
TEST_F(GLTextTest, ASpacingChangeRebuildsTheBatch) {
  GLText wide;
  ASSERT_TRUE(wide.SetFont(REGULAR, ATLAS_SIZE));
  wide.SetSpacing(0.2f);
  const zvtest::Image spaced = Frame([&] { wide.Draw("AB"); });
  const zvtest::Image tight = Drawn(ATLAS_SIZE, "AB");
  ASSERT_FALSE(Same(spaced, tight));
  GLText t;
  ASSERT_TRUE(t.SetFont(REGULAR, ATLAS_SIZE));
  EXPECT_TRUE(Same(Frame([&] { t.Draw("AB"); }), tight));
  t.SetSpacing(0.2f);
  EXPECT_TRUE(Same(Frame([&] { t.Draw("AB"); }), spaced));
  t.SetSpacing(0);
  EXPECT_TRUE(Same(Frame([&] { t.Draw(u"AB"); }), tight));
}

// Units without a glyph are skipped wherever they stand, and the glyphs around
// them sit as if they were not there; a string of none draws nothing (not the
// string before it).
TEST_F(GLTextTest, CharactersWithoutAGlyphAreSkipped) {
  for (int size : {ATLAS_SIZE, PER_GLYPH_SIZE}) {
    SCOPED_TRACE(size);
    const zvtest::Image ab = Drawn(size, "AB");
    for (const char16_t* wide : {u"AB\u0400", u"A\u0400B", u"\u20ACAB"}) {
      GLText t;
      ASSERT_TRUE(t.SetFont(REGULAR, size));
      EXPECT_TRUE(Same(Frame([&] { t.Draw(wide); }), ab));
    }
    GLText t;
    ASSERT_TRUE(t.SetFont(REGULAR, size));
    ASSERT_FALSE(Ink(Frame([&] { t.Draw("A"); })).Empty());
    EXPECT_TRUE(Ink(Frame([&] { t.Draw(u"\u20AC"); })).Empty());
    EXPECT_FALSE(Ink(Frame([&] { t.Draw("A"); })).Empty());
  }
}

// Widgets may be built and dropped off the render thread before they ever
// set a font; such a text never touches the cache, so it cannot make another
// thread the cache's owner (which debug builds would then stop at).
TEST_F(GLTextTest, ATextWithoutAFontLeavesTheCacheAlone) {
  ReleaseAllFonts();  // the cache has no owner now
  std::thread([] { GLText unused; }).join();
  GLText t;
  EXPECT_TRUE(t.SetFont(REGULAR, ATLAS_SIZE));
}

TEST_F(GLTextTest, Code128DrawsTheEuroSignInBothKindsOfString) {
  const zvtest::Image euro = Drawn(ATLAS_SIZE, "\x80");
  EXPECT_FALSE(Ink(euro).Empty());
  EXPECT_TRUE(Same(Drawn(ATLAS_SIZE, u"\u0080"), euro));
  EXPECT_FALSE(Same(Drawn(ATLAS_SIZE, "E"), euro));
}

// A draw that returns early keeps the queued transforms for the next one;
// a draw consumes them.
TEST_F(GLTextTest, QueuedTransformsWaitForADrawThatHappens) {
  for (int size : {ATLAS_SIZE, PER_GLYPH_SIZE}) {
    SCOPED_TRACE(size);
    const zvtest::Image plain = Drawn(size, "A");
    GLText moved;
    ASSERT_TRUE(moved.SetFont(REGULAR, size));
    const zvtest::Image reference = Frame([&] {
      moved.Rotate(0, 0, 90);
      moved.Translate(0.5f, 0, 0);
      moved.Draw("A");
    });
    // Turned about its own origin (its vertical offset now points sideways), then moved.
    EXPECT_NEAR(Ink(reference).CenterX(), W / 2 + 0.5f * PIXELS_PER_UNIT, 5);
    GLText t;
    ASSERT_TRUE(t.SetFont(REGULAR, size));
    t.Rotate(0, 0, 90);
    t.Translate(0.5f, 0, 0);
    EXPECT_TRUE(Ink(Frame([&] {
                      t.Draw("");
                      t.Draw(static_cast<const char*>(nullptr));
                    })).Empty());
    EXPECT_TRUE(Same(Frame([&] { t.Draw("A"); }), reference));
    EXPECT_TRUE(Same(Frame([&] { t.Draw("A"); }), plain));
  }
}

TEST_F(GLTextTest, TextScaleEnlargesGlyphsAndKeepsTranslationsOnScreen) {
  const struct {
    float x, y, z;
    bool on;
  } settings[] = {{1, 1, 1, false}, {0, 2, 2, false}, {2, 2, -1, false}, {2, 2, 1, true}};
  for (const auto& s : settings) {
    SetTextScale(s.x, s.y, s.z);
    EXPECT_EQ(g_text_scale.on, s.on);
    if (!s.on) {
      EXPECT_EQ(g_text_scale.x, 1.0f);
    }
  }
  for (int size : {ATLAS_SIZE, PER_GLYPH_SIZE / 2}) {
    SCOPED_TRACE(size);
    SetTextScale(1, 1, 1);
    const Box plain = Ink(Drawn(size, "H"));
    GLText t;
    ASSERT_TRUE(t.SetFont(REGULAR, size));
    SetTextScale(2, 2, 1);
    const Box scaled = Ink(Frame([&] {
      t.Translate(0.5f, 0, 0);
      t.Draw("H");
    }));
    EXPECT_NEAR(scaled.Height(), 2 * plain.Height(), 2);
    EXPECT_NEAR(scaled.CenterX(), W / 2 + 0.5f * PIXELS_PER_UNIT, 2) << "0.5 on screen";
    // Turning a text upside down under the scale mirrors it about the
    // origin: angles are not scaled.
    const Box flipped = Ink(Frame([&] {
      t.Rotate(180, 0, 0);
      t.Draw("H");
    }));
    ASSERT_FALSE(flipped.Empty());
    EXPECT_NEAR(flipped.top - H / 2.0f, H / 2.0f - scaled.bottom, 2);
    EXPECT_NEAR(flipped.Height(), scaled.Height(), 1);
    // The scale is undone: the matrix, GL_NORMALIZE and the cached scale.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
  }
}

// With the GL environment of a 320 x 480 main window: sizes and spacings in
// pixels of that surface, and the depth test switched off around the text
// while the frame clears depth.
class GLTextEnvTest : public zvtest::GLEnvTest {
protected:
  void TearDown() override {
    ReleaseAllFonts();
    zvtest::GLEnvTest::TearDown();
  }
};

TEST_F(GLTextEnvTest, SizesAndSpacingsFollowTheSurfaceHeight) {
  ASSERT_EQ(Env().GetSize().second, 480);
  GLText t;
  ASSERT_TRUE(t.SetFontRelative(REGULAR, 0.05f));
  ASSERT_NE(g_font_cache.Find(REGULAR.c_str(), 24), nullptr) << "0.05 of 480 pixels";
  t.SetSpacingPixels(12);
  EXPECT_FLOAT_EQ(t.GetSpacing(), 0.05f);
  GLFont* font = g_font_cache.Find(REGULAR.c_str(), 24);
  const int ab = font->GetPixelAdvance('a') + font->GetPixelAdvance('b');
  // The spacing in pixels is truncated once: 0.7f lies a hair below 0.7, so
  // 480 * 0.7 / 2 gives 167 pixels, not 168.
  const struct {
    float spacing;
    int perCharacter;
  } cases[] = {{0, 0}, {0.25f, 60}, {0.7f, 167}, {-0.25f, -60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spacing);
    t.SetSpacing(c.spacing);
    EXPECT_EQ(t.GetPixelWidth("ab"), ab + 2 * c.perCharacter);
    EXPECT_EQ(t.GetPixelWidth(std::u16string(u"ab")), ab + 2 * c.perCharacter);
  }
  // Glyph metrics are in units of this surface: 2 units over 480 pixels.
  EXPECT_FLOAT_EQ(font->GetAdvance('a'), font->GetPixelAdvance('a') * 2.0f / 480);
  for (float fraction : {0.001f, -0.05f, 1e12f, std::nanf("")}) {
    EXPECT_FALSE(t.SetFontRelative(REGULAR, fraction)) << fraction;
  }
}

TEST_F(GLTextEnvTest, TextIgnoresTheDepthBufferWhileFramesClearIt) {
  glViewport(0, 0, 320, 480);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-320.0 / 480, 320.0 / 480, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  Env().SetDepthTest(true);
  glDepthFunc(GL_LESS);
  GLText t;
  ASSERT_TRUE(t.SetFont(REGULAR, 40));
  const struct {
    GLbitfield mask;
    bool drawn;
  } cases[] = {{GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, true}, {GL_COLOR_BUFFER_BIT, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    Env().SetClearMask(c.mask);
    glClearColor(0, 0, 0, 1);
    glClearDepth(0);  // every fragment fails the depth test
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    t.Draw("W");
    const zvtest::Image frame = ReadFrame();
    int lit = 0;
    for (int y = 200; y < 280; ++y)
      for (int x = 120; x < 200; ++x)
        lit += frame.At(x, y).r > 16;
    EXPECT_EQ(lit > 0, c.drawn);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "on again after the text";
  }
  glClearDepth(1);
}

}  // namespace
