// The RGB colour control and the weekly program on the generated skin,
// bound through a real client to the in-process development server over
// loopback: what the server holds is drawn (pixels read back), every
// gesture reaches the server as a parameter change with the bytes of the
// value layout, values the server pushes while the controls are idle
// redraw them, and values of the wrong size are ignored and never sent
// over. The server's record says what the client sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tests/widgets/GeneratedControlSupport.h"
#include "tests/widgets/ServerTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"
#include "widgets/program/ZVChrTDay.h"
#include "widgets/program/ZVChrTemp.h"
#include "widgets/program/ZVChrThermo.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/colour/ZVRGB.h"
#include "widgets/colour/ZVRGBPreset.h"
#include "widgets/colour/ZVRGBSaturation.h"
#include "widgets/colour/ZVRGBSpectrum.h"
#include "widgets/list/ZVScrollPanel.h"
#include "widgets/controls/ZVSlider.h"
#include "widgets/controls/ZVStepFormat.h"
#include "widgets/controls/ZVSwitch.h"
#include "widgets/list/ZVWindow.h"

namespace {

using vaskel::vskZorClient;
using zvtest::WaitUntil;
using zvtest::ProgramHour;
using zvtest::ProgramWeek;
using zvtest::Rgba;

const char kPassword[] = "home-pw";
enum Sid {
  kColorSid = 112,
  kLampSid = 114,
  kLampOnOffSid = 115,
  kWeekSid = 170,
  kLateWeekSid = 171,
  kShortWeekSid = 172,
  kSentinelSid = 999,
};
constexpr int kFirstPresetSid = 10001;
constexpr int kWeekSize = ZVChrThermo::VALUE_SIZE;

const char kStrip[] = "<rgb iid='101' pid='100' sid='112'>Strip</rgb>";
const char kLamp[] = "<rgb iid='101' pid='100' sid='114'>Lamp<onoff sid='115'/></rgb>";
std::string Program(int sid) {
  return "<chrthermo iid='101' pid='100' sid='" + std::to_string(sid) + "'>Weekly</chrthermo>";
}

std::string Bytes(std::initializer_list<uint8_t> c) { return std::string(c.begin(), c.end()); }
std::string Bytes(const uint8_t* c) { return std::string(reinterpret_cast<const char*>(c), 4); }
const uint8_t* Raw(const std::string& c) { return reinterpret_cast<const uint8_t*>(c.data()); }
Rgba Opaque(const uint8_t* c) { return Rgba{c[0], c[1], c[2], 255}; }

// Served before the windows open: a strip colour with neither channel at an
// end, a lamp colour, and one preset (the others hold no colour).
const std::string kStripColor = Bytes({200, 100, 50, 255});
const std::string kLampColor = Bytes({40, 60, 220, 255});
const std::string kPreset0 = Bytes({30, 160, 90, 255});
const Rgba kFillColour{50, 160, 255, 255};  // the slider's level

// An hour's text: one decimal, the degree sign of the fonts' 8-bit code, C.
std::string Celsius(float t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f\xB0" "C", static_cast<double>(t));
  return text;
}

class ServerControlTest : public zvtest::GeneratedControlTest, public ::testing::WithParamInterface<zvtest::ScreenSize> {
 protected:
  ServerControlTest() : GeneratedControlTest(GetParam().width, GetParam().height) {}
  void SetUp() override {
    GeneratedControlTest::SetUp();
    if (HasFatalFailure()) return;
    g_fahrenheit = 0;
    zvdev::DevServerOptions options;
    options.password = kPassword;
    options.parameters[kColorSid] = kStripColor;
    options.parameters[kLampSid] = kLampColor;
    options.parameters[kLampOnOffSid] = "\x01";
    for (int i = 0; i < ZVRGBLayout::PRESET_COUNT; ++i) {
      options.parameters[kFirstPresetSid + i] = i == 0 ? kPreset0 : std::string(4, '\0');
    }
    options.parameters[kWeekSid] = ProgramWeek(2);
    options.parameters[kShortWeekSid] = std::string(kWeekSize - 1, '\x01');
    m_server = std::make_unique<zvdev::DevServer>(options);
    ASSERT_TRUE(m_server->Start());
    UIDataPoint::AttachClient(&m_client);
    ASSERT_TRUE(m_client.Connect("demo", kPassword, m_server->Address(), vaskel::DEFAULT_PORT));
  }
  void TearDown() override {
    GeneratedControlTest::TearDown();
    m_client.Close();
    UIDataPoint::AttachClient(nullptr);
    if (m_server) m_server->Stop();
  }

