/*
 * Adds a decimals count to the shared stepper, read once the base constructor has accepted the
 * parameters.
 */
#include "widgets/controls/ZVTuner.h"

#include <cstring>

GLFont* ZVTuner::s_valueFont = nullptr;

ZVTuner::ZVTuner(ZVWElement* row, UIBinding* binding) : ZVStepper(row, binding, PARAMS_SIZE) {
  if (m_params == nullptr) return;
  int32_t decs;
  // The step fills bytes 0 to 3.
  std::memcpy(&decs, m_params + 4, sizeof decs);
  m_decimals = ZVTunerDecimals(decs);
}

void ZVTuner::ResetValueFontKeeper() { s_valueFont = nullptr; }

GLFont*& ZVTuner::FontKeeper() const { return s_valueFont; }
