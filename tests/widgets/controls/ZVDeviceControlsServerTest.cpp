// One window holding a shutter, thermostat, slider, tuner, seeker, lamp,
// state label and value label, drawn from the generated atlas and bound to
// the in-process development server over loopback: every gesture reaches
// the server as a parameter change with its bytes, the row's pending mark
// shows until the echo, and values the server pushes redraw every control.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "framework/gl/GLWindowManager.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tests/widgets/DeviceControlTestSupport.h"
#include "tests/widgets/ServerTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"
#include "widgets/controls/ZVGfxInfo.h"
#include "widgets/controls/ZVLabel.h"
#include "widgets/controls/ZVLabelInfo.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/controls/ZVSeeker.h"
#include "widgets/controls/ZVShutter.h"
#include "widgets/controls/ZVSlider.h"
#include "widgets/controls/ZVStepFormat.h"
#include "widgets/controls/ZVStepper.h"
#include "widgets/controls/ZVThermo.h"
#include "widgets/controls/ZVTuner.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/program/ZVChrThermo.h"

namespace {

using vaskel::vskZorClient;
using zvtest::FloatBytes;
using zvtest::FloatOf;
using zvtest::WaitUntil;

const char kPassword[] = "home-pw";
enum Sid { kShutterSid = 401, kThermoSid, kSliderSid, kTunerSid, kBackSid, kForwardSid, kLampSid, kStateSid, kInfoSid };
const zvtest::Rgba kPendingMark{255, 200, 0, 255};

// Every row of each window fits on the screen at both sizes.
enum GestureRow { kShutter, kThermo, kSlider, kTuner, kSeeker };
const char kGestureWidgets[] =
    "<shutter iid='101' pid='100' sid='401'>Blinds</shutter>"
    "<thermo iid='102' pid='100' sid='402' step='0.5'><name>Heating</name></thermo>"
    "<slider iid='103' pid='100' sid='403'>Dimmer</slider>"
    "<tuner iid='104' pid='100' sid='404' step='1' decs='0'>Volume</tuner>"
    "<seeker iid='105' pid='100' sid1='405' sid2='406'>Track</seeker>";
enum ShownRow { kShownShutter, kShownThermo, kShownSlider, kShownTuner, kLamp, kState, kInfo };
const char kShownWidgets[] =
    "<shutter iid='101' pid='100' sid='401'>Blinds</shutter>"
    "<thermo iid='102' pid='100' sid='402' step='0.5'><name>Heating</name></thermo>"
    "<slider iid='103' pid='100' sid='403'>Dimmer</slider>"
    "<tuner iid='104' pid='100' sid='404' step='1' decs='0'>Volume</tuner>"
    "<gfxinfo iid='106' pid='100' sid='407' color0='00C853' color1='FF1744'>Door</gfxinfo>"
    "<labelinfo iid='107' pid='100' sid='408' color0='00C853' color1='FFAB00' text0='Closed' "
    "text1='Open'>Window</labelinfo>"
    "<info iid='108' pid='100' sid='409'>Power</info>";

class DeviceControlsServerTest : public zvtest::DeviceControlTest, public ::testing::WithParamInterface<zvtest::ScreenSize> {
 protected:
  DeviceControlsServerTest()
      : DeviceControlTest(GetParam().width, GetParam().height, zvtest::SkinSource::kGenerated) {}
  void SetUp() override {
    // The generated data folder must not receive the probe atlas.
    zvtest::WidgetTest::SetUp();
    if (HasFatalFailure()) return;
    zvtest::SetTestNow(1000);
    g_demo_mode = 0;
    g_fahrenheit = 0;
    zvdev::DevServerOptions options;
    options.password = kPassword;
    options.parameters[kShutterSid] = std::string(1, '\0');
    options.parameters[kThermoSid] = FloatBytes(21.0f);
    options.parameters[kSliderSid] = FloatBytes(0.5f);
    options.parameters[kTunerSid] = FloatBytes(12.0f);
    options.parameters[kLampSid] = std::string(1, '\0');
    options.parameters[kStateSid] = std::string(1, '\0');
    options.parameters[kInfoSid] = "1.2 kW";
    m_server = std::make_unique<zvdev::DevServer>(options);
    ASSERT_TRUE(m_server->Start());
    UIDataPoint::AttachClient(&m_client);
    ASSERT_TRUE(m_client.Connect("demo", kPassword, m_server->Address(), vaskel::DEFAULT_PORT));
  }
  // Opens a window of widgets once every bound point has the server's answer.
  void OpenAnswered(const char* widgets) {
    ASSERT_NE(Describe(widgets), nullptr);
    ASSERT_TRUE(WaitUntil([this] {
      UIDataPoint::Lock();
      bool answered = true;
      for (int i = 0; i < m_record->m_widget_count; ++i) {
        if (m_record->m_widgets[i].m_kind == KIND_SEEKER) continue;  // nothing to read
        answered = answered && Point(i)->GetLength() > 0;
      }
      UIDataPoint::Unlock();
      return answered;
    }));
    Open();
    for (int i = 0; i < m_record->m_widget_count; ++i) ASSERT_LE(RectOf(i).bottom, Height()) << i;
  }
  void TearDown() override {
    DeviceControlTest::TearDown();
    m_client.Close();
    UIDataPoint::AttachClient(nullptr);
    if (m_server) m_server->Stop();
    ZVThermo::ResetValueFontKeeper();
    ZVTuner::ResetValueFontKeeper();
  }

