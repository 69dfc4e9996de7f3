#pragma once
// ZVThermo: the thermostat of a list row (element thermo): a temperature set
// point in degrees Celsius with one decimal and the unit, shown in
// Fahrenheit while g_fahrenheit is set (the value kept and sent stays in
// Celsius). Parameters: 4 bytes, the float step (default 0.1).
//
// Threads: as ZVStepper. ResetValueFontKeeper on the render thread when the
// shared skins and fonts are released (ReleaseSharedSkins, before
// ReleaseAllFonts): the kept font is forgotten, not released.
#include "widgets/controls/ZVStepper.h"

class ZVThermo : public ZVStepper {
 public:
  static constexpr int PARAMS_SIZE = 4;

  ZVThermo(ZVWElement* row, UIBinding* binding);

  static void ResetValueFontKeeper();

 protected:
  int Decimals() const override { return 1; }
  const char* Unit(bool fahrenheit) const override { return g_thermo_format[fahrenheit ? 1 : 0]; }
  GLFont*& FontKeeper() const override;

 private:
  static GLFont* s_valueFont;
};
