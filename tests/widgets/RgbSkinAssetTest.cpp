// The RGB control's atlas at its narrowest and its hue spectrum.
#include "framework/gl/VImage.h"
#include "tests/widgets/SkinAssetSupport.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/colour/ZVRGB.h"
#include "widgets/colour/ZVRGBLayout.h"
#include "widgets/skin/ZVRGBSkin.h"
#include "widgets/colour/ZVRGBSpectrum.h"

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace skinasset;

// The RGB control's atlas at its narrowest (320 x 480: control and preset
// rows 262 wide) and its spectrum picture.
TEST(RgbSkin, PresetsFitSixARowAndTheBandsHoldTheirSprites) {
  ComputeLayout(320, 480);
  Skin skin;
  ASSERT_TRUE(skin.Load("rgb.xml"));
  std::vector<std::string> names;
  for (const auto& [path, r] : skin.Rects()) names.push_back(path);
  EXPECT_EQ(names, (std::vector<std::string>{"preset_select", "preset_shadow", "preset", "preset_candy",
                                             "preset_void", "saturation_cursor", "luminosity_min",
                                             "luminosity_max"}));
  Rect select = skin.At("preset_select");
  EXPECT_LE(select.W(), 39);
  for (const char* p : {"preset_shadow", "preset", "preset_candy", "preset_void"}) {
    EXPECT_EQ(skin.At(p).W(), select.W()) << p;  // every preset quad fills the preset window
    EXPECT_EQ(skin.At(p).H(), select.H()) << p;
  }
  const int inner = g_rgb_inner_width, band = g_rgb_preset_band;
  int gap = ((inner / 6) - select.W() - 4) >> 1;
  EXPECT_GE(gap, 0);
  EXPECT_GE((inner - 6 * select.W() - 5 * gap) >> 1, 0);
  int g2 = ((band >> 1) - select.H()) >> 1;
  EXPECT_GE(g2, 0);
  EXPECT_LE(4 + g2 + 2 * select.H() + g2, band - 2);  // both rows above the lower separator
  EXPECT_LE(skin.At("saturation_cursor").H(), g_rgb_saturation_height);
  Rect lum = skin.At("luminosity_min");
  EXPECT_LE(lum.H(), g_rgb_slider_band);
  EXPECT_GT(inner - 2 * (lum.W() + 10), inner / 2);  // the slider keeps most of the band
}

TEST(RgbSkin, SpectrumIsRgbaWithEveryHueAlongItsBottomRow) {
  VImage image;
  ASSERT_TRUE(image.Load(ZV_DATA_DIR "/spectrum.vpg"));
  // The spectrum reads its pixels four bytes a column.
  ASSERT_EQ(image.GetLayout(), VPixelLayout::Rgba);
  ASSERT_EQ(image.GetBitsPerPixel(), 32);
  const int w = image.GetWidth();
  ASSERT_GE(w, 180);
  auto at = [&](int x) { return image.GetPixels() + 4 * x; };  // row 0: the bottom row
  struct Hue { double where; uint8_t r, g, b; } hues[] = {
      {0, 255, 0, 0}, {1 / 6.0, 255, 255, 0}, {2 / 6.0, 0, 255, 0}, {3 / 6.0, 0, 255, 255},
      {4 / 6.0, 0, 0, 255}, {5 / 6.0, 255, 0, 255}};
  for (const Hue& h : hues) {
    const uint8_t* p = at(int(h.where * (w - 1) + 0.5));
    EXPECT_NEAR(p[0], h.r, 8) << h.where;
    EXPECT_NEAR(p[1], h.g, 8) << h.where;
    EXPECT_NEAR(p[2], h.b, 8) << h.where;
    EXPECT_EQ(p[3], 255);
  }
}

// The skin as the control reads it: every rectangle inside the picture,
// the sprites within the sizes the layout leaves them.
ZVSkinRect g_read[RGB_SLOT_COUNT];

void ReadGeneratedRGBSkin() {
  VTagDocument doc;
  ASSERT_TRUE(doc.LoadText(ZV_DATA_DIR "/rgb.xml"));
  VImage picture;
  ASSERT_TRUE(picture.Load(ZV_DATA_DIR "/rgb.vpg"));
  ZVReadRGBSkin(doc.GetText(), picture.GetWidth(), picture.GetHeight(), g_read);
  for (int i = 0; i < RGB_SLOT_COUNT; ++i) {
    const ZVSkinRect& r = g_read[i];
    EXPECT_GT(r.Width(), 0) << kRGBSlotNames[i];
    EXPECT_GT(r.Height(), 0) << kRGBSlotNames[i];
    EXPECT_LE(r.x1, picture.GetWidth()) << kRGBSlotNames[i];
    EXPECT_LE(r.y1, picture.GetHeight()) << kRGBSlotNames[i];
  }
}

TEST(RgbSkin, TheControlsReaderFindsEverySpriteWithinItsSize) {
  ReadGeneratedRGBSkin();
  EXPECT_LE(g_read[RGB_PRESET_SELECT].Width(), 39);
  EXPECT_LE(g_read[RGB_PRESET_SELECT].Height(), 60);
  EXPECT_LE(g_read[RGB_SATURATION_CURSOR].Height(), 41);
  EXPECT_LE(g_read[RGB_LUMINOSITY_MIN].Height(), 60);
  EXPECT_LE(g_read[RGB_LUMINOSITY_MAX].Height(), 60);
}