  static UIDataPoint* PointOf(UIWindowRecord* record, int i = 0) {
    return record->m_widgets[0].m_binding.m_points[i];
  }
  static int LengthOf(UIDataPoint* point) {
    UIDataPoint::Lock();
    const int length = point->GetLength();
    UIDataPoint::Unlock();
    return length;
  }
  // Parses one control's window and waits until every point the server
  // holds a value for has it.
  UIWindowRecord* Answered(const std::string& widgets) {
    UIWindowRecord* record = Tree(widgets);
    if (record == nullptr) return nullptr;
    const UIBinding& b = record->m_widgets[0].m_binding;
    const bool answered = WaitUntil([&] {
      for (int i = 0; i < b.m_point_count; ++i) {
        std::string value;
        if (m_server->Parameter(b.m_points[i]->GetSid(), &value) && LengthOf(b.m_points[i]) == 0) return false;
      }
      return true;
    });
    return answered ? record : nullptr;
  }
  template <class T>
  T* OpenControl(UIWindowRecord* record, ZVWindow** window) {
    *window = OpenWindow(record);
    Frames(3);
    return dynamic_cast<T*>(Control(*window, 0));
  }
  // The strip's control, its points answered, open with its children.
  ZVRGB* OpenStrip() {
    UIWindowRecord* record = Answered(kStrip);
    if (record == nullptr) return nullptr;
    ZVWindow* window = nullptr;
    auto* rgb = OpenControl<ZVRGB>(record, &window);
    return rgb != nullptr && rgb->GetSaturation() != nullptr ? rgb : nullptr;
  }
  void Close(ZVWindow* window) {
    window->Destroy();
    Frame();
  }
  // Frames until pred holds (the receive thread delivers meanwhile).
  bool FramesUntil(const std::function<bool()>& pred) {
    return WaitUntil([&] {
      Frame();
      return pred();
    });
  }

  std::vector<std::string> ChangesFor(int sid) { return zvtest::ParameterChanges(*m_server, sid); }
  // True once every change the client queued before the call has reached
  // the server: a change of its own goes after them on the same link.
  bool AllSent() {
    const size_t before = ChangesFor(kSentinelSid).size();
    const int sid = kSentinelSid;
    if (!m_client.Send_KrelParameterChange(&sid, "\x01", 1, false)) return false;
    return WaitUntil([&] { return ChangesFor(kSentinelSid).size() > before; });
  }

