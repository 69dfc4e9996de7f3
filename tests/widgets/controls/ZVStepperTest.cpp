// The thermostat and the tuner in list rows on the probe function atlas:
// what a tap, a hold and a list drag show and send, on an injected repeat
// clock with a frame every 15 ms; what server values and parameters are
// taken; and the Fahrenheit setting showing at the next frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/gl/GLText.h"
#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/DeviceControlTestSupport.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/controls/ZVStepFormat.h"
#include "widgets/controls/ZVThermo.h"
#include "widgets/controls/ZVTuner.h"
#include "widgets/list/ZVWElement.h"

using zvtest::FloatBytes;
using zvtest::FloatOf;
using zvtest::ServerChange;

namespace {

// Drives thermostats and tuners through presses, holds, list drags and server values, and compares
// their value, text, pixels and sent floats. A press steps at once, frames step again while it is
// held, and the release sends the final value once; a list drag instead restores the value from
// the press. Time moves only when a test sets or advances the injected clock, and a repeat shows
// up only in a frame drawn after that. The Fahrenheit flag is global and affects the display
// alone, as values are kept and sent in Celsius.
constexpr int kSid = 5;
constexpr int kFrameMs = 15;

// The degree sign is the single byte 0xB0, not the two bytes of UTF-8, as in the text the controls
// return.
std::string Celsius(const char* number) { return std::string(number) + "\xB0" "C"; }
std::string Fahrenheit(const char* number) { return std::string(number) + "\xB0" "F"; }

class StepperTest : public zvtest::DeviceControlTest {
 protected:
  void SetUp() override {
    DeviceControlTest::SetUp();
    ZVStepper::SetRepeatClock(&zvtest::TestNow);
    g_fahrenheit = 0;
  }
  // The repeat clock and the font keepers belong to the control classes and the flag is global, so
  // they outlive the fixture and would carry over into the next test if they were not reset here.
  void TearDown() override {
    DeviceControlTest::TearDown();
    ZVStepper::SetRepeatClock(nullptr);
    ZVThermo::ResetValueFontKeeper();
    ZVTuner::ResetValueFontKeeper();
    g_fahrenheit = 0;
  }
  // A thermostat with step 0.5 holding value, then rows of switches below
  // it so that the list can scroll.
  ZVStepper* OpenThermo(float value, int switches = 0) {
    std::string widgets = "<thermo iid='101' pid='100' sid='5' step='0.5'><name>Room</name></thermo>";
    for (int i = 0; i < switches; ++i) {
      widgets += "<switch iid='" + std::to_string(102 + i) + "' pid='100' sid='" + std::to_string(20 + i) +
                 "'>S</switch>";
    }
    Describe(widgets);
    // The value is stored before the window opens, so the control starts with it and no server
    // change is needed.
    StoreFloat(0, value);
    Open();
    return As<ZVStepper>(0);
  }
  GLPoint Plus() { return Inside(0u, g_thermo_width - 10); }
  GLPoint Minus() { return Inside(0u, 10); }
  std::vector<float> Sent(const zvtest::ChangeLog& log) {
    std::vector<float> values;
    for (const std::string& v : log.values) values.push_back(FloatOf(v));
    return values;
  }
  // Frames every 15 ms from the press at start until before start + ms:
  // the times (from the press) at which the value changed, the press's own
  // step at 0.
  std::vector<uint32_t> HoldPlus(ZVStepper* control, uint32_t start, uint32_t ms) {
    // The clock is set before the press because the hold is timed from it. Plus is still held on
    // return, so the caller has to release it.
    zvtest::SetTestNow(start);
    const float before = control->GetValue();
    const GLPoint p = Plus();
    Press(p.x, p.y);
    std::vector<uint32_t> steps;
    if (control->GetValue() != before) steps.push_back(0);
    float last = control->GetValue();
    for (uint32_t t = 0; t < ms; t += kFrameMs) {
      zvtest::SetTestNow(start + t);
      Frame();
      // Compares values and not events, so a frame counts as one step however much it adds.
      if (control->GetValue() != last) steps.push_back(t);
      last = control->GetValue();
    }
    return steps;
  }
  // Presses plus and lets frames run until count repeats have stepped.
  void HoldForRepeats(ZVStepper* control, int count) {
    // The press makes a step of its own that is not counted as a repeat: from 21.0 with a count of
    // 2 the value ends at 21.0 + 3 * 0.5 = 22.5.
    const GLPoint p = Plus();
    Press(p.x, p.y);
    Repeat(control, count);
  }
  // Lets frames run while plus is held until count repeats have stepped.
  void Repeat(ZVStepper* control, int count) {
    float last = control->GetValue();
    // The loop ends only after count changes of the value, so plus must be held and the step must
    // be large enough to alter the float. A count of 0 draws no frame.
    for (int repeats = 0; repeats < count;) {
      zvtest::AdvanceTestNow(kFrameMs);
      Frame();
      if (control->GetValue() != last) ++repeats;
      last = control->GetValue();
    }
  }
  // Starts a list drag from the held plus half.
  void DragList() {
    const GLPoint p = Plus();
    Move(p.x, p.y + 30);
    Frame();
    Move(p.x, p.y + 31);
    Frame();
  }
};

TEST_F(StepperTest, ATapStepsAtOnceAndTheReleaseSendsTheFloat) {
  ZVStepper* thermo = OpenThermo(21.0f);
  ASSERT_NE(thermo, nullptr);
  EXPECT_EQ(thermo->GetText(), Celsius("21.0"));
  zvtest::ChangeLog& log = Watch(0);
  const GLPoint plus = Plus();
  Press(plus.x, plus.y);
  Frame();
  EXPECT_EQ(thermo->GetText(), Celsius("21.5"));
  EXPECT_TRUE(log.values.empty());
  EXPECT_EQ(SlotAt(PictureCentre(thermo)), FUNC_PLUS_ON);
  Release(plus.x, plus.y);
  Frame();
  EXPECT_EQ(SlotAt(PictureCentre(thermo)), FUNC_PLUS_OFF);
  ASSERT_EQ(log.values.size(), 1u);
  // 21.5 is 0x41AC0000, sent with the low byte first. The length is given because the text starts
  // with zero bytes and would otherwise end up empty.
  EXPECT_EQ(log.values[0], std::string("\x00\x00\xAC\x41", 4));
  const GLPoint minus = Minus();
  Tap(minus);
  Tap(minus);
  EXPECT_EQ(Sent(log), (std::vector<float>{21.5f, 21.0f, 20.5f}));
  EXPECT_EQ(thermo->GetText(), Celsius("20.5"));
  // The pointer family does the same.
  PointerDown(plus.x, plus.y);
  PointerUp(plus.x, plus.y);
  EXPECT_EQ(Sent(log).back(), 21.0f);
  // A right press steps nothing.
  Press(plus.x, plus.y, GLW_BUTTON_RIGHT);
  Release(plus.x, plus.y, GLW_BUTTON_RIGHT);
  // Still the four sends from before: 21.5, 21.0, 20.5 and 21.0.
  EXPECT_EQ(log.values.size(), 4u);
}

TEST_F(StepperTest, HoldingRepeatsTwicePerIntervalAndAFrameAlsoAcrossTheClocksWrap) {
  // The 0 is the step made by the press itself; the rest are the repeat times, first after half a
  // second and then in pairs.
  const std::vector<uint32_t> expected{0, 510, 600, 615, 705, 720, 810, 825, 915, 930};
  // The second start wraps 256 ms into the hold, and the last checks that a press at clock time 0
  // is still taken as a press.
  for (uint32_t start : {1000u, 0xFFFFFF00u, 0u}) {
    ZVStepper* thermo = OpenThermo(21.0f);
    ASSERT_NE(thermo, nullptr);
    zvtest::ChangeLog& log = Watch(0);
    EXPECT_EQ(HoldPlus(thermo, start, 1000), expected) << start;
    const GLPoint p = Plus();
    Release(p.x, p.y);
    // Ten steps of 0.5 lead from 21.0 to 26.0, and the whole hold sends one value.
    EXPECT_EQ(Sent(log), (std::vector<float>{26.0f})) << start;
    // Nothing is held any more: later frames step nothing.
    zvtest::AdvanceTestNow(600);
    Frame();
    EXPECT_EQ(thermo->GetValue(), 26.0f);
    m_window->Destroy();
    Frame();
    // Emptied so that the next start is compared with its own send only.
    log.values.clear();
  }
}

TEST_F(StepperTest, AListDragPutsBackThePressValueAndTheReleaseSendsNothing) {
  for (int repeats : {0, 1, 5}) {
    // 15.7 has no exact float, and adding 0.5 takes it past 16, where floats lie twice as far
    // apart. The sum is rounded, so subtracting 0.5 again misses the start by a bit; only a saved
    // value passes the exact comparison below.
    for (float start : {21.0f, 15.7f}) {
      ZVStepper* thermo = OpenThermo(start, 12);
      ASSERT_NE(thermo, nullptr);
      zvtest::ChangeLog& log = Watch(0);
      HoldForRepeats(thermo, repeats);
      float stepped = start;
      // Adds step by step, as the control does, so both collect the same rounding. The loop runs
      // repeats + 1 times to include the press.
      for (int i = 0; i <= repeats; ++i) stepped += 0.5f;
      EXPECT_EQ(thermo->GetValue(), stepped);
      DragList();
      EXPECT_FALSE(thermo->IsPressed());
      // Exactly the value the press began from, not one step back.
      EXPECT_EQ(thermo->GetValue(), start) << repeats;
      const GLPoint p = Plus();
      Release(p.x, p.y + 31);
      Frame();
      EXPECT_TRUE(log.values.empty()) << repeats;
      EXPECT_EQ(thermo->GetText(), ZVFormatStepValue(start, 1, g_thermo_format[0]));
      m_window->Destroy();
      Frame();
    }
  }
}

TEST_F(StepperTest, AServerValueMidHoldReplacesTheValueAndThePressValue) {
  ZVStepper* thermo = OpenThermo(21.0f, 12);
  zvtest::ChangeLog& log = Watch(0);
  HoldForRepeats(thermo, 1);
  ServerChange(kSid, FloatBytes(30.0f));
  EXPECT_EQ(thermo->GetValue(), 30.0f);
  DragList();
  // The drag restores the server's 30.0 and not the 21.0 held at the press, so a cancelled press
  // cannot undo a newer server value.
  EXPECT_EQ(thermo->GetValue(), 30.0f);
  Release(Plus().x, Plus().y + 31);
  EXPECT_TRUE(log.values.empty());
  m_window->Destroy();
  Frame();
  // Held on: the repeats go on from the server's value, the release sends it.
  thermo = OpenThermo(21.0f);
  zvtest::ChangeLog& again = Watch(0);
  HoldForRepeats(thermo, 1);
  ServerChange(kSid, FloatBytes(30.0f));
  Repeat(thermo, 1);
  Release(Plus().x, Plus().y);
  // The server's 30.0 plus one more repeat of 0.5; the steps made before it arrived are gone.
  EXPECT_EQ(Sent(again), (std::vector<float>{30.5f}));
}

TEST_F(StepperTest, ALostReleaseEndsTheRepeatsAndSendsOnce) {
  ZVStepper* thermo = OpenThermo(21.0f);
  zvtest::ChangeLog& log = Watch(0);
  HoldForRepeats(thermo, 2);
  const GLPoint p = Plus();
  LostRelease(p.x, p.y);
  // One step for the press and two repeats: 21.0 + 1.5. The lost release sends just as a normal
  // one does.
  EXPECT_EQ(Sent(log), (std::vector<float>{22.5f}));
  // 60 frames of 15 ms are 900 ms, well past the first repeat delay.
  for (int i = 0; i < 60; ++i) {
    zvtest::AdvanceTestNow(kFrameMs);
    Frame();
  }
  EXPECT_EQ(thermo->GetValue(), 22.5f);
  EXPECT_EQ(log.values.size(), 1u);
}

TEST_F(StepperTest, OnlyFiniteValuesOfFourBytesOrMoreAreTaken) {
  Open("<thermo iid='101' pid='100' sid='5'><name>Room</name></thermo>"
       "<tuner iid='102' pid='100' sid='6' step='0.5' decs='1'>Level</tuner>");
  // Empty points: the controls' own 18.0.
  EXPECT_EQ(As<ZVStepper>(0)->GetText(), Celsius("18.0"));
  EXPECT_EQ(As<ZVStepper>(1)->GetText(), "18.0");
  ServerChange(kSid, FloatBytes(22.0f));
  // Two bytes, a NaN and an infinity follow the good 22.0, and each must leave it in place.
  ServerChange(kSid, std::string("\x01\x02", 2));
  ServerChange(kSid, FloatBytes(std::numeric_limits<float>::quiet_NaN()));
  ServerChange(kSid, FloatBytes(std::numeric_limits<float>::infinity()));
  Frame();
  EXPECT_EQ(As<ZVStepper>(0)->GetText(), Celsius("22.0"));
  // A longer value carries its float in its first four bytes.
  ServerChange(6, FloatBytes(3.5f) + "xy");
  Frame();
  EXPECT_EQ(As<ZVStepper>(1)->GetText(), "3.5");
}

// Raw parameter bytes for the binding and the step the control must then use.
struct StepCase {
  std::string params;
  float step;
};

TEST_F(StepperTest, TheStepComesOnlyFromParametersOfTheRightSizeAndAUsableValue) {
  const std::string half = FloatBytes(0.5f);
  // Unlike a point's value, which may be longer than its float, the thermostat's parameters must
  // be exactly four bytes: three or five give the default 0.1 even though the fifth byte only
  // trails a valid 0.5.
  const std::vector<StepCase> cases{
      {half.substr(0, 3), 0.1f},
      {half, 0.5f},
      {half + "x", 0.1f},
      {FloatBytes(std::numeric_limits<float>::quiet_NaN()), 0.1f},
      {FloatBytes(0.0f), 0.1f},
      {FloatBytes(-0.5f), 0.1f},
  };
  for (const StepCase& c : cases) {
    Describe("<thermo iid='101' pid='100' sid='5' step='0.5'><name>Room</name></thermo>");
    // Replaced between parsing and opening, while no control has read the parameters yet. The
    // description says 0.5, so a step of 0.1 shows that the bytes were refused.
    zvtest::ReplaceParams(Binding(0), c.params);
    StoreFloat(0, 20.0f);
    Open();
    ZVStepper* thermo = As<ZVStepper>(0);
    ASSERT_NE(thermo, nullptr);
    EXPECT_EQ(thermo->GetStep(), c.step) << c.params.size();
    // A bad step never turns plus into minus or poisons the value.
    Tap(Plus());
    EXPECT_EQ(thermo->GetValue(), 20.0f + c.step);
    m_window->Destroy();
    Frame();
  }
}

TEST_F(StepperTest, TheTunersDecimalsComeFromItsParameters) {
  Open("<tuner iid='101' pid='100' sid='5' step='0.1' decs='2'>A</tuner>"
       "<tuner iid='102' pid='100' sid='6' step='0.1' decs='12'>B</tuner>"
       "<tuner iid='103' pid='100' sid='7' step='0.1' decs='-3'>C</tuner>"
       "<tuner iid='104' pid='100' sid='8' step='1' decs='0'>D</tuner>");
  // The same 0.1 goes to the four tuners, so their texts differ by decimals alone.
  for (int sid : {5, 6, 7, 8}) ServerChange(sid, FloatBytes(0.1f));
  Frame();
  EXPECT_EQ(As<ZVStepper>(0)->GetText(), "0.10");
  EXPECT_EQ(As<ZVStepper>(1)->GetText(), "0.1");
  EXPECT_EQ(As<ZVStepper>(2)->GetText(), "0.1");
  EXPECT_EQ(As<ZVStepper>(3)->GetText(), "0");
  // Parameters of another size: step 0.1, one decimal.
  Describe("<tuner iid='101' pid='100' sid='5' step='0.5' decs='3'>A</tuner>");
  // Four bytes are enough for a thermostat but not for a tuner, which also needs its decimals. The
  // 0.5 in them is therefore not used, and both settings fall back.
  zvtest::ReplaceParams(Binding(0), FloatBytes(0.5f));
  StoreFloat(0, 2.0f);
  Open();
  EXPECT_EQ(As<ZVStepper>(0)->GetStep(), 0.1f);
  EXPECT_EQ(As<ZVStepper>(0)->GetText(), "2.0");
}

class FahrenheitTest : public StepperTest {
 protected:
  // The text's part of control i (between the two pictures).
  GLRect TextRect(unsigned i) {
    // Cuts off the minus picture on the left, and the plus picture with its inset on the right,
    // with two pixels to spare on each side, so pixel comparisons see only text and background.
    GLRect r = RectOf(i);
    r.left += zvtest::kProbeW + 2;
    r.right -= zvtest::kProbeW + g_control_inset + 2;
    return r;
  }
  std::vector<zvtest::Rgba> Pixels(const GLRect& r) {
    std::vector<zvtest::Rgba> pixels;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) pixels.push_back(At(x, y));
    }
    return pixels;
  }
  // Width in pixels from the first to the last column that holds the value colour, both included:
  // 40 to 79 gives 40. Returns 0 when no such column is found.
  int Columns(unsigned i) {
    const GLRect r = RectOf(i);
    int first = -1, last = -1;
    for (int x = r.left; x < r.right; ++x) {
      for (int y = r.top; y < r.bottom; ++y) {
        const zvtest::Rgba c = At(x, y);
        // The value colour (97, 192, 255), mostly covered.
        if (c.r > 75 && c.b > 200) {
          if (first < 0) first = x;
          last = x;
          // One matching pixel is enough for a column, so the rest of it is skipped.
          break;
        }
      }
    }
    return first < 0 ? 0 : last - first + 1;
  }
  int ExpectedWidth(const std::string& text) {
    GLText probe;
    // Measures with the bold font and size of the value text, so the result can be compared with
    // the columns found on screen.
    probe.SetFont(DataDir() + g_bold_font_file, g_value_font_size);
    return probe.GetPixelWidth(text);
  }
};

