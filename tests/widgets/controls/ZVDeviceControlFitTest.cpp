// The device controls drawn from the generated function atlas at both screen
// sizes: the widest set-point texts fit between minus and plus, the shutter's
// and the seeker's pictures stay apart, the slider's grab zone stays on its
// track, and a screenshot of one window holding each of them.
#include <gtest/gtest.h>

#include <string>

#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/DeviceControlTestSupport.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/controls/ZVSlider.h"
#include "widgets/controls/ZVStepFormat.h"
#include "widgets/controls/ZVStepper.h"
#include "widgets/controls/ZVThermo.h"
#include "widgets/controls/ZVTuner.h"

using zvtest::FloatBytes;
using zvtest::ServerChange;

namespace {


constexpr int kSpare = 2;

class DeviceControlFitTest : public zvtest::DeviceControlTest, public ::testing::WithParamInterface<zvtest::ScreenSize> {
 protected:
  DeviceControlFitTest() : DeviceControlTest(GetParam().width, GetParam().height, zvtest::SkinSource::kGenerated) {}
  void SetUp() override {
    // The generated data folder must not receive the probe atlas.
    zvtest::WidgetTest::SetUp();
    zvtest::SetTestNow(1000);
    g_fahrenheit = 0;
  }
  void TearDown() override {
    DeviceControlTest::TearDown();
    ZVThermo::ResetValueFontKeeper();
    ZVTuner::ResetValueFontKeeper();
    g_fahrenheit = 0;
  }
  int SlotWidth(int slot) { return g_func_rects[slot].Width(); }
  // The first and last columns of control i (from its left edge) holding
  // the value text's blue, -1 when none: the atlas's greys and the rows'
  // dark blue-greys have far less blue over red.
  std::pair<int, int> TextColumns(unsigned i) {
    const GLRect r = RectOf(i);
    int first = -1, last = -1;
    for (int x = r.left; x < r.right; ++x) {
      for (int y = r.top; y < r.bottom; ++y) {
        const zvtest::Rgba c = At(x, y);
        if (c.b - c.r > 50) {
          if (first < 0) first = x - r.left;
          last = x - r.left;
          break;
        }
      }
    }
    return {first, last};
  }
};

TEST_P(DeviceControlFitTest, TheWidestSetPointTextsFitBetweenMinusAndPlus) {
  Describe("<thermo iid='101' pid='100' sid='5'><name>A</name></thermo>"
           "<thermo iid='102' pid='100' sid='6'><name>B</name></thermo>"
           "<tuner iid='103' pid='100' sid='7' step='0.01' decs='2'>C</tuner>");
  StoreFloat(0, 40.0f);   // 104.0 F
  StoreFloat(1, -10.0f);  // -10.0 C
  StoreFloat(2, -99.99f);
  Open();
  g_fahrenheit = 1;
  Frame();
  ASSERT_EQ(As<ZVStepper>(0)->GetText(), "104.0\xB0" "F");
  g_fahrenheit = 0;
  const std::string expected[] = {"104.0\xB0" "F", "-10.0\xB0" "C", "-99.99"};
  for (unsigned i = 0; i < 3; ++i) {
    g_fahrenheit = i == 0 ? 1 : 0;
    Frame();
    ASSERT_EQ(As<ZVStepper>(i)->GetText(), expected[i]);
    const auto [first, last] = TextColumns(i);
    ASSERT_GE(first, 0) << expected[i];
    EXPECT_GE(first, SlotWidth(FUNC_MINUS_OFF) + kSpare) << expected[i];
    EXPECT_LE(last, g_thermo_width - g_control_inset - SlotWidth(FUNC_PLUS_OFF) - 1 - kSpare) << expected[i];
    if (i == 0) SaveScreenshot("set_point_fit_fahrenheit");
  }
  SaveScreenshot("set_point_fit");
}

TEST_P(DeviceControlFitTest, TheShutterAndSeekerPicturesStayApart) {
  ASSERT_TRUE(ZVFuncObj::LoadFuncAtlas());
  // Shutter: down from the left edge, the hand centred half the inset left,
  // up the inset inside the right edge.
  const int down = SlotWidth(FUNC_ARROW_DOWN_OFF);
  const int hand = SlotWidth(FUNC_HAND_OFF);
  const int up = SlotWidth(FUNC_ARROW_UP_OFF);
  const int handLeft = g_shutter_width / 2 - g_control_inset / 2 - hand / 2;
  EXPECT_GE(handLeft - down, kSpare);
  EXPECT_GE(g_shutter_width - g_control_inset - up - (handLeft + hand), kSpare);
  EXPECT_LE(g_func_rects[FUNC_HAND_OFF].Height(), g_shutter_height);
  // Seeker: the back picture mirrored at the left, forward at the right.
  const int seeker = SlotWidth(FUNC_SEEKER_OFF);
  EXPECT_GE(g_seeker_width - g_control_inset - 2 * seeker, kSpare);
  EXPECT_LE(g_func_rects[FUNC_SEEKER_OFF].Height(), g_thermo_height);
}

TEST_P(DeviceControlFitTest, TheGrabZoneStaysWithinTheTrack) {
  Open("<slider iid='101' pid='100' sid='5'>Dimmer</slider>");
  auto* slider = As<ZVSlider>(0);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GrabWidth(), 4 * SlotWidth(FUNC_SLIDER_CURSOR));
  for (float v : {0.0f, 0.5f, 1.0f}) {
    slider->SetValueQuiet(v);
    EXPECT_GE(slider->GrabLeft(), 0) << v;
    EXPECT_LE(slider->GrabLeft() + slider->GrabWidth(), g_slider_width) << v;
  }
  EXPECT_LE(g_func_rects[FUNC_SLIDER_CURSOR].Height(), g_slider_height);
}

TEST_P(DeviceControlFitTest, AWindowOfEveryControlAsAUserSeesIt) {
  Describe("<shutter iid='101' pid='100' sid='5'>Blinds</shutter>"
           "<thermo iid='102' pid='100' sid='6' step='0.5'><name>Heating</name></thermo>"
           "<slider iid='103' pid='100' sid='7'>Dimmer</slider>"
           "<tuner iid='104' pid='100' sid='8' step='1' decs='0'>Volume</tuner>"
           "<seeker iid='105' pid='100' sid1='9' sid2='10'>Track</seeker>"
           "<gfxinfo iid='106' pid='100' sid='11' color0='00C853' color1='FF1744'>Door</gfxinfo>"
           "<labelinfo iid='107' pid='100' sid='12' color0='00C853' color1='FFAB00' text0='Closed' "
           "text1='Open'>Window</labelinfo>"
           "<info iid='108' pid='100' sid='13'>Power</info>");
  Open();
  ServerChange(5, "\x02");
  ServerChange(6, FloatBytes(21.5f));
  ServerChange(7, FloatBytes(0.6f));
  ServerChange(8, FloatBytes(12.0f));
  ServerChange(11, "\x01");
  ServerChange(12, "\x01");
  ServerChange(13, "1.2 kW");
  Frames(2);
  // The forward half held.
  const GLRect seeker = RectOf(4);
  Press(seeker.right - 12, (seeker.top + seeker.bottom) / 2);
  Frame();
  SaveScreenshot("device_controls");
  Release(seeker.right - 12, (seeker.top + seeker.bottom) / 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeviceControlFitTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

}  // namespace