  // The pixels of a window's rectangle in the last frame.
  std::vector<Rgba> PixelsOf(GLWindow* w) {
    const zvtest::Image frame = ReadFrame();
    const GLRect r = ScreenRectOf(w);
    std::vector<Rgba> pixels;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) pixels.push_back(frame.At(x, Height() - 1 - y));
    }
    return pixels;
  }
  // Nothing is cut at a window's sides in the last frame: each edge column
  // is the colour just outside it.
  bool DrawnWhole(GLWindow* w) {
    const zvtest::Image frame = ReadFrame();
    const GLRect r = ScreenRectOf(w);
    for (int y = r.top; y < r.bottom; ++y) {
      const int row = Height() - 1 - y;
      if (frame.At(r.left, row) != frame.At(r.left - 1, row)) return false;
      if (frame.At(r.right - 1, row) != frame.At(r.right, row)) return false;
    }
    return true;
  }
  // The saturation bar's two ends in the last frame, in its upper half
  // (the shading darkens the lower one).
  Rgba BarEnd(ZVRGB* rgb, bool right) {
    const GLRect r = ScreenRectOf(rgb->GetSaturation());
    return At(right ? r.right - 3 : r.left + 2, r.top + 5);
  }
  // How far a slider's level reaches across it in the last frame: the last
  // pixel of the level's colour on its middle row, as a fraction of its width.
  float LevelOf(ZVSlider* slider) {
    const zvtest::Image frame = ReadFrame();
    const GLRect r = ScreenRectOf(slider);
    const int y = Height() - 1 - (r.top + r.bottom) / 2;
    int last = r.left;
    for (int x = r.left; x < r.right; ++x) {
      if (zvtest::Near(frame.At(x, y), kFillColour, 12)) last = x;
    }
    return static_cast<float>(last - r.left) / static_cast<float>(r.right - r.left);
  }
  // A slider at position p shows its level there, within its grab width.
  void ExpectLevel(ZVSlider* slider, float p, const std::string& what) {
    const GLRect r = ScreenRectOf(slider);
    const float tolerance = static_cast<float>(slider->GrabWidth()) / static_cast<float>(r.right - r.left);
    EXPECT_NEAR(LevelOf(slider), p, tolerance) << what;
  }
  std::string ColorOf(ZVRGB* rgb) {
    uint8_t c[4];
    rgb->GetColor(c);
    return Bytes(c);
  }
  std::string PresetColor(ZVRGB* rgb, int i) {
    uint8_t c[4];
    rgb->GetPreset(i)->GetColor(c);
    return Bytes(c);
  }
  // True once the echoes of every change sent have reached the control: a
  // preset pushed after them shows.
  bool Echoed(ZVRGB* rgb) {
    if (!AllSent()) return false;
    const std::string mark = Bytes({++m_marks, 0, 0, 255});
    m_server->PushParameterChange(kFirstPresetSid + 11, mark);
    return FramesUntil([&] { return PresetColor(rgb, 11) == mark; });
  }
  // The strip open with its spectrum, the server's colour turned black.
  ZVRGB* OpenBlackStrip() {
    ZVRGB* rgb = OpenStrip();
    if (rgb == nullptr || !rgb->GetSpectrum()->HasPicture()) return nullptr;
    const std::string black = Bytes({0, 0, 0, 255});
    m_server->PushParameterChange(kColorSid, black);
    return FramesUntil([&] { return ColorOf(rgb) == black; }) ? rgb : nullptr;
  }
  void SlideToMiddle(ZVSlider* slider) {
    const GLRect r = ScreenRectOf(slider);
    Slide(slider, (r.left + r.right) / 2 - CursorOf(slider).x);
  }
  // Taps blue on the spectrum (two thirds along it) and returns its hue.
  float PickBlue(ZVRGB* rgb) {
    const GLRect s = ScreenRectOf(rgb->GetSpectrum());
    Click(s.left + 2 * (s.right - s.left) / 3, (s.top + s.bottom) / 2);
    Frame();
    const float blue = ZVRGB::BytesToHSL(rgb->GetSpectrum()->GetLastPicked()).h;
    EXPECT_NEAR(blue, 240, 3);
    return blue;
  }
  // The control holds the hue picked and the bar's saturated end shows it.
  void ExpectBlueHeld(ZVRGB* rgb, float blue, const std::string& what) {
    Frame();
    EXPECT_FLOAT_EQ(rgb->GetHSL().h, blue) << what;
    const Rgba end = BarEnd(rgb, true);
    EXPECT_GT(end.b, end.r + 150) << what << ": " << end;
  }
  // Saturation all the way: the colour sent last is the blue picked.
  void ExpectSaturationSendsBlue(ZVRGB* rgb, float blue, const std::string& what) {
    DragCursor(rgb->GetSaturation(), 1);
    ASSERT_TRUE(AllSent());
    const std::vector<std::string> sent = ChangesFor(kColorSid);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), ColorOf(rgb)) << what;
    const HSLColor hsl = ZVRGB::BytesToHSL(Raw(sent.back()));
    EXPECT_NEAR(hsl.h, blue, 2) << what;
    EXPECT_GT(hsl.s, 0.9f) << what;
  }
  // The hour rows of the program whose sliders lie inside its panel.
  std::vector<int> VisibleHours(ZVChrThermo* program) {
    const GLRect panel = ScreenRectOf(program->GetPanel());
    std::vector<int> hours;
    for (int h = 0; h < ZVChrThermo::HOURS; ++h) {
      if (ScreenRectOf(program->GetHour(h)->GetSlider()).bottom <= panel.bottom) hours.push_back(h);
    }
    return hours;
  }
  // The program shows day d of week: the value of every row, and the text
  // and level of those drawn (a row formats its text when it paints).
  void ExpectDay(ZVChrThermo* program, const std::string& week, int d) {
    for (int h = 0; h < ZVChrThermo::HOURS; ++h) {
      EXPECT_EQ(program->GetHour(h)->GetValue(), ProgramHour(week, d, h)) << "hour " << h;
    }
    const std::vector<int> hours = VisibleHours(program);
    EXPECT_GE(hours.size(), 3u);
    for (int h : hours) {
      const float t = ProgramHour(week, d, h);
      EXPECT_EQ(program->GetHour(h)->GetText(), Celsius(t)) << "hour " << h;
      ExpectLevel(program->GetHour(h)->GetSlider(), ZVChrTemp::ToPosition(t), "hour " + std::to_string(h));
    }
  }
  ZVChrThermo* OpenProgram(UIWindowRecord* record, ZVWindow** window) {
    auto* program = OpenControl<ZVChrThermo>(record, window);
    if (program != nullptr && program->GetPanel() != nullptr) program->GetPanel()->SetClock(&zvtest::TestNow);
    return program;
  }
  // Opens a program whose value it does not read: every hour the default, off.
  ZVChrThermo* OpenUnread(UIWindowRecord* record, ZVWindow** window) {
    ZVChrThermo* program = OpenProgram(record, window);
    if (program == nullptr) return nullptr;
    Frame();
    EXPECT_EQ(program->GetHour(0)->GetValue(), ZVChrThermo::DEFAULT_TEMPERATURE);
    EXPECT_EQ(program->GetSwitch()->GetState(), 0);
    return program;
  }
  // Frames until the program's first row shows Monday's first hour of week.
  bool Follows(ZVChrThermo* program, const std::string& week) {
    const bool shown = FramesUntil([&] { return program->GetHour(0)->GetValue() == ProgramHour(week, 0, 0); });
    Frame();
    return shown;
  }

  vskZorClient m_client;
  std::unique_ptr<zvdev::DevServer> m_server;
  uint8_t m_marks = 0;
};

