// The weekly program in a list row on the generated skin under Xvfb: what it
// reads from the server (only whole weeks, whenever they come), what a close
// sends (nothing unless edited, then the full week once), taps and panel
// drags that must not edit, the text of each hour, and the row sizes of both
// screen forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "tests/widgets/GeneratedControlSupport.h"
#include "widgets/program/ZVChrTDay.h"
#include "widgets/program/ZVChrTemp.h"
#include "widgets/program/ZVChrThermo.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVScrollPanel.h"
#include "widgets/controls/ZVSlider.h"
#include "widgets/controls/ZVStepFormat.h"
#include "widgets/controls/ZVSwitch.h"
#include "widgets/list/ZVWindow.h"

using zvtest::ChangeLog;

namespace {

constexpr int kSize = ZVChrThermo::VALUE_SIZE;
const char* const kProgram = "<chrthermo iid='101' pid='100' sid='170'>Weekly</chrthermo>";

using zvtest::ProgramHour;
using zvtest::ProgramWeek;

class ChrThermoTest : public zvtest::GeneratedControlTest {
 protected:
  explicit ChrThermoTest(int width = 480, int height = 800) : GeneratedControlTest(width, height) {}

  ZVChrThermo* Open(const std::string& value) {
    m_record = Tree(kProgram);
    if (m_record == nullptr) return nullptr;
    if (!value.empty()) Serve(value);
    Point()->SetChangeCallback(&ChangeLog::Record, &m_sent);
    m_window = OpenWindow(m_record);
    Frames(3);
    auto* program = dynamic_cast<ZVChrThermo*>(Control(m_window, 0));
    if (program != nullptr && program->GetPanel() != nullptr) program->GetPanel()->SetClock(&zvtest::TestNow);
    return program;
  }
  void Close() {
    m_window->Destroy();
    Frame();
  }
  UIDataPoint* Point() { return m_record->m_widgets[0].m_binding.m_points[0]; }
  void Serve(const std::string& value) {
    const int sid = Point()->GetSid();
    UIDataPoint::OnServerChange(nullptr, &sid, value.data(), static_cast<int>(value.size()));
  }
  GLPoint Cursor(ZVChrThermo* program, int i) { return CursorOf(program->GetHour(i)->GetSlider()); }
  void Slide(ZVChrThermo* program, int i, int dx) {
    GeneratedControlTest::Slide(program->GetHour(i)->GetSlider(), dx);
  }

  UIWindowRecord* m_record = nullptr;
  ZVWindow* m_window = nullptr;
  ChangeLog m_sent;
};

TEST_F(ChrThermoTest, ShowsMondayAndAnyOnByteAsOnAndOneEditSendsTheWholeWeekOnce) {
  const std::string week = ProgramWeek(2);
  ZVChrThermo* program = Open(week);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->GetSwitch()->GetState(), 1);
  for (int h = 0; h < 24; ++h) EXPECT_FLOAT_EQ(program->GetHour(h)->GetValue(), ProgramHour(week, 0, h)) << h;
  EXPECT_EQ(program->GetHour(4)->GetText(), "11.0\xB0" "C");

  // Wednesday, then the same day again: nothing more.
  Tap(program->GetDay(2));
  EXPECT_EQ(program->GetSelectedDay(), 2);
  EXPECT_TRUE(program->GetDay(2)->IsSelected());
  EXPECT_FALSE(program->GetDay(0)->IsSelected());
  Tap(program->GetDay(2));
  EXPECT_EQ(program->GetSelectedDay(), 2);
  for (int h = 0; h < 24; ++h) EXPECT_FLOAT_EQ(program->GetHour(h)->GetValue(), ProgramHour(week, 2, h)) << h;
  SaveScreenshot("chrthermo");

  Slide(program, 3, 60);
  const float edited = program->GetHour(3)->GetValue();
  EXPECT_NE(edited, ProgramHour(week, 2, 3));
  EXPECT_TRUE(m_sent.values.empty());  // nothing before the close
  Close();
  ASSERT_EQ(m_sent.values.size(), 1u);
  const std::string& sent = m_sent.values[0];
  ASSERT_EQ(sent.size(), static_cast<size_t>(kSize));
  EXPECT_EQ(sent[0], 1);
  std::string expected = week;
  expected[0] = 1;
  std::memcpy(&expected[1 + 4 * (24 * 2 + 3)], &edited, 4);
  EXPECT_EQ(sent, expected);  // every other hour bit for bit
}

