// The RGB control's atlas at its narrowest and its hue spectrum.
#include "framework/gl/VImage.h"
#include "tests/widgets/SkinAssetSupport.h"
#include "widgets/ZVLayout.h"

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

}  // namespace
