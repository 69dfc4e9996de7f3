#include "widgets/controls/ZVDropDown.h"

#include <cstring>

#include "base/VSystem.h"
#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/text/ZVComboBox.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/controls/ZVParamUnits.h"
#include "widgets/list/ZVWElement.h"

namespace {

constexpr int32_t ENTRIES_OFFSET = 2;  // after ronly
constexpr char16_t SEPARATOR = u';';
constexpr int COMBO_MARGIN = 8;  // the combo box is this much narrower than the control

}  // namespace

ZVDropDown::ZVDropDown(ZVWElement* row, UIBinding* binding) : m_point(BoundPoint(binding)) {
  m_inRow = 1;
  if (m_point != nullptr) {
    UIDataPoint::Lock();
    ReadIndex();
    m_point->SetUpdateCallback(&ZVDropDown::OnPointUpdate, this);
    UIDataPoint::Unlock();
    m_items = ReadEntries(binding->m_params, binding->m_params_size);
    m_readOnly = ReadOnly(binding->m_params, binding->m_params_size) ? 1 : 0;
  }
  Create(g_dropdown_width, g_dropdown_height, row);
}

ZVDropDown::~ZVDropDown() {
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVDropDown::OnPointUpdate, this);
}

std::vector<std::u16string> ZVDropDown::ReadEntries(const uint8_t* params, int32_t size) {
  std::vector<std::u16string> entries;
  const std::u16string units = ZVParamUnits(params, size, ENTRIES_OFFSET);
  // Each piece followed by a separator is an entry; text after the last is not.
  size_t start = 0;
  for (size_t end = units.find(SEPARATOR); end != std::u16string::npos && entries.size() < MAX_ENTRIES;
       end = units.find(SEPARATOR, start)) {
    entries.push_back(units.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

bool ZVDropDown::ReadOnly(const uint8_t* params, int32_t size) {
  if (params == nullptr || size < ENTRIES_OFFSET) return false;
  int16_t ronly;
  std::memcpy(&ronly, params, sizeof ronly);
  return ronly != 0;
}

// A point without a value yet reads as byte 0: the first entry shows until
// the server says otherwise, never an empty box.
void ZVDropDown::ReadIndex() { m_index = m_point->GetByte(); }

// A value past the entries selects none also once an entry is shown: the
// entry the server left must not stand as if it still held it.
void ZVDropDown::ShowIndex() {
  if (m_combo == nullptr) return;
  if (m_index >= 0 && m_index < static_cast<int>(m_items.size()))
    m_combo->SetSelection(m_index);
  else
    m_combo->ClearSelection();
}

void ZVDropDown::OnSelect(int index, void* user) {
  auto* dropDown = static_cast<ZVDropDown*>(user);
  if (dropDown->m_point != nullptr) dropDown->m_point->SetByte(static_cast<uint8_t>(index));
}

void ZVDropDown::OnPointUpdate(const uint8_t*, int, int, int, GLWindow* window) {
  auto* dropDown = static_cast<ZVDropDown*>(window);
  UIDataPoint::Lock();
  dropDown->ReadIndex();
  dropDown->ShowIndex();
  UIDataPoint::Unlock();
}

// Render thread, window manager's lock held.
void ZVDropDown::OnComboDestroyed(GLWindow* combo, void* user) {
  if (!GLIsWindow(user)) return;
  auto* dropDown = static_cast<ZVDropDown*>(static_cast<GLWindow*>(user));
  UIDataPoint::Lock();
  if (dropDown->m_combo == combo) dropDown->m_combo = nullptr;
  UIDataPoint::Unlock();
}

void ZVDropDown::OnCreate(GLWindow*, GLCamera*) {
  if (!PlaceInRow(this) || m_items.empty()) return;
  auto* combo = new ZVComboBox(g_dropdown_width - COMBO_MARGIN, g_dropdown_height, 0, 0,
                               VSystem::DataFolder() + g_font_file, g_font_size, this);
  combo->SetEnabled(m_readOnly == 0);
  for (const std::u16string& item : m_items) combo->AddItem(item);
  combo->SetSelectCallback(&ZVDropDown::OnSelect, this);
  combo->SetOnDestroy(&ZVDropDown::OnComboDestroyed, static_cast<GLWindow*>(this));
  UIDataPoint::Lock();
  m_combo = combo;
  ShowIndex();
  UIDataPoint::Unlock();
}
