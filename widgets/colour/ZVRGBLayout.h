#pragma once
// Where the RGB control puts its parts, in pixels from the control's
// top-left corner (y downwards), from the layout metrics and the sizes of
// the RGB skin's sprites: the saturation bar on top, the spectrum under it,
// the luminosity slider between its two icons, two rows of six presets
// between two pairs of separator lines, the switch at the bottom.
//
// Threads: GL-free and stateless; any thread.
#include "framework/gl/GLRect.h"
#include "widgets/skin/ZVRGBSkin.h"

struct ZVRGBLayout {
  static constexpr int PRESET_COUNT = 12;
  static constexpr int PRESETS_A_ROW = 6;
  static constexpr int SWITCH_HEIGHT = 48;
  static constexpr int SPECTRUM_GAP = 2;  // between the bar and the spectrum

  GLRect saturation;
  GLRect spectrum;
  GLRect luminosityMin;
  GLRect luminosityMax;
  GLRect slider;
  GLRect presets[PRESET_COUNT];
  GLRect switchRect;
  int lines[4];  // pixel rows of the separators: light, dark, light, dark

  // width: the control's, in which the preset rows stand centred;
  // spectrumHeight, innerWidth (which spaces the presets), sliderHeight and
  // switchWidth: the layout metrics; rects: the skin's.
  static ZVRGBLayout Compute(int width, int spectrumHeight, int innerWidth, int sliderHeight,
                             int switchWidth, const ZVSkinRect rects[RGB_SLOT_COUNT]);
  // Compute with the layout metrics, the control's width and the loaded skin.
  static ZVRGBLayout Current(int width);
};
