// The RGB control's colour arithmetic, without OpenGL: tables of known
// conversions, the edges of each step, and every 24-bit colour's round trip.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "widgets/colour/ZVRGB.h"

namespace {

struct Known {
  uint8_t rgba[4];
  float h, l, s;
};

// Known colours with their HSL, and the bytes coming back.
const Known kKnown[] = {
    {{255, 0, 0, 255}, 0, 0.5f, 1},       {{0, 255, 0, 255}, 120, 0.5f, 1},
    {{0, 0, 255, 255}, 240, 0.5f, 1},     {{255, 255, 0, 255}, 60, 0.5f, 1},
    {{0, 255, 255, 255}, 180, 0.5f, 1},   {{255, 0, 255, 255}, 300, 0.5f, 1},
    {{0, 0, 0, 255}, 0, 0, 0},            {{255, 255, 255, 255}, 0, 1, 0},
    {{128, 128, 128, 0}, 0, 128 / 255.0f, 0},  // grey: no hue, no saturation
    {{255, 0, 128, 255}, 329.882f, 0.5f, 1},   // red is largest, blue above green
    {{64, 32, 32, 255}, 0, 48 / 255.0f, 1 / 3.0f},
};

TEST(RGBColor, KnownColoursConvertBothWays) {
  for (const Known& k : kKnown) {
    const HSLColor hsl = ZVRGB::BytesToHSL(k.rgba);
    EXPECT_NEAR(hsl.h, k.h, 0.01f) << int(k.rgba[0]) << "," << int(k.rgba[1]) << "," << int(k.rgba[2]);
    EXPECT_NEAR(hsl.l, k.l, 1e-5f);
    EXPECT_NEAR(hsl.s, k.s, 1e-5f);
    EXPECT_FLOAT_EQ(hsl.a, k.rgba[3] / 255.0f);
  }
  // Pure red comes back unchanged.
  uint8_t back[4];
  ZVRGB::HSLToBytes(ZVRGB::BytesToHSL(kKnown[0].rgba), back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>({255, 0, 0, 255}));
}

TEST(RGBColor, HueToChannelWrapsOnceAndFollowsItsFourSteps) {
  struct Case {
    float hue, expected;
  } cases[] = {
      {0, 0.2f},     {30, 0.5f},  {59.999f, 0.79999f}, {60, 0.8f},  {179.9f, 0.8f},
      {180, 0.8f},   {210, 0.5f}, {240, 0.2f},         {300, 0.2f}, {360, 0.2f},
      {390, 0.5f},   // above 360: loses 360 once
      {-30, 0.2f},   // below 0: gains 360 (330)
      {-150, 0.5f},  // 210
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ZVRGB::HueToChannel(0.2f, 0.8f, c.hue), c.expected, 1e-4f) << c.hue;
  }
}

TEST(RGBColor, HSLToRGBTakesTheGreyOfZeroSaturationAndCopiesAlpha) {
  float out[4];
  ZVRGB::HSLToRGB(HSLColor{200, 0.3f, 0, 0.25f}, out);
  EXPECT_FLOAT_EQ(out[0], 0.3f);
  EXPECT_FLOAT_EQ(out[1], 0.3f);
  EXPECT_FLOAT_EQ(out[2], 0.3f);
  EXPECT_FLOAT_EQ(out[3], 0.25f);
  // Above half luminosity m2 = l + s - l s.
  ZVRGB::HSLToRGB(HSLColor{0, 0.75f, 1, 1}, out);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_FLOAT_EQ(out[2], 0.5f);
}

TEST(RGBColor, SaturatedColourKeepsHueAndLuminosity) {
  const uint8_t pink[4] = {192, 128, 128, 255};
  uint8_t out[4];
  ZVRGB::SaturatedColor(ZVRGB::BytesToHSL(pink), out);
  // Above half luminosity m2 = l + 1 - l comes out just under 1: truncated,
  // the strongest channel is a step short.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>({254, 65, 65, 255}));
  // A grey's bytes give hue 0: a red of its luminosity (128 is just above
  // half: m1 = 2 l - 1 is one step); given a hue, the same grey takes it.
  const uint8_t grey[4] = {128, 128, 128, 255};
  HSLColor blueGrey = ZVRGB::BytesToHSL(grey);
  ZVRGB::SaturatedColor(blueGrey, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>({254, 1, 1, 255}));
  blueGrey.h = 240;
  ZVRGB::SaturatedColor(blueGrey, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>({1, 1, 254, 255}));
}

TEST(RGBColor, SameColourNeedsFourStoredBytesThatMatch) {
  const uint8_t c[4] = {1, 2, 3, 4};
  const uint8_t stored[5] = {1, 2, 3, 4, 9};
  EXPECT_TRUE(ZVRGB::SameColor(stored, 5, c));
  EXPECT_TRUE(ZVRGB::SameColor(stored, 4, c));
  EXPECT_FALSE(ZVRGB::SameColor(stored, 3, c));
  EXPECT_FALSE(ZVRGB::SameColor(nullptr, 4, c));
  const uint8_t other[4] = {1, 2, 3, 5};
  EXPECT_FALSE(ZVRGB::SameColor(other, 4, c));
}

// Every colour: the HSL lies in range, and the way back lowers a channel by
// at most one step and never raises one.
TEST(RGBColor, EveryColourRoundTripsAtMostOneStepLower) {
  int lowered = 0, failures = 0;
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        const uint8_t c[4] = {uint8_t(r), uint8_t(g), uint8_t(b), 255};
        const HSLColor hsl = ZVRGB::BytesToHSL(c);
        uint8_t back[4];
        ZVRGB::HSLToBytes(hsl, back);
        bool ok = hsl.h >= 0 && hsl.h < 360 && hsl.l >= 0 && hsl.l <= 1 && hsl.s >= 0 &&
                  hsl.s <= 1 && back[3] == 255;
        for (int i = 0; i < 3; ++i) {
          ok = ok && back[i] <= c[i] && c[i] - back[i] <= 1;
          lowered += back[i] != c[i];
        }
        if (!ok && ++failures <= 5) {
          ADD_FAILURE() << r << "," << g << "," << b << " -> h " << hsl.h << " l " << hsl.l
                        << " s " << hsl.s << " -> " << int(back[0]) << "," << int(back[1]) << ","
                        << int(back[2]);
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(lowered, 0);  // truncation does lower some
}

}  // namespace
