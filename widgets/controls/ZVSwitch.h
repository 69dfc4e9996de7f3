#pragma once
// ZVSwitch: the on/off switch of a list row (element switch), also built with
// a position inside the RGB control and the weekly program, which use its
// state, toggle callback and setters.
//
// Value: 1 byte, 0 off, any other value on. Parameter byte 0: rev (non-zero
// shows the on picture while off). A click toggles the state, sends it with
// UIDataPoint::SetByte (not forced) and then calls the toggle callback, also
// when the point already held the new value and nothing was sent.
//
// Threads: as ZVOnOffBase; SetToggleCallback before the first click (main or
// render thread), SetState, SetValue and GetState from the owner's handlers.
#include <cstdint>

#include "widgets/controls/ZVOnOffBase.h"

class ZVSwitch : public ZVOnOffBase {
 public:
  using ToggleCallback = void (*)(uint8_t state, void* user);

  ZVSwitch(ZVWElement* row, UIBinding* binding);
  // Positioned, unbound: the picture centred.
  ZVSwitch(int width, int height, int x, int y, GLWindow* parent);
  // Positioned, bound to point when it is not null (rev 0).
  ZVSwitch(int width, int height, int x, int y, UIDataPoint* point, GLWindow* parent);

  void SetToggleCallback(ToggleCallback callback, void* user);
  // Shown state only: nothing is sent, no callback.
  void SetState(uint8_t state) { m_state = state; }
  // The shown state, and the point's byte when bound; no callback.
  void SetValue(uint8_t state) { Send(state); }

 protected:
  void OnToggled(uint8_t state) override;

 private:
  ToggleCallback m_onToggle = nullptr;
  void* m_onToggleUser = nullptr;
};
