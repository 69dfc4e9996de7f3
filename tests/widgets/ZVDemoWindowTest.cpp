// The demo's windows drawn from the generated skins at both screen sizes:
// the function atlas through the controls' own loader, and screenshots of
// what a user sees (screenshots/ under the test's output folder).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "framework/gl/GLWindowManager.h"
#include "model/ParseInterface.h"
#include "model/UIDataPoint.h"
#include "tests/widgets/ListTestSupport.h"
#include "widgets/ZVFuncAtlas.h"
#include "widgets/ZVFuncObj.h"
#include "widgets/ZVLayout.h"
#include "widgets/ZVWElement.h"
#include "widgets/ZVWList.h"
#include "widgets/ZVWindow.h"

namespace {

struct ScreenSize {
  int width, height;
};

class DemoWindowTest : public zvtest::ListTest, public ::testing::WithParamInterface<ScreenSize> {
 protected:
  DemoWindowTest() : ListTest(GetParam().width, GetParam().height, zvtest::SkinSource::kGenerated) {}
  void SetUp() override {
    // The generated data folder must not receive the probe atlas.
    zvtest::WidgetTest::SetUp();
    zvtest::SetTestNow(1000);
  }
  void TearDown() override {
    g_window_manager.DestroyAll();
    g_window_manager.ProcessFrame();
    ZVReleaseFuncAtlas();
    FreeInterface(m_tree);
    zvtest::WidgetTest::TearDown();
  }

  // The demo's window opened from the main menu's icon with this title.
  UIWindowRecord* DemoWindow(const std::u16string& title) {
    std::ifstream in(std::string(ZV_DATA_DIR) + "/demo.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    m_tree = ParseInterface(text.str().c_str());
    if (m_tree == nullptr) return nullptr;
    for (int i = 0; i < m_tree->m_icon_count; ++i) {
      UIWindowRecord* window = m_tree->m_icons[i].m_window;
      if (window != nullptr && title == window->m_title) return window;
    }
    return nullptr;
  }
  ZVWindow* OpenFromMenu(UIWindowRecord* record) {
    auto* window = new ZVWindow(record, g_window_width, g_window_height, g_window_left, g_window_top,
                                nullptr, nullptr);
    Frame();
    window->GetList()->SetClock(&zvtest::TestNow);
    Frames(3);
    return window;
  }

  UIMenuRecord* m_tree = nullptr;
};

TEST_P(DemoWindowTest, TheGeneratedAtlasLoadsWithEveryPictureInside) {
  ASSERT_TRUE(ZVFuncObj::LoadFuncAtlas());
  const int w = static_cast<int>(g_func_atlas.GetImageWidth());
  const int h = static_cast<int>(g_func_atlas.GetImageHeight());
  for (int slot = 0; slot < FUNC_SLOT_COUNT; ++slot) {
    const ZVSkinRect& r = g_func_rects[slot];
    EXPECT_GT(r.Width(), 0) << slot;
    EXPECT_GT(r.Height(), 0) << slot;
    EXPECT_LE(r.x1, w) << slot;
    EXPECT_LE(r.y1, h) << slot;
    EXPECT_LE(r.Height(), g_switch_height) << slot;
  }
  // Every on/off control's picture fits beside the inset in its control.
  for (int slot : {FUNC_SWITCH_OFF, FUNC_POWER_OFF, FUNC_PULSE_OFF, FUNC_SCENE_OFF}) {
    EXPECT_LE(g_func_rects[slot].Width() + g_control_inset, g_switch_width) << slot;
  }
}

TEST_P(DemoWindowTest, TheLivingRoomAsTheUserSeesIt) {
  UIWindowRecord* record = DemoWindow(u"Living room");
  ASSERT_NE(record, nullptr);
  // The light off until the user taps it.
  UIDataPoint::Lock();
  record->m_widgets[0].m_binding.m_points[0]->StoreByte(0);
  UIDataPoint::Unlock();
  ZVWindow* window = OpenFromMenu(record);
  // The light's row waits for the server's confirmation of a tap.
  const GLPoint light = PictureCentre(Control(window, 0));
  Click(light.x, light.y);
  Frames(2);
  EXPECT_EQ(At(ScreenRectOf(Row(window, 0)).left, light.y), (zvtest::Rgba{255, 200, 0, 255}));
  SaveScreenshot("living_room");
  // Scrolled to the end, bar shown.
  const GLRect list = ScreenRectOf(window->GetList());
  const int x = list.left + 40;
  Press(x, list.bottom - 20);
  Move(x, list.bottom - 60);
  Frame();
  Move(x, list.top + 20);
  Frame();
  SaveScreenshot("living_room_dragged");
  Release(x, list.top + 20);
  // The flick runs out beyond the end, bounces back, and the bar fades.
  for (int step = 0; step < 3; ++step) {
    zvtest::AdvanceTestNow(g_inertia_ms);
    Frames(2);
  }
  EXPECT_FALSE(window->GetList()->GetKinetics().IsMoving());
  SaveScreenshot("living_room_end");
}

INSTANTIATE_TEST_SUITE_P(Sizes, DemoWindowTest, ::testing::Values(ScreenSize{320, 480}, ScreenSize{480, 800}),
                         [](const ::testing::TestParamInfo<ScreenSize>& i) {
                           return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

}  // namespace