// ---- the RGB colour control -------------------------------------------------------

TEST_P(ServerControlTest, TheServersColourIsDrawnAndItsUpdatesRedrawTheIdleControl) {
  ZVRGB* rgb = OpenStrip();
  ASSERT_NE(rgb, nullptr);
  Frame();
  // The bar runs from the colour's grey to its saturated hue; the preset
  // the server holds is tinted, the others are empty slots.
  auto expectShown = [&](const std::string& color, const std::string& what) {
    const HSLColor hsl = ZVRGB::BytesToHSL(Raw(color));
    uint8_t saturated[4];
    ZVRGB::SaturatedColor(hsl, saturated);
    const auto grey = static_cast<uint8_t>(hsl.l * 255);
    EXPECT_TRUE(zvtest::Near(BarEnd(rgb, true), Opaque(saturated), 8)) << what << ": " << BarEnd(rgb, true);
    EXPECT_TRUE(zvtest::Near(BarEnd(rgb, false), Rgba{grey, grey, grey, 255}, 8)) << what << ": " << BarEnd(rgb, false);
    EXPECT_FLOAT_EQ(rgb->GetSaturation()->GetValue(), hsl.s) << what;
    ExpectLevel(rgb->GetSlider(), hsl.l, what);
  };
  EXPECT_EQ(ColorOf(rgb), kStripColor);
  expectShown(kStripColor, "served");
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 1);
  EXPECT_TRUE(DrawnWhole(rgb->GetSwitch()));
  const Rgba preset0 = At(Centre(rgb->GetPreset(0)).x, Centre(rgb->GetPreset(0)).y);
  const Rgba preset1 = At(Centre(rgb->GetPreset(1)).x, Centre(rgb->GetPreset(1)).y);
  EXPECT_GT(preset0.g, preset0.r + 60) << preset0;
  EXPECT_NE(preset0, preset1);
  SaveScreenshot("rgb_server");
  const std::vector<Rgba> sliderOn = PixelsOf(rgb->GetSlider()), switchOn = PixelsOf(rgb->GetSwitch());

  // Another colour: bar, cursor, slider follow.
  const std::string pushed = Bytes({110, 230, 190, 255});
  m_server->PushParameterChange(kColorSid, pushed);
  ASSERT_TRUE(FramesUntil([&] { return ColorOf(rgb) == pushed; }));
  Frame();
  expectShown(pushed, "pushed");
  EXPECT_NE(PixelsOf(rgb->GetSlider()), sliderOn);
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 1);

  // The off word turns the switch off; values under 4 bytes are not read.
  m_server->PushParameterChange(kColorSid, Bytes({0, 0, 0, 255}));
  for (int n = 1; n <= 3; ++n) m_server->PushParameterChange(kColorSid, std::string(n, '\x07'));
  // A preset pushed after them: once it shows, they have been delivered.
  const std::string preset4 = Bytes({250, 200, 10, 255});
  m_server->PushParameterChange(kFirstPresetSid + 4, preset4);
  ASSERT_TRUE(FramesUntil([&] { return PresetColor(rgb, 4) == preset4; }));
  Frame();
  EXPECT_EQ(ColorOf(rgb), Bytes({0, 0, 0, 255}));
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 0);
  EXPECT_NE(PixelsOf(rgb->GetSwitch()), switchOn);
  ExpectLevel(rgb->GetSlider(), 0, "off");
  const Rgba tinted = At(Centre(rgb->GetPreset(4)).x, Centre(rgb->GetPreset(4)).y);
  EXPECT_GT(tinted.r, tinted.b + 100) << tinted;
  SaveScreenshot("rgb_server_pushed");

  // Following the server sent nothing back.
  ASSERT_TRUE(AllSent());
  EXPECT_TRUE(ChangesFor(kColorSid).empty());
}