TEST_F(FahrenheitTest, ShownControlsChangeUnitAndNumberAtTheNextFrame) {
  // Rows alternate their backgrounds: the two thermostats are rows 0 and 2.
  Describe("<thermo iid='101' pid='100' sid='5'><name>A</name></thermo>"
           "<tuner iid='102' pid='100' sid='6' step='0.1' decs='1'>B</tuner>"
           "<thermo iid='103' pid='100' sid='7'><name>C</name></thermo>");
  StoreFloat(0, 20.0f);
  StoreFloat(1, 20.0f);
  StoreFloat(2, 20.0f);
  Open();
  const std::vector<zvtest::Rgba> celsius = Pixels(TextRect(0));
  // The tolerance of 4 leaves room for faint edge pixels that the colour test does not count.
  EXPECT_NEAR(Columns(0), ExpectedWidth(Celsius("20.0")), 4);
  g_fahrenheit = 1;
  Frame();
  EXPECT_EQ(As<ZVStepper>(0)->GetText(), Fahrenheit("68.0"));
  // The tuner's number is converted as well, but it carries no unit.
  EXPECT_EQ(As<ZVStepper>(1)->GetText(), "68.0");
  EXPECT_EQ(As<ZVStepper>(2)->GetText(), Fahrenheit("68.0"));
  const std::vector<zvtest::Rgba> fahrenheit = Pixels(TextRect(0));
  EXPECT_NE(fahrenheit, celsius);
  // Two separate controls with the same value must look alike pixel for pixel, so neither was left
  // with the old unit.
  EXPECT_EQ(Pixels(TextRect(2)), fahrenheit);
  EXPECT_NEAR(Columns(0), ExpectedWidth(Fahrenheit("68.0")), 4);
  EXPECT_NEAR(Columns(1), ExpectedWidth("68.0"), 4);
  SaveScreenshot("stepper_fahrenheit_probe");
  // The value sent stays in Celsius.
  zvtest::ChangeLog& log = Watch(0);
  Tap(Inside(0u, g_thermo_width - 10));
  // With no step given the control uses 0.1, so 20.0 becomes 20.1, shown as 68.18 rounded to 68.2.
  EXPECT_EQ(As<ZVStepper>(0)->GetText(), Fahrenheit("68.2"));
  EXPECT_EQ(Sent(log), (std::vector<float>{20.1f}));
  g_fahrenheit = 0;
  Frame();
  EXPECT_EQ(As<ZVStepper>(2)->GetText(), Celsius("20.0"));
  // Row 2 was not tapped and still holds 20.0, so it must match the picture taken of row 0 before
  // the flip.
  EXPECT_EQ(Pixels(TextRect(2)), celsius);
}

