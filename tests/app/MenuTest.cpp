// Menus and their strip and buttons with a clock of the test's own: dragging,
// flicks, bounces, centred short content, selection, commands, sub menus, the
// window's entrance, and the return and settings buttons.
#include "app/AppScreens.h"
#include "app/LoginFlow.h"
#include "app/ZVMBack.h"
#include "app/ZVMSettings.h"
#include "app/ZVMStrip.h"
#include "app/ZVMenu.h"
#include "app/ZVMenuEntry.h"
#include "app/ZVWSettings.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"
#include "framework/gl/VImage.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWindow.h"

#include <cmath>
#include <utility>

#include "tests/app/AppHarness.h"  // last: X defines bare names

namespace {

using apptest::AppRun;

std::atomic<uint32_t> s_now{1000};
uint32_t TestClock() { return s_now.load(); }

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { ZVMenu::SetTweenClock(TestClock); }
  void TearDown() override {
    if (app) {
      EXPECT_TRUE(app->Stop());
    }
    if (server) server->Stop();
    ZVMenu::SetTweenClock(nullptr);
    g_win_fx = false;
  }
  void StartDemo(const char* name, int width = 320, int height = 480) {
    app = std::make_unique<AppRun>(name);
    app->Settings(true, false);
    app->WindowSize(width, height);
    ASSERT_TRUE(app->Start());
    RequestConnect("u", "p", "demo");
    ASSERT_TRUE(e2e::Eventually([] { return Menu() != nullptr; }));
    app->WaitFrames();
  }
  void StartServer(const char* name, const std::string& description) {
    zvdev::DevServerOptions options;
    options.user = "tester";
    options.password = "pw";
    options.data[1] = description;
    server = std::make_unique<zvdev::DevServer>(options);
    ASSERT_TRUE(server->Start());
    app = std::make_unique<AppRun>(name);
    app->Settings(true, false);
    ASSERT_TRUE(app->Start());
    RequestConnect("tester", "pw", server->Address().c_str());
    ASSERT_TRUE(e2e::Eventually([] { return Menu() != nullptr; }));
    app->WaitFrames();
  }
  static ZVMenu* Menu() {
    GLWindowLock hold;  // the entries are the render thread's until created
    ZVMenu* m = g_main_menu.load();
    return m && GLIsWindow(m) && m->GetEntryCount() > 0 ? m : nullptr;
  }
  float Pixels(float y) { return y / Menu()->GetUnitsPerPixel(); }
  float CameraPx() {
    GLWindowLock hold;
    return Pixels(Menu()->GetCameraY());
  }
  // The clock moves on and two frames sample it.
  void Advance(int ms) {
    s_now += uint32_t(ms);
    app->WaitFrames(3);
  }
  // Press at (x, y) of the screen, moves through ys, release at the last.
  void Drag(int x, int y, std::initializer_list<int> ys) {
    app->Press(x, y);
    int last = y;
    for (int to : ys) app->MoveTo(x, last = to);
    app->ReleaseAt(x, last);
  }

  std::unique_ptr<AppRun> app;
  std::unique_ptr<zvdev::DevServer> server;
};

TEST_F(MenuTest, DragFlickBounceAndTheClickThreshold) {
  ASSERT_NO_FATAL_FAILURE(StartDemo("menu-kinetics"));
  ASSERT_TRUE(app->Shoot("menu-home"));
  const int x = 160;
  // A last step of 5 pixels stops dead.
  Drag(x, 300, {289, 284});
  EXPECT_FALSE(Menu()->GetInertiaTween().IsRunning());
  EXPECT_NEAR(CameraPx(), -16, 1);
  // 6 pixels continue by 16 times the step.
  Drag(x, 300, {289, 283});
  ASSERT_TRUE(Menu()->GetInertiaTween().IsRunning());
  Advance(g_inertia_ms);
  EXPECT_NEAR(CameraPx(), -16 - 17 - 96, 1.5);
  EXPECT_EQ(Menu()->GetSelectedEntry(), nullptr);  // drags click nothing
  // Dragged past the top: back to the first cell over a sixth of the base time.
  const float before = CameraPx();
  Drag(x, 100, {150, 150 + int(-before) + 40});
  ASSERT_TRUE(Menu()->GetBounceTween().IsRunning());
  Advance(g_anim_base_ms / 6);
  EXPECT_NEAR(CameraPx(), 0, 0.5);
  // 10 pixels of movement still click the pressed entry; 11 start a drag.
  Drag(x, 51 + 102 * 2, {51 + 102 * 2 - 11});
  EXPECT_EQ(Menu()->GetSelectedEntry(), nullptr);
  Advance(g_inertia_ms);
  Drag(x, 100, {150, 400});
  Advance(g_anim_base_ms / 6);
  EXPECT_NEAR(CameraPx(), 0, 0.5);
  Drag(x, 51 + 102 * 2, {51 + 102 * 2 - 10});  // "Upstairs"
  EXPECT_EQ(Menu()->GetSelectedEntry(), Menu()->GetEntry(2));
}