TEST(RgbSkin, SpectrumColumnsFollowTheHueAcrossThePicture) {
  VImage image;
  ASSERT_TRUE(image.Load(ZV_DATA_DIR "/spectrum.vpg"));
  ASSERT_TRUE(image.ConvertToRgb());
  const int w = image.GetWidth();
  EXPECT_EQ(w, 512);
  for (int x = 0; x < w; x += 7) {
    uint8_t c[4];
    ASSERT_TRUE(ZVRGBSpectrum::ColumnColor(image, x, c));
    const HSLColor hsl = ZVRGB::BytesToHSL(c);
    const float expected = 360.0f * x / w;
    float d = std::fabs(hsl.h - expected);
    d = std::fmin(d, 360 - d);  // 359 and 1 are 2 degrees apart
    EXPECT_LE(d, 2.0f) << "column " << x << " hue " << hsl.h;
    EXPECT_NEAR(hsl.s, 1.0f, 0.02f) << "column " << x;
  }
}

bool Inside(const GLRect& in, const GLRect& out) {
  return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}
bool Apart(const GLRect& a, const GLRect& b) {
  return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

struct Screen {
  int width, height;
};

class RgbLayout : public ::testing::TestWithParam<Screen> {
 protected:
  // The layout of a control g_rgb_width wide on the case's screen, with the
  // generated skin as the control reads it.
  static ZVRGBLayout Layout() {
    ComputeLayout(GetParam().width, GetParam().height);
    ReadGeneratedRGBSkin();
    return ZVRGBLayout::Compute(g_rgb_width, g_spectrum_height, g_rgb_inner_width, g_slider_height,
                                g_switch_width, g_read);
  }
};

// Every part inside the control, and none over another: the slider, made
// after them, would take the presses of the spectrum and the presets.
TEST_P(RgbLayout, PartsStayInsideTheControlAndApart) {
  const ZVRGBLayout l = Layout();
  const int W = g_rgb_width;
  const GLRect control{0, 0, W, g_rgb_height};
  const GLRect band{0, l.spectrum.bottom, W, l.lines[0]};
  const GLRect presetBand{0, l.lines[1] + 1, W, l.lines[2]};
  EXPECT_TRUE(Inside(l.saturation, control));
  EXPECT_TRUE(Inside(l.spectrum, control));
  EXPECT_TRUE(Apart(l.saturation, l.spectrum));
  for (const GLRect* r : {&l.slider, &l.luminosityMin, &l.luminosityMax}) {
    EXPECT_TRUE(Inside(*r, band)) << r->left << "," << r->top << " " << r->right << "," << r->bottom;
  }
  EXPECT_TRUE(Apart(l.slider, l.luminosityMin));
  EXPECT_TRUE(Apart(l.slider, l.luminosityMax));
  for (int i = 0; i < ZVRGBLayout::PRESET_COUNT; ++i) {
    EXPECT_TRUE(Inside(l.presets[i], presetBand)) << "preset " << i;
    for (int j = 0; j < i; ++j) EXPECT_TRUE(Apart(l.presets[i], l.presets[j])) << i << " " << j;
  }
  EXPECT_TRUE(Inside(l.switchRect, control));
  EXPECT_GT(l.switchRect.top, l.lines[3]);
  EXPECT_EQ(l.switchRect.bottom, g_rgb_height);
}

// Both preset rows centred in the control: as much room left of the first
// preset as right of the last, a pixel more on one side when it is odd.
TEST_P(RgbLayout, PresetRowsStandCentredInTheControl) {
  const ZVRGBLayout l = Layout();
  const int W = g_rgb_width;
  for (int first = 0; first < ZVRGBLayout::PRESET_COUNT; first += ZVRGBLayout::PRESETS_A_ROW) {
    const int left = l.presets[first].left;
    const int right = W - l.presets[first + ZVRGBLayout::PRESETS_A_ROW - 1].right;
    EXPECT_LE(std::abs(left - right), 1) << "row of " << first << ": " << left << " | " << right;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, RgbLayout,
                         ::testing::Values(Screen{320, 480}, Screen{480, 800}, Screen{600, 1000}));

// The function atlas's switch picture is drawn at its pixel size: it must fit
// the weekly program's 33 x 42 switch (normal size) and the RGB control's
// 48-pixel-high one (both sizes).
TEST(RgbSkin, TheSwitchPictureFitsTheProgramsAndTheRGBsSwitches) {
  struct Form {
    const char* xml;
    int width, height;
    bool program;
  } forms[] = {{"func.xml", 320, 480, true}, {"func_big.xml", 480, 800, false}};
  for (const Form& f : forms) {
    ComputeLayout(f.width, f.height);
    VTagDocument doc;
    ASSERT_TRUE(doc.LoadText(std::string(ZV_DATA_DIR) + "/" + f.xml)) << f.xml;
    ZVSkinRect rects[FUNC_SLOT_COUNT];
    ZVReadFuncAtlas(doc.GetText(), rects);
    for (int slot : {FUNC_SWITCH_OFF, FUNC_SWITCH_ON}) {
      const ZVSkinRect& r = rects[slot];
      EXPECT_GT(r.Width(), 0) << f.xml;
      EXPECT_LE(r.Height(), ZVRGBLayout::SWITCH_HEIGHT) << f.xml;
      EXPECT_LE(r.Width(), g_switch_width) << f.xml;
      if (f.program) {
        EXPECT_LE(r.Width(), 33) << f.xml;
        EXPECT_LE(r.Height(), 42) << f.xml;
      }
    }
  }
}

}  // namespace
