/*
 * Chooses the off and on pictures for the shared on/off base and passes each toggle the base
 * reports to one optional callback.
 */
#include "widgets/controls/ZVSwitch.h"

#include "widgets/skin/ZVFuncAtlas.h"

ZVSwitch::ZVSwitch(ZVWElement* row, UIBinding* binding)
    : ZVOnOffBase(row, binding, FUNC_SWITCH_OFF, FUNC_SWITCH_ON) {}

ZVSwitch::ZVSwitch(int width, int height, int x, int y, GLWindow* parent)
    : ZVOnOffBase(width, height, x, y, nullptr, parent, FUNC_SWITCH_OFF, FUNC_SWITCH_ON) {}

ZVSwitch::ZVSwitch(int width, int height, int x, int y, UIDataPoint* point, GLWindow* parent)
    : ZVOnOffBase(width, height, x, y, point, parent, FUNC_SWITCH_OFF, FUNC_SWITCH_ON) {}

// Holds a single callback: a second call replaces the first, and null turns it off.
void ZVSwitch::SetToggleCallback(ToggleCallback callback, void* user) {
  m_onToggle = callback;
  m_onToggleUser = user;
}

void ZVSwitch::OnToggled(uint8_t state) {
  if (m_onToggle != nullptr) m_onToggle(state, m_onToggleUser);
}