TEST_F(MenuTest, SubMenuCentredAndSelectionAndTheStrip) {
  ASSERT_NO_FATAL_FAILURE(StartDemo("menu-sub"));
  app->Tap(160, 51 + 102 * 2);  // "Upstairs"
  ASSERT_TRUE(e2e::Eventually([] { return g_sub_menu.load() != nullptr; }));
  ZVMenu* sub = g_sub_menu.load();
  Advance(g_anim_base_ms / 6);  // the slide, the drop and the bounce into the column
  // Three cells, centred: 87 pixels above the first.
  EXPECT_EQ(sub->GetEntryCount(), 3);
  EXPECT_EQ(sub->GetTopOffset(), (480 - 3 * g_menu_cell_height) / 2);
  EXPECT_FALSE(Menu()->AreLabelsShown());
  ASSERT_TRUE(app->Shoot("menu-collapsed-sub"));
  // Clicking the selected entry again changes nothing.
  app->Tap(24, Menu()->GetTopOffset() +
                  int(2.5 * g_menu_cell_height * g_back_width / g_menu_cell_width));
  EXPECT_EQ(g_sub_menu.load(), sub);
  EXPECT_EQ(g_pending_menu.load(), nullptr);
  // Short content does not scroll: a drag bounces back.
  const GLRect r = sub->GetRect();
  Drag((r.left + r.right) / 2, 200, {260});
  Advance(g_anim_base_ms / 6);
  {
    GLWindowLock hold;
    EXPECT_NEAR(sub->GetCameraY(), 0, 1e-4);
  }
  // The return button: a release outside calls nothing, a click calls home.
  ZVMBack* back = Menu()->GetBackButton();
  app->Press(20, 20);
  EXPECT_TRUE(back->IsPressed());
  app->MoveTo(200, 300);
  app->ReleaseAt(200, 300);
  EXPECT_FALSE(back->IsPressed());
  EXPECT_NE(Menu()->GetRect().left, (320 - g_menu_cell_width) / 2);
  app->Tap(20, 20);
  Advance(g_anim_base_ms / 8);
  Advance(g_anim_base_ms / 8);
  EXPECT_EQ(Menu()->GetRect().left, (320 - g_menu_cell_width) / 2);
  EXPECT_TRUE(Menu()->AreLabelsShown());
  EXPECT_EQ(g_sub_menu.load(), nullptr);
}

// Settings opened while the menu slides home keep it disabled when the slide
// ends: a tap on a cell beside them opens nothing until they close.
TEST_F(MenuTest, TheSlidesEndLeavesTheMenuToTheSettingsOverIt) {
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(StartDemo(("menu-settings-over-" + tag).c_str(), width, height));
    const int cellH = g_menu_cell_height;
    app->Tap(width / 2, cellH / 2);  // "Living room"
    ASSERT_TRUE(e2e::Eventually([] { return g_open_window.load() != nullptr; }));
    Advance(g_anim_base_ms / 8);
    Advance(g_anim_base_ms / 8);
    GLRect back;
    {
      GLWindowLock hold;
      back = Menu()->GetBackButton()->GetAbsoluteRect();
    }
    app->Tap((back.left + back.right) / 2, (back.top + back.bottom) / 2);
    app->WaitFrames();
    {
      GLWindowLock hold;  // the clock holds the slide home where it began
      OpenSettings();
    }
    ASSERT_TRUE(e2e::Eventually([] { return ScreenAlive(g_settings_window); }));
    Advance(g_anim_base_ms / 8);
    Advance(g_anim_base_ms / 8);
    Advance(g_anim_base_ms / 6);  // and its bounce into place
    ASSERT_TRUE(app->Shoot("menu-settings-over", tag));
    const int garden = cellH / 2 + cellH * 4;  // beside the settings
    app->Tap(width / 2, garden);
    app->WaitFrames(4);
    EXPECT_EQ(g_open_window.load(), nullptr) << "a cell beside the settings took the tap";
    {
      GLWindowLock hold;
      OnSettingsCloseButton(nullptr, nullptr);
    }
    ASSERT_TRUE(e2e::Eventually([] { return !g_settings_window.load(); }));
    app->Tap(width / 2, garden);
    EXPECT_TRUE(e2e::Eventually([] { return g_open_window.load() != nullptr; }));
    EXPECT_TRUE(app->Stop());
    app.reset();
  }
}

