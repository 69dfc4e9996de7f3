// The demo's windows drawn from the generated skins at both screen sizes:
// the function atlas through the controls' own loader, and screenshots of
// what a user sees (screenshots/ under the test's output folder); the names
// the menus give the windows they open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/VSystem.h"
#include "framework/gl/GLWindowManager.h"
#include "model/ParseInterface.h"
#include "model/UIDataPoint.h"
#include "tests/widgets/ListTestSupport.h"
#include "widgets/colour/ZVRGBSpectrum.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVRGBSkin.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/controls/ZVLabelInfo.h"
#include "widgets/controls/ZVPswForm.h"
#include "widgets/controls/ZVPswSwitch.h"
#include "widgets/controls/ZVPswWindow.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/list/ZVWList.h"
#include "widgets/list/ZVWindow.h"

namespace {

// The demo description's tree, or null; the caller frees it.
UIMenuRecord* ParseDemo() {
  std::string text;
  if (!VSystem::ReadWholeFile(std::string(ZV_DATA_DIR) + "/demo.xml", &text, 1 << 20)) return nullptr;
  return ParseInterface(text.c_str());
}

// The tree's menus: the main menu, then its sub menus.
std::vector<UIMenuRecord*> AllMenus(UIMenuRecord* tree) {
  std::vector<UIMenuRecord*> menus{tree};
  for (size_t m = 0; m < menus.size(); ++m) {
    for (int i = 0; i < menus[m]->m_icon_count; ++i) {
      if (UIMenuRecord* menu = menus[m]->m_icons[i].m_menu) menus.push_back(menu);
    }
  }
  return menus;
}

class DemoWindowTest : public zvtest::ListTest, public ::testing::WithParamInterface<zvtest::ScreenSize> {
 protected:
  DemoWindowTest() : ListTest(GetParam().width, GetParam().height, zvtest::SkinSource::kGenerated) {}
  void SetUp() override {
    // The generated data folder must not receive the probe atlas.
    zvtest::WidgetTest::SetUp();
    zvtest::SetTestNow(1000);
  }
  void TearDown() override {
    g_demo_mode = 0;
    g_window_manager.DestroyAll();
    g_window_manager.ProcessFrame();
    // Skins hold textures of this test's context: the next size must load its own.
    ZVReleaseRGBSkin();
    ZVReleaseSpectrum();
    ZVReleaseFuncAtlas();
    FreeInterface(m_tree);
    zvtest::WidgetTest::TearDown();
  }

