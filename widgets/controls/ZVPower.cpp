/*
 * Supplies just the two power picture slots; ZVOnOffBase does the rest.
 */
#include "widgets/controls/ZVPower.h"

#include "widgets/skin/ZVFuncAtlas.h"

ZVPower::ZVPower(ZVWElement* row, UIBinding* binding)
    : ZVOnOffBase(row, binding, FUNC_POWER_OFF, FUNC_POWER_ON) {}
