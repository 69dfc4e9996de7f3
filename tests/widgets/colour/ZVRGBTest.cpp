// The RGB colour control in a list row on the generated skin under Xvfb:
// what each gesture sends and shows, how it follows the server, the switch
// with and without an onoff, the presets' points, and a skin that is only
// half there. Screenshots of the control at both sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "tests/widgets/GeneratedControlSupport.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVRGBSkin.h"
#include "widgets/colour/ZVRGB.h"
#include "widgets/colour/ZVRGBPreset.h"
#include "widgets/colour/ZVRGBSaturation.h"
#include "widgets/colour/ZVRGBSpectrum.h"
#include "widgets/controls/ZVSlider.h"
#include "widgets/controls/ZVSwitch.h"
#include "widgets/list/ZVWindow.h"

using zvtest::ChangeLog;

namespace {

std::string Bytes(const uint8_t* c) { return std::string(reinterpret_cast<const char*>(c), 4); }
std::string Bytes(std::initializer_list<uint8_t> c) { return std::string(c.begin(), c.end()); }

const char* const kPlain = "<rgb iid='101' pid='100' sid='112'>Strip</rgb>";
const char* const kWithOnOff = "<rgb iid='101' pid='100' sid='112'>Strip<onoff sid='113'/></rgb>";

class RGBControlTest : public zvtest::GeneratedControlTest {
 protected:
  explicit RGBControlTest(int width = 480, int height = 800,
                          zvtest::SkinSource source = zvtest::SkinSource::kGenerated)
      : GeneratedControlTest(width, height, source) {}

  // Builds the tree, gives the colour point value (when not empty) as the
  // server would before the window opens, and opens the window.
  ZVRGB* Open(const char* widgets, const std::string& value = "") {
    m_record = Tree(widgets);
    if (m_record == nullptr) return nullptr;
    if (!value.empty()) Serve(0, value);
    Point(0)->SetChangeCallback(&ChangeLog::Record, &m_sent);
    m_window = OpenWindow(m_record);
    Frames(3);
    return dynamic_cast<ZVRGB*>(Control(m_window, 0));
  }
  UIDataPoint* Point(int i) { return m_record->m_widgets[0].m_binding.m_points[i]; }
  void Serve(int i, const std::string& value) {
    const int sid = Point(i)->GetSid();
    UIDataPoint::OnServerChange(nullptr, &sid, value.data(), static_cast<int>(value.size()));
  }
  std::string Color(ZVRGB* rgb) {
    uint8_t c[4];
    rgb->GetColor(c);
    return Bytes(c);
  }

  UIWindowRecord* m_record = nullptr;
  ZVWindow* m_window = nullptr;
  ChangeLog m_sent;
};

TEST_F(RGBControlTest, TheSwitchWritesWhiteOrBlackOnceAndTheBarAndSliderFollow) {
  ZVRGB* rgb = Open(kPlain, Bytes({10, 20, 30, 255}));
  ASSERT_NE(rgb, nullptr);
  ASSERT_NE(rgb->GetSwitch(), nullptr);
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 1);
  Tap(rgb->GetSwitch());  // on -> off
  Tap(rgb->GetSwitch());  // off -> on
  ASSERT_EQ(m_sent.values.size(), 2u);
  EXPECT_EQ(m_sent.values[0], Bytes({0, 0, 0, 255}));
  EXPECT_EQ(m_sent.values[1], Bytes({255, 255, 255, 255}));
  EXPECT_FLOAT_EQ(rgb->GetSlider()->GetValue(), 1.0f);
  EXPECT_FLOAT_EQ(rgb->GetSaturation()->GetValue(), 0.0f);
  uint8_t left[4], right[4];
  rgb->GetSaturation()->GetGradient(left, right);
  EXPECT_EQ(Bytes(left), Bytes({255, 255, 255, 255}));
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 1);
}

