// The slider in a list row and with a position, on the probe function atlas
// with a cursor picture 10 pixels wide and 8 high (grab zone 40 pixels, and
// the fill visible above and below the cursor): where a drag may start,
// when it takes the capture, what it sends and calls back, what the setters
// and the server may change, and where the fill ends.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/ControlHost.h"
#include "tests/widgets/DeviceControlTestSupport.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/controls/ZVSlider.h"
#include "widgets/list/ZVWElement.h"

using zvtest::FloatBytes;
using zvtest::FloatOf;
using zvtest::ServerChange;

namespace {

constexpr int kSid = 5;
const zvtest::Rgba kFill{50, 160, 255, 255};

// Rewrites the probe's cursor rectangle in both descriptions to 10 x 8.
bool NarrowCursor(const std::string& folder) {
  for (const char* name : {"func.xml", "func_big.xml"}) {
    std::ifstream in(folder + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const size_t at = s.find("<sli_cursor>");
    if (at == std::string::npos) return false;
    const int x = std::stoi(s.substr(s.find("<x>", at) + 3));
    const int y = std::stoi(s.substr(s.find("<y>", at) + 3));
    const size_t end = s.find("</sli_cursor>", at);
    s.replace(at, end - at,
              "<sli_cursor><x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y><x1>" +
                  std::to_string(x + 10) + "</x1><y1>" + std::to_string(y + 8) + "</y1>");
    std::ofstream out(folder + name, std::ios::binary);
    out << s;
    if (!out) return false;
  }
  return true;
}

struct ValueLog {
  std::vector<float> values;
  static void Record(float value, void* user) { static_cast<ValueLog*>(user)->values.push_back(value); }
};

// Counts the calls of the two virtual operations.
class RecordingSlider : public ZVSlider {
 public:
  using ZVSlider::ZVSlider;
  void OnValueChanged(float value) override { changed.push_back(value); }
  void OnValueTracking(float value) override { tracking.push_back(value); }
  std::vector<float> changed, tracking;
};

class SliderTest : public zvtest::DeviceControlTest {
 protected:
  void SetUp() override {
    DeviceControlTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(NarrowCursor(DataDir()));
  }
  ZVSlider* OpenSlider(float value, int switches = 0) {
    std::string widgets = "<slider iid='101' pid='100' sid='5'>Dimmer</slider>";
    for (int i = 0; i < switches; ++i) {
      widgets += "<switch iid='" + std::to_string(102 + i) + "' pid='100' sid='" + std::to_string(20 + i) +
                 "'>S</switch>";
    }
    Describe(widgets);
    StoreFloat(0, value);
    Open();
    ZVSlider* slider = As<ZVSlider>(0);
    if (slider != nullptr) slider->SetValueCallback(&ValueLog::Record, &m_values);
    return slider;
  }
  GLPoint P(int px) { return Inside(0u, px); }
  void MoveTo(int px, int dy = 0) {
    const GLPoint p = P(px);
    Move(p.x, p.y + dy);
  }
  std::vector<float> Sent(const zvtest::ChangeLog& log) {
    std::vector<float> values;
    for (const std::string& v : log.values) values.push_back(FloatOf(v));
    return values;
  }
  // The columns of the control's row y (from its top) showing the fill.
  std::vector<int> FillColumns(int dy) {
    const GLRect r = RectOf(0);
    std::vector<int> columns;
    for (int x = r.left; x < r.right; ++x) {
      if (zvtest::Near(At(x, r.top + dy), kFill, 3)) columns.push_back(x - r.left);
    }
    return columns;
  }

  ValueLog m_values;
};

TEST_F(SliderTest, ADragStartsOnlyInsideTheGrabZoneAroundTheCursor) {
  ZVSlider* slider = OpenSlider(0.5f);
  ASSERT_NE(slider, nullptr);
  ASSERT_EQ(g_slider_width, 126);
  ASSERT_EQ(slider->GrabWidth(), 40);
  EXPECT_EQ(slider->GrabLeft(), 43);
  for (int px : {10, 43, 44, 63, 82, 83}) {
    const GLPoint p = P(px);
    Press(p.x, p.y);
    EXPECT_EQ(slider->IsDragging(), px >= 44 && px <= 82) << px;
    // The value never jumps to the press.
    EXPECT_EQ(slider->GetValue(), 0.5f);
    Release(p.x, p.y);
  }
  // The grab zone stays inside the track at both ends.
  for (float v : {0.0f, 1.0f}) {
    slider->SetValueQuiet(v);
    EXPECT_GE(slider->GrabLeft(), 0);
    EXPECT_LE(slider->GrabLeft() + slider->GrabWidth(), g_slider_width);
  }
}

TEST_F(SliderTest, ASmallDragSendsOnceOnReleaseWithoutTheCapture) {
  ZVSlider* slider = OpenSlider(0.5f);
  zvtest::ChangeLog& log = Watch(0);
  const GLPoint p = P(63);
  Press(p.x, p.y);
  MoveTo(70);
  MoveTo(76);
  EXPECT_EQ(slider->GetValue(), 76.0f / 126.0f);
  EXPECT_FALSE(slider->HasCapture());
  EXPECT_TRUE(log.values.empty());
  Release(P(76).x, P(76).y);
  EXPECT_EQ(Sent(log), (std::vector<float>{76.0f / 126.0f}));
  EXPECT_EQ(m_values.values, (std::vector<float>{76.0f / 126.0f}));
  // A move after the release changes nothing.
  MoveTo(100);
  EXPECT_EQ(slider->GetValue(), 76.0f / 126.0f);
}

TEST_F(SliderTest, AListDragBeforeTheCapturePutsTheStartValueBack) {
  ZVSlider* slider = OpenSlider(0.5f, 12);
  zvtest::ChangeLog& log = Watch(0);
  const int top0 = ScreenRectOf(Row(m_window, 0)).top;
  const GLPoint p = P(63);
  Press(p.x, p.y);
  MoveTo(70, 30);
  Frame();
  MoveTo(70, 31);
  Frame();
  EXPECT_FALSE(slider->IsDragging());
  EXPECT_EQ(slider->GetValue(), 0.5f);
  EXPECT_EQ(m_values.values, (std::vector<float>{0.5f}));
  Release(P(70).x, P(70).y + 31);
  Frames(2);
  EXPECT_TRUE(log.values.empty());
  EXPECT_NE(ScreenRectOf(Row(m_window, 0)).top, top0);
}

TEST_F(SliderTest, PastTheCaptureDistanceTheListNoLongerScrolls) {
  ZVSlider* slider = OpenSlider(0.5f, 12);
  zvtest::ChangeLog& log = Watch(0);
  const int top0 = ScreenRectOf(Row(m_window, 0)).top;
  Press(P(63).x, P(63).y);
  MoveTo(84);  // 0.667
  EXPECT_TRUE(slider->HasCapture());
  for (int dy = 5; dy <= 60; dy += 5) {
    MoveTo(84, dy);
    Frame();
  }
  EXPECT_EQ(ScreenRectOf(Row(m_window, 0)).top, top0);
  EXPECT_TRUE(slider->IsDragging());
  Release(P(84).x, P(84).y + 60);
  EXPECT_FALSE(slider->HasCapture());
  EXPECT_EQ(Sent(log), (std::vector<float>{84.0f / 126.0f}));
}

TEST_F(SliderTest, AFiftyMoveDragSendsOnceAndMovesOffTheTrackChangeNothing) {
  ZVSlider* slider = OpenSlider(0.5f);
  zvtest::ChangeLog& log = Watch(0);
  Press(P(63).x, P(63).y);
  for (int i = 0; i < 50; ++i) MoveTo(63 + i);
  EXPECT_EQ(slider->GetValue(), 112.0f / 126.0f);
  // Outside 0 to the track's width the value stays; it is not clamped.
  MoveTo(-3);
  MoveTo(127);
  EXPECT_EQ(slider->GetValue(), 112.0f / 126.0f);
  Release(P(112).x, P(112).y);
  EXPECT_EQ(log.values.size(), 1u);
}

TEST_F(SliderTest, ServerValuesAreClampedAndUnusableOnesIgnored) {
  ZVSlider* slider = OpenSlider(0.5f);
  ServerChange(kSid, FloatBytes(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(slider->GetValue(), 0.5f);
  ServerChange(kSid, FloatBytes(1e30f));
  EXPECT_EQ(slider->GetValue(), 1.0f);
  Frame();
  ServerChange(kSid, FloatBytes(-5.0f));
  EXPECT_EQ(slider->GetValue(), 0.0f);
  Frame();
  ServerChange(kSid, std::string("\x01\x02", 2));
  EXPECT_EQ(slider->GetValue(), 0.0f);
  // The grab zone is where the cursor is drawn: at 0, from the left edge.
  for (int px : {0, 5, 39, 60}) {
    Press(P(px).x, P(px).y);
    EXPECT_EQ(slider->IsDragging(), px > 0 && px < 40) << px;
    Release(P(px).x, P(px).y);
  }
}

// An owner's quiet set moves the cursor; the capture distance then counts
// from where the next press begins, not from the last server value.
TEST_F(SliderTest, AfterAQuietSetTheCaptureCountsFromThePress) {
  ZVSlider* slider = OpenSlider(0.0f);
  slider->SetValueQuiet(0.75f);
  Frame();
  const int at = slider->GrabLeft() + slider->GrabWidth() / 2;
  Press(P(at).x, P(at).y);
  ASSERT_TRUE(slider->IsDragging());
  MoveTo(at + 6);  // under 0.15 from 0.75, far beyond it from 0
  EXPECT_FALSE(slider->HasCapture());
  // A list drag now puts back the value the press began from.
  slider->Clear();
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.75f);
  Release(P(at).x, P(at).y);
}

TEST_F(SliderTest, AServerValueMidDragReplacesTheReferenceOfTheCapture) {
  ZVSlider* slider = OpenSlider(0.5f);
  zvtest::ChangeLog& log = Watch(0);
  Press(P(63).x, P(63).y);
  ServerChange(kSid, FloatBytes(0.8f));
  // 0.667 is within 0.15 of the server's 0.8.
  MoveTo(84);
  EXPECT_FALSE(slider->HasCapture());
  Release(P(84).x, P(84).y);
  EXPECT_EQ(Sent(log), (std::vector<float>{84.0f / 126.0f}));
}

TEST_F(SliderTest, TheFillEndsByTheValueAndIsNotDrawnAtTheLowEnd) {
  ZVSlider* slider = OpenSlider(0.025f);
  const int above = g_slider_height / 2 - 8;  // above the 8-pixel cursor, inside the bar
  EXPECT_TRUE(FillColumns(above).empty());
  slider->SetValueQuiet(0.03f);
  Frame();
  EXPECT_FALSE(FillColumns(above).empty());
  slider->SetValueQuiet(1.0f);
  Frame();
  const std::vector<int> full = FillColumns(above);
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full.back(), g_slider_width - 5);
  // It starts 4 pixels right of the bar's left end (half a cursor in), with
  // its edge line in the column before.
  EXPECT_EQ(full.front(), 5 + 4 - 1);
  SaveScreenshot("slider_probe");
}

class PositionedSliderTest : public SliderTest {
 protected:
  RecordingSlider* Build() {
    new zvtest::ControlHost(0, 0, 320, 200, [this](zvtest::ControlHost* host) {
      m_slider = new RecordingSlider(126, 40, 20, 100, host);
      m_slider->SetValueCallback(&ValueLog::Record, &m_values);
      m_slider->SetTrackingCallback(&ValueLog::Record, &m_tracked);
    });
    Frames(3);
    return m_slider;
  }
  RecordingSlider* m_slider = nullptr;
  ValueLog m_tracked;
};

TEST_F(PositionedSliderTest, SettersRefuseOutOfRangeAndNaNAndCallTheVirtualThenTheCallback) {
  RecordingSlider* slider = Build();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GetValue(), 0.0f);
  slider->SetValue(1.5f);
  slider->SetValue(std::numeric_limits<float>::quiet_NaN());
  slider->SetValue(-0.1f);
  slider->SetValueQuiet(std::numeric_limits<float>::quiet_NaN());
  slider->SetValueQuiet(2.0f);
  EXPECT_EQ(slider->GetValue(), 0.0f);
  EXPECT_TRUE(slider->changed.empty());
  slider->SetValue(0.3f);
  EXPECT_EQ(slider->changed, (std::vector<float>{0.3f}));
  EXPECT_EQ(m_values.values, (std::vector<float>{0.3f}));
  slider->SetValueQuiet(0.4f);
  EXPECT_EQ(slider->GetValue(), 0.4f);
  EXPECT_EQ(slider->changed.size(), 1u);
}

TEST_F(PositionedSliderTest, AReleaseCallsTheValueCallbackEvenWithoutADragAndMovesTrack) {
  RecordingSlider* slider = Build();
  const GLRect r = ScreenRectOf(slider);
  const int y = (r.top + r.bottom) / 2;
  Press(r.left + 100, y);
  EXPECT_FALSE(slider->IsDragging());
  Release(r.left + 100, y);
  EXPECT_EQ(m_values.values, (std::vector<float>{0.0f}));
  // A drag from 0 through the pointer family: tracking on every move.
  PointerDown(r.left + 10, y);
  ASSERT_TRUE(slider->IsDragging());
  PointerMove(r.left + 30, y);
  PointerMove(r.left + 63, y);
  EXPECT_EQ(slider->tracking, (std::vector<float>{30.0f / 126.0f, 0.5f}));
  EXPECT_EQ(m_tracked.values, slider->tracking);
  PointerUp(r.left + 63, y);
  EXPECT_EQ(m_values.values, (std::vector<float>{0.0f, 0.5f}));
}

}  // namespace