TEST_F(ChrThermoTest, AClosedProgramWithoutAnEditATapOrAPanelDragSendsNothing) {
  ZVChrThermo* program = Open(ProgramWeek(0));
  ASSERT_NE(program, nullptr);
  // A tap on a cursor: the slider reports its release, the hour stays.
  const float before = program->GetHour(2)->GetValue();
  const GLPoint p = Cursor(program, 2);
  Click(p.x, p.y);
  Frame();
  EXPECT_EQ(program->GetHour(2)->GetValue(), before);

  // A press on a cursor that moves a little sideways, then down: the panel
  // drags, the slider's press ends and it goes back.
  const GLPoint q = Cursor(program, 1);
  const float position = program->GetHour(1)->GetSlider()->GetValue();
  Press(q.x, q.y);
  Move(q.x + 8, q.y);
  Frame();
  for (int dy = 10; dy <= 60; dy += 10) {
    Move(q.x + 8, q.y + dy);
    Frame();
  }
  EXPECT_TRUE(program->GetPanel()->GetKinetics().IsDragging());
  EXPECT_FALSE(program->GetHour(1)->GetSlider()->IsDragging());
  EXPECT_FLOAT_EQ(program->GetHour(1)->GetSlider()->GetValue(), position);
  Release(q.x + 8, q.y + 60);
  zvtest::AdvanceTestNow(2000);
  Frames(2);
  EXPECT_FALSE(program->IsChanged());
  Close();
  EXPECT_TRUE(m_sent.values.empty());
}

TEST_F(ChrThermoTest, OnlyWholeWeeksAreReadWhenTheyComeAndNothingIsSentOverAnotherLength) {
  ZVChrThermo* program = Open(std::string(kSize - 1, '\x01'));
  ASSERT_NE(program, nullptr);
  EXPECT_FALSE(program->IsOn());
  EXPECT_FLOAT_EQ(program->GetHour(0)->GetValue(), ZVChrThermo::DEFAULT_TEMPERATURE);
  Serve(std::string(kSize + 1, '\x01'));
  Frame();
  EXPECT_FLOAT_EQ(program->GetHour(0)->GetValue(), ZVChrThermo::DEFAULT_TEMPERATURE);
  // An edit over a value of another length is never sent.
  Slide(program, 0, 60);
  EXPECT_TRUE(program->IsChanged());
  Close();
  EXPECT_TRUE(m_sent.values.empty());

  // In demo mode an edit of the default week is kept for the run.
  g_demo_mode = 1;
  ZVChrThermo* demo = Open("");
  ASSERT_NE(demo, nullptr);
  Slide(demo, 0, 60);
  Close();
  ASSERT_EQ(m_sent.values.size(), 1u);
  EXPECT_EQ(Point()->GetLength(), kSize);
  EXPECT_FLOAT_EQ(ProgramHour(m_sent.values[0], 0, 1), ZVChrThermo::DEFAULT_TEMPERATURE);
  g_demo_mode = 0;
  m_sent.values.clear();

  // Opened before the week came: followed when it arrives, then edited.
  ZVChrThermo* late = Open("");
  ASSERT_NE(late, nullptr);
  const std::string week = ProgramWeek(1, 12);
  Serve(week);
  Frame();
  EXPECT_EQ(late->GetSwitch()->GetState(), 1);
  EXPECT_FLOAT_EQ(late->GetHour(5)->GetValue(), ProgramHour(week, 0, 5));
  Tap(late->GetSwitch());
  EXPECT_FALSE(late->IsOn());
  Close();
  ASSERT_EQ(m_sent.values.size(), 1u);
  std::string expected = week;
  expected[0] = 0;
  EXPECT_EQ(m_sent.values[0], expected);
}

