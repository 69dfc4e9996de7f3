#pragma once
// ZVDropDown: the drop-down of a list row (element dropdown): a combo box
// filling the control, holding the entries of the interface description;
// the server parameter is the index of the chosen entry. A pick in the
// pop-up sends the entry's index, a server value selects its entry (a value
// past the entries selects none) and sends nothing. A read-only drop-down
// shows its entry in grey and does not open; one without entries shows
// nothing (its point stays bound).
//
// Value: 1 byte, the index of the chosen entry (0 for the first); a point
// without a value yet shows the first entry. Parameters: bytes 0-1 ronly (signed
// 16-bit, non-zero: read-only), from byte 2 the entries as little-endian
// UTF-16 units, each followed by ";", then a 0 unit. Only the first
// MAX_ENTRIES entries are kept: a byte cannot name a later one.
//
// Threads: built by the element factory; OnCreate on the render thread with
// the window manager's lock held; the update callback on the client's
// receive thread with the data lock held; OnSelect on the main thread. The
// data lock guards m_index and m_combo, so an update cannot fall between
// the combo box's creation and its first selection.
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWListElement.h"

class UIDataPoint;
class ZVComboBox;
class ZVWElement;
struct UIBinding;

class ZVDropDown : public ZVWListElement, public ZVFuncObj {
 public:
  static constexpr size_t MAX_ENTRIES = 256;

  ZVDropDown(ZVWElement* row, UIBinding* binding);
  ~ZVDropDown() override;

  // The entries and the read-only flag of a parameter block.
  static std::vector<std::u16string> ReadEntries(const uint8_t* params, int32_t size);
  static bool ReadOnly(const uint8_t* params, int32_t size);

  // The combo box's select callback: sends the picked index.
  static void OnSelect(int index, void* user);
  static void OnPointUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);
  // The combo box's destroy callback: the window tree may free the box
  // before this control, and an update must not reach it then.
  static void OnComboDestroyed(GLWindow* combo, void* user);

  // Tests: the combo box (null before OnCreate or without entries).
  ZVComboBox* GetCombo() const { return m_combo; }
  const std::vector<std::u16string>& GetEntries() const { return m_items; }
  bool IsReadOnly() const { return m_readOnly != 0; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;

 private:
  // Data lock held: the point's byte (0, the first entry, while it has no value).
  void ReadIndex();
  // Data lock held: the combo box shows m_index's entry, or none.
  void ShowIndex();

  UIDataPoint* m_point = nullptr;
  uint8_t m_readOnly = 0;
  int m_index = -1;
  std::vector<std::u16string> m_items;
  ZVComboBox* m_combo = nullptr;
};
