/*
 * Turns the skin's tagged text and picture into the tables that widgets draw from. The text is cut
 * into nested documents, whose leaves are clamped and stored as pixel rectangles; once the atlas
 * texture exists too, these become texture rectangles. Picture and description load independently,
 * so either may arrive at a later call of ZVLoadWinSkin. g_state remembers which steps are done
 * and which failures were printed, and ZVReleaseWinSkin must reset it together with the tables.
 */
#include "widgets/skin/ZVWinSkin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/VSystem.h"
#include "base/VTagDocument.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/VImage.h"
#include "widgets/skin/ZVLayout.h"

GLTex& g_win_atlas = *new GLTex;
ZVWinRects g_win_rects;
ZVSkinUV g_win_uv[WIN_PART_COUNT];

namespace {

// Indexed by ZVWinPart, so the order must follow the enum. Both rows carry the same path, so a
// path alone does not tell WIN_ROW_0 from WIN_ROW_1.
const char* const PART_PATHS[WIN_PART_COUNT] = {
    "up/corner",        "up/strip",       "down/corner",      "down/strip",
    "scroll/up",        "close",          "rows/row",         "rows/row",
    "expand",           "button/corner",  "check_box/box",    "check_box/radio",
    "check_box/check",  "check_box/check_star", "combo_box/up", "combo_box/down",
    "lrplus/arrow_up",  "lrplus/arrow_down",    "lrplus/plus_up", "lrplus/plus_down",
};

// The first two flags stop finished work from being repeated; the other two keep a failure that
// recurs at each retry from being printed again.
struct SkinState {
    bool described = false;
    bool uvDone = false;
    bool imageReported = false;
    bool descriptionReported = false;
};
SkinState g_state;

// Bounding both signs here keeps later sums and differences of coordinates far from integer
// overflow.
int Leaf(VTagDocument& doc, const char* name) {
    int value = VSystem::ToInt(doc.GetValue(name));
    return std::clamp(value, -WIN_SKIN_COORD_LIMIT, WIN_SKIN_COORD_LIMIT);
}

static_assert(WIN_SKIN_COORD_LIMIT == VImage::MAX_SIDE, "no picture is larger");
static_assert(WIN_SKIN_COORD_LIMIT <= GLWindow::kMaxSide, "a skin sprite must fit a window");

// A picture coordinate: inside the largest picture there can be.
int Coord(VTagDocument& doc, const char* name) {
    // Leaf has already capped the upper end, so what this adds is the floor: -5 becomes 0.
    return std::clamp(Leaf(doc, name), 0, WIN_SKIN_COORD_LIMIT);
}

// A document holding the value of the next element called name in doc.
VTagDocument Child(VTagDocument& doc, const char* name) {
    // The search moves on inside doc, which is why doc is not const; the child starts its own
    // search, confined to the element's text.
    VTagDocument child;
    child.SetText(doc.GetValue(name));
    return child;
}

// x, y, x1, y1 searched from the start of doc (the element's own come first).
ZVSkinRect OwnRect(VTagDocument& doc) {
    // Braces evaluate their entries left to right, so the four searches run in this order.
    return ZVSkinRect{Coord(doc, "x"), Coord(doc, "y"), Coord(doc, "x1"), Coord(doc, "y1")};
}

ZVSkinRect RectOf(VTagDocument& container, const char* name) {
    VTagDocument rect = Child(container, name);
    return OwnRect(rect);
}

// Uses Leaf rather than Coord because a distance from an edge may be negative.
ZVSkinPos PosOf(VTagDocument& container) {
    VTagDocument pos = Child(container, "pos");
    int x = Leaf(pos, "x");
    return ZVSkinPos{x, Leaf(pos, "y")};
}

void ReadSprite(VTagDocument& root, const char* name, ZVSkinRect* rect, ZVSkinPos* pos) {
    VTagDocument sprite = Child(root, name);
    *rect = OwnRect(sprite);
    *pos = PosOf(sprite);
}

// The rectangles named, in order, inside the container element.
void ReadGroup(VTagDocument& root, const char* container, std::initializer_list<const char*> names,
               ZVSkinRect* first) {
    // The names fill consecutive table entries from first, so they must be listed in enum order:
    // "up", "down" from WIN_COMBO_UP fill entries 14 and 15.
    VTagDocument group = Child(root, container);
    for (const char* name : names) *first++ = RectOf(group, name);
}

void ReadScroll(VTagDocument& root, ZVWinRects* out) {
    VTagDocument scroll = Child(root, "scroll");
    out->rect[WIN_SCROLL_UP] = RectOf(scroll, "up");
    VTagDocument color = Child(scroll, "color");
    const char* channels[4] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
        // Clamping comes before the narrowing cast: 300 becomes 255, where the bare cast would
        // wrap it to 44.
        out->scrollColor[i] = static_cast<uint8_t>(std::clamp(Leaf(color, channels[i]), 0, 255));
    }
}

