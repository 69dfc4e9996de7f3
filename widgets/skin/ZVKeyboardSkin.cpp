/*
 * Reads the keyboard's description and picture and prepares one textured quad per part, which
 * keyboards and keys share. Loading takes two calls in order: ZVLoadKeyboardSkinFile fills
 * g_key_rects, then ZVLoadKeyboardAtlas clamps those rectangles in place, derives g_key_uv from
 * them and builds the quads from both. The quads are sized for one key size and one keyboard size,
 * so a change of either needs the atlas call again. Pointers from ZVKeyboardQuad stay valid after
 * a release, as the array itself is kept.
 */
#include "widgets/skin/ZVKeyboardSkin.h"

#include <algorithm>
#include <cstring>

#include "base/VSystem.h"
#include "base/VTagDocument.h"
#include "widgets/skin/ZVSkinQuad.h"

GLTex& g_key_atlas = *new GLTex;
ZVSkinRect g_key_rects[KB_PART_COUNT];
ZVSkinUV g_key_uv[KB_PART_COUNT];

namespace {

// Each quad has its own corners and environment mode but the same texture name, copied from
// g_key_atlas.
GLTex* const g_quads = new GLTex[KB_PART_COUNT];

// Indexed by ZVKeyboardPart, so the names must keep the order of that enum; a swapped pair would
// give each part the other's picture.
const char* const kPartNames[KB_PART_COUNT] = {
    "background", "key",        "key_large",      "key_space",  "icon_shift", "icon_func",
    "icon_canc",  "icon_backspace", "icon_enter", "icon_right", "icon_left"};

ZVSkinRect ReadRect(const std::string& text) {
    VTagDocument doc;
    doc.SetText(text);
    ZVSkinRect rect;
    rect.x = VSystem::ToInt(doc.GetValue("x"));
    rect.y = VSystem::ToInt(doc.GetValue("y"));
    rect.x1 = VSystem::ToInt(doc.GetValue("x1"));
    rect.y1 = VSystem::ToInt(doc.GetValue("y1"));
    return rect;
}

void KeepInside(ZVSkinRect* r, int width, int height) {
    r->x = std::clamp(r->x, 0, width);
    // The lower bound is the x just clamped, so a reversed pair becomes empty (x 50 and x1 20 give
    // x1 50) and the bounds given to std::clamp stay in order.
    r->x1 = std::clamp(r->x1, r->x, width);
    r->y = std::clamp(r->y, 0, height);
    r->y1 = std::clamp(r->y1, r->y, height);
}

// Rows are stored bottom-up, so the picture fills the texture's top rows.
ZVSkinUV TextureRect(const ZVSkinRect& r, float texWidth, float texHeight, float imageHeight) {
    const float pad = texHeight - imageHeight;
    // The values go in by position: uLeft, vBottom, uRight, vTop. With a 100-row picture in a
    // 128-row texture pad is 28, so y 10 and y1 40 give vTop 1 - 38/128 = 0.703 and vBottom 1 -
    // 68/128 = 0.469.
    return ZVSkinUV{r.x / texWidth, 1.0f - (r.y1 + pad) / texHeight, r.x1 / texWidth,
                    1.0f - (r.y + pad) / texHeight};
}

// A part at its pixel size, centred in a window of width x height, moved
// right by shift pixels.
void BuildCentred(ZVKeyboardPart part, int width, int height, float shift, GLenum envMode) {
    const ZVSkinRect& r = g_key_rects[part];
    // A part 24 wide in a window 32 wide starts at 4 and ends at 28, before the shift. One wider
    // than its window gets a negative left and hangs over equally on both sides.
    const float left = (width - r.Width()) / 2.0f + shift;
    const float top = (height - r.Height()) / 2.0f;
    GLTex& quad = g_quads[part];
    ZVSetSkinQuad(&quad, ZVPixelSpace(width, height), left, top, left + r.Width(),
                  top + r.Height(), g_key_uv[part]);
    quad.SetTexture(g_key_atlas.GetTexture());
    quad.SetEnvMode(static_cast<float>(envMode));
}

void BuildQuads(int keyWidth, int keyHeight, int width, int height) {
    GLTex& background = g_quads[KB_BACKGROUND];
    ZVSetSkinQuad(&background, ZVPixelSpace(width, height), 0, 0, static_cast<float>(width),
                  static_cast<float>(height), g_key_uv[KB_BACKGROUND]);
    background.SetTexture(g_key_atlas.GetTexture());
    background.SetEnvMode(GL_REPLACE);
    // The faces sit a little right of the middle: 2 / kw window units.
    const float shift = keyWidth > 0 ? static_cast<float>(keyHeight) / keyWidth : 0;
    // shift is in pixels and the same for the three widths: keys of 32 x 46 move their faces by
    // 46/32 = 1.44 pixels. GL_MODULATE multiplies the picture by the current colour, which is how
    // a key tints its face.
    const struct { ZVKeyboardPart part; int columns; } faces[] = {
        {KB_KEY, 1}, {KB_KEY_LARGE, 2}, {KB_KEY_SPACE, 4}};
    for (const auto& face : faces) {
        BuildCentred(face.part, face.columns * keyWidth, keyHeight, shift, GL_MODULATE);
    }
    // Relies on the icons being the last parts of the enum, without a gap. GL_REPLACE keeps their
    // own colours whatever the current colour is.
    for (int part = KB_ICON_SHIFT; part < KB_PART_COUNT; ++part) {
        BuildCentred(static_cast<ZVKeyboardPart>(part), keyWidth, keyHeight, 0, GL_REPLACE);
    }
}

}  // namespace