TEST_F(RGBControlTest, TheSwitchShowsOffForTheOffWordAndAtCreationForZero) {
  struct Case {
    std::string created;
    int shown;
  } cases[] = {{"", 0}, {Bytes({0, 0, 0, 0}), 0}, {Bytes({0, 0, 0, 255}), 0}, {Bytes({1, 0, 0, 0}), 1}};
  for (const Case& c : cases) {
    ZVRGB* rgb = Open(kPlain, c.created);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->GetSwitch()->GetState(), c.shown) << c.created.size();
    m_window->Destroy();
    Frame();
  }
  // After a change any word but the off word shows it on, 0 included.
  ZVRGB* rgb = Open(kPlain, Bytes({0, 0, 0, 255}));
  Serve(0, Bytes({0, 0, 0, 0}));
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 1);
  Serve(0, Bytes({0, 0, 0, 255}));
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 0);
  EXPECT_TRUE(m_sent.values.empty());
}

TEST_F(RGBControlTest, ASpectrumDragOnlyRecoloursTheBarAndTheReleaseSends) {
  ZVRGB* rgb = Open(kPlain, Bytes({255, 0, 0, 255}));
  ASSERT_NE(rgb, nullptr);
  const GLRect s = ScreenRectOf(rgb->GetSpectrum());
  const int y = (s.top + s.bottom) / 2;
  const int x0 = s.left + (s.right - s.left) / 3;      // green
  const int x1 = s.left + 2 * (s.right - s.left) / 3;  // blue
  Press(x0, y);
  Move(x1, y);
  Frame();
  EXPECT_EQ(Color(rgb), Bytes({255, 0, 0, 255}));
  EXPECT_TRUE(m_sent.values.empty());
  uint8_t left[4], right[4];
  rgb->GetSaturation()->GetGradient(left, right);
  EXPECT_LT(right[0], 20);
  EXPECT_GT(right[2], 230);
  Release(x1, y);
  ASSERT_EQ(m_sent.values.size(), 1u);
  const HSLColor hsl = rgb->GetHSL();
  EXPECT_NEAR(hsl.h, 240, 3);
  EXPECT_FLOAT_EQ(hsl.l, rgb->GetSlider()->GetValue());
  EXPECT_FLOAT_EQ(hsl.s, rgb->GetSaturation()->GetValue());
  uint8_t expected[4];
  ZVRGB::HSLToBytes(hsl, expected);
  EXPECT_EQ(m_sent.values[0], Bytes(expected));
  EXPECT_EQ(Color(rgb), Bytes(expected));
}

TEST_F(RGBControlTest, AServerColourMovesSliderBarAndSwitchAndShortValuesAreNotRead) {
  ZVRGB* rgb = Open(kPlain, Bytes({0, 0, 0, 255}));
  ASSERT_NE(rgb, nullptr);
  Serve(0, Bytes({0, 0, 255, 255}));
  Frame();
  EXPECT_EQ(Color(rgb), Bytes({0, 0, 255, 255}));
  EXPECT_FLOAT_EQ(rgb->GetSlider()->GetValue(), 0.5f);
  EXPECT_FLOAT_EQ(rgb->GetSaturation()->GetValue(), 1.0f);
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 1);
  uint8_t left[4], right[4];
  rgb->GetSaturation()->GetGradient(left, right);
  EXPECT_EQ(Bytes(right), Bytes({0, 0, 255, 255}));
  for (int n = 1; n <= 3; ++n) {
    Serve(0, std::string(n, '\x07'));
    EXPECT_EQ(Color(rgb), Bytes({0, 0, 255, 255})) << n << " bytes";
  }
  EXPECT_TRUE(m_sent.values.empty());
  // Gone, the control hears no more.
  m_window->Destroy();
  Frame();
  Serve(0, Bytes({1, 2, 3, 255}));
}

TEST_F(RGBControlTest, WithAnOnOffTheSwitchSendsItsByteAndTheColourLeavesIt) {
  ZVRGB* rgb = Open(kWithOnOff, Bytes({10, 20, 30, 255}));
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(Point(1)->GetSid(), 113);
  ChangeLog onoff;
  Point(1)->SetChangeCallback(&ChangeLog::Record, &onoff);
  Serve(1, std::string("\x01", 1));
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 1);
  Serve(0, Bytes({0, 0, 0, 255}));  // the off word: the switch stays as its point says
  EXPECT_EQ(rgb->GetSwitch()->GetState(), 1);
  Tap(rgb->GetSwitch());
  ASSERT_EQ(onoff.values.size(), 1u);
  EXPECT_EQ(onoff.values[0], std::string("\x00", 1));
  EXPECT_TRUE(m_sent.values.empty());
  EXPECT_EQ(Color(rgb), Bytes({0, 0, 0, 255}));
}

