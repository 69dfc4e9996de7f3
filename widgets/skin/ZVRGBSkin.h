#pragma once
// The RGB control's skin: one picture ("rgb.vpg") and its description
// ("rgb.xml"), shared by every RGB control and its pickers and presets.
// There is no "_big" pair: the control's parts keep their pixel sizes.
//
// The description is tagged text: a root `gfx_elements` holding the eight
// elements of ZVRGBSlot by name, each with the leaves x, y, x1, y1 (picture
// pixels, y from the top, x1 and y1 exclusive). A missing element or leaf
// reads as 0.
//
// Threads: ZVReadRGBSkin is GL-free and may run on any thread. ZVLoadRGBSkin,
// ZVReleaseRGBSkin and the tables are the render thread's (the control loads
// and reads them in OnCreate); no lock.
#include <string>

#include "framework/gl/GLTex.h"
#include "widgets/skin/ZVWinSkin.h"

enum ZVRGBSlot {
  RGB_PRESET_SELECT,   // frame under a pressed preset; its size is every preset's
  RGB_PRESET_SHADOW,   // under a preset that holds a colour
  RGB_PRESET,          // a preset's fill, tinted with its colour
  RGB_PRESET_CANDY,    // gloss over the fill
  RGB_PRESET_VOID,     // a preset that holds no colour
  RGB_SATURATION_CURSOR,
  RGB_LUMINOSITY_MIN,  // its size is both icons'
  RGB_LUMINOSITY_MAX,
  RGB_SLOT_COUNT
};

// The atlas texture. Never destroyed by a static destructor (no GL call at
// exit): the render thread releases it with ZVReleaseRGBSkin.
extern GLTex& g_rgb_atlas;
extern ZVSkinRect g_rgb_rects[RGB_SLOT_COUNT];
extern ZVSkinUV g_rgb_uvs[RGB_SLOT_COUNT];

// The element names of the description, in slot order.
extern const char* const kRGBSlotNames[RGB_SLOT_COUNT];

// The description's text into rects (zeroed first), each rectangle kept
// inside a picture of width x height (a reversed one becomes empty).
void ZVReadRGBSkin(const std::string& text, int width, int height,
                   ZVSkinRect rects[RGB_SLOT_COUNT]);

// Render thread. True when the skin is loaded, now or by an earlier control.
// Loaded means both files: a description that fails leaves the atlas without
// a texture, so the next control tries both again.
bool ZVLoadRGBSkin();
// Render thread, context current, once every RGB control is gone: deletes
// the atlas texture and zeroes the tables, so the next control loads afresh.
void ZVReleaseRGBSkin();
