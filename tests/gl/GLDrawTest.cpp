// Drawables and textures on a real OpenGL context (Xvfb, llvmpipe), checked
// by reading pixels and textures back. The projection and modelview stay
// identity, so coordinates are normalised device coordinates of the 320 x 480
// test window.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/gl/GLImage.h"
#include "framework/gl/GLObj.h"
#include "framework/gl/GLState.h"
#include "framework/gl/GLTex.h"
#include "tests/gl/ImageFixtures.h"
#include "tests/support/GLTestContext.h"

namespace {

using zvtest::Bytes;
using zvtest::Rgba;

// The pixel helpers and the read-back points below are worked out from this size, so it has to
// match the window the fixture opens.
constexpr int W = 320;
constexpr int H = 480;

// Maps -1..1 onto 0..W, so 0.35 gives 1.35 / 2 * 320 = column 216. An input of 1 gives W, one past
// the last column, so probes must stay below it. PixelY needs no flip, because OpenGL counts
// window rows from the bottom: 0.5 gives row 360.
int PixelX(float ndc) { return static_cast<int>(std::lround((ndc + 1.0f) / 2.0f * W)); }
int PixelY(float ndc) { return static_cast<int>(std::lround((ndc + 1.0f) / 2.0f * H)); }

// The field order is the memory layout GL_C4UB_V2F prescribes, four colour bytes and then two
// floats, 12 bytes with no padding. Reordering or adding a field would make OpenGL read the wrong
// bytes.
struct ColourVertex {
  uint8_t rgba[4];
  float x, y;
};

// Laid out as GL_T2F_V3F, with the texture coordinates before the position, 20 bytes a vertex.
struct TexVertex {
  float u, v, x, y, z;
};

class DrawTest : public zvtest::GLTest {
 protected:
  // The base set-up goes first because the GL calls after it need a current context. Clearing to
  // opaque black lets the tests read {0, 0, 0, 255} as "nothing was drawn here".
  void SetUp() override {
    zvtest::GLTest::SetUp();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // 0.4 wide and 0.1 tall around the origin, in one colour.
  static void SetBar(GLObj* obj) {
    // Strip order: bottom left, bottom right, top left, top right. A failed ASSERT in this helper
    // leaves only the helper, so the calling test goes on.
    const ColourVertex bar[4] = {{{255, 0, 0, 255}, -0.2f, -0.05f},
                                 {{255, 0, 0, 255}, 0.2f, -0.05f},
                                 {{255, 0, 0, 255}, -0.2f, 0.05f},
                                 {{255, 0, 0, 255}, 0.2f, 0.05f}};
    ASSERT_TRUE(obj->SetVertices(bar, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F));
  }

  // Covers the whole window with the used part of the texture.
  static void SetFullQuad(GLTex* tex) {
    // Stopping at the used part keeps the padding out of the picture: a 100 pixel wide image in a
    // 128 texel texture ends at u = 0.78125. v = 0 goes to the bottom edge, since the picture's
    // bottom row is stored first.
    const float u = tex->GetUsedU(), v = tex->GetUsedV();
    const TexVertex quad[4] = {{0, 0, -1, -1, 0}, {u, 0, 1, -1, 0}, {0, v, -1, 1, 0}, {u, v, 1, 1, 0}};
    ASSERT_TRUE(tex->SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F));
  }

