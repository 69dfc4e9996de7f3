#pragma once
// What the thermostat and the tuner decide without OpenGL: the shown text of
// a value (fixed-point, no locale, cut at ZV_STEP_TEXT_MAX characters, the
// Fahrenheit conversion of the display only), the tuner's decimals rule, and
// the hold-to-repeat clock (a step on the first frame after 500 ms, then two
// steps per 82 ms and a frame).
//
// g_fahrenheit is the settings flag (0 Celsius, 1 Fahrenheit); the
// application sets it on any thread and every control reads it once per
// formatting, so number and unit letter always agree.
//
// Threads: the functions are pure and run on any thread; a ZVStepRepeat
// belongs to one control (its main and render threads are serialised by the
// window manager's lock).
#include <atomic>
#include <cstdint>
#include <string>

extern std::atomic<uint8_t> g_fahrenheit;
// The thermostat's unit texts after the number: index 0 Celsius, 1 Fahrenheit
// (0xB0 is the degree sign of the 8-bit text).
extern const char* const g_thermo_format[2];

constexpr size_t ZV_STEP_TEXT_MAX = 11;

// The number shown for value: converted to Fahrenheit when asked, as a float.
float ZVDisplayValue(float value, bool fahrenheit);
// value (already converted) with decimals places and unit appended, cut at
// ZV_STEP_TEXT_MAX characters.
std::string ZVFormatStepValue(float value, int decimals, const char* unit);
// The tuner's decimals for its decs parameter: the first digit of decs,
// 1 for a negative decs.
int ZVTunerDecimals(int32_t decs);
// A step parameter that is not finite and above 0 falls back to 0.1.
float ZVSaneStep(float step);
// A point value usable as a set point: at least 4 bytes holding a finite float.
bool ZVReadFiniteFloat(const uint8_t* bytes, int length, float* value);

using ZVRepeatClock = uint32_t (*)();

class ZVStepRepeat {
 public:
  static constexpr int32_t FIRST_DELAY_MS = 500;
  static constexpr int32_t INTERVAL_MS = 82;

  void Start(uint32_t now);
  void Stop() { m_held = false; m_marked = false; }
  bool Held() const { return m_held; }
  // True when a repeat step is due at now.
  bool Due(uint32_t now);

 private:
  bool m_held = false;
  bool m_marked = false;
  uint32_t m_pressTime = 0;
  uint32_t m_repeatTime = 0;
};