TEST_F(RGBControlTest, PresetsKeepColoursInTheirOwnPointsAndApplyTheirHSL) {
  ZVRGB* rgb = Open(kPlain, Bytes({200, 100, 50, 255}));
  ASSERT_NE(rgb, nullptr);
  for (int i = 0; i < ZVRGBLayout::PRESET_COUNT; ++i) {
    EXPECT_EQ(Point(ZVRGB::POINT_FIRST_PRESET + i)->GetSid(), 10001 + i);
    ASSERT_NE(rgb->GetPreset(i), nullptr);
    EXPECT_EQ(rgb->GetPreset(i)->GetIndex(), i);
  }
  // A long press stores the current colour into preset 4's point.
  ChangeLog stored;
  Point(ZVRGB::POINT_FIRST_PRESET + 4)->SetChangeCallback(&ChangeLog::Record, &stored);
  const GLPoint p4 = Centre(rgb->GetPreset(4));
  Press(p4.x, p4.y);
  zvtest::AdvanceTestNow(ZVRGBPreset::LONG_PRESS_MS + 1);
  Release(p4.x, p4.y);
  ASSERT_EQ(stored.values.size(), 1u);
  EXPECT_EQ(stored.values[0], Bytes({200, 100, 50, 255}));
  EXPECT_TRUE(m_sent.values.empty());

  // The server fills preset 7; a short press applies it as rebuilt from HSL.
  Serve(ZVRGB::POINT_FIRST_PRESET + 7, Bytes({30, 160, 90, 255}));
  Frame();
  Tap(rgb->GetPreset(7));
  const uint8_t preset[4] = {30, 160, 90, 255};
  uint8_t rebuilt[4];
  ZVRGB::HSLToBytes(ZVRGB::BytesToHSL(preset), rebuilt);
  ASSERT_EQ(m_sent.values.size(), 1u);
  EXPECT_EQ(m_sent.values[0], Bytes(rebuilt));
  EXPECT_NEAR(rgb->GetSlider()->GetValue(), ZVRGB::BytesToHSL(preset).l, 1e-6);
  SaveScreenshot("rgb_presets");
}

TEST_F(RGBControlTest, SaturationAndLuminositySendTheirColourOnce) {
  ZVRGB* rgb = Open(kPlain, Bytes({255, 0, 0, 255}));
  ASSERT_NE(rgb, nullptr);
  rgb->GetSlider()->SetValue(0.25f);
  ASSERT_EQ(m_sent.values.size(), 1u);
  EXPECT_EQ(m_sent.values[0], Bytes({127, 0, 0, 255}));
  // A release of the saturation bar where it was sends nothing more.
  const GLRect bar = ScreenRectOf(rgb->GetSaturation());
  Click(bar.left + 5, bar.top + 5);
  EXPECT_EQ(m_sent.values.size(), 1u);
}

// ---- a skin half there ------------------------------------------------------------

class RGBSkinMissingTest : public RGBControlTest {
 protected:
  RGBSkinMissingTest() : RGBControlTest(480, 800, zvtest::SkinSource::kFontsOnly) {}
  void SetUp() override {
    RGBControlTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(zvtest::WriteFuncProbe(DataDir()));
    ASSERT_TRUE(zvtest::WriteProbeSkin(DataDir()));
    for (const char* f : {"rgb.vpg", "spectrum.vpg"}) {
      std::filesystem::copy_file(std::string(ZV_DATA_DIR) + "/" + f, DataDir() + f);
    }
  }
};

TEST_F(RGBSkinMissingTest, WithoutItsDescriptionTheControlIsEmptyAndTheNextOneLoadsBoth) {
  ZVRGB* first = Open(kPlain, Bytes({1, 2, 3, 255}));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetSaturation(), nullptr);
  EXPECT_EQ(first->GetSwitch(), nullptr);
  EXPECT_EQ(g_rgb_atlas.GetTexture(), 0u);
  m_window->Destroy();
  Frame();

  std::filesystem::copy_file(std::string(ZV_DATA_DIR) + "/rgb.xml", DataDir() + "rgb.xml");
  ZVRGB* second = Open(kPlain, Bytes({1, 2, 3, 255}));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->GetSaturation(), nullptr);
  EXPECT_NE(second->GetPreset(11), nullptr);
  EXPECT_GT(g_rgb_rects[RGB_PRESET_SELECT].Width(), 0);
}

