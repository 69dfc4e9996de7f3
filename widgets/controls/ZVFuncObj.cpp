#include "widgets/controls/ZVFuncObj.h"

#include <algorithm>
#include <climits>

#include "base/VSystem.h"
#include "framework/gl/GLText.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/list/ZVWListElement.h"

namespace {

// The column of its parent that control, w pixels wide, starts at in a
// parent of width pw: flush with the right edge, or with the row's arrow
// when the row opens a sub-window and keeps the arrow's place free.
int LeftInParent(ZVWListElement* control, int w, int pw) {
  if (auto* row = dynamic_cast<ZVWElement*>(control->GetParent())) pw = row->ControlRight(pw);
  return pw - w;
}

}  // namespace

bool ZVFuncObj::LoadFuncAtlas() {
  if (g_func_atlas.GetTexture() != 0) return true;
  const std::string folder = VSystem::DataFolder();
  return LoadFuncAtlasFiles(g_func_atlas, folder + g_func_image_file, folder + g_func_xml_file);
}

bool ZVFuncObj::PlaceInRow(ZVWListElement* control) {
  if (control == nullptr) return false;
  if (!LoadFuncAtlas()) return false;
  int w, h;
  control->GetSize(&w, &h);
  int pw = w, ph = h;
  GLWindow* parent = control->GetParent();
  if (parent != nullptr) parent->GetSize(&pw, &ph);
  control->SetPosition(LeftInParent(control, w, pw), (ph - h) >> 1);
  return true;
}

int ZVFuncObj::TextWidthInRow(ZVWElement* row) {
  if (row == nullptr) return g_label_width;
  return std::max(g_label_width, row->TextRoom(INT_MAX));
}

ZVFuncObj::FittedText ZVFuncObj::FitRightAligned(ZVWListElement* control, GLText& object,
                                                 const std::u16string& text) {
  constexpr int RIGHT_PIXELS = 6;  // between the text and the control's right edge
  FittedText fitted;
  int w, h;
  control->GetSize(&w, &h);
  if (text.empty() || w <= 0) return fitted;
  fitted.reach = object.GetPixelWidth(text) + RIGHT_PIXELS;
  int room = w;
  if (auto* row = dynamic_cast<ZVWElement*>(control->GetParent())) room = std::min(room, row->TextRoom(fitted.reach));
  fitted.shown = ZVFitText(object, text, room - RIGHT_PIXELS);
  // The text is drawn centred on its offset.
  const float aspect = control->GetAspect();
  fitted.x = aspect - static_cast<float>(object.GetPixelWidth(fitted.shown) + 2 * RIGHT_PIXELS) * aspect /
                          static_cast<float>(w);
  return fitted;
}

void ZVFuncObj::SetPicture(GLTex* picture, int slot, int width, int height, Align align,
                           Shading shading, bool mirrored) {
  if (slot < 0 || slot >= FUNC_SLOT_COUNT || height <= 0) return;
  const ZVSkinRect& r = g_func_rects[slot];
  const ZVSkinUV& uv = g_func_uv[slot];
  const float h = static_cast<float>(height);
  const float aspect = static_cast<float>(width) / h;
  const float hw = r.Width() / h;
  const float hh = r.Height() / h;
  float c = 0;
  if (align == ALIGN_RIGHT) c = aspect - hw - g_control_inset * 2 / h;
  if (align == ALIGN_LEFT) c = hw - aspect;
  const float uL = mirrored ? uv.uRight : uv.uLeft;
  const float uR = mirrored ? uv.uLeft : uv.uRight;
  const float vertices[4][5] = {
      {uL, uv.vBottom, c - hw, -hh, 0},
      {uL, uv.vTop, c - hw, hh, 0},
      {uR, uv.vBottom, c + hw, -hh, 0},
      {uR, uv.vTop, c + hw, hh, 0},
  };
  picture->SetVertices(vertices, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
  picture->SetTexture(g_func_atlas.GetTexture());
  picture->SetEnvMode(shading == REPLACE ? static_cast<float>(GL_REPLACE)
                                         : static_cast<float>(GL_MODULATE));
}

UIDataPoint* ZVFuncObj::BoundPoint(const UIBinding* binding) {
  // A hostile description may give a point array with no entries.
  if (binding == nullptr || binding->m_points == nullptr || binding->m_point_count < 1) return nullptr;
  return binding->m_points[0];
}
