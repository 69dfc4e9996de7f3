#pragma once
// The global text scale: the window passes set it to (screen height / window
// height, the same, 1) while they paint a window, so text keeps its pixel size
// in any window; GLText applies it around its glyphs. Render thread only.

struct GLTextScale {
  float x = 1, y = 1, z = 1;
  bool on = false;
};

extern GLTextScale g_text_scale;

// Any factor <= 0, or all three exactly 1, turn the scale off (1, 1, 1);
// otherwise the factors are stored and the scale is on.
void SetTextScale(float x, float y, float z);
