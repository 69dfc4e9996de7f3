#pragma once
// The function atlas: one picture (g_func_image_file) and its description
// (g_func_xml_file) from which every device control and the loading spinner
// of the camera and web views draw. The tables hold 27 rectangles in slot
// order; a control takes its off picture from an element's `off` rectangle
// and its on picture from its `on` rectangle.
//
// The description is tagged text read with VTagDocument's textual search:
// every element is searched in the root `gfx_elements`, every rectangle in
// its element and every leaf in its rectangle, so the order of siblings does
// not matter. Rectangles are x, y, x1, y1 in picture pixels, y from the top.
//   gfx_elements { plus minus hand switch power psw_switch pulse gfxinfo
//     arrow_down arrow_up scene seeker {off on}  slider {sli_cursor sli_bar}
//     load_video {x y x1 y1} }
// A missing element, rectangle or leaf gives a zero rectangle: an invisible
// picture.
//
// Threads: ZVReadFuncAtlas, ZVClampFuncRects and ZVComputeFuncUV are GL-free
// and may run on any thread. LoadFuncAtlasFiles, ZVReleaseFuncAtlas and the
// tables are the render thread's (controls load and read them in OnCreate);
// no lock.
#include <string>

#include "framework/gl/GLTex.h"
#include "widgets/skin/ZVWinSkin.h"

enum ZVFuncSlot {
  FUNC_PLUS_OFF, FUNC_PLUS_ON,
  FUNC_MINUS_OFF, FUNC_MINUS_ON,
  FUNC_HAND_OFF, FUNC_HAND_ON,
  FUNC_SWITCH_OFF, FUNC_SWITCH_ON,
  FUNC_POWER_OFF, FUNC_POWER_ON,
  FUNC_PSW_SWITCH_ON, FUNC_PSW_SWITCH_OFF,  // on first for these three
  FUNC_PULSE_OFF, FUNC_PULSE_ON,
  FUNC_GFXINFO_OFF, FUNC_GFXINFO_ON,
  FUNC_ARROW_DOWN_OFF, FUNC_ARROW_DOWN_ON,
  FUNC_ARROW_UP_OFF, FUNC_ARROW_UP_ON,
  FUNC_SLIDER_CURSOR, FUNC_SLIDER_BAR,
  FUNC_SCENE_ON, FUNC_SCENE_OFF,
  FUNC_SEEKER_ON, FUNC_SEEKER_OFF,
  FUNC_LOAD_VIDEO,
  FUNC_SLOT_COUNT
};

// The atlas texture. Never destroyed by a static destructor (no GL call at
// exit): the render thread releases it with ZVReleaseFuncAtlas.
extern GLTex& g_func_atlas;
extern ZVSkinRect g_func_rects[FUNC_SLOT_COUNT];
extern ZVSkinUV g_func_uv[FUNC_SLOT_COUNT];

// The description's text into rects (zeroed first).
void ZVReadFuncAtlas(const std::string& text, ZVSkinRect rects[FUNC_SLOT_COUNT]);
// Keeps every rectangle inside a picture of width x height (a hostile value
// would give a picture far outside the control, and x1 - x could overflow);
// a reversed rectangle becomes empty.
void ZVClampFuncRects(ZVSkinRect rects[FUNC_SLOT_COUNT], int width, int height);
// Texture rectangles for a texture of texWidth x texHeight holding a picture
// imageHeight rows high; all zero for a texture side of 0.
void ZVComputeFuncUV(const ZVSkinRect rects[FUNC_SLOT_COUNT], unsigned texWidth,
                     unsigned texHeight, unsigned imageHeight, ZVSkinUV uv[FUNC_SLOT_COUNT]);

// Render thread. Reads the description and opens the picture into atlas,
// then fills g_func_rects and g_func_uv. False for a null path or a file that
// fails (the tables are then zero and the atlas keeps texture 0, so the next
// control tries again).
bool LoadFuncAtlasFiles(GLTex& atlas, const char* imagePath, const char* xmlPath);
bool LoadFuncAtlasFiles(GLTex& atlas, const std::string& imagePath, const std::string& xmlPath);
// Render thread, context current, once every control is gone (the
// application's render end, a test's tear-down): deletes the atlas texture
// and zeroes the tables, so the next control loads afresh.
void ZVReleaseFuncAtlas();
