/*
 * Shows one of two tinted atlas pictures, chosen by whether a data point's byte is zero. The
 * constructors bind the point first, which seeds the state and sets the tints, then create the
 * window. OnCreate builds both pictures; later updates only store m_state, and OnPaint picks the
 * picture from it.
 */
#include "widgets/controls/ZVGfxInfo.h"

#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"

// The word 0xFF8000 is stored as bytes 00 80 FF and gives 255, 128, 0, 255; its fourth byte is
// ignored.
void ZVColorWord(const uint8_t* bytes, uint8_t rgba[4]) {
  rgba[0] = bytes[2];
  rgba[1] = bytes[1];
  rgba[2] = bytes[0];
  rgba[3] = 255;
}

ZVGfxInfo::ZVGfxInfo(ZVWElement* row, UIBinding* binding) {
  Bind(binding);
  m_inRow = 1;
  Create(g_switch_width, g_switch_height, row);
}

ZVGfxInfo::ZVGfxInfo(int width, int height, int x, int y, UIBinding* binding, GLWindow* parent) {
  Bind(binding);
  m_inRow = 1;
  Create(width, height, parent);
  SetPosition(x, y);
}

ZVGfxInfo::~ZVGfxInfo() {
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVGfxInfo::OnPointUpdate, this);
}

void ZVGfxInfo::Bind(UIBinding* binding) {
  m_point = BoundPoint(binding);
  if (m_point == nullptr) return;
  // Seeds m_state through the callback itself, which ignores its value arguments and reads the
  // point under the lock.
  OnPointUpdate(nullptr, 0, 0, 0, this);
  m_point->SetUpdateCallback(&ZVGfxInfo::OnPointUpdate, this);
  // A null binding has no point and has already returned, so binding can be dereferenced here.
  if (binding->m_params == nullptr || binding->m_params_size < COLOR_BYTES) return;
  uint8_t rgba[4];
  ZVColorWord(binding->m_params, rgba);
  m_offPicture.SetColor(rgba);
  ZVColorWord(binding->m_params + 4, rgba);
  m_onPicture.SetColor(rgba);
}

void ZVGfxInfo::OnPointUpdate(const uint8_t*, int, int, int, GLWindow* window) {
  auto* lamp = static_cast<ZVGfxInfo*>(window);
  UIDataPoint::Lock();
  lamp->m_state = lamp->m_point->GetByte() != 0 ? 1 : 0;
  UIDataPoint::Unlock();
}

void ZVGfxInfo::OnCreate(GLWindow*, GLCamera*) {
  if (!PlaceInRow(this)) return;
  int w, h;
  GetSize(&w, &h);
  SetPicture(&m_offPicture, FUNC_GFXINFO_OFF, w, h, ALIGN_RIGHT, MODULATE);
  SetPicture(&m_onPicture, FUNC_GFXINFO_ON, w, h, ALIGN_RIGHT, MODULATE);
}

void ZVGfxInfo::OnPaint(GLWindow*, GLCamera*, int) {
  (GetState() ? m_onPicture : m_offPicture).Draw();
}
