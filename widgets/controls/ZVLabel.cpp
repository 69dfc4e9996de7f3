/*
 * Turns a data point's bytes into a right-aligned text, splitting the work between two threads.
 * OnPointUpdate decodes the bytes into m_text and marks it dirty; TextReach later measures it into
 * m_fitted, and OnPaint draws only m_fitted. The row must therefore call TextReach before painting
 * for a new value to appear.
 */
#include "widgets/controls/ZVLabel.h"

#include <cstring>

#include "base/VSystem.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"

ZVLabel::ZVLabel(ZVWElement* row, UIBinding* binding) : m_point(BoundPoint(binding)) {
  if (m_point != nullptr) {
    OnPointUpdate(nullptr, 0, 0, 0, this);
    m_point->SetUpdateCallback(&ZVLabel::OnPointUpdate, this);
  }
  m_inRow = 1;
  Create(TextWidthInRow(row), g_label_height, row);
}

ZVLabel::~ZVLabel() {
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVLabel::OnPointUpdate, this);
}

std::u16string ZVLabel::TextOf(const uint8_t* bytes, int length) {
  if (bytes == nullptr || length <= 0) return {};
  // Searches only within length, so a value without a 0 byte is taken whole; bytes 41 42 00 43
  // give n = 2 and the text AB.
  const void* zero = std::memchr(bytes, 0, static_cast<size_t>(length));
  const size_t n = zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes)
                                   : static_cast<size_t>(length);
  const std::string utf8(reinterpret_cast<const char*>(bytes), n);
  return ZVFontText(VSystem::Utf8ToWide(utf8), MAX_UNITS);
}

void ZVLabel::OnPointUpdate(const uint8_t*, int, int, int, GLWindow* window) {
  auto* label = static_cast<ZVLabel*>(window);
  UIDataPoint::Lock();
  label->m_text = TextOf(label->m_point->GetBytes(), label->m_point->GetLength());
  label->m_dirty = true;
  UIDataPoint::Unlock();
}

std::u16string ZVLabel::GetText() const {
  // Copies under the lock because the receive thread may replace m_text at any moment.
  UIDataPoint::Lock();
  std::u16string text = m_text;
  UIDataPoint::Unlock();
  return text;
}

// The caller holds the data lock, since m_text and m_dirty are shared with OnPointUpdate.
void ZVLabel::Measure() {
  m_dirty = false;
  m_fitted = FitRightAligned(this, m_textObject, m_text);
}

int ZVLabel::TextReach() {
  UIDataPoint::Lock();
  // Before OnCreate has set the font nothing can be measured, so the reach stays at its initial 0
  // and the text stays dirty.
  if (m_created && m_dirty) Measure();
  const int reach = m_fitted.reach;
  UIDataPoint::Unlock();
  return reach;
}

void ZVLabel::OnCreate(GLWindow*, GLCamera*) {
  if (!PlaceInRow(this)) return;
  m_textObject.SetFont(VSystem::DataFolder() + g_font_file, g_font_size);
  m_created = true;
  UIDataPoint::Lock();
  Measure();
  UIDataPoint::Unlock();
}

// Draws what the row's TextReach measured this frame: the caption was fitted
// to that, whatever the server sent since.
void ZVLabel::OnPaint(GLWindow*, GLCamera*, int) {
  // Needs no lock: m_fitted is written only by Measure, on the render thread.
  if (m_fitted.shown.empty()) return;
  m_textObject.Translate(m_fitted.x, 0, 0);
  m_textObject.Draw(m_fitted.shown);
}