  std::vector<std::string> ChangesFor(int sid) { return zvtest::ParameterChanges(*m_server, sid); }
  bool WaitForChanges(int sid, size_t count) {
    return WaitUntil([&] { return ChangesFor(sid).size() >= count; });
  }
  bool MarkShown(unsigned i) {
    const GLRect row = ScreenRectOf(Row(m_window, i));
    return At(row.left, row.top + 20) == kPendingMark;
  }
  bool WaitForMark(unsigned i, bool shown) {
    return WaitUntil([&] {
      Frame();
      return MarkShown(i) == shown;
    });
  }
  std::vector<zvtest::Rgba> Pixels(unsigned i) {
    const GLRect r = RectOf(i);
    std::vector<zvtest::Rgba> pixels;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) pixels.push_back(At(x, y));
    }
    return pixels;
  }

  vskZorClient m_client;
  std::unique_ptr<zvdev::DevServer> m_server;
};

TEST_P(DeviceControlsServerTest, EveryGestureReachesTheServerWithItsBytes) {
  OpenAnswered(kGestureWidgets);
  // Shutter: down, stop, up.
  Tap(Inside(kShutter, 5));
  Tap(Inside(kShutter, g_shutter_width / 2));
  Tap(Inside(kShutter, g_shutter_width - 5));
  // Thermostat up, tuner down.
  Tap(Inside(kThermo, g_thermo_width - 8));
  Tap(Inside(kTuner, 8));
  // Slider: from its cursor at 0.5 to three quarters of the track.
  auto* slider = As<ZVSlider>(kSlider);
  ASSERT_NE(slider, nullptr);
  const GLPoint cursor = Inside(kSlider, slider->GrabLeft() + slider->GrabWidth() / 2);
  Press(cursor.x, cursor.y);
  const int to = g_slider_width * 3 / 4;
  for (int x = slider->GrabLeft() + slider->GrabWidth() / 2; x <= to; x += 4) {
    Move(RectOf(kSlider).left + x, cursor.y);
  }
  Move(RectOf(kSlider).left + to, cursor.y);
  Release(RectOf(kSlider).left + to, cursor.y);
  // Seeker: forward twice, back once.
  Tap(Inside(kSeeker, g_seeker_width - 8));
  Tap(Inside(kSeeker, g_seeker_width - 8));
  Tap(Inside(kSeeker, 8));
  Frame();
  SaveScreenshot("device_controls_gestures");

  ASSERT_TRUE(WaitForChanges(kShutterSid, 3));
  ASSERT_TRUE(WaitForChanges(kForwardSid, 2));
  ASSERT_TRUE(WaitForChanges(kBackSid, 1));
  ASSERT_TRUE(WaitForChanges(kSliderSid, 1));
  ASSERT_TRUE(WaitForChanges(kThermoSid, 1));
  ASSERT_TRUE(WaitForChanges(kTunerSid, 1));
  EXPECT_EQ(ChangesFor(kShutterSid), (std::vector<std::string>{"\x01", "\x02", "\x03"}));
  EXPECT_EQ(ChangesFor(kThermoSid), (std::vector<std::string>{FloatBytes(21.5f)}));
  EXPECT_EQ(ChangesFor(kTunerSid), (std::vector<std::string>{FloatBytes(11.0f)}));
  const std::vector<std::string> slid = ChangesFor(kSliderSid);
  ASSERT_EQ(slid.size(), 1u);
  EXPECT_EQ(FloatOf(slid[0]), static_cast<float>(to) / static_cast<float>(g_slider_width));
  EXPECT_EQ(ChangesFor(kForwardSid), (std::vector<std::string>{"\x01", "\x01"}));
  EXPECT_EQ(ChangesFor(kBackSid), (std::vector<std::string>{"\x01"}));
  // Nothing was sent for the read-only controls.
  EXPECT_TRUE(ChangesFor(kLampSid).empty());
  EXPECT_TRUE(ChangesFor(kStateSid).empty());
  EXPECT_TRUE(ChangesFor(kInfoSid).empty());
}

TEST_P(DeviceControlsServerTest, ThePendingMarkShowsUntilTheEcho) {
  OpenAnswered(kGestureWidgets);
  {
    // The echo waits on the receive thread while this thread holds the
    // data lock, so the mark is sure to be drawn first.
    std::unique_lock<VCriticalSection> echoWaits(g_data_lock);
    Tap(Inside(kThermo, g_thermo_width - 8));
    EXPECT_TRUE(Point(kThermo)->IsPending());
    Frame();
    EXPECT_TRUE(MarkShown(kThermo));
    EXPECT_FALSE(MarkShown(kShutter));
  }
  EXPECT_TRUE(WaitForMark(kThermo, false));
  UIDataPoint::Lock();
  EXPECT_EQ(Point(kThermo)->GetFloat(), 21.5f);
  UIDataPoint::Unlock();
}