// ---- screenshots ------------------------------------------------------------------

class RGBScreenshotTest : public RGBControlTest, public ::testing::WithParamInterface<zvtest::ScreenSize> {
 protected:
  RGBScreenshotTest() : RGBControlTest(GetParam().width, GetParam().height) {}
};

TEST_P(RGBScreenshotTest, TheControlWithPresets) {
  m_record = Tree(kPlain);
  ASSERT_NE(m_record, nullptr);
  const uint8_t presets[5][4] = {
      {255, 0, 0, 255}, {255, 160, 0, 255}, {40, 200, 60, 255}, {30, 90, 255, 255}, {255, 255, 255, 255}};
  for (int i = 0; i < 5; ++i) Serve(ZVRGB::POINT_FIRST_PRESET + 2 * i, Bytes(presets[i]));
  Serve(0, Bytes({255, 128, 0, 255}));
  m_window = OpenWindow(m_record);
  Frames(3);
  auto* rgb = dynamic_cast<ZVRGB*>(Control(m_window, 0));
  ASSERT_NE(rgb, nullptr);
  ASSERT_NE(rgb->GetSaturation(), nullptr);
  // Every child inside the control, the spectrum drawn with its hues.
  const GLRect control = ScreenRectOf(rgb);
  for (GLWindow* child : {static_cast<GLWindow*>(rgb->GetSaturation()),
                          static_cast<GLWindow*>(rgb->GetSpectrum()),
                          static_cast<GLWindow*>(rgb->GetSlider()),
                          static_cast<GLWindow*>(rgb->GetPreset(11))}) {
    const GLRect r = ScreenRectOf(child);
    EXPECT_GE(r.left, control.left);
    EXPECT_LE(r.right, control.right);
    EXPECT_GE(r.top, control.top);
    EXPECT_LE(r.bottom, control.bottom);
  }
  const GLRect s = ScreenRectOf(rgb->GetSpectrum());
  const zvtest::Rgba left = At(s.left + 2, (s.top + s.bottom) / 2);
  EXPECT_GT(left.r, 200);
  EXPECT_LT(left.b, 60);
  SaveScreenshot("rgb_control");
}