void ReportOnce(bool* reported, const char* what, const std::string& path,
                const std::string& why = std::string()) {
    // An unreadable description and one whose frame does not fit share a flag, so whichever
    // happens first is the one printed until the skin is released.
    if (*reported) return;
    *reported = true;
    std::fprintf(stderr, "window skin: cannot read the %s %s%s\n", what, path.c_str(), why.c_str());
}

void LoadImage() {
    if (g_win_atlas.GetTexture() != 0) return;
    std::string path = VSystem::DataFolder() + g_win_image_file;
    // Sprites carry gutters of repeated edge pixels for linear filtering; the
    // edge of the picture itself must not wrap round.
    g_win_atlas.SetWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    if (!g_win_atlas.Open(path)) ReportOnce(&g_state.imageReported, "picture", path);
}

void LoadDescription() {
    if (g_state.described) return;
    std::string path = VSystem::DataFolder() + g_win_xml_file;
    // Read into a local first, so a refused description leaves g_win_rects as it was.
    ZVWinRects rects;
    if (!ZVReadWinSkinFile(path, &rects)) {
        ReportOnce(&g_state.descriptionReported, "description", path);
        return;
    }
    // A window too small for the frame would get a client area of no rows or
    // a negative one (a list window would never be made and never open), so
    // the frame must fit the smallest width and the smallest height framed.
    const FramedSize smallest = SmallestFramedWindow();
    if (!ZVWinSkinFrames(rects, smallest.width, smallest.height)) {
        ReportOnce(&g_state.descriptionReported, "description", path,
                   ": its frame leaves no room in the smallest framed windows (" +
                       std::to_string(smallest.width) + " wide, " +
                       std::to_string(smallest.height) + " high)");
        return;
    }
    // Reached after both checks passed; from here on later calls skip the file.
    g_win_rects = rects;
    g_state.described = true;
}

}  // namespace

const char* ZVWinPartPath(int part) {
    return part >= 0 && part < WIN_PART_COUNT ? PART_PATHS[part] : "";
}

void ZVReadWinSkin(const std::string& text, ZVWinRects* out) {
    std::memset(out, 0, sizeof(*out));
    VTagDocument file;
    file.SetText(text);
    VTagDocument root = Child(file, "gfx_elements");
    ReadGroup(root, "up", {"corner", "strip"}, &out->rect[WIN_UP_CORNER]);
    ReadGroup(root, "down", {"corner", "strip"}, &out->rect[WIN_DOWN_CORNER]);
    ReadScroll(root, out);
    ReadSprite(root, "close", &out->rect[WIN_CLOSE], &out->closePos);
    // Asked twice in a row, "row" walks on to the second row.
    ReadGroup(root, "rows", {"row", "row"}, &out->rect[WIN_ROW_0]);
    ReadSprite(root, "expand", &out->rect[WIN_EXPAND], &out->expandPos);
    ReadGroup(root, "button", {"corner"}, &out->rect[WIN_BUTTON_CORNER]);
    ReadGroup(root, "check_box", {"box", "radio", "check", "check_star"}, &out->rect[WIN_CHECK_BOX]);
    ReadGroup(root, "combo_box", {"up", "down"}, &out->rect[WIN_COMBO_UP]);
    ReadGroup(root, "lrplus", {"arrow_up", "arrow_down", "plus_up", "plus_down"},
              &out->rect[WIN_ARROW_UP]);
}