TEST_P(ServerControlTest, GesturesSendTheirFourBytesAndAStoredPresetTintsTheOtherControl) {
  // The lamp's window below, hidden; the strip's on top.
  UIWindowRecord* lampRecord = Answered(kLamp);
  UIWindowRecord* stripRecord = Answered(kStrip);
  ASSERT_NE(lampRecord, nullptr);
  ASSERT_NE(stripRecord, nullptr);
  ZVWindow* lampWindow = nullptr;
  ZVWindow* stripWindow = nullptr;
  auto* lamp = OpenControl<ZVRGB>(lampRecord, &lampWindow);
  auto* strip = OpenControl<ZVRGB>(stripRecord, &stripWindow);
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(strip, nullptr);
  lampWindow->SetVisible(false);  // as the client keeps a window not shown
  ASSERT_NE(strip->GetSpectrum(), nullptr);
  ASSERT_TRUE(strip->GetSpectrum()->HasPicture());
  std::vector<std::string> sent;  // what the strip must have sent, in order

  // A drag along the spectrum: nothing until the release, which sends the
  // hue of its column with the slider's luminosity and the bar's saturation.
  const GLRect s = ScreenRectOf(strip->GetSpectrum());
  const int y = (s.top + s.bottom) / 2, from = s.left + (s.right - s.left) / 3;
  const int to = s.left + 2 * (s.right - s.left) / 3;
  const float l = strip->GetSlider()->GetValue(), sat = strip->GetSaturation()->GetValue();
  Press(from, y);
  for (int x = from; x <= to; x += 8) {
    Move(x, y);
    Frame();
  }
  Move(to, y);
  ASSERT_TRUE(AllSent());
  EXPECT_TRUE(ChangesFor(kColorSid).empty());
  Release(to, y);
  Frame();
  uint8_t picked[4];
  std::memcpy(picked, strip->GetSpectrum()->GetLastPicked(), 4);
  HSLColor expected = ZVRGB::BytesToHSL(Raw(kStripColor));
  expected.h = ZVRGB::BytesToHSL(picked).h;
  expected.l = l;
  expected.s = sat;
  uint8_t bytes[4];
  ZVRGB::HSLToBytes(expected, bytes);
  sent.push_back(Bytes(bytes));
  EXPECT_NEAR(expected.h, 360.0f * static_cast<float>(to - s.left) / static_cast<float>(s.right - s.left), 3);
  uint8_t saturated[4];
  ZVRGB::SaturatedColor(expected, saturated);
  EXPECT_TRUE(zvtest::Near(BarEnd(strip, true), Opaque(saturated), 8)) << BarEnd(strip, true);

  // A short press on the served preset applies it, sent as rebuilt from its HSL.
  Tap(strip->GetPreset(0));
  ZVRGB::HSLToBytes(ZVRGB::BytesToHSL(Raw(kPreset0)), bytes);
  sent.push_back(Bytes(bytes));
  const std::string applied = Bytes(bytes);
  ExpectLevel(strip->GetSlider(), ZVRGB::BytesToHSL(Raw(kPreset0)).l, "applied");

  // A long press on an empty preset stores the colour in its own point; the
  // server's echo tints the lamp's preset of the same point.
  const GLPoint p5 = Centre(strip->GetPreset(5));
  Press(p5.x, p5.y);
  zvtest::AdvanceTestNow(ZVRGBPreset::LONG_PRESS_MS + 1);
  Release(p5.x, p5.y);
  ASSERT_TRUE(FramesUntil([&] { return PresetColor(lamp, 5) == applied; }));

  // The switch turns the strip off: black, once.
  Tap(strip->GetSwitch());
  sent.push_back(Bytes({0, 0, 0, 255}));
  ASSERT_TRUE(AllSent());
  EXPECT_EQ(ChangesFor(kColorSid), sent);
  EXPECT_EQ(ChangesFor(kFirstPresetSid + 5), (std::vector<std::string>{applied}));
  for (int i = 0; i < ZVRGBLayout::PRESET_COUNT; ++i) {
    if (i == 5) continue;
    EXPECT_TRUE(ChangesFor(kFirstPresetSid + i).empty()) << i;
  }
  SaveScreenshot("rgb_server_gestures");

  // The strip's window gone, the lamp shows the stored preset as the one
  // that holds the same colour.
  Close(stripWindow);
  lampWindow->SetVisible(true);
  Frame();
  const Rgba p0 = At(Centre(lamp->GetPreset(0)).x, Centre(lamp->GetPreset(0)).y);
  const Rgba stored = At(Centre(lamp->GetPreset(5)).x, Centre(lamp->GetPreset(5)).y);
  const Rgba empty = At(Centre(lamp->GetPreset(6)).x, Centre(lamp->GetPreset(6)).y);
  EXPECT_TRUE(zvtest::Near(stored, p0, 3)) << stored << " " << p0;
  EXPECT_NE(stored, empty);

  // With an onoff the lamp's switch sends its one byte and follows it; the
  // colour is left alone.
  ASSERT_EQ(lamp->GetSwitch()->GetState(), 1);
  const std::vector<Rgba> on = PixelsOf(lamp->GetSwitch());
  Tap(lamp->GetSwitch());
  EXPECT_EQ(lamp->GetSwitch()->GetState(), 0);
  EXPECT_NE(PixelsOf(lamp->GetSwitch()), on);
  ASSERT_TRUE(AllSent());
  EXPECT_EQ(ChangesFor(kLampOnOffSid), (std::vector<std::string>{std::string(1, '\0')}));
  EXPECT_TRUE(ChangesFor(kLampSid).empty());
  EXPECT_EQ(ColorOf(lamp), kLampColor);
  m_server->PushParameterChange(kLampOnOffSid, "\x01");
  ASSERT_TRUE(FramesUntil([&] { return lamp->GetSwitch()->GetState() == 1; }));
  Frame();
  EXPECT_EQ(PixelsOf(lamp->GetSwitch()), on);
  SaveScreenshot("rgb_server_lamp");
}

