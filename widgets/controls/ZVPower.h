#pragma once
// ZVPower: the power button of a list row (element power), a switch with a
// power picture and no toggle callback.
//
// Value: 1 byte, 0 off, any other value on. Parameter byte 0: rev. A click
// toggles the state and sends it with UIDataPoint::SetByte (not forced).
//
// Threads: as ZVOnOffBase.
#include "widgets/controls/ZVOnOffBase.h"

class ZVPower : public ZVOnOffBase {
 public:
  ZVPower(ZVWElement* row, UIBinding* binding);
};
