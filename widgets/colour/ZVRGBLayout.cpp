#include "widgets/colour/ZVRGBLayout.h"

#include <algorithm>

#include "widgets/skin/ZVLayout.h"

namespace {

GLRect At(int x, int y, int w, int h) { return GLRect{x, y, x + w, y + h}; }

GLRect Centred(int cx, int cy, int w, int h) { return At(cx - w / 2, cy - h / 2, w, h); }

}  // namespace

ZVRGBLayout ZVRGBLayout::Compute(int width, int spectrumHeight, int innerWidth, int sliderHeight,
                                 int switchWidth, const ZVSkinRect rects[RGB_SLOT_COUNT]) {
  const int W = width, S = spectrumHeight;
  const int bar = g_rgb_saturation_height, band = g_rgb_slider_band, presets = g_rgb_preset_band;
  ZVRGBLayout out{};
  out.saturation = At(0, 0, W, bar);
  out.spectrum = At(0, bar + SPECTRUM_GAP, W, S);

  const int wi = rects[RGB_LUMINOSITY_MIN].Width(), hi = rects[RGB_LUMINOSITY_MIN].Height();
  const int iconY = S + bar + 34;
  out.luminosityMin = Centred((wi >> 1) + 10, iconY, wi, hi);
  out.luminosityMax = Centred(W - ((wi >> 1) + 10), iconY, wi, hi);
  // The metric slider height is taller than the band on big screens; it
  // would reach over the spectrum and the presets and take their presses.
  const int sh = std::min(sliderHeight, band);
  const int m = wi + 10;
  out.slider = At(m, S + bar + ((band - sh) >> 1) + 2, W - 2 * m, sh);

  const int top = S + bar + band;
  out.lines[0] = top + 2;
  out.lines[1] = top + 3;
  out.lines[2] = top + presets + 2;
  out.lines[3] = top + presets + 3;

  const int wp = rects[RGB_PRESET_SELECT].Width(), hp = rects[RGB_PRESET_SELECT].Height();
  const int A = innerWidth;
  const int gap = ((A / PRESETS_A_ROW) - wp - 4) >> 1;
  // Centred in the control, not in the band: on big screens the band is
  // wider than the control, and the rows stood off to the right.
  const int x0 = (W - PRESETS_A_ROW * wp - (PRESETS_A_ROW - 1) * gap) >> 1;
  const int g2 = ((presets >> 1) - hp) >> 1;
  const int row0 = top + g2 + 4;
  for (int i = 0; i < PRESET_COUNT; ++i) {
    const int column = i % PRESETS_A_ROW;
    const int y = i < PRESETS_A_ROW ? row0 : row0 + hp + g2;
    out.presets[i] = At(x0 + column * (wp + gap), y, wp, hp);
  }
  out.switchRect = At((W - switchWidth) >> 1, top + presets + 6, switchWidth, SWITCH_HEIGHT);
  return out;
}

ZVRGBLayout ZVRGBLayout::Current(int width) {
  return Compute(width, g_spectrum_height, g_rgb_inner_width, g_slider_height, g_switch_width,
                 g_rgb_rects);
}