// A hue picked at brightness 0, then brightness raised and saturation added,
// as the server echoes each change back: the echo of the grey in between
// leaves the control the hue picked, which the bar shows, the saturation
// brings out and a preset stores.
TEST_P(ServerControlTest, TheEchoOfAGreyLeavesTheControlTheHuePickedBeforeIt) {
  ZVRGB* rgb = OpenBlackStrip();
  ASSERT_NE(rgb, nullptr);
  const float blue = PickBlue(rgb);

  SlideToMiddle(rgb->GetSlider());
  ASSERT_TRUE(Echoed(rgb));
  ASSERT_EQ(ChangesFor(kColorSid).size(), 1u);
  EXPECT_EQ(ZVRGB::BytesToHSL(Raw(ChangesFor(kColorSid)[0])).s, 0);  // the grey
  ExpectBlueHeld(rgb, blue, "the grey echoed");

  DragCursor(rgb->GetSaturation(), 1);
  ASSERT_TRUE(Echoed(rgb));
  const std::string held = ColorOf(rgb);
  EXPECT_NEAR(ZVRGB::BytesToHSL(Raw(held)).h, blue, 2);
  EXPECT_NEAR(ZVRGB::BytesToHSL(Raw(held)).s, 1, 0.01f);
  EXPECT_EQ(ChangesFor(kColorSid).back(), held);

  LongPress(rgb->GetPreset(1));
  ASSERT_TRUE(AllSent());
  EXPECT_EQ(ChangesFor(kFirstPresetSid + 1), (std::vector<std::string>{held}));
  const Rgba fill = At(Centre(rgb->GetPreset(1)).x, Centre(rgb->GetPreset(1)).y);
  EXPECT_GT(fill.b, fill.r + 100) << fill;
  SaveScreenshot("rgb_server_echoed_hue");
}

// The echo of that grey comes late, after the saturation the user added
// next (the link's latency): it sets the grey again, and the control keeps
// the hue picked, so the bar stays blue and the next saturation sends blue.
TEST_P(ServerControlTest, AGreysLateEchoLeavesTheHuePicked) {
  ZVRGB* rgb = OpenBlackStrip();
  ASSERT_NE(rgb, nullptr);
  const float blue = PickBlue(rgb);

  m_server->HoldEchoes(true);
  SlideToMiddle(rgb->GetSlider());
  const std::string grey = ColorOf(rgb);
  ASSERT_EQ(ZVRGB::BytesToHSL(Raw(grey)).s, 0);
  DragCursor(rgb->GetSaturation(), 0.5f);
  ASSERT_TRUE(AllSent());
  ASSERT_EQ(ChangesFor(kColorSid), (std::vector<std::string>{grey, ColorOf(rgb)}));

  m_server->ReleaseEchoes(1);  // the grey's echo; the blue's still waits
  ASSERT_TRUE(FramesUntil([&] { return ColorOf(rgb) == grey; }));
  ExpectBlueHeld(rgb, blue, "the grey's late echo");
  SaveScreenshot("rgb_server_late_grey_echo");
  ExpectSaturationSendsBlue(rgb, blue, "after the late echo");
  // The echoes still waiting end in the colour sent last.
  const std::string last = ChangesFor(kColorSid).back();
  m_server->HoldEchoes(false);
  ASSERT_TRUE(Echoed(rgb));
  EXPECT_EQ(ColorOf(rgb), last);
}

