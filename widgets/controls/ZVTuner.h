#pragma once
// ZVTuner: the thermostat's twin for any stepped value (element tuner): no
// unit, decimals from its parameters. Parameters: 8 bytes, the float step
// and the signed 32-bit decs (default 0.1 and 1); decs gives as many
// decimals as its first digit, a negative decs one. The Fahrenheit setting
// converts its number too.
//
// Threads: as ZVStepper; ResetValueFontKeeper as ZVThermo's.
#include <cstdint>

#include "widgets/controls/ZVStepper.h"

class ZVTuner : public ZVStepper {
 public:
  static constexpr int PARAMS_SIZE = 8;

  ZVTuner(ZVWElement* row, UIBinding* binding);

  static void ResetValueFontKeeper();

 protected:
  int Decimals() const override { return m_decimals; }
  const char* Unit(bool) const override { return nullptr; }
  GLFont*& FontKeeper() const override;

 private:
  static GLFont* s_valueFont;
  int m_decimals = 1;
};