// The preset rows as drawn: as much of the control's background left of the
// first preset as right of the last, on the middle line of each row. The
// ends hold colours, so no gap of the empty look's dashes is taken for room.
TEST_P(RGBScreenshotTest, PresetRowsStandCentredInTheControl) {
  m_record = Tree(kPlain);
  ASSERT_NE(m_record, nullptr);
  for (int i : {0, 5, 6, 11}) Serve(ZVRGB::POINT_FIRST_PRESET + i, Bytes({255, 160, 0, 255}));
  m_window = OpenWindow(m_record);
  Frames(3);
  auto* rgb = dynamic_cast<ZVRGB*>(Control(m_window, 0));
  ASSERT_NE(rgb, nullptr);
  ASSERT_NE(rgb->GetPreset(11), nullptr);
  const GLRect control = ScreenRectOf(rgb);
  for (int first : {0, 6}) {
    const GLRect p = ScreenRectOf(rgb->GetPreset(first));
    const int y = (p.top + p.bottom) / 2;
    const zvtest::Rgba background = At(control.left + 1, y);
    int left = control.right, right = control.left;
    for (int x = control.left; x < control.right; ++x) {
      if (zvtest::Near(At(x, y), background, 12)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    ASSERT_LT(left, right) << "row of " << first;
    const int roomLeft = left - control.left, roomRight = control.right - 1 - right;
    EXPECT_LE(std::abs(roomLeft - roomRight), 1) << "row of " << first << ": " << roomLeft << " | " << roomRight;
  }
  SaveScreenshot("rgb_presets_centred");
}

// A hue picked while the colour is black stays through the grey of a
// raised brightness: the bar shows it before any saturation does, and the
// saturation brings out that hue in the colour, the value sent and a
// preset, as the bar showed.
TEST_P(RGBScreenshotTest, APickedHueShowsOnTheBarThroughBlackAndGrey) {
  ZVRGB* rgb = Open(kPlain, Bytes({0, 0, 0, 255}));
  ASSERT_NE(rgb, nullptr);
  ASSERT_NE(rgb->GetSaturation(), nullptr);
  ASSERT_TRUE(rgb->GetSpectrum()->HasPicture());
  ZVRGBSaturation* bar = rgb->GetSaturation();
  const GLRect b = ScreenRectOf(bar);
  const int cursor = g_rgb_rects[RGB_SATURATION_CURSOR].Width();
  // The bar's hue as drawn, in its upper half beside the cursor, and its
  // gradient's right end: the held colour at full saturation.
  auto expectBar = [&](const char* step) {
    Frame();
    const HSLColor held = rgb->GetHSL();
    uint8_t left[4], right[4], saturated[4];
    ZVRGB::HSLToBytes(HSLColor{held.h, held.l, 1, held.a}, saturated);
    bar->GetGradient(left, right);
    EXPECT_EQ(Bytes(right), Bytes(saturated)) << step;
    if (held.l < 0.1f || held.l > 0.9f) return;  // too dark or light for a hue
    const int x0 = static_cast<int>(static_cast<float>(b.right - b.left - cursor) * bar->GetValue());
    const int x = bar->GetValue() > 0.5f ? b.left + x0 - 4 : b.right - 3;
    const zvtest::Rgba drawn = At(x, b.top + 5);
    const uint8_t rgba[4] = {drawn.r, drawn.g, drawn.b, 255};
    EXPECT_NEAR(ZVRGB::BytesToHSL(rgba).h, held.h, 6) << step << ": " << drawn;
  };

  // Blue tapped on the spectrum at brightness 0: black, the hue held.
  const GLRect s = ScreenRectOf(rgb->GetSpectrum());
  Click(s.left + 2 * (s.right - s.left) / 3, (s.top + s.bottom) / 2);
  Frame();
  const float blue = ZVRGB::BytesToHSL(rgb->GetSpectrum()->GetLastPicked()).h;
  ASSERT_NEAR(blue, 240, 3);
  EXPECT_FLOAT_EQ(rgb->GetHSL().h, blue);
  expectBar("tapped");

  // Brightness to the middle: a grey, the bar from it to blue.
  const GLRect l = ScreenRectOf(rgb->GetSlider());
  Slide(rgb->GetSlider(), (l.left + l.right) / 2 - CursorOf(rgb->GetSlider()).x);
  EXPECT_NEAR(rgb->GetSlider()->GetValue(), 0.5f, 0.1f);
  EXPECT_FLOAT_EQ(rgb->GetHSL().s, 0);
  EXPECT_FLOAT_EQ(rgb->GetHSL().h, blue);
  expectBar("brightened");
  SaveScreenshot("rgb_grey_with_hue");

  // Saturation right: the colour turns the bar's blue.
  DragCursor(bar, 1);
  EXPECT_FLOAT_EQ(bar->GetValue(), 1);
  expectBar("saturated");
  uint8_t held[4];
  rgb->GetColor(held);
  EXPECT_NEAR(ZVRGB::BytesToHSL(held).h, blue, 2);
  ASSERT_FALSE(m_sent.values.empty());
  EXPECT_EQ(m_sent.values.back(), Bytes(held));

  // A long press keeps that colour in a preset, drawn blue.
  LongPress(rgb->GetPreset(0));
  uint8_t preset[4];
  rgb->GetPreset(0)->GetColor(preset);
  EXPECT_EQ(Bytes(preset), Bytes(held));
  const zvtest::Rgba fill = At(Centre(rgb->GetPreset(0)).x, Centre(rgb->GetPreset(0)).y);
  EXPECT_GT(fill.b, fill.r + 100) << fill;
  EXPECT_GT(fill.b, fill.g + 100) << fill;
  SaveScreenshot("rgb_hue_saturated");
}

INSTANTIATE_TEST_SUITE_P(Sizes, RGBScreenshotTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

}  // namespace
