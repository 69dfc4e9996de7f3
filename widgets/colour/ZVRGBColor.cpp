// The RGB control's colour arithmetic: bytes, floats and HSL. Bytes come
// back truncated, so a round trip can lower a channel by one step.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "widgets/colour/ZVRGB.h"

namespace {

// Neighbouring byte values lie about 0.0039 apart, so among colours read from bytes only equal
// channels count as grey.
constexpr float kGreyDelta = 0.00001f;

// Truncates: 0.5 gives 127.5 and so 127. The mask wraps and does not clamp, so v has to stay
// within [0, 1].
uint8_t ToByte(float v) { return static_cast<uint8_t>(static_cast<int>(v * 255) & 0xFF); }

}  // namespace

HSLColor ZVRGB::BytesToHSL(const uint8_t rgba[4]) {
  return RGBToHSL(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
}

HSLColor ZVRGB::RGBToHSL(float r, float g, float b, float a) {
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  HSLColor out{0, (max + min) / 2, 0, a};
  const float d = max - min;
  // Leaving here for greys also keeps the divisions below from a zero divisor, which black and
  // white would give.
  if (std::fabs(d) < kGreyDelta) return out;
  out.s = out.l < 0.5f ? d / (max + min) : d / (2 - max - min);
  const float rc = (max - r) / d, gc = (max - g) / d, bc = (max - b) / d;
  float h;
  if (r == max) {
    h = bc - gc;
  } else if (g == max) {
    h = 2 + rc - bc;
  } else {
    h = 4 + gc - rc;
  }
  h *= 60;
  // Red with more blue than green comes out negative: (1, 0, 0.5) gives -30, stored as 330.
  if (h < 0) h += 360;
  out.h = h;
  return out;
}

float ZVRGB::HueToChannel(float m1, float m2, float hue) {
  // One turn is enough, as callers pass a hue at most 120 degrees outside the circle.
  if (hue > 360) {
    hue -= 360;
  } else if (hue < 0) {
    hue += 360;
  }
  if (hue < 60) return m1 + (m2 - m1) * hue / 60;
  if (hue < 180) return m2;
  if (hue < 240) return m1 + (m2 - m1) * (240 - hue) / 60;
  return m1;
}

void ZVRGB::HSLToRGB(const HSLColor& hsl, float out[4]) {
  const float l = hsl.l, s = hsl.s;
  out[3] = hsl.a;
  if (s == 0) {
    out[0] = out[1] = out[2] = l;
    return;
  }
  // Hue 30, s 1, l 0.5 give m2 = 1 and m1 = 0; red is read at 150 (1), green at 30 (0.5), blue at
  // -90, wrapped to 270 (0).
  const float m2 = l <= 0.5f ? l * (1 + s) : l + s - l * s;
  const float m1 = 2 * l - m2;
  out[0] = HueToChannel(m1, m2, hsl.h + 120);
  out[1] = HueToChannel(m1, m2, hsl.h);
  out[2] = HueToChannel(m1, m2, hsl.h - 120);
}

void ZVRGB::HSLToBytes(const HSLColor& hsl, uint8_t out[4]) {
  float rgba[4];
  HSLToRGB(hsl, rgba);
  for (int i = 0; i < 4; ++i) out[i] = ToByte(rgba[i]);
}

void ZVRGB::SaturatedColor(const HSLColor& hsl, uint8_t out[4]) {
  HSLColor saturated = hsl;
  saturated.s = 1;
  HSLToBytes(saturated, out);
}

bool ZVRGB::SameColor(const uint8_t* stored, int length, const uint8_t color[4]) {
  // A null or short stored value counts as different, so Send goes ahead.
  return stored != nullptr && length >= 4 && std::memcmp(stored, color, 4) == 0;
}
