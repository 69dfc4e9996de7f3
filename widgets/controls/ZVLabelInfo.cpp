/*
 * Shows one of two fixed texts, chosen by whether a data point's byte is zero. The constructor
 * reads colours and texts from the parameters, and OnCreate fits both texts once, so a state
 * change needs no new measuring. TextReach latches m_state into m_shownState, and OnPaint draws
 * from that latch so that reach and drawn text agree.
 */
#include "widgets/controls/ZVLabelInfo.h"

#include "base/VSystem.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/controls/ZVGfxInfo.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"

namespace {

// UTF-16 units from bytes[at] up to a 0 unit or size; at moves past the 0.
std::u16string ReadText(const uint8_t* bytes, int size, int& at) {
  // With bytes 41 00 00 00 42 00 and at = 0, the first call returns A and leaves at = 4; the
  // second returns B and leaves at = 6.
  std::u16string text;
  while (at + 1 < size) {
    const char16_t unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
    at += 2;
    if (unit == 0) return text;
    text += unit;
  }
  // Also skips an odd last byte, so the caller's test at < size sees the block as used up.
  at = size;
  return text;
}

}  // namespace

ZVLabelInfo::ZVLabelInfo(ZVWElement* row, UIBinding* binding) : m_point(BoundPoint(binding)) {
  if (m_point != nullptr) {
    OnPointUpdate(nullptr, 0, 0, 0, this);
    m_point->SetUpdateCallback(&ZVLabelInfo::OnPointUpdate, this);
    if (binding->m_params != nullptr) ReadParams(binding->m_params, binding->m_params_size);
  }
  m_inRow = 1;
  Create(TextWidthInRow(row), g_label_height, row);
}

ZVLabelInfo::~ZVLabelInfo() {
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVLabelInfo::OnPointUpdate, this);
}

void ZVLabelInfo::ReadParams(const uint8_t* params, int size) {
  // Both colours are needed: a shorter block leaves the colours unset and both texts empty.
  if (size < 8) return;
  uint8_t rgba[4];
  ZVColorWord(params, rgba);
  m_text0Object.SetColor(rgba);
  ZVColorWord(params + 4, rgba);
  m_text1Object.SetColor(rgba);
  int at = 8;
  m_text0 = ZVFontText(ReadText(params, size, at));
  if (at < size) m_text1 = ZVFontText(ReadText(params, size, at));
}

void ZVLabelInfo::OnPointUpdate(const uint8_t*, int, int, int, GLWindow* window) {
  auto* label = static_cast<ZVLabelInfo*>(window);
  UIDataPoint::Lock();
  // Storing only 0 or 1 matters, because the state later indexes the two entries of m_fitted.
  label->m_state = label->m_point->GetByte() != 0 ? 1 : 0;
  UIDataPoint::Unlock();
}

void ZVLabelInfo::OnCreate(GLWindow*, GLCamera*) {
  if (!PlaceInRow(this)) return;
  const std::string font = VSystem::DataFolder() + g_font_file;
  m_text0Object.SetFont(font, g_font_size);
  m_text1Object.SetFont(font, g_font_size);
  m_fitted[0] = FitRightAligned(this, m_text0Object, m_text0);
  m_fitted[1] = FitRightAligned(this, m_text1Object, m_text1);
  // Gives OnPaint a current state even if it runs before the first TextReach.
  m_shownState = m_state.load();
}

int ZVLabelInfo::TextReach() {
  m_shownState = m_state.load();
  return m_fitted[m_shownState].reach;
}

void ZVLabelInfo::OnPaint(GLWindow*, GLCamera*, int) {
  const FittedText& fitted = m_fitted[m_shownState];
  if (fitted.shown.empty()) return;
  GLText& object = m_shownState ? m_text1Object : m_text0Object;
  object.Translate(fitted.x, 0, 0);
  object.Draw(fitted.shown);
}