TEST_F(MenuTest, WindowSlidesInFromTheRightOrTurnsIn) {
  for (bool fx : {false, true}) {
    SCOPED_TRACE(fx);
    ASSERT_NO_FATAL_FAILURE(StartDemo(fx ? "menu-flip" : "menu-slide"));
    g_win_fx = fx;
    app->Tap(160, 51);  // "Living room"
    ASSERT_TRUE(e2e::Eventually([] { return g_open_window.load() != nullptr; }));
    ZVWindow* window = g_open_window.load();
    app->WaitFrames(4);
    if (!fx) {
      GLWindowLock hold;
      EXPECT_EQ(window->GetRect().left, 320 + 50);
    }
    Advance(g_anim_base_ms / 16);
    ASSERT_TRUE(app->Shoot(fx ? "window-turning-in" : "window-sliding-in"));
    Advance(g_anim_base_ms / 8);
    {
      GLWindowLock hold;
      EXPECT_EQ(window->GetRect().left, g_window_left);
      EXPECT_EQ(window->GetColor(), 0xFFFFFFFFu);
    }
    ASSERT_TRUE(app->Shoot("window-open"));
    EXPECT_TRUE(app->Stop());
    app.reset();
  }
}

// A command sends 1 on every click; a sub menu's menu icon does nothing.
TEST_F(MenuTest, CommandsAndMenusInsideSubMenus) {
  const std::string description =
      "<uinterface><main iid=\"1\">"
      "<icon iid=\"10\" pid=\"1\" index=\"9\" mode=\"1\" sid=\"900\"><name>All off</name></icon>"
      "<icon iid=\"11\" pid=\"1\" index=\"2\">More</icon>"
      "<menu iid=\"20\" pid=\"11\">More</menu>"
      "<icon iid=\"21\" pid=\"20\" index=\"3\">Deeper</icon>"
      "<menu iid=\"30\" pid=\"21\">Deeper</menu>"
      "<icon iid=\"31\" pid=\"30\" index=\"4\">Bottom</icon>"
      "</main></uinterface>";
  ASSERT_NO_FATAL_FAILURE(StartServer("menu-command", description));
  const int top = (480 - 2 * g_menu_cell_height) / 2;
  const size_t before = server->CountCode(8);
  for (int i = 1; i <= 3; ++i) {
    app->Tap(160, top + 51);
    ASSERT_TRUE(server->WaitForCode(8, before + size_t(i), e2e::kWaitMs));
  }
  size_t ones = 0;
  for (const zvdev::DevRecord& r : server->Records())
    ones += !r.login && r.code == 8 && zvdev::ReadInt32(r.body, 0) == 900 && r.body.size() == 5 &&
            r.body[4] == 1;
  EXPECT_EQ(ones, 3u);
  app->Tap(160, top + 102 + 51);  // "More"
  ASSERT_TRUE(e2e::Eventually([] { return g_sub_menu.load() != nullptr; }));
  ZVMenu* sub = g_sub_menu.load();
  Advance(g_anim_base_ms / 8);
  const GLRect r = sub->GetRect();
  app->Tap((r.left + r.right) / 2, (480 - g_menu_cell_height) / 2 + 51);  // "Deeper"
  app->WaitFrames();
  EXPECT_EQ(g_sub_menu.load(), sub);
  EXPECT_EQ(g_pending_menu.load(), nullptr);
  EXPECT_EQ(sub->GetSelectedEntry(), nullptr);
}