// Greys the user never sent: one another client sets, the user's own grey
// echoed with its fourth byte rewritten, and a grey preset the server holds,
// applied. Each leaves the control the hue picked before it.
TEST_P(ServerControlTest, GreysFromTheServerLeaveTheHuePicked) {
  ZVRGB* rgb = OpenStrip();
  ASSERT_NE(rgb, nullptr);
  ASSERT_TRUE(rgb->GetSpectrum()->HasPicture());
  const float blue = PickBlue(rgb);
  ASSERT_TRUE(Echoed(rgb));

  const std::string other = Bytes({120, 120, 120, 255});
  m_server->PushParameterChange(kColorSid, other);
  ASSERT_TRUE(FramesUntil([&] { return ColorOf(rgb) == other; }));
  ExpectBlueHeld(rgb, blue, "another client's grey");
  SaveScreenshot("rgb_server_other_grey");
  ExpectSaturationSendsBlue(rgb, blue, "after another client's grey");
  ASSERT_TRUE(Echoed(rgb));

  DragCursor(rgb->GetSaturation(), 0);
  ASSERT_TRUE(Echoed(rgb));
  std::string rewritten = ColorOf(rgb);
  ASSERT_EQ(ZVRGB::BytesToHSL(Raw(rewritten)).s, 0);
  rewritten[3] = '\xC8';
  m_server->PushParameterChange(kColorSid, rewritten);
  ASSERT_TRUE(FramesUntil([&] { return ColorOf(rgb) == rewritten; }));
  ExpectBlueHeld(rgb, blue, "the grey with its fourth byte rewritten");
  ExpectSaturationSendsBlue(rgb, blue, "after the rewritten grey");
  ASSERT_TRUE(Echoed(rgb));

  const std::string preset = Bytes({140, 140, 140, 255});
  m_server->PushParameterChange(kFirstPresetSid + 3, preset);
  ASSERT_TRUE(FramesUntil([&] { return PresetColor(rgb, 3) == preset; }));
  Tap(rgb->GetPreset(3));
  ASSERT_EQ(ZVRGB::BytesToHSL(Raw(ColorOf(rgb))).s, 0);
  ExpectBlueHeld(rgb, blue, "a grey preset applied");
  ExpectSaturationSendsBlue(rgb, blue, "after the grey preset");
}

// The switch turned off and on again after a hue was picked: the black and
// the white it writes, and their echoes, carry no hue, and the control keeps
// the one picked, which the bar shows once the brightness leaves white and
// the saturation after it sends.
TEST_P(ServerControlTest, TheSwitchOffAndOnAgainLeavesTheHuePicked) {
  ZVRGB* rgb = OpenStrip();
  ASSERT_NE(rgb, nullptr);
  ASSERT_TRUE(rgb->GetSpectrum()->HasPicture());
  const float blue = PickBlue(rgb);
  ASSERT_TRUE(Echoed(rgb));  // the blue's own echo, not one the switch overtook
  ASSERT_EQ(rgb->GetSwitch()->GetState(), 1);

  const std::string black = Bytes({0, 0, 0, 255}), white = Bytes({255, 255, 255, 255});
  Tap(rgb->GetSwitch());
  ASSERT_TRUE(Echoed(rgb));
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 0);
  EXPECT_FLOAT_EQ(rgb->GetHSL().h, blue) << "switched off";
  Tap(rgb->GetSwitch());
  ASSERT_TRUE(Echoed(rgb));
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 1);
  EXPECT_EQ(ColorOf(rgb), white);
  const std::vector<std::string> sent = ChangesFor(kColorSid);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()), (std::vector<std::string>{black, white}));

  SlideToMiddle(rgb->GetSlider());
  ASSERT_TRUE(Echoed(rgb));
  ASSERT_EQ(ZVRGB::BytesToHSL(Raw(ColorOf(rgb))).s, 0);  // a grey
  ExpectBlueHeld(rgb, blue, "switched off and on, then the brightness to the middle");
  SaveScreenshot("rgb_server_switched_hue");
  ExpectSaturationSendsBlue(rgb, blue, "after the switch");
}

// ---- the weekly program -----------------------------------------------------------

