/*
 * Loads the picture that controls draw from and turns its tagged description into two tables,
 * pixel rectangles and texture coordinates, both indexed by slot. A load zeroes the tables, reads
 * the description, opens the picture, then parses, clamps and converts: clamping needs the
 * picture's size, and the coordinates need the clamped rectangles. The tables are process-wide
 * while the texture object is a parameter, so they describe the last atlas loaded.
 */
#include "widgets/skin/ZVFuncAtlas.h"

#include <algorithm>
#include <cstring>

#include "base/VSystem.h"
#include "base/VTagDocument.h"

GLTex& g_func_atlas = *new GLTex;
ZVSkinRect g_func_rects[FUNC_SLOT_COUNT];
ZVSkinUV g_func_uv[FUNC_SLOT_COUNT];

namespace {

// Each element of the description with the slots its two rectangles fill.
struct FuncElement {
  const char* name;
  const char* first;
  int firstSlot;
  const char* second;
  int secondSlot;
};

// Both slots are written out because their order differs: psw_switch, scene and seeker have the on
// slot first in ZVFuncSlot, so the second slot can't be taken as firstSlot + 1.
const FuncElement kElements[] = {
    {"plus", "off", FUNC_PLUS_OFF, "on", FUNC_PLUS_ON},
    {"minus", "off", FUNC_MINUS_OFF, "on", FUNC_MINUS_ON},
    {"hand", "off", FUNC_HAND_OFF, "on", FUNC_HAND_ON},
    {"switch", "off", FUNC_SWITCH_OFF, "on", FUNC_SWITCH_ON},
    {"power", "off", FUNC_POWER_OFF, "on", FUNC_POWER_ON},
    {"psw_switch", "off", FUNC_PSW_SWITCH_OFF, "on", FUNC_PSW_SWITCH_ON},
    {"pulse", "off", FUNC_PULSE_OFF, "on", FUNC_PULSE_ON},
    {"gfxinfo", "off", FUNC_GFXINFO_OFF, "on", FUNC_GFXINFO_ON},
    {"arrow_down", "off", FUNC_ARROW_DOWN_OFF, "on", FUNC_ARROW_DOWN_ON},
    {"arrow_up", "off", FUNC_ARROW_UP_OFF, "on", FUNC_ARROW_UP_ON},
    {"slider", "sli_cursor", FUNC_SLIDER_CURSOR, "sli_bar", FUNC_SLIDER_BAR},
    {"scene", "off", FUNC_SCENE_OFF, "on", FUNC_SCENE_ON},
    {"seeker", "off", FUNC_SEEKER_OFF, "on", FUNC_SEEKER_ON},
};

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

ZVSkinRect ReadChild(const std::string& elementText, const char* child) {
  VTagDocument doc;
  doc.SetText(elementText);
  return ReadRect(doc.GetValue(child));
}

void Clamp(int32_t* value, int limit) { *value = std::clamp<int32_t>(*value, 0, limit); }

}  // namespace

void ZVReadFuncAtlas(const std::string& text, ZVSkinRect rects[FUNC_SLOT_COUNT]) {
  // rects is a pointer here despite the array form of the parameter, so sizeof(rects) would cover
  // only part of the table.
  std::memset(rects, 0, sizeof(ZVSkinRect) * FUNC_SLOT_COUNT);
  VTagDocument doc;
  doc.SetText(text);
  VTagDocument root;
  root.SetText(doc.GetValue("gfx_elements"));
  for (const FuncElement& element : kElements) {
    const std::string value = root.GetValue(element.name);
    rects[element.firstSlot] = ReadChild(value, element.first);
    rects[element.secondSlot] = ReadChild(value, element.second);
  }
  // Unlike the elements in the table, this one holds its x, y, x1 and y1 directly, with no off or
  // on level between.
  rects[FUNC_LOAD_VIDEO] = ReadRect(root.GetValue("load_video"));
}

void ZVClampFuncRects(ZVSkinRect rects[FUNC_SLOT_COUNT], int width, int height) {
  for (int i = 0; i < FUNC_SLOT_COUNT; ++i) {
    ZVSkinRect& r = rects[i];
    Clamp(&r.x, width);
    Clamp(&r.x1, width);
    Clamp(&r.y, height);
    Clamp(&r.y1, height);
    // Comes after the clamps, so the raised edge is still inside the picture: with width 100, x
    // 150 and x1 20 become 100 and 20, then x1 rises to 100 and the rectangle is empty.
    r.x1 = std::max(r.x1, r.x);
    r.y1 = std::max(r.y1, r.y);
  }
}

void ZVComputeFuncUV(const ZVSkinRect rects[FUNC_SLOT_COUNT], unsigned texWidth,
                     unsigned texHeight, unsigned imageHeight, ZVSkinUV uv[FUNC_SLOT_COUNT]) {
  std::memset(uv, 0, sizeof(ZVSkinUV) * FUNC_SLOT_COUNT);
  // Avoids a division by zero; the caller gets the zeros set above.
  if (texWidth == 0 || texHeight == 0) return;
  const float w = static_cast<float>(texWidth);
  const float h = static_cast<float>(texHeight);
  // Rows are stored bottom-up, so the picture fills the texture's top rows.
  const float pad = h - static_cast<float>(imageHeight);
  for (int i = 0; i < FUNC_SLOT_COUNT; ++i) {
    const ZVSkinRect& r = rects[i];
    uv[i].uLeft = r.x / w;
    uv[i].uRight = r.x1 / w;
    // With a 200-row picture in a 256-row texture pad is 56: y1 200 gives vBottom 1 - 256/256 = 0,
    // and y 0 gives vTop 1 - 56/256 = 0.78125.
    uv[i].vBottom = 1.0f - (r.y1 + pad) / h;
    uv[i].vTop = 1.0f - (r.y + pad) / h;
  }
}

bool LoadFuncAtlasFiles(GLTex& atlas, const char* imagePath, const char* xmlPath) {
  if (imagePath == nullptr || xmlPath == nullptr) return false;
  // Cleared before the files are tried, so either failure below leaves zero rectangles and not
  // those of an earlier load.
  std::memset(g_func_rects, 0, sizeof(g_func_rects));
  std::memset(g_func_uv, 0, sizeof(g_func_uv));
  VTagDocument doc;
  if (!doc.LoadText(xmlPath)) return false;
  // Sprites carry gutters of repeated edge pixels; the picture's own edge
  // must not wrap round.
  atlas.SetWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  if (!atlas.Open(imagePath)) return false;
  ZVReadFuncAtlas(doc.GetText(), g_func_rects);
  ZVClampFuncRects(g_func_rects, static_cast<int>(atlas.GetImageWidth()),
                   static_cast<int>(atlas.GetImageHeight()));
  ZVComputeFuncUV(g_func_rects, atlas.GetTexWidth(), atlas.GetTexHeight(), atlas.GetImageHeight(),
                  g_func_uv);
  return true;
}

bool LoadFuncAtlasFiles(GLTex& atlas, const std::string& imagePath, const std::string& xmlPath) {
  return LoadFuncAtlasFiles(atlas, imagePath.c_str(), xmlPath.c_str());
}

void ZVReleaseFuncAtlas() {
  g_func_atlas.Release();
  std::memset(g_func_rects, 0, sizeof(g_func_rects));
  std::memset(g_func_uv, 0, sizeof(g_func_uv));
}
