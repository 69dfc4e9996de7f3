// A box that stands when a login's menu opens stays above it: the menu, the
// settings button and the strip come up below it, so its OK is what a tap
// there meets, and the menu takes taps once the box is gone.
#include "app/AppScreens.h"
#include "app/BuildInterface.h"
#include "app/LoginFlow.h"
#include "app/ZVMenu.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tools/devserver/DevServer.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/skin/ZVLayout.h"

#include <functional>
#include <string>

#include "tests/app/AppHarness.h"  // last: X defines bare names

namespace {

using apptest::AppRun;
using apptest::DemoText;

const char kWarningUtf8[] = "Window open in the kitchen";  // as the server sends it
const std::u16string kWarning = u"Window open in the kitchen";

// The connect result, with a server message come first: it reaches the
// attempt while it still connects.
void MessageThenResult(vaskel::vskZorClient* client, bool ok, const char16_t* text) {
  HandleServerMessage(client, kWarning.c_str(), 1);
  HandleConnectResult(client, ok, text);
}

bool MenuAndButtonShown() {
  return e2e::Eventually([] {
    GLWindowLock hold;
    ZVMenu* menu = g_main_menu.load();
    return menu && GLIsWindow(menu) && g_settings_button.load() && GLIsWindow(g_settings_button.load());
  });
}

// The middle of the one standing box's OK; false when there is no such box.
bool OkOfTheBox(GLPoint* spot) {
  GLWindowLock hold;
  const std::vector<ZVMessageBox*> boxes = apptest::StandingBoxes();
  if (boxes.size() != 1) return false;
  for (unsigned i = 0; i < boxes[0]->GetChildCount(); ++i) {
    auto* ok = dynamic_cast<ZVButton*>(boxes[0]->GetChild(i));
    if (!ok) continue;
    const GLRect r = ok->GetAbsoluteRect();
    *spot = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return true;
  }
  return false;
}

bool NothingOpened() {
  GLWindowLock hold;
  return !g_open_window.load() && !g_settings_window.load() && !g_sub_menu.load();
}

class BoxOverMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { server = apptest::HoldingServer(); }  // each case lets the description go
  void TearDown() override { vaskel::g_client.m_on_connect = HandleConnectResult; }

  bool Asked(size_t n) { return server->WaitForCode(vaskel::CMD_DATA, n, e2e::kWaitMs); }
  void Connect() {
    server->ClearRecords();
    RequestConnect("tester", "pw", server->Address().c_str());
    ASSERT_TRUE(Asked(1));
  }
  void Warn() {
    server->PushMessage(1, kWarningUtf8);
    ASSERT_TRUE(app->WaitBox(kWarning));
  }

  std::unique_ptr<zvdev::DevServer> server;
  std::unique_ptr<AppRun> app;
};

// While connecting, while the description is awaited, while a reload awaits
// its own, and another item's reply during the wait: in each the box stands
// when the menu opens, above it. Its OK closes it and opens nothing; the tap
// after reaches the menu.
TEST_F(BoxOverMenuTest, ABoxStandingWhenTheMenuOpensStaysAboveIt) {
  struct Case {
    const char* name;
    std::function<void()> before;  // until the box stands and the description is asked for
  };
  const Case cases[] = {
      {"message-while-connecting",
       [&] {
         vaskel::g_client.m_on_connect = MessageThenResult;
         Connect();
         vaskel::g_client.m_on_connect = HandleConnectResult;
         ASSERT_TRUE(app->WaitBox(kWarning));
       }},
      {"message-while-waiting",
       [&] {
         Connect();
         Warn();
       }},
      {"message-while-a-reload-waits",
       [&] {
         Connect();
         server->PushData(1, DemoText());
         ASSERT_TRUE(MenuAndButtonShown());
         server->PushReload();
         ASSERT_TRUE(Asked(2));
         Warn();
       }},
      {"another-item-while-waiting",
       [&] {
         Connect();
         server->PushData(2, "x");
         ASSERT_TRUE(app->WaitBox(u"Interface data uknown error"));
       }},
  };
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    for (const Case& c : cases) {
      SCOPED_TRACE(tag + " " + c.name);
      app = std::make_unique<AppRun>(std::string("box-over-menu-") + c.name);
      app->Settings(true, false);
      app->WindowSize(width, height);
      ASSERT_TRUE(app->Start());
      ASSERT_NO_FATAL_FAILURE(c.before());
      server->PushData(1, DemoText());
      ASSERT_TRUE(MenuAndButtonShown());
      app->WaitFrames();
      ASSERT_TRUE(app->Shoot(std::string("box-over-menu-") + c.name, tag));
      GLPoint ok;
      ASSERT_TRUE(OkOfTheBox(&ok));
      {
        GLWindowLock hold;
        GLWindow* hit = g_window_manager.WindowFromPoint(&ok);
        EXPECT_TRUE(hit && hit->GetParent() == apptest::StandingBoxes()[0])
            << "the box's OK lies under the menu";
      }
      app->Tap(ok.x, ok.y);
      const bool closed = e2e::Eventually([&] { return app->BoxTexts().empty(); });
      app->WaitFrames();
      const bool nothing = NothingOpened();
      EXPECT_TRUE(closed) << "the box's OK did not close it";
      EXPECT_TRUE(nothing) << "the tap on OK opened a window";
      if (closed && nothing) {
        // Living room, the menu's first cell.
        app->Tap(width / 2, g_menu_cell_height / 2);
        EXPECT_TRUE(e2e::Eventually([] { return g_open_window.load() != nullptr; }));
      }
      EXPECT_TRUE(app->Stop());
      app.reset();
    }
  }
}

}  // namespace