TEST_F(FahrenheitTest, FlipsOnAnotherThreadDuringUpdatesNeverGiveAMixedText) {
  Describe("<thermo iid='101' pid='100' sid='5'><name>A</name></thermo>");
  StoreFloat(0, 20.0f);
  Open();
  // Two values in two units. A text such as 68.0 with a C, or 25.0 with an F, would mean the
  // number and the unit came from different readings of the flag.
  const std::set<std::string> allowed{Celsius("20.0"), Fahrenheit("68.0"), Celsius("25.0"),
                                      Fahrenheit("77.0")};
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    for (int i = 0; !stop.load(); ++i) g_fahrenheit = static_cast<uint8_t>(i & 1);
  });
  // Server values arrive on a thread of their own while this one draws, so the value and the unit
  // can both change in the middle of a frame.
  std::thread server([&] {
    for (int i = 0; !stop.load(); ++i) ServerChange(kSid, FloatBytes(i & 1 ? 25.0f : 20.0f));
  });
  ZVStepper* thermo = As<ZVStepper>(0);
  for (int i = 0; i < 200; ++i) {
    Frame();
    ASSERT_EQ(allowed.count(thermo->GetText()), 1u) << thermo->GetText();
  }
  // Both threads loop until this is set, and they use locals and the open window's point, so they
  // are joined before the test returns. TearDown resets the flag, whichever unit the flipper left.
  stop = true;
  flipper.join();
  server.join();
}

}  // namespace