  // The demo's window opened from the main menu's icon with this title.
  UIWindowRecord* DemoWindow(const std::u16string& title) {
    if (m_tree == nullptr) m_tree = ParseDemo();
    if (m_tree == nullptr) return nullptr;
    for (int i = 0; i < m_tree->m_icon_count; ++i) {
      UIWindowRecord* window = m_tree->m_icons[i].m_window;
      if (window != nullptr && title == window->m_title) return window;
    }
    return nullptr;
  }
  // Every window of the demo: the menus', the sub menus' and the rows' sub-windows.
  std::vector<UIWindowRecord*> AllDemoWindows() {
    std::vector<UIWindowRecord*> windows;
    if (DemoWindow(u"Living room") == nullptr) return windows;
    for (UIMenuRecord* menu : AllMenus(m_tree)) {
      for (int i = 0; i < menu->m_icon_count; ++i) {
        if (UIWindowRecord* window = menu->m_icons[i].m_window) windows.push_back(window);
      }
    }
    for (size_t w = 0; w < windows.size(); ++w) {
      for (int i = 0; i < windows[w]->m_widget_count; ++i) {
        if (UIWindowRecord* sub = windows[w]->m_widgets[i].m_subwindow) windows.push_back(sub);
      }
    }
    return windows;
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

// A web view fills its list and a drag on it goes to the page, so beside
// other rows it would cover them once scrolled to: each one stands alone in
// a window a row opens. A tuner converts its number with the Fahrenheit
// setting and shows no unit, so the demo gives it temperatures only and its
// caption names no unit.
TEST_P(DemoWindowTest, WebViewsStandAloneAndTunersHoldNoUnit) {
  const std::vector<UIWindowRecord*> windows = AllDemoWindows();
  ASSERT_FALSE(windows.empty());
  int webs = 0, tuners = 0;
  for (UIWindowRecord* record : windows) {
    for (int i = 0; i < record->m_widget_count; ++i) {
      const UIWidgetRecord& widget = record->m_widgets[i];
      if (widget.m_kind == KIND_WEB) {
        ++webs;
        EXPECT_EQ(record->m_widget_count, 1) << "window " << record->m_iid;
        EXPECT_NE(record->m_owner, nullptr) << "window " << record->m_iid;
      }
      if (widget.m_kind != KIND_TUNER) continue;
      ++tuners;
      const std::u16string caption = widget.m_title;
      for (const char16_t* unit : {u"\u00B0", u"min", u"%", u" W"}) {
        EXPECT_EQ(caption.find(unit), std::u16string::npos) << "window " << record->m_iid;
      }
    }
  }
  EXPECT_GE(webs, 2);
  EXPECT_GE(tuners, 1);
}

// The energy window as the user meets it: every row in view and none of
// them a page; a tap on a row's arrow, or on the value it shows, opens the
// window of its page, where the page fills the list.
TEST_P(DemoWindowTest, TheEnergyRowsOpenTheirPagesInWindowsOfTheirOwn) {
  UIWindowRecord* record = DemoWindow(u"Energy");
  ASSERT_NE(record, nullptr);
  // The web views load the demo's page: they show their spinner until then.
  g_demo_mode = 1;
  ZVWindow* window = OpenFromMenu(record);
  UIWindowRecord* opened = nullptr;
  window->SetOpenCallback([](UIWindowRecord* sub, void* user) {
    *static_cast<UIWindowRecord**>(user) = sub;
  }, &opened);
  const GLRect list = ScreenRectOf(window->GetList());
  const ZVSkinRect& arrow = g_win_rects.rect[WIN_EXPAND];
  std::vector<UIWindowRecord*> pages;
  for (unsigned i = 0; i < window->GetList()->GetRowCount(); ++i) {
    ZVWElement* row = Row(window, i);
    const GLRect r = ScreenRectOf(row);
    EXPECT_GE(r.top, list.top) << "row " << i;
    EXPECT_LE(r.bottom, list.bottom) << "row " << i;
    EXPECT_NE(row->GetRecord()->m_kind, KIND_WEB) << "row " << i;
    UIWindowRecord* sub = row->GetRecord()->m_subwindow;
    if (sub == nullptr) continue;
    opened = nullptr;
    Click(r.right - g_win_rects.expandPos.x - arrow.Width() / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(opened, sub) << "row " << i;
    opened = nullptr;
    ASSERT_NE(row->GetControl(), nullptr) << "row " << i;
    const GLRect value = ScreenRectOf(row->GetControl());
    Click((value.left + value.right) / 2, (value.top + value.bottom) / 2);
    EXPECT_EQ(opened, sub) << "row " << i << ": the tap on its value";
    pages.push_back(sub);
  }
  Frame();
  SaveScreenshot("energy");
  EXPECT_EQ(pages.size(), 2u);
  window->Destroy();
  Frame();
  for (size_t p = 0; p < pages.size(); ++p) {
    ASSERT_EQ(pages[p]->m_widget_count, 1);
    EXPECT_EQ(pages[p]->m_widgets[0].m_kind, KIND_WEB);
    ZVWindow* page = OpenFromMenu(pages[p]);
    const GLRect pageList = ScreenRectOf(page->GetList());
    const GLRect view = ScreenRectOf(Row(page, 0));
    EXPECT_EQ(view.top, pageList.top) << "page " << p;
    EXPECT_EQ(view.bottom, pageList.bottom) << "page " << p;
    SaveScreenshot("energy_page" + std::to_string(p));
    page->Destroy();
    Frame();
  }
}

// Every password switch of the demo opens its form: one without a password
// would ignore every tap without a word.
TEST_P(DemoWindowTest, EveryPasswordSwitchAsksForItsPassword) {
  int switches = 0;
  for (UIWindowRecord* record : AllDemoWindows()) {
    ZVWindow* window = OpenFromMenu(record);
    for (unsigned i = 0; i < window->GetList()->GetRowCount(); ++i) {
      auto* control = dynamic_cast<ZVPswSwitch*>(Control(window, i));
      if (control == nullptr) continue;
      ++switches;
      const GLPoint p = PictureCentre(control);
      Click(p.x, p.y);
      Frames(2);
      ZVPswForm* form = control->GetForm();
      EXPECT_NE(form, nullptr) << "window " << record->m_iid << " row " << i;
      if (form == nullptr) continue;
      const GLRect cancel = form->GetWindow()->GetCancelButton()->GetAbsoluteRect();
      Click((cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2);
      Frames(2);
      EXPECT_EQ(control->GetForm(), nullptr) << "window " << record->m_iid << " row " << i;
    }
    window->Destroy();
    Frame();
  }
  EXPECT_GE(switches, 2);
}

// Every window of the demo (sub-windows and the sub menu's too) as the menu
// opens it, with a window icon in its title bar: the title, every row's
// caption and both texts of every state label read whole (the Kids' room's
// "Window closed" uses the free room of its row), the cut with dots is for
// servers' long texts.
TEST_P(DemoWindowTest, EveryTitleCaptionAndStateTextReadsWhole) {
  const std::vector<UIWindowRecord*> windows = AllDemoWindows();
  EXPECT_GE(windows.size(), 12u);
  // Any texture stands for the menu's icon: only its room in the bar counts.
  ASSERT_TRUE(ZVLoadWinSkin());
  GLTex icon;
  const float quad[4][5] = {{0, 0, -1, -1, 0}, {0, 1, -1, 1, 0}, {1, 0, 1, -1, 0}, {1, 1, 1, 1, 0}};
  icon.SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
  icon.SetTexture(g_win_atlas.GetTexture());
  int states = 0;
  for (UIWindowRecord* record : windows) {
    auto* window = new ZVWindow(record, g_window_width, g_window_height, g_window_left, g_window_top,
                                &icon, nullptr);
    Frames(3);
    const std::u16string title = ZVFontText(record->m_title);
    EXPECT_EQ(window->GetDrawnTitle(), title) << "window " << record->m_iid;
    ZVWList* list = window->GetList();
    ASSERT_NE(list, nullptr);
    for (unsigned i = 0; i < list->GetRowCount(); ++i) {
      ZVWElement* row = list->GetRow(i);
      if (!row->IsCaptionEnabled()) continue;
      EXPECT_EQ(row->GetShownCaption(), ZVFontText(row->GetRecord()->m_title))
          << "window " << record->m_iid << " row " << i;
      auto* state = dynamic_cast<ZVLabelInfo*>(row->GetControl());
      if (state == nullptr) continue;
      ++states;
      for (int which : {0, 1}) {
        EXPECT_EQ(state->GetShownText(which), state->GetText(which))
            << "window " << record->m_iid << " row " << i << " text" << which;
      }
    }
    if (title == u"Kids' room") SaveScreenshot("kids_room");
    window->Destroy();
    Frame();
  }
  EXPECT_GE(states, 2);
}

// A menu's icon and the window it opens bear one name: the window's title
// may say more after it ("Kitchen · Küche"), never call the room otherwise.
TEST(DemoNames, EveryWindowOfAMenuStartsWithItsIconsName) {
  UIMenuRecord* tree = ParseDemo();
  ASSERT_NE(tree, nullptr);
  int windows = 0;
  for (UIMenuRecord* menu : AllMenus(tree)) {
    for (int i = 0; i < menu->m_icon_count; ++i) {
      const UIIconRecord& icon = menu->m_icons[i];
      if (icon.m_window == nullptr) continue;
      ++windows;
      const std::u16string title = icon.m_window->m_title;
      EXPECT_EQ(title.rfind(icon.m_title, 0), 0u) << "icon " << icon.m_iid;
    }
  }
  EXPECT_GE(windows, 10);
  FreeInterface(tree);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DemoWindowTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

}  // namespace