  // An exact comparison, so probes have to lie well inside or outside an edge.
  bool Red(float x, float y) { return Gl().ReadPixel(PixelX(x), PixelY(y)) == Rgba{255, 0, 0, 255}; }
};

TEST_F(DrawTest, QueuedOpsApplyInQueueOrderToOneDrawOnly) {
  struct Case {
    const char* name;
    bool rotateFirst;
    float cx, cy;  // where the bar's centre lands; it always ends up upright
  };
  // Rotating first turns the bar about its own centre and then moves it;
  // translating first swings the moved bar about the origin.
  for (const Case& c : {Case{"rotate, translate", true, 0.5f, 0.0f}, Case{"translate, rotate", false, 0.0f, 0.5f}}) {
    // Without this the previous case's bar would still be there to satisfy or spoil the probes.
    glClear(GL_COLOR_BUFFER_BIT);
    GLObj bar;
    SetBar(&bar);
    // Follow the bar's right end (0.2, 0). Rotated first it goes to (0, 0.2) and then to (0.5,
    // 0.2); translated first it goes to (0.7, 0) and then to (0, 0.7). The centres therefore end
    // at (0.5, 0) and (0, 0.5).
    if (c.rotateFirst) bar.Rotate(0, 0, 90);
    bar.Translate(0.5f, 0, 0);
    if (!c.rotateFirst) bar.Rotate(0, 0, 90);
    bar.Draw();
    EXPECT_TRUE(bar.GetQueuedOps().empty());
    EXPECT_TRUE(Red(c.cx, c.cy + 0.15f)) << c.name;   // upright: 0.4 tall
    EXPECT_TRUE(Red(c.cx, c.cy - 0.15f)) << c.name;
    EXPECT_FALSE(Red(c.cx + 0.1f, c.cy)) << c.name;   // and 0.1 wide
    EXPECT_FALSE(Red(0.15f, 0.0f)) << c.name;         // not where it started
    glClear(GL_COLOR_BUFFER_BIT);
    bar.Draw();  // the queue was consumed: untransformed now
    EXPECT_TRUE(Red(0.15f, 0.0f)) << c.name;
    EXPECT_FALSE(Red(c.cx, c.cy + 0.15f)) << c.name;
  }
}

TEST_F(DrawTest, ScaledObjectsDrawnInARowAreAllScaledAndRestoreTheState) {
  GLObj first, second;
  SetBar(&first);
  SetBar(&second);
  // Both objects are scaled so that a state change left behind by the first draw, or one the
  // second wrongly takes as already made, shows in the second.
  first.SetScale(2, 2, 1);
  second.SetScale(2, 2, 1);
  second.Translate(0, 0.25f, 0);
  first.Draw();
  second.Draw();
  EXPECT_TRUE(Red(0.35f, 0.0f));   // x up to 0.4 when scaled
  // The scale doubles the offset too: 0.25 becomes 0.5, and the bar covers y from 0.4 to 0.6.
  EXPECT_TRUE(Red(0.35f, 0.5f));   // the second, moved by 0.25 before scaling
  EXPECT_FALSE(Red(0.45f, 0.0f));
  EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
  float matrix[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
  // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix. The comparison is exact, so the
  // draws must leave the identity without any rounding residue.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(DrawTest, IndexedVerticesDrawLikePlainOnes) {
  std::vector<ColourVertex> strip;
  for (int i = 0; i < 300; ++i) {  // 16-bit indices: a strip of 150 slivers across the window
    // The integer division gives vertices 2k and 2k + 1 the same x, one low and one high. k runs
    // from 0 to 149, so x runs from -0.9 to 0.9.
    const float x = -0.9f + 1.8f * (i / 2) / 149.0f;
    strip.push_back({{255, 0, 0, 255}, x, i % 2 ? 0.1f : -0.1f});
  }
  GLObj obj;
  ASSERT_TRUE(obj.SetIndexedVertices(strip.data(), 300, GL_TRIANGLE_STRIP, GL_C4UB_V2F));
  EXPECT_EQ(obj.GetIndexType(), static_cast<GLenum>(GL_UNSIGNED_SHORT));
  obj.Draw();
  EXPECT_TRUE(Red(-0.8f, 0.0f));
  // Near x = 0.8 the strip uses vertices numbered about 280. Indices cut to 8 bits would wrap back
  // to the left and leave this spot black.
  EXPECT_TRUE(Red(0.8f, 0.0f));
  EXPECT_FALSE(Red(0.0f, 0.2f));
}

// ---- textures ----

zvtest::PngSpec PngOf(int width, int height, int colorType, const Bytes& rows) {
  // Fields not set here keep the defaults of PngSpec; callers add a palette or another bit depth
  // afterwards.
  zvtest::PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colorType = colorType;
  spec.rows = rows;
  return spec;
}

TEST_F(DrawTest, OpenPadsToPowersOfTwoWithZerosAndRecordsTheUsedPart) {
  struct Case {
    int width, height, channels;
    unsigned texWidth, texHeight;
    float u, v;
  };
  zvtest::TempDir dir;
  // The used parts are plain ratios, such as 100 / 128 = 0.78125 and 3 / 4 = 0.75, and sizes that
  // are already powers of two stay as they are. The 5 pixel RGB picture has rows of 15 bytes, not
  // a multiple of four, so an upload with OpenGL's default row alignment would skew it.
  for (const Case& c : {Case{100, 60, 3, 128, 64, 0.78125f, 0.9375f}, Case{100, 60, 4, 128, 64, 0.78125f, 0.9375f},
                        Case{256, 256, 4, 256, 256, 1, 1}, Case{1, 1, 3, 1, 1, 1, 1}, Case{5, 3, 3, 8, 4, 0.625f, 0.75f}}) {
    const Bytes rows = zvtest::ColourPicture(c.width, c.height, c.channels);
    const int type = c.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    GLTex tex;
    ASSERT_TRUE(tex.Open(dir.Write("p.png", zvtest::EncodePng(PngOf(c.width, c.height, type, rows)))));
    EXPECT_TRUE(tex.IsShown());
    EXPECT_TRUE(tex.OwnsTexture());
    EXPECT_EQ(tex.GetTexWidth(), c.texWidth);
    EXPECT_EQ(tex.GetTexHeight(), c.texHeight);
    EXPECT_EQ(tex.GetImageWidth(), static_cast<unsigned>(c.width));
    EXPECT_FLOAT_EQ(tex.GetUsedU(), c.u);
    EXPECT_FLOAT_EQ(tex.GetUsedV(), c.v);
    const zvtest::Image texels = zvtest::GLTestContext::ReadTexture(tex.GetTexture());
    ASSERT_EQ(texels.width, static_cast<int>(c.texWidth));
    // Texel row 0 is the picture's bottom row; the rest is zero.
    int mismatches = 0;
    for (int y = 0; y < static_cast<int>(c.texHeight); ++y) {
      for (int x = 0; x < static_cast<int>(c.texWidth); ++x) {
        // The expected padding. A texture without an alpha channel reads back as opaque, so only
        // the four-channel case has zero alpha here.
        Rgba want{0, 0, 0, static_cast<uint8_t>(c.channels == 3 ? 255 : 0)};
        if (x < c.width && y < c.height) {
          // The source rows run top first, hence the flip: in the 5 x 3 picture texel row 0 comes
          // from source row 2, which starts at byte 2 * 5 * 3 = 30.
          const uint8_t* p = rows.data() + ((c.height - 1 - y) * c.width + x) * c.channels;
          want = {p[0], p[1], p[2], static_cast<uint8_t>(c.channels == 4 ? p[3] : 255)};
        }
        // Counted instead of checked one by one, so a wrong upload gives one failure per case and
        // not thousands.
        mismatches += texels.At(x, y) != want;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.width << "x" << c.height << "x" << c.channels;
  }
}

// 16 x 16 pictures in four quadrants (top left, top right, bottom left,
// bottom right), drawn over the whole window.
struct QuadrantCase {
  const char* name;
  const char* file;
  Bytes bytes;
  Rgba quadrants[4];
  // Zero asks for the exact colour; the JPEG case needs some room because its compression is
  // lossy.
  int tolerance;
};

// Builds the 16 x 16 pixels top row first, taking the first `channels` bytes of each colour. That
// is why the grey and index tables below fill in only one byte per entry.
Bytes QuadrantRows(int channels, const uint8_t colours[4][4]) {
  Bytes rows;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // For x = 10, y = 3 the index is 0 + 1, the top right colour.
      const uint8_t* c = colours[(y < 8 ? 0 : 2) + (x < 8 ? 0 : 1)];
      rows.insert(rows.end(), c, c + channels);
    }
  }
  return rows;
}

std::vector<QuadrantCase> QuadrantCases() {
  const uint8_t grey[4][4] = {{30}, {90}, {160}, {230}};
  const uint8_t colour[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  zvtest::PngSpec palette = PngOf(16, 16, PNG_COLOR_TYPE_PALETTE, {});
  // Three bytes per entry, in the same order as `colour`, so index i must show as quadrant i's
  // colour.
  palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  const uint8_t indices[4][4] = {{0}, {1}, {2}, {3}};
  palette.rows = QuadrantRows(1, indices);
  zvtest::PngSpec grey16 = PngOf(16, 16, PNG_COLOR_TYPE_GRAY, {});
  grey16.bitDepth = 16;
  // PNG stores 16-bit samples high byte first, so b is the high byte and must survive the
  // reduction to 8 bits. Taking the low byte instead would show 0x77 in all four quadrants.
  for (uint8_t b : QuadrantRows(1, grey)) grey16.rows.insert(grey16.rows.end(), {b, 0x77});
  zvtest::BmpSpec bmp;
  bmp.width = bmp.height = 16;
  bmp.bits = 32;
  bmp.infoSize = 124;
  bmp.compression = 3;
  const Bytes colourTopDown = QuadrantRows(4, colour);
  // Reverses the rows, 64 bytes each (16 pixels of 4 bytes), because the bitmap's pixels are given
  // bottom row first: the first copy takes bytes 960 to 1023.
  for (int y = 15; y >= 0; --y) bmp.rgba.insert(bmp.rgba.end(), colourTopDown.begin() + y * 64, colourTopDown.begin() + y * 64 + 64);
  const Rgba g[4] = {{30, 30, 30, 255}, {90, 90, 90, 255}, {160, 160, 160, 255}, {230, 230, 230, 255}};
  const Rgba c[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  return {
      {"grey png", "g.png", zvtest::EncodePng(PngOf(16, 16, PNG_COLOR_TYPE_GRAY, QuadrantRows(1, grey))),
       {g[0], g[1], g[2], g[3]}, 0},
      {"palette png", "p.vpg", zvtest::EncodePng(palette), {c[0], c[1], c[2], c[3]}, 0},
      {"16-bit grey png", "g16.png", zvtest::EncodePng(grey16), {g[0], g[1], g[2], g[3]}, 0},
      {"grey jpeg", "g.jpg", zvtest::EncodeJpeg(16, 16, 1, QuadrantRows(1, grey)), {g[0], g[1], g[2], g[3]}, 6},
      {"v5 bmp", "c.bmp", zvtest::EncodeBmp(bmp), {c[0], c[1], c[2], c[3]}, 0},
  };
}

TEST_F(DrawTest, PicturesOfEveryDepthShowTheirColours) {
  zvtest::TempDir dir;
  for (const QuadrantCase& c : QuadrantCases()) {
    glClear(GL_COLOR_BUFFER_BIT);
    GLTex tex;
    tex.SetFilter(GL_NEAREST, GL_NEAREST);  // applied by Open
    ASSERT_TRUE(tex.Open(dir.Write(c.file, c.bytes))) << c.name;
    GLint minFilter = 0;
    // This queries whichever texture is bound, so it relies on Open leaving the new one bound.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_NEAREST) << c.name;
    // Must follow Open, since the quad's coordinates come from the opened picture's used part.
    SetFullQuad(&tex);
    tex.Draw();
    // The quadrant centres, columns 80 and 240 and rows 360 and 120, far from the borders.
    // Quadrant 2 is read at (80, 120), the bottom left.
    const int xs[2] = {W / 4, 3 * W / 4};
    const int ys[2] = {3 * H / 4, H / 4};  // top first
    for (int q = 0; q < 4; ++q) {
      const Rgba got = Gl().ReadPixel(xs[q % 2], ys[q / 2]);
      EXPECT_TRUE(zvtest::Near(got, c.quadrants[q], c.tolerance)) << c.name << " quadrant " << q << ": " << got;
    }
  }
}

TEST_F(DrawTest, ColourModulatesAndHiddenTexturesKeepTheirQueue) {
  zvtest::TempDir dir;
  const uint8_t white[4][4] = {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}};
  GLTex tex;
  ASSERT_TRUE(tex.Open(dir.Write("w.png", zvtest::EncodePng(PngOf(16, 16, PNG_COLOR_TYPE_RGB, QuadrantRows(3, white))))));
  SetFullQuad(&tex);
  tex.SetColor(0, 128, 255, 255);
  tex.Stop();
  tex.Translate(5, 5, 0);  // off the window
  tex.Draw();
  // The window is black after this draw and after the next one, so the queue length is what tells
  // a skipped draw from one that landed outside.
  EXPECT_EQ(tex.GetQueuedOps().size(), 1u);
  EXPECT_EQ(Gl().ReadPixel(W / 2, H / 2), (Rgba{0, 0, 0, 255}));
  tex.Play();
  tex.Draw();  // the kept translation moves it off the window
  EXPECT_TRUE(tex.GetQueuedOps().empty());
  EXPECT_EQ(Gl().ReadPixel(W / 2, H / 2), (Rgba{0, 0, 0, 255}));
  tex.Draw();
  // White times the colour is the colour itself; the tolerance of 1 allows for rounding in the
  // blend.
  EXPECT_TRUE(zvtest::Near(Gl().ReadPixel(W / 2, H / 2), Rgba{0, 128, 255, 255}, 1));
}

TEST_F(DrawTest, GivenTexturesStayTheirMakersOwnedOnesAreDeleted) {
  zvtest::TempDir dir;
  const std::string file = dir.Write("p.png", zvtest::EncodePng(PngOf(2, 2, PNG_COLOR_TYPE_GRAY, {1, 2, 3, 4})));
  GLuint given = 0;
  glGenTextures(1, &given);
  // glGenTextures only reserves a name. glIsTexture answers true once the name has been bound, so
  // without this the later checks would fail for a texture nobody deleted.
  GLBindTexture2D(given);
  GLTex tex;
  ASSERT_TRUE(tex.Open(file));
  const GLuint owned = tex.GetTexture();
  ASSERT_TRUE(glIsTexture(owned));
  tex.SetTexture(given);
  EXPECT_FALSE(glIsTexture(owned));
  EXPECT_EQ(tex.GetTexture(), given);
  EXPECT_FALSE(tex.OwnsTexture());
  EXPECT_TRUE(tex.IsShown());
  tex.Release();
  EXPECT_TRUE(glIsTexture(given));
  EXPECT_EQ(tex.GetTexture(), 0u);
  {
    // The destructor has to respect the ownership as well, not just Release.
    GLTex other;
    other.SetTexture(given);
  }
  EXPECT_TRUE(glIsTexture(given));
  glDeleteTextures(1, &given);
  // After deleting a texture directly, the cache must be told, or it may go on treating the name
  // as bound.
  GLForgetTexture(given);
}

TEST_F(DrawTest, FailedOpensShowNothing) {
  zvtest::TempDir dir;
  GLTex fresh;
  EXPECT_FALSE(fresh.Open(dir.Path() / "missing.png"));
  EXPECT_FALSE(fresh.IsShown());
  EXPECT_EQ(fresh.GetTexture(), 0u);

  GLTex reopened;
  ASSERT_TRUE(reopened.Open(dir.Write("ok.png", zvtest::EncodePng(PngOf(2, 2, PNG_COLOR_TYPE_GRAY, {1, 2, 3, 4})))));
  const GLuint old = reopened.GetTexture();
  // These four bytes are only the start of the PNG signature, so the file exists but cannot be
  // decoded. The failed Open must also give up the picture shown before.
  EXPECT_FALSE(reopened.Open(dir.Write("bad.png", Bytes{0x89, 'P', 'N', 'G'})));
  EXPECT_FALSE(glIsTexture(old));
  EXPECT_EQ(reopened.GetTexture(), 0u);
  EXPECT_FALSE(reopened.IsShown());
  SetFullQuad(&reopened);
  reopened.Draw();
  EXPECT_EQ(Gl().ReadPixel(W / 2, H / 2), (Rgba{0, 0, 0, 255}));
}

TEST_F(DrawTest, DeletedTexturesAreForgottenByTheStateCache) {
  // Deleting the bound texture leaves 0 bound. Had the cache kept believing
  // the old name bound, a name handed out again would never be bound.
  zvtest::TempDir dir;
  const std::string file = dir.Write("p.png", zvtest::EncodePng(PngOf(2, 2, PNG_COLOR_TYPE_GRAY, {1, 2, 3, 4})));
  // Each round deletes the texture by another route: Release, replacement by texture 0, or the
  // destructor.
  for (int how = 0; how < 3; ++how) {
    GLuint name = 0;
    {
      GLTex tex;
      ASSERT_TRUE(tex.Open(file));
      name = tex.GetTexture();
      if (how == 0) tex.Release();
      if (how == 1) tex.SetTexture(0);
    }  // how == 2: the destructor
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    ASSERT_EQ(bound, 0) << how;
    // Goes through the cache on purpose. If it still held this name the call would be skipped and
    // the query below would return 0.
    GLBindTexture2D(name);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), name) << how;
    GLBindTexture2D(0);
    glDeleteTextures(1, &name);
    GLForgetTexture(name);
  }
}

TEST_F(DrawTest, ImagesDrawAtAWindowPositionInAnyDepth) {
  zvtest::TempDir dir;
  const uint8_t grey[4][4] = {{30}, {90}, {160}, {230}};
  GLImage image;
  ASSERT_TRUE(image.Load(dir.Write("g.png", zvtest::EncodePng(PngOf(16, 16, PNG_COLOR_TYPE_GRAY, QuadrantRows(1, grey)))).c_str()));
  EXPECT_EQ(image.GetGLFormat(), static_cast<GLenum>(GL_RGB));
  // At zoom 1 the picture covers columns 10 to 25 and rows 20 to 35. Pixel (12, 22) is 2 in from
  // the lower left corner, and (23, 33) is 13 in, past the middle at 8.
  image.DrawAtWindow(10, 20, 1, 1);
  EXPECT_EQ(Gl().ReadPixel(12, 22), (Rgba{160, 160, 160, 255}));  // bottom left quadrant
  EXPECT_EQ(Gl().ReadPixel(23, 33), (Rgba{90, 90, 90, 255}));     // top right
  EXPECT_EQ(Gl().ReadPixel(27, 22), (Rgba{0, 0, 0, 255}));        // beyond its 16 pixels
  // Stretched to 64 x 32, it covers columns 100 to 163 and rows 100 to 131, with the middle at
  // (132, 116). So (160, 125) is top right and column 166 is outside.
  image.DrawAtWindowSized(100, 100, 64, 32);
  EXPECT_EQ(Gl().ReadPixel(160, 125), (Rgba{90, 90, 90, 255}));
  EXPECT_EQ(Gl().ReadPixel(166, 125), (Rgba{0, 0, 0, 255}));
}

TEST_F(DrawTest, ImagesNotInTheirDrawingFormatDrawNothing) {
  // The readers GLImage inherits keep the stored layout; drawing it as RGB(A)
  // would read past the pixels.
  zvtest::TempDir dir;
  const uint8_t grey[4][4] = {{30}, {90}, {160}, {230}};
  const std::string greyPng =
      dir.Write("g.png", zvtest::EncodePng(PngOf(16, 16, PNG_COLOR_TYPE_GRAY, QuadrantRows(1, grey))));
  const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255}};
  const std::string rgbaPng =
      dir.Write("c.png", zvtest::EncodePng(PngOf(16, 16, PNG_COLOR_TYPE_RGB_ALPHA, QuadrantRows(4, colours))));
  struct Case {
    const char* name;
    // Takes the grey path first and the RGBA path second. Lambdas without captures convert to this
    // plain function pointer.
    bool (*load)(GLImage*, const std::string&, const std::string&);
  };
  const Case cases[] = {
      {"grey through LoadPng", [](GLImage* i, const std::string& g, const std::string&) { return i->LoadPng(g.c_str()); }},
      {"grey after an RGBA load", [](GLImage* i, const std::string& g, const std::string& c) {
         // The RGBA load comes first to leave a drawable format behind, which must not be applied
         // to the grey pixels: they take 256 bytes where RGBA needs 1024.
         return i->Load(c.c_str()) && i->LoadPng(g.c_str());
       }},
  };
  for (const Case& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    GLImage image;
    ASSERT_TRUE(c.load(&image, greyPng, rgbaPng)) << c.name;
    image.DrawAtWindow(10, 20, 1, 1);
    image.DrawAtRasterSized(0, 0, 64, 64);
    EXPECT_EQ(Gl().ReadPixel(12, 22), (Rgba{0, 0, 0, 255})) << c.name;
    // With identity matrices, raster position (0, 0) is the window's centre (160, 240), so a 64 x
    // 64 picture drawn there would cover this pixel.
    EXPECT_EQ(Gl().ReadPixel(W / 2 + 20, H / 2 + 20), (Rgba{0, 0, 0, 255})) << c.name;
  }
}

}  // namespace