// A menu record without icons: no cells, and input changes nothing.
TEST_F(MenuTest, MenuWithoutIcons) {
  ASSERT_NO_FATAL_FAILURE(StartServer("menu-empty",
                                      "<uinterface><main iid=\"1\"><icon iid=\"10\" pid=\"1\" "
                                      "index=\"0\">One</icon></main></uinterface>"));
  UIMenuRecord empty{};
  ZVMenu* bare;
  {
    GLWindowLock hold;
    bare = new ZVMenu(100, 480, 0, 0, &empty, false);
  }
  app->WaitFrames();
  EXPECT_EQ(bare->GetEntryCount(), 0);
  Drag(50, 100, {200, 300});
  app->WaitFrames();
  {
    GLWindowLock hold;
    EXPECT_EQ(bare->GetCameraY(), 0);
    bare->Destroy();
  }
  app->WaitFrames();
}

// A centred title wider than the menu would lose both ends: it is cut with
// dots instead, a short one is shown whole.
TEST_F(MenuTest, ATitleWiderThanTheMenuIsCutWithDots) {
  const std::string longTitle = "Garage, workshop and bike store";
  ASSERT_NO_FATAL_FAILURE(StartServer(
      "menu-long-title", "<uinterface><main iid=\"1\"><icon iid=\"10\" pid=\"1\" index=\"0\">" +
                             longTitle + "</icon><icon iid=\"11\" pid=\"1\" index=\"1\">Hall</icon></main></uinterface>"));
  GLWindowLock hold;
  const std::u16string cut = Menu()->GetEntry(0)->m_shown_label;
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
  const std::u16string whole(longTitle.begin(), longTitle.end());
  EXPECT_EQ(whole.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0);
  EXPECT_EQ(Menu()->GetEntry(1)->m_shown_label, u"Hall");
}

// The lowest row of a picture's cell in the atlas that holds any ink, in
// pixels from the cell's top; -1 for an empty cell.
int LowestInkRow(VImage& atlas, int index) {
  const int w = atlas.GetWidth(), h = atlas.GetHeight();
  const int cellW = g_menu_cell_width, cellH = g_menu_cell_height;
  const int left = (index % 10) * cellW, top = (index / 10) * cellH;
  for (int y = cellH - 1; y >= 0; --y) {
    const int stored = h - 1 - (top + y);  // rows are kept bottom-up
    if (stored < 0 || stored >= h) continue;
    const uint8_t* row = atlas.GetPixels() + size_t(stored) * size_t(w) * 4;
    for (int x = left; x < left + cellW && x < w; ++x)
      if (row[x * 4 + 3] > 32) return y;
  }
  return -1;
}

// Each label of the demo's menus reads whole and lies under its icon's
// picture, inside its cell, at both screen sizes (the big atlas's cells are
// half as large again).
TEST_F(MenuTest, TheDemosLabelsReadWholeClearOfTheirPictures) {
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(StartDemo(("menu-labels-" + tag).c_str(), width, height));
    VImage atlas;
    ASSERT_TRUE(atlas.Load((std::string(ZV_DATA_DIR) + "/" + g_menu_up_file).c_str()));
    ASSERT_TRUE(atlas.ConvertToRgb());
    ASSERT_EQ(atlas.GetLayout(), VPixelLayout::Rgba);
    ASSERT_TRUE(app->Shoot("menu-labels", tag));
    const int cellH = g_menu_cell_height;
    auto Check = [&](ZVMenu* menu) {
      GLWindowLock hold;
      for (int i = 0; i < menu->GetEntryCount(); ++i) {
        const ZVMenuEntry* e = menu->GetEntry(i);
        EXPECT_EQ(e->m_shown_label, std::u16string(e->m_icon->m_title)) << "entry " << i;
        // The label's line is g_font_size high, centred on its anchor;
        // descenders reach a quarter of that below the line.
        const float anchor = (1 - e->m_label_y) / menu->GetUnitsPerPixel() -
                             float(menu->GetTopOffset() + cellH * i);
        const int ink = LowestInkRow(atlas, e->m_icon->m_index);
        ASSERT_GT(ink, 0) << "entry " << i;
        EXPECT_GT(anchor - g_font_size / 2.0f, float(ink)) << "entry " << i;
        EXPECT_LE(anchor + g_font_size * 0.75f, float(cellH)) << "entry " << i;
      }
    };
    Check(Menu());
    app->Tap(width / 2, cellH / 2 + cellH * 2);  // "Upstairs"
    ASSERT_TRUE(e2e::Eventually([] { return g_sub_menu.load() != nullptr; }));
    Advance(g_anim_base_ms / 6);
    ASSERT_TRUE(app->Shoot("menu-labels-sub", tag));
    Check(g_sub_menu.load());
    EXPECT_TRUE(app->Stop());
    app.reset();
  }
}

