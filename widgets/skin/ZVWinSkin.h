#pragma once
// The window skin: one atlas picture (g_win_image_file) and its description
// (g_win_xml_file), shared by every framed window, list row, scroll bar,
// button, check box, combo box, scroll panel and the login screen's arrow
// buttons, which look sprites up by element name (ZVWinPart).
//
// The description is tagged text read with VTagDocument's textual search, so
// the file must list its elements in the order below: the frame's up and down
// before the nested ones of scroll and combo_box, an element's own x, y, x1,
// y1 before its pos, the two rows one after the other.
//   gfx_elements { up {corner strip} down {corner strip}
//     scroll {up color {r g b a}} close {x y x1 y1 pos {x y}} rows {row row}
//     expand {x y x1 y1 pos {x y}} button {corner}
//     check_box {box radio check check_star} combo_box {up down}
//     lrplus {arrow_up arrow_down plus_up plus_down} }
// Rectangles are x, y, x1, y1 in picture pixels, y from the picture's top.
//
// Threads: ZVReadWinSkin and ZVReadWinSkinFile are GL-free and may run on any
// thread. Everything else (ZVLoadWinSkin, ZVReleaseWinSkin, the atlas) is the
// render thread's; the tables are written only there, by the first framed
// windows, and read by widgets on the render thread and (sizes) in their
// constructors, which run after the skin's first load. No lock.
#include <cstdint>
#include <string>

#include "framework/gl/GLTex.h"

enum ZVWinPart {
    WIN_UP_CORNER,
    WIN_UP_STRIP,
    WIN_DOWN_CORNER,
    WIN_DOWN_STRIP,
    WIN_SCROLL_UP,
    WIN_CLOSE,
    WIN_ROW_0,
    WIN_ROW_1,
    WIN_EXPAND,
    WIN_BUTTON_CORNER,
    WIN_CHECK_BOX,
    WIN_CHECK_RADIO,
    WIN_CHECK_CHECK,
    WIN_CHECK_STAR,
    WIN_COMBO_UP,
    WIN_COMBO_DOWN,
    WIN_ARROW_UP,
    WIN_ARROW_DOWN,
    WIN_PLUS_UP,
    WIN_PLUS_DOWN,
    WIN_PART_COUNT
};

// The description's element path of each part, "up/corner" and so on.
const char* ZVWinPartPath(int part);

struct ZVSkinRect {
    int32_t x, y, x1, y1;
    int Width() const { return x1 - x; }
    int Height() const { return y1 - y; }
};

// Texture rectangle: u_left, v_bottom, u_right, v_top.
struct ZVSkinUV {
    float uLeft, vBottom, uRight, vTop;
};

struct ZVSkinPos {
    int32_t x, y;
};

struct ZVWinRects {
    ZVSkinRect rect[WIN_PART_COUNT];
    uint8_t scrollColor[4];  // r, g, b, a
    ZVSkinPos closePos;      // the close button's distance from the right and top edges
    ZVSkinPos expandPos;     // the row arrow's distance from the row's right and top edges
};

// The atlas texture. Never destroyed by a static destructor (no GL call at
// exit): the render thread releases it with ZVReleaseWinSkin.
extern GLTex& g_win_atlas;
extern ZVWinRects g_win_rects;
extern ZVSkinUV g_win_uv[WIN_PART_COUNT];

// Reads a description's text into *out (zeroed first); a missing or malformed
// leaf reads as 0, colour bytes are clamped to 0-255, rectangle coordinates
// to 0..WIN_SKIN_COORD_LIMIT and the pos distances to +-WIN_SKIN_COORD_LIMIT.
// The limit is the largest picture there can be, so every sprite size also
// fits a window (a row higher than any surface would never be made).
constexpr int WIN_SKIN_COORD_LIMIT = 16384;  // VImage::MAX_SIDE
void ZVReadWinSkin(const std::string& text, ZVWinRects* out);
// The same from a file; false (and *out zeroed) when it cannot be read.
bool ZVReadWinSkinFile(const std::string& path, ZVWinRects* out);
// Whether the frame's parts (the corners and strips of the title bar and of
// the bottom) can frame a window of width x height: none of a negative size,
// at least one row between the title bar and the bottom, a bar's two corners
// side by side.
bool ZVWinSkinFrames(const ZVWinRects& rects, int width, int height);
// Texture rectangles of every part for a texture of texWidth x texHeight
// holding a picture imageHeight rows high (rows bottom-up, so the picture
// sits at the texture's top). All zero for a texture width or height of 0.
void ZVComputeWinUV(const ZVWinRects& rects, unsigned texWidth, unsigned texHeight,
                    unsigned imageHeight, ZVSkinUV uv[WIN_PART_COUNT]);

// Render thread. Loads what is still missing of the skin from the data folder:
// the picture into g_win_atlas and the description into g_win_rects (zero
// until it was read), then g_win_uv once both are there. A description that
// cannot frame the smallest framed window the client opens (the smallest width
// and height of SmallestFramedWindow) is refused as unreadable, so that the
// windows open unframed and the widgets in their plain look. A failure is reported
// once on standard error with the file name and retried at the next call; a
// loaded picture is kept (live windows hold its name). True when the
// description is loaded (the picture may still be missing).
bool ZVLoadWinSkin();
bool ZVWinSkinDescribed();
// Render thread, with the context current, after every window that draws
// from the skin is gone (the application's render end, a test's tear-down):
// deletes the atlas texture and forgets the whole skin, so the next load
// starts afresh.
void ZVReleaseWinSkin();
