/*
 * Gives the shared stepper its parameter size and one font slot for all thermostats.
 */
#include "widgets/controls/ZVThermo.h"

GLFont* ZVThermo::s_valueFont = nullptr;

ZVThermo::ZVThermo(ZVWElement* row, UIBinding* binding) : ZVStepper(row, binding, PARAMS_SIZE) {}

void ZVThermo::ResetValueFontKeeper() { s_valueFont = nullptr; }

GLFont*& ZVThermo::FontKeeper() const { return s_valueFont; }
