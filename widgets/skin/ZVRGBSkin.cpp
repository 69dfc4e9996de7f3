/*
 * Loads the colour control's atlas from two fixed files in the data folder and fills a table of
 * pixel rectangles and one of texture coordinates, both indexed by slot. ZVLoadRGBSkin may be
 * called repeatedly: it returns at once while the texture exists and otherwise starts from cleared
 * tables. The picture is opened before the description is parsed, because its size limits every
 * rectangle.
 */
#include "widgets/skin/ZVRGBSkin.h"

#include <algorithm>
#include <cstring>

#include "base/VSystem.h"
#include "base/VTagDocument.h"

GLTex& g_rgb_atlas = *new GLTex;
ZVSkinRect g_rgb_rects[RGB_SLOT_COUNT];
ZVSkinUV g_rgb_uvs[RGB_SLOT_COUNT];

// The position in this list is the slot number in both tables, so the order must match the slot
// constants.
const char* const kRGBSlotNames[RGB_SLOT_COUNT] = {
    "preset_select",     "preset_shadow",  "preset",         "preset_candy",
    "preset_void",       "saturation_cursor", "luminosity_min", "luminosity_max",
};

namespace {

int32_t Leaf(VTagDocument& doc, const char* name, int limit) {
  // A negative number becomes 0 and one past the picture becomes its width or height, so limit
  // must not be negative.
  return std::clamp<int32_t>(VSystem::ToInt(doc.GetValue(name)), 0, limit);
}

void ComputeUV(unsigned texWidth, unsigned texHeight, unsigned imageHeight) {
  std::memset(g_rgb_uvs, 0, sizeof(g_rgb_uvs));
  // A texture side of 0 leaves all coordinates zero and avoids the division.
  if (texWidth == 0 || texHeight == 0) return;
  const float w = static_cast<float>(texWidth), h = static_cast<float>(texHeight);
  // Rows are stored bottom-up, so the picture fills the texture's top rows.
  const float pad = h - static_cast<float>(imageHeight);
  for (int i = 0; i < RGB_SLOT_COUNT; ++i) {
    const ZVSkinRect& r = g_rgb_rects[i];
    g_rgb_uvs[i] = ZVSkinUV{r.x / w, 1.0f - (r.y1 + pad) / h, r.x1 / w, 1.0f - (r.y + pad) / h};
  }
}

void Forget() {
  std::memset(g_rgb_rects, 0, sizeof(g_rgb_rects));
  std::memset(g_rgb_uvs, 0, sizeof(g_rgb_uvs));
}

}  // namespace

void ZVReadRGBSkin(const std::string& text, int width, int height,
                   ZVSkinRect rects[RGB_SLOT_COUNT]) {
  VTagDocument doc;
  doc.SetText(text);
  VTagDocument root;
  root.SetText(doc.GetValue("gfx_elements"));
  for (int i = 0; i < RGB_SLOT_COUNT; ++i) {
    VTagDocument element;
    element.SetText(root.GetValue(kRGBSlotNames[i]));
    ZVSkinRect& r = rects[i];
    // A hostile rectangle would give quads far outside the control.
    r.x = Leaf(element, "x", width);
    r.y = Leaf(element, "y", height);
    // Both edges are already within the picture, so taking the larger keeps x1 there and empties a
    // reversed rectangle: x 30 and x1 10 give x1 30.
    r.x1 = std::max(r.x, Leaf(element, "x1", width));
    r.y1 = std::max(r.y, Leaf(element, "y1", height));
  }
}

bool ZVLoadRGBSkin() {
  // The texture alone marks the skin as loaded, so after a failed load the next call tries both
  // files again.
  if (g_rgb_atlas.GetTexture() != 0) return true;
  // Done before the files are read, so either failure below leaves zero rectangles and
  // coordinates.
  Forget();
  const std::string folder = VSystem::DataFolder();
  VTagDocument doc;
  if (!doc.LoadText(folder + "rgb.xml")) return false;
  g_rgb_atlas.SetWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  if (!g_rgb_atlas.Open(folder + "rgb.vpg")) return false;
  ZVReadRGBSkin(doc.GetText(), static_cast<int>(g_rgb_atlas.GetImageWidth()),
                static_cast<int>(g_rgb_atlas.GetImageHeight()), g_rgb_rects);
  ComputeUV(g_rgb_atlas.GetTexWidth(), g_rgb_atlas.GetTexHeight(), g_rgb_atlas.GetImageHeight());
  return true;
}

void ZVReleaseRGBSkin() {
  // Texture and tables go together; with the texture gone, the next ZVLoadRGBSkin reads both files
  // again.
  g_rgb_atlas.Release();
  Forget();
}