bool ZVReadWinSkinFile(const std::string& path, ZVWinRects* out) {
    // Covers the failing return; on success ZVReadWinSkin zeroes *out again itself.
    std::memset(out, 0, sizeof(*out));
    VTagDocument file;
    if (!file.LoadText(path)) return false;
    ZVReadWinSkin(file.GetText(), out);
    return true;
}

bool ZVWinSkinFrames(const ZVWinRects& rects, int width, int height) {
    // Negative sizes are refused before the maxima below, where a larger partner would hide them.
    for (int part : {WIN_UP_CORNER, WIN_UP_STRIP, WIN_DOWN_CORNER, WIN_DOWN_STRIP}) {
        if (rects.rect[part].Width() < 0 || rects.rect[part].Height() < 0) return false;
    }
    const ZVSkinRect* r = rects.rect;
    const int bar = std::max(r[WIN_UP_CORNER].Height(), r[WIN_UP_STRIP].Height());
    const int bottom = std::max(r[WIN_DOWN_CORNER].Height(), r[WIN_DOWN_STRIP].Height());
    const int corner = std::max(r[WIN_UP_CORNER].Width(), r[WIN_DOWN_CORNER].Width());
    // The height test is strict to leave a row for the client area, while corners may just touch.
    // With a bar of 24, a bottom of 8 and corners 16 wide, 32 x 33 passes and 32 x 32 does not.
    return bar + bottom < height && 2 * corner <= width;
}

void ZVComputeWinUV(const ZVWinRects& rects, unsigned texWidth, unsigned texHeight,
                    unsigned imageHeight, ZVSkinUV uv[WIN_PART_COUNT]) {
    std::memset(uv, 0, sizeof(ZVSkinUV) * WIN_PART_COUNT);
    if (texWidth == 0 || texHeight == 0) return;
    const float tw = static_cast<float>(texWidth);
    const float th = static_cast<float>(texHeight);
    // Rows are bottom-up: the picture fills the top of the padded texture.
    const float pad = th - static_cast<float>(imageHeight);
    for (int i = 0; i < WIN_PART_COUNT; ++i) {
        const ZVSkinRect& r = rects.rect[i];
        uv[i].uLeft = r.x / tw;
        uv[i].uRight = r.x1 / tw;
        // y grows downwards and v upwards, hence the subtraction. With no padding and 256 rows, y
        // = 0 and y1 = 64 give vTop = 1 and vBottom = 0.75.
        uv[i].vBottom = 1 - (r.y1 + pad) / th;
        uv[i].vTop = 1 - (r.y + pad) / th;
    }
}

bool ZVLoadWinSkin() {
    LoadImage();
    LoadDescription();
    // The texture's size is needed as well as the rectangles, so this runs in whichever call
    // completes the pair, and once until release.
    if (g_state.described && g_win_atlas.GetTexture() != 0 && !g_state.uvDone) {
        ZVComputeWinUV(g_win_rects, g_win_atlas.GetTexWidth(), g_win_atlas.GetTexHeight(),
                       g_win_atlas.GetImageHeight(), g_win_uv);
        g_state.uvDone = true;
    }
    return g_state.described;
}

bool ZVWinSkinDescribed() { return g_state.described; }

void ZVReleaseWinSkin() {
    g_win_atlas.Release();
    std::memset(&g_win_rects, 0, sizeof(g_win_rects));
    std::memset(g_win_uv, 0, sizeof(g_win_uv));
    // Without this reset, described would stay true and the next load would skip the file, leaving
    // the zeroed rectangles in use. It also lets failures be printed again.
    g_state = SkinState();
}
