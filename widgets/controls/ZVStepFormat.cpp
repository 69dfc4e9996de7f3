/*
 * Turns set points into text and times the steps of a held press. A value is converted by
 * ZVDisplayValue before ZVFormatStepValue rounds it, and the caller passes in the Fahrenheit
 * choice. Due stays false until Start, and each true answer moves its state on.
 */
#include "widgets/controls/ZVStepFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/VClock.h"

std::atomic<uint8_t> g_fahrenheit{0};
const char* const g_thermo_format[2] = {"\xB0" "C", "\xB0" "F"};

float ZVDisplayValue(float value, bool fahrenheit) {
  if (!fahrenheit) return value;
  return static_cast<float>(static_cast<double>(value) * 9 / 5 + 32);
}

std::string ZVFormatStepValue(float value, int decimals, const char* unit) {
  // Room for the widest float in fixed notation with 9 decimals.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text = result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
  if (unit != nullptr) text += unit;
  if (text.size() > ZV_STEP_TEXT_MAX) text.resize(ZV_STEP_TEXT_MAX);
  return text;
}

int ZVTunerDecimals(int32_t decs) {
  if (decs < 0) return 1;
  // 25 gives "25" and so 2 decimals; 0 gives none.
  return std::to_string(decs)[0] - '0';
}

float ZVSaneStep(float step) { return std::isfinite(step) && step > 0 ? step : 0.1f; }

bool ZVReadFiniteFloat(const uint8_t* bytes, int length, float* value) {
  if (bytes == nullptr || length < 4) return false;
  float v;
  std::memcpy(&v, bytes, sizeof v);
  if (!std::isfinite(v)) return false;
  *value = v;
  return true;
}

void ZVStepRepeat::Start(uint32_t now) {
  m_held = true;
  m_marked = false;
  m_pressTime = now;
}

// Answers true in pairs on neighbouring frames: with a frame every 20 ms after a press at 0, steps
// fall at 520, 620, 640, 740 and 760.
bool ZVStepRepeat::Due(uint32_t now) {
  if (!m_held || VClock::DiffMs(now, m_pressTime) <= FIRST_DELAY_MS) return false;
  if (!m_marked) {
    m_marked = true;
    m_repeatTime = now;
    return true;
  }
  if (VClock::DiffMs(now, m_repeatTime) < INTERVAL_MS) return false;
  m_marked = false;
  return true;
}