TEST_F(ChrThermoTest, SetPointsThatAreNoNumbersShowAndGoBackAsTheDefault) {
  // 0xFF bytes: the switch on and every set point a NaN; infinities too,
  // in a week that comes later.
  ZVChrThermo* program = Open(std::string(kSize, '\xFF'));
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->IsOn());
  const std::string shown = "20.0\xB0" "C";
  for (int h = 0; h < 24; ++h) {
    EXPECT_FLOAT_EQ(program->GetHour(h)->GetValue(), ZVChrThermo::DEFAULT_TEMPERATURE) << h;
    EXPECT_EQ(program->GetHour(h)->GetText(), shown) << h;
  }
  SaveScreenshot("chrthermo_nan");
  std::string week = ProgramWeek(1);
  const float infinite = HUGE_VALF;
  std::memcpy(&week[1 + 4 * 5], &infinite, 4);
  Serve(week);
  Frame();
  EXPECT_EQ(program->GetHour(5)->GetText(), shown);
  Serve(std::string(kSize, '\xFF'));
  Frame();

  Slide(program, 3, 60);
  const float edited = program->GetHour(3)->GetValue();
  Close();
  ASSERT_EQ(m_sent.values.size(), 1u);
  const std::string& sent = m_sent.values[0];
  ASSERT_EQ(sent.size(), static_cast<size_t>(kSize));
  for (int d = 0; d < 7; ++d) {
    for (int h = 0; h < 24; ++h) {
      const float expected = d == 0 && h == 3 ? edited : ZVChrThermo::DEFAULT_TEMPERATURE;
      EXPECT_FLOAT_EQ(ProgramHour(sent, d, h), expected) << d << " " << h;
    }
  }
}

TEST_F(ChrThermoTest, TheTextShowsTemperaturesOffTheSliderAndFahrenheit) {
  std::string week = ProgramWeek(1);
  const float hot = 40;
  std::memcpy(&week[1 + 4 * 6], &hot, 4);
  const float mild = 20;
  std::memcpy(&week[1 + 4 * 7], &mild, 4);
  ZVChrThermo* program = Open(ProgramWeek(1));
  ASSERT_NE(program, nullptr);
  const float position = program->GetHour(6)->GetSlider()->GetValue();
  Serve(week);
  Frame();
  EXPECT_EQ(program->GetHour(6)->GetText(), "40.0\xB0" "C");
  EXPECT_FLOAT_EQ(program->GetHour(6)->GetSlider()->GetValue(), position);
  g_fahrenheit = 1;
  Frame();
  EXPECT_EQ(program->GetHour(7)->GetText(), "68.0\xB0" "F");
  SaveScreenshot("chrthermo_fahrenheit");
  g_fahrenheit = 0;
  Frame();
  EXPECT_EQ(program->GetHour(7)->GetText(), "20.0\xB0" "C");
}

struct Form {
  int height, row, slider;
};

class ChrThermoSizeTest : public ChrThermoTest, public ::testing::WithParamInterface<Form> {
 protected:
  ChrThermoSizeTest() : ChrThermoTest(360, GetParam().height) {}
};

TEST_P(ChrThermoSizeTest, RowsAndSlidersFollowTheScreenHeight) {
  ZVChrThermo* program = Open(ProgramWeek(1));
  ASSERT_NE(program, nullptr);
  int w, h;
  program->GetHour(0)->GetSize(&w, &h);
  EXPECT_EQ(h, GetParam().row);
  program->GetHour(0)->GetSlider()->GetSize(&w, &h);
  EXPECT_EQ(h, GetParam().slider);
  EXPECT_EQ(program->GetPanel()->GetKinetics().GetContentHeight(), 24 * GetParam().row);
  // The switch sits inside the control, under the panel.
  const GLRect control = ScreenRectOf(program), sw = ScreenRectOf(program->GetSwitch());
  EXPECT_LE(sw.bottom, control.bottom);
  EXPECT_GE(sw.top, ScreenRectOf(program->GetPanel()).bottom);
  SaveScreenshot("chrthermo");
}

INSTANTIATE_TEST_SUITE_P(Screens, ChrThermoSizeTest,
                         ::testing::Values(Form{640, 50, 24}, Form{641, 70, 34}));

}  // namespace