TEST_P(DeviceControlsServerTest, ValuesTheServerPushesRedrawEveryControl) {
  OpenAnswered(kShownWidgets);
  Frame();
  SaveScreenshot("device_controls_server");
  std::vector<std::vector<zvtest::Rgba>> before;
  for (unsigned i = kShownShutter; i <= kInfo; ++i) before.push_back(Pixels(i));
  m_server->PushParameterChange(kShutterSid, "\x03");
  m_server->PushParameterChange(kThermoSid, FloatBytes(23.5f));
  m_server->PushParameterChange(kSliderSid, FloatBytes(0.9f));
  m_server->PushParameterChange(kTunerSid, FloatBytes(40.0f));
  m_server->PushParameterChange(kLampSid, "\x01");
  m_server->PushParameterChange(kStateSid, "\x01");
  m_server->PushParameterChange(kInfoSid, "3.4 kW");
  ASSERT_TRUE(WaitUntil([&] {
    return As<ZVShutter>(kShownShutter)->GetState() == 3 && As<ZVStepper>(kShownThermo)->GetValue() == 23.5f &&
           As<ZVSlider>(kShownSlider)->GetValue() == 0.9f && As<ZVStepper>(kShownTuner)->GetValue() == 40.0f &&
           As<ZVGfxInfo>(kLamp)->GetState() && As<ZVLabelInfo>(kState)->GetState() &&
           As<ZVLabel>(kInfo)->GetText() == u"3.4 kW";
  }));
  Frame();
  EXPECT_EQ(As<ZVStepper>(kShownThermo)->GetText(), "23.5\xB0" "C");
  EXPECT_EQ(As<ZVStepper>(kShownTuner)->GetText(), "40");
  for (unsigned i = kShownShutter; i <= kInfo; ++i) EXPECT_NE(Pixels(i), before[i]) << "row " << i;
  SaveScreenshot("device_controls_server_pushed");
}

// The development server's values for the demo: each one belongs to a
// control of demo.xml and has the size that control reads, and every weekly
// program has its week, for the control sends an edit only over a week it
// was given (without one, the run command's program could not be changed).
TEST(DemoValuesTest, EveryValueFitsItsDemoControl) {
  std::map<int, std::string> values;
  std::string why;
  ASSERT_TRUE(zvdev::LoadParameters(std::string(ZV_DATA_DIR) + "/demo-values.txt", &values, &why)) << why;
  std::ifstream in(std::string(ZV_DATA_DIR) + "/demo.xml", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The element of each sid, read from the description's text.
  std::map<int, std::string> elements;
  const std::string xml = text.str();
  const std::regex element("<(\\w+)[^>]*\\ssid=\"(\\d+)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it) {
    elements[std::stoi((*it)[2])] = (*it)[1];
  }
  for (const auto& [sid, bytes] : values) {
    ASSERT_EQ(elements.count(sid), 1u) << sid;
    const std::string& name = elements[sid];
    if (name == "slider" || name == "thermo" || name == "tuner") {
      EXPECT_EQ(bytes.size(), 4u) << sid;
    } else if (name == "shutter" || name == "gfxinfo" || name == "labelinfo" ||
               name == "dropdown") {
      EXPECT_EQ(bytes.size(), 1u) << sid;
    } else if (name == "chrthermo") {
      EXPECT_EQ(bytes.size(), static_cast<size_t>(ZVChrThermo::VALUE_SIZE)) << sid;
    } else {
      EXPECT_EQ(name, "info") << sid;
      EXPECT_FALSE(bytes.empty()) << sid;
    }
  }
  int programs = 0;
  for (const auto& [sid, name] : elements) {
    if (name != "chrthermo") continue;
    ++programs;
    ASSERT_EQ(values.count(sid), 1u) << "no week for the program of sid " << sid;
    const std::string& week = values[sid];
    if (week.size() != static_cast<size_t>(ZVChrThermo::VALUE_SIZE)) continue;  // said above
    EXPECT_TRUE(week[0] == 0 || week[0] == 1) << sid;
    // Every set point one the hour's slider can show.
    for (int d = 0; d < ZVChrThermo::DAYS; ++d) {
      for (int h = 0; h < ZVChrThermo::HOURS; ++h) {
        float t = 0;
        std::memcpy(&t, week.data() + 1 + 4 * (ZVChrThermo::HOURS * d + h), 4);
        EXPECT_TRUE(t >= 5 && t <= 35) << sid << " day " << d << " hour " << h << ": " << t;
      }
    }
  }
  EXPECT_GE(programs, 1);
  EXPECT_GE(values.size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeviceControlsServerTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

}  // namespace
