// The thermostat's and tuner's text and hold-to-repeat rules, without
// OpenGL: formatting with and without Fahrenheit, the tuner's decimals,
// the cut at 11 characters, sane steps and values, and the repeat clock
// across the 32-bit wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "widgets/controls/ZVStepFormat.h"

namespace {

// Checks the step text, step validation and repeat timing as plain functions and a small clock
// object, with no window or control. A value goes through ZVDisplayValue for the unit and then
// ZVFormatStepValue for the digits and suffix; this helper joins the two with one decimal. The
// repeat object is started with a press time and then asked at each frame whether a step is due,
// so time is whatever the test passes in.
std::string Thermo(float value, bool fahrenheit) {
  return ZVFormatStepValue(ZVDisplayValue(value, fahrenheit), 1, g_thermo_format[fahrenheit ? 1 : 0]);
}

TEST(StepFormat, ThermostatTextsInBothUnits) {
  // The literal is split because C and F are hex digits: written together they would be read as
  // part of the \xB0 escape.
  EXPECT_EQ(Thermo(20.0f, false), "20.0\xB0" "C");
  EXPECT_EQ(Thermo(20.0f, true), "68.0\xB0" "F");
  // 20.1 * 1.8 + 32 is 68.18, which one decimal rounds to 68.2.
  EXPECT_EQ(Thermo(20.1f, true), "68.2\xB0" "F");
  EXPECT_EQ(Thermo(18.0f, true), "64.4\xB0" "F");
  EXPECT_EQ(Thermo(-10.0f, false), "-10.0\xB0" "C");
  // Written out, 3e38 has 39 digits before the point, so the result must be cut to exactly the
  // maximum length.
  EXPECT_EQ(Thermo(3e38f, false).size(), ZV_STEP_TEXT_MAX);
}

TEST(StepFormat, TunerDecimalsFollowTheFirstDigitOfDecs) {
  EXPECT_EQ(ZVFormatStepValue(0.1f, ZVTunerDecimals(2), nullptr), "0.10");
  // 12 counts as 1, its first digit, not as twelve decimals. Negative numbers also give one
  // decimal, while 0 is a valid choice and drops the point.
  EXPECT_EQ(ZVFormatStepValue(0.1f, ZVTunerDecimals(12), nullptr), "0.1");
  EXPECT_EQ(ZVFormatStepValue(0.1f, ZVTunerDecimals(-3), nullptr), "0.1");
  EXPECT_EQ(ZVFormatStepValue(0.1f, ZVTunerDecimals(0), nullptr), "0");
  // The smallest 32-bit integer has no positive counterpart, so code that negated it first would
  // overflow.
  EXPECT_EQ(ZVTunerDecimals(std::numeric_limits<int32_t>::min()), 1);
}

TEST(StepFormat, StepsAndValuesThatCannotBeUsedAreRefused) {
  EXPECT_EQ(ZVSaneStep(0.5f), 0.5f);
  EXPECT_EQ(ZVSaneStep(std::nanf("")), 0.1f);
  EXPECT_EQ(ZVSaneStep(0.0f), 0.1f);
  EXPECT_EQ(ZVSaneStep(-0.5f), 0.1f);
  EXPECT_EQ(ZVSaneStep(std::numeric_limits<float>::infinity()), 0.1f);
  float v = 7;
  const float nan = std::nanf("");
  uint8_t bytes[4];
  std::memcpy(bytes, &nan, 4);
  EXPECT_FALSE(ZVReadFiniteFloat(bytes, 4, &v));
  EXPECT_FALSE(ZVReadFiniteFloat(bytes, 2, &v));
  EXPECT_FALSE(ZVReadFiniteFloat(nullptr, 0, &v));
  const float f = 21.5f;
  std::memcpy(bytes, &f, 4);
  EXPECT_TRUE(ZVReadFiniteFloat(bytes, 4, &v));
  EXPECT_EQ(v, 21.5f);
}

// Frames every 15 ms for a second from a press at start: the repeat steps.
std::vector<uint32_t> RepeatSteps(uint32_t start) {
  ZVStepRepeat repeat;
  repeat.Start(start);
  std::vector<uint32_t> steps;
  for (uint32_t t = 0; t <= 1000; t += 15) {
    // The sum is unsigned and may wrap: from 0xFFFFFF00 it passes zero at t = 256, before the
    // first step is due.
    if (repeat.Due(start + t)) steps.push_back(t);
  }
  return steps;
}

TEST(StepRepeat, TwoStepsPerIntervalAndAFrameFromHalfASecondAlsoAcrossTheWrap) {
  // Frames fall on multiples of 15, so the first one past 500 ms is 510. After that the gaps
  // alternate between 90 and 15 ms, and the next step would come at 1020, outside the second.
  const std::vector<uint32_t> expected = {510, 600, 615, 705, 720, 810, 825, 915, 930};
  for (uint32_t start : {0u, 1000u, 0xFFFFFF00u}) {
    EXPECT_EQ(RepeatSteps(start), expected) << start;
  }
  ZVStepRepeat repeat;
  repeat.Start(0);
  repeat.Stop();
  EXPECT_FALSE(repeat.Due(5000));
}

TEST(StepFormat, AFlagFlippedOnAnotherThreadNeverGivesAMixedText) {
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    for (int i = 0; i < 20000 && !stop; ++i) g_fahrenheit = static_cast<uint8_t>(i & 1);
  });
  for (int i = 0; i < 20000; ++i) {
    // The flag is read once and that copy picks both the number and the unit. Two reads could
    // straddle a flip and give 68.0 with a C.
    const bool f = g_fahrenheit.load() != 0;
    const std::string text = Thermo(20.0f, f);
    ASSERT_TRUE(text == "20.0\xB0" "C" || text == "68.0\xB0" "F") << text;
  }
  stop = true;
  flipper.join();
  // The flag is global, so it is set back to Celsius for the tests that follow.
  g_fahrenheit = 0;
}

}  // namespace
