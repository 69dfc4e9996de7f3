#pragma once
// The on-screen keyboard's skin: one atlas picture and its description
// ("keyboard_gfx.xml" with "keyboard.vpg", or the "_big" pair), with the
// shared quads every keyboard and key draws: the background over the whole
// keyboard, the three key faces centred in key windows of 1, 2 and 4 columns
// (tinted by the key's colour) and the seven icons centred.
//
// The description is tagged text: gfx_elements holding background, key,
// key_large, key_space and the icons, each x, y, x1, y1 in picture pixels
// (y from the top). A missing element reads as an empty rectangle; every
// rectangle is kept inside the picture.
//
// Static: the atlas and the quads are never destroyed by a static destructor
// (no GL call at exit); ZVReleaseKeyboardSkin frees them at the render end.
//
// Threads: ZVReadKeyboardSkin is pure; everything else is the render
// thread's (keyboards load the skin in OnCreate), no lock.
#include <string>

#include "framework/gl/GLTex.h"
#include "widgets/skin/ZVWinSkin.h"

enum ZVKeyboardPart {
    KB_BACKGROUND,
    KB_KEY,
    KB_KEY_LARGE,
    KB_KEY_SPACE,
    KB_ICON_SHIFT,
    KB_ICON_FUNC,
    KB_ICON_CANC,
    KB_ICON_BACKSPACE,
    KB_ICON_ENTER,
    KB_ICON_RIGHT,
    KB_ICON_LEFT,
    KB_PART_COUNT
};

extern GLTex& g_key_atlas;
extern ZVSkinRect g_key_rects[KB_PART_COUNT];
extern ZVSkinUV g_key_uv[KB_PART_COUNT];

// The description's text into rects (zeroed first).
void ZVReadKeyboardSkin(const std::string& text, ZVSkinRect rects[KB_PART_COUNT]);
// Reads the description at path into g_key_rects; false when it cannot be read.
bool ZVLoadKeyboardSkinFile(const std::string& path);
// Opens the picture at path, keeps the rectangles inside it and builds the
// texture coordinates and the shared quads for keys of keyWidth x keyHeight
// pixels on a keyboard of width x height; false when the picture fails.
bool ZVLoadKeyboardAtlas(const std::string& path, int keyWidth, int keyHeight, int width,
                         int height);
bool ZVKeyboardSkinLoaded();
// The shared quad of a part.
GLTex* ZVKeyboardQuad(ZVKeyboardPart part);
// Render thread, context current, once every keyboard is gone: deletes the
// atlas texture and forgets the skin, so the next keyboard loads it afresh.
void ZVReleaseKeyboardSkin();