// A pressed cell's highlight takes in its label, which sits below the
// picture: the rows of the label's line and of its descenders, across the
// picture's width, are lighter pressed than not, and the next cell is not
// touched. At both screen sizes; the label's own ink is the same in both.
TEST_F(MenuTest, APressedCellsHighlightCoversItsLabel) {
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(StartDemo(("menu-pressed-" + tag).c_str(), width, height));
    const int cellW = g_menu_cell_width, cellH = g_menu_cell_height, index = 1;
    GLRect menu;
    int cellTop = 0, anchor = 0;
    {
      GLWindowLock hold;
      ZVMenu* m = Menu();
      menu = m->GetAbsoluteRect();
      cellTop = m->GetTopOffset() + cellH * index;
      anchor = int((1 - m->GetEntry(index)->m_label_y) / m->GetUnitsPerPixel());
    }
    const int centre = (menu.left + menu.right) / 2;
    ASSERT_TRUE(app->Shoot("menu-unpressed", tag));
    const e2e::Shot normal = app->shot;
    app->Press(centre, menu.top + cellTop + cellH / 4);
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      return Menu()->GetEntry(index)->m_pressed;
    }));
    app->WaitFrames();
    ASSERT_TRUE(app->Shoot("menu-pressed", tag));
    // The share of a row's pixels across the picture's width that pressing lightened.
    auto lightened = [&](int y) {
      int lighter = 0, all = 0;
      for (int x = centre - cellW * 2 / 5; x <= centre + cellW * 2 / 5; ++x, ++all) {
        const zvtest::Rgba a = normal.At(x, menu.top + y), b = app->shot.At(x, menu.top + y);
        lighter += b.r + b.g + b.b > a.r + a.g + a.b + 30;
      }
      return double(lighter) / all;
    };
    const int baseline = anchor + g_font_size / 2;  // the line is centred on its anchor
    EXPECT_GT(lightened(cellTop + cellH / 2), 0.6) << "the picture's middle";
    EXPECT_GT(lightened(baseline), 0.6) << "the label's baseline, row " << baseline;
    EXPECT_GT(lightened(cellTop + cellH - 3), 0.6) << "under the label";
    EXPECT_LT(lightened(cellTop + cellH + 1), 0.05) << "the next cell";
    app->MoveTo(centre, menu.top + cellTop + cellH);  // a drag: no click follows
    app->ReleaseAt(centre, menu.top + cellTop + cellH);
    EXPECT_TRUE(app->Stop());
    app.reset();
  }
}

TEST_F(MenuTest, SettingsButtonOnAWideScreen) {
  ASSERT_NO_FATAL_FAILURE(StartDemo("menu-wide", 800, 600));
  ZVMSettings* button = g_settings_button.load();
  ASSERT_NE(button, nullptr);
  int w = 0, h = 0;
  {
    GLWindowLock hold;
    button->GetSize(&w, &h);
  }
  EXPECT_EQ(w, 73);
  EXPECT_EQ(h, 68);
  // Drawn 1:1 from the big picture's normal half.
  if (!e2e::PictureExists("settings_big.vpg")) GTEST_SKIP() << "no settings_big.vpg yet";
  VImage big;
  ASSERT_TRUE(big.Load((std::string(ZV_DATA_DIR) + "/settings_big.vpg").c_str()));
  EXPECT_EQ(big.GetWidth() / 2, 73);
  EXPECT_EQ(big.GetHeight(), 68);
  ASSERT_TRUE(app->Shoot("menu-wide", "800x600"));
}

}  // namespace