TEST_P(ServerControlTest, TheServersWeekIsShownFollowedAndOneEditSendsItOnceOnClose) {
  UIWindowRecord* record = Answered(Program(kWeekSid));
  ASSERT_NE(record, nullptr);
  ZVWindow* window = nullptr;
  ZVChrThermo* program = OpenProgram(record, &window);
  ASSERT_NE(program, nullptr);
  ASSERT_NE(program->GetPanel(), nullptr);
  Frame();
  // Byte 0 of 2 is on; Monday's hours on the rows.
  EXPECT_EQ(program->GetSwitch()->GetState(), 1);
  EXPECT_TRUE(DrawnWhole(program->GetSwitch()));
  ExpectDay(program, ProgramWeek(2), 0);
  SaveScreenshot("chrthermo_server");
  const std::vector<Rgba> switchOn = PixelsOf(program->GetSwitch());
  const std::vector<Rgba> row0 = PixelsOf(program->GetHour(0));

  // Another week, off, while idle: rows and switch redraw.
  const std::string week = ProgramWeek(0, 24);
  m_server->PushParameterChange(kWeekSid, week);
  ASSERT_TRUE(Follows(program, week));
  EXPECT_EQ(program->GetSwitch()->GetState(), 0);
  EXPECT_NE(PixelsOf(program->GetSwitch()), switchOn);
  EXPECT_TRUE(DrawnWhole(program->GetSwitch()));
  EXPECT_NE(PixelsOf(program->GetHour(0)), row0);
  ExpectDay(program, week, 0);

  // Wednesday, one hour edited: nothing until the window closes.
  Tap(program->GetDay(2));
  ExpectDay(program, week, 2);
  Slide(program->GetHour(3)->GetSlider(), -40);
  const float edited = program->GetHour(3)->GetValue();
  EXPECT_NE(edited, ProgramHour(week, 2, 3));
  SaveScreenshot("chrthermo_server_edited");
  ASSERT_TRUE(AllSent());
  EXPECT_TRUE(ChangesFor(kWeekSid).empty());
  Close(window);
  ASSERT_TRUE(AllSent());
  std::string expected = week;
  std::memcpy(&expected[1 + 4 * (ZVChrThermo::HOURS * 2 + 3)], &edited, 4);
  const std::vector<std::string> changes = ChangesFor(kWeekSid);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].size(), static_cast<size_t>(kWeekSize));
  EXPECT_EQ(changes[0], expected);  // every other hour bit for bit
}

TEST_P(ServerControlTest, AWeekAnsweredAfterOpeningIsFollowedAndSentBackWithTheEdit) {
  // The server holds nothing for this program yet.
  UIWindowRecord* record = Tree(Program(kLateWeekSid));
  ASSERT_NE(record, nullptr);
  ZVWindow* window = nullptr;
  ZVChrThermo* program = OpenUnread(record, &window);
  ASSERT_NE(program, nullptr);

  const std::string week = ProgramWeek(1, 12);
  m_server->PushParameterValue(kLateWeekSid, week);
  ASSERT_TRUE(Follows(program, week));
  EXPECT_EQ(program->GetSwitch()->GetState(), 1);
  ExpectDay(program, week, 0);
  Slide(program->GetHour(1)->GetSlider(), 40);
  const float edited = program->GetHour(1)->GetValue();
  EXPECT_NE(edited, ProgramHour(week, 0, 1));
  Close(window);
  ASSERT_TRUE(AllSent());
  std::string expected = week;
  std::memcpy(&expected[1 + 4 * 1], &edited, 4);
  EXPECT_EQ(ChangesFor(kLateWeekSid), (std::vector<std::string>{expected}));
}

TEST_P(ServerControlTest, WeeksOfAnotherSizeAreIgnoredAndNeverSentOver) {
  // 672 bytes at the start: not read.
  UIWindowRecord* record = Answered(Program(kShortWeekSid));
  ASSERT_NE(record, nullptr);
  UIDataPoint* point = PointOf(record);
  ASSERT_EQ(LengthOf(point), kWeekSize - 1);
  ZVWindow* window = nullptr;
  ZVChrThermo* program = OpenUnread(record, &window);
  ASSERT_NE(program, nullptr);

  // A whole week is taken; then values of other sizes change nothing shown.
  const std::string week = ProgramWeek(1, 14);
  m_server->PushParameterChange(kShortWeekSid, week);
  ASSERT_TRUE(Follows(program, week));
  for (const int size : {kWeekSize + 1, kWeekSize - 1, 1, 4096}) {
    m_server->PushParameterChange(kShortWeekSid, std::string(static_cast<size_t>(size), '\x02'));
    ASSERT_TRUE(FramesUntil([&] { return LengthOf(point) == size; })) << size;
    Frame();
    EXPECT_EQ(program->GetSwitch()->GetState(), 1) << size;
    for (int h = 0; h < ZVChrThermo::HOURS; ++h) {
      EXPECT_EQ(program->GetHour(h)->GetValue(), ProgramHour(week, 0, h)) << size << " bytes, hour " << h;
    }
  }
  ExpectDay(program, week, 0);

  // An edit over a stored value of 4096 bytes is never sent.
  Slide(program->GetHour(2)->GetSlider(), 40);
  EXPECT_TRUE(program->IsChanged());
  Close(window);
  ASSERT_TRUE(AllSent());
  EXPECT_TRUE(ChangesFor(kShortWeekSid).empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ServerControlTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

}  // namespace