void ZVReadKeyboardSkin(const std::string& text, ZVSkinRect rects[KB_PART_COUNT]) {
    std::memset(rects, 0, sizeof(ZVSkinRect) * KB_PART_COUNT);
    VTagDocument file, root;
    file.SetText(text);
    root.SetText(file.GetValue("gfx_elements"));
    for (int i = 0; i < KB_PART_COUNT; ++i) rects[i] = ReadRect(root.GetValue(kPartNames[i]));
}

bool ZVLoadKeyboardSkinFile(const std::string& path) {
    VTagDocument doc;
    if (!doc.LoadText(path)) return false;
    ZVReadKeyboardSkin(doc.GetText(), g_key_rects);
    return true;
}

bool ZVLoadKeyboardAtlas(const std::string& path, int keyWidth, int keyHeight, int width,
                         int height) {
    g_key_atlas.SetWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    // A failure returns before the rectangles, coordinates and quads are touched.
    if (!g_key_atlas.Open(path)) return false;
    const int imageWidth = static_cast<int>(g_key_atlas.GetImageWidth());
    const int imageHeight = static_cast<int>(g_key_atlas.GetImageHeight());
    const float texWidth = static_cast<float>(g_key_atlas.GetTexWidth());
    const float texHeight = static_cast<float>(g_key_atlas.GetTexHeight());
    for (int i = 0; i < KB_PART_COUNT; ++i) {
        KeepInside(&g_key_rects[i], imageWidth, imageHeight);
        g_key_uv[i] = TextureRect(g_key_rects[i], texWidth, texHeight,
                                  static_cast<float>(imageHeight));
    }
    // Must come last: it copies the atlas's texture name and reads the clamped rectangles and
    // their coordinates.
    BuildQuads(keyWidth, keyHeight, width, height);
    return true;
}

// Only the atlas texture counts, so a description read without its picture is still not loaded.
bool ZVKeyboardSkinLoaded() { return g_key_atlas.GetTexture() != 0; }

GLTex* ZVKeyboardQuad(ZVKeyboardPart part) { return &g_quads[part]; }

void ZVReleaseKeyboardSkin() {
    for (int i = 0; i < KB_PART_COUNT; ++i) {
        // The quads only borrow the atlas's texture name; dropping it first leaves the texture to
        // the atlas's own Release below.
        g_quads[i].SetTexture(0);
        g_quads[i].Release();
    }
    g_key_atlas.Release();
    std::memset(g_key_rects, 0, sizeof(g_key_rects));
    std::memset(g_key_uv, 0, sizeof(g_key_uv));
}
