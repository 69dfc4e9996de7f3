// The login and settings screens of zvclient run as a child against the
// development server (in this process), clicked through XTest: a saved
// login connecting untyped, and the settings turning the login screen off
// so that the start after logs in by itself; a refused login (wrong
// password, user disabled) shows its two boxes, whose OKs give the login
// screen back, ready to connect again; a double tap on the settings'
// "Logout", sent to the window with the times the test gives it, leaves the
// saved password as it was.
#include <algorithm>

#include "app/LoginEntry.h"
#include "base/VSystem.h"

#include "tools/devserver/DevServer.h"
#include "tests/e2e/ClientScreens.h"  // last: X defines bare names

namespace {

using e2e::ClientProcess;
using e2e::Shot;

class ClientLoginScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = e2e::DemoServer();
    ASSERT_TRUE(server->Start());
    home = e2e::FreshConfigHome("login-screen");
    e2e::WriteSettings(home, true, false);
  }
  void TearDown() override { server->Stop(); }

  std::unique_ptr<ClientProcess> StartClient() {
    auto client = std::make_unique<ClientProcess>(
        std::vector<std::string>{std::string(ZV_BIN_DIR) + "/zvclient"}, home, home + "/stderr.txt");
    EXPECT_TRUE(client->Started());
    EXPECT_TRUE(screen.Find());
    screen.PlaceAt(900, 500);
    return client;
  }
  bool WaitLoginScreen() {
    const e2e::Rect login = layout.LoginWindow(), keys = layout.Keyboard();
    return screen.WaitFor([&](const Shot& s) {
      return e2e::HasContent(s, login) && e2e::HasContent(s, keys);
    }, &shot) &&
           screen.WaitStill(&shot);
  }
  bool WaitMainMenu() {
    return screen.WaitFor([&](const Shot& s) { return e2e::MainMenuShown(s, layout); }, &shot) &&
           screen.WaitStill(&shot);
  }
  void ExitCleanly(ClientProcess& client) {
    screen.Close();
    int status = 0;
    ASSERT_TRUE(client.Wait(&status)) << client.Stderr();
    ASSERT_TRUE(WIFEXITED(status)) << client.Stderr();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    e2e::ExpectCleanReport(client.Stderr());
  }
  void Click(const e2e::Rect& r) { screen.Click(r.CentreX(), r.CentreY()); }
  // "connect" on the login screen: the main menu of the server.
  void Connect(ClientProcess& client) {
    Click(layout.LoginConnect());
    ASSERT_TRUE(server->WaitForClients(1, e2e::kWaitMs)) << client.Stderr();
    ASSERT_TRUE(WaitMainMenu()) << client.Stderr();
  }
  // The settings button beside the main menu: the window shows where the
  // menu has only the background, the box's row left of the menu's column.
  void OpenSettings(ClientProcess& client) {
    const e2e::Rect box = layout.SettingsBox(1);
    const e2e::Rect boxBeside{box.left, box.top, layout.MainMenuColumn().left - 4, box.bottom};
    Click(layout.SettingsButton());
    ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return e2e::HasContent(s, boxBeside); }, &shot))
        << client.Stderr();
    ASSERT_TRUE(screen.WaitStill(&shot));
  }

  std::unique_ptr<zvdev::DevServer> server;
  std::string home;
  e2e::Layout layout{320, 480};
  e2e::ClientScreen screen;
  Shot shot;
};

TEST_F(ClientLoginScreenTest, SavedLoginConnectsAndTheSettingsTurnTheScreenOff) {
  // A saved login: connect untyped.
  e2e::WriteLogin(home, server->Address(), "tester", "e2e-pw");
  auto client = StartClient();
  ASSERT_TRUE(WaitLoginScreen()) << client->Stderr();
  e2e::SaveScreen(shot, "login-saved", "320x480");
  ASSERT_NO_FATAL_FAILURE(Connect(*client));

  // Settings: the login screen off, saved.
  ASSERT_NO_FATAL_FAILURE(OpenSettings(*client));
  e2e::SaveScreen(shot, "settings", "320x480");
  const e2e::Rect box = layout.SettingsBox(1);
  screen.Click(box.left + (box.bottom - box.top) / 2, box.CentreY());
  Click(layout.SettingsButtonRow(1));
  ASSERT_TRUE(WaitMainMenu());
  ASSERT_NO_FATAL_FAILURE(ExitCleanly(*client));
  ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));

  // And the start after logs in by itself.
  client = StartClient();
  ASSERT_TRUE(server->WaitForClients(1, e2e::kWaitMs)) << client->Stderr();
  ASSERT_TRUE(WaitMainMenu()) << client->Stderr();
  ASSERT_NO_FATAL_FAILURE(ExitCleanly(*client));
}

// A person's double tap on "Logout", the second press 150 ms after the
// first release by the X server's clock: the login screen comes up under the
// finger, its keyboard's "Y" where "Logout" stood, and the second tap types
// nothing into the saved password. The taps go to the window with the times
// the test gives them, the second one only once the keyboard is drawn under
// the finger, however long that took: its press meets the key. The saved
// login then connects with the password as saved, and the form saved as the
// login window went holds it.
TEST_F(ClientLoginScreenTest, ADoubleTapOnLogoutLeavesTheSavedPassword) {
  constexpr ::Time kHoldMs = 40, kGapMs = 150;
  e2e::WriteLogin(home, server->Address(), "tester", "e2e-pw");
  auto client = StartClient();
  ASSERT_TRUE(WaitLoginScreen()) << client->Stderr();
  ASSERT_NO_FATAL_FAILURE(Connect(*client));
  ASSERT_NO_FATAL_FAILURE(OpenSettings(*client));

  const e2e::Rect logout = layout.SettingsButtonRow(2);
  const int x = logout.CentreX(), y = logout.CentreY();
  const e2e::Rect finger{x - 4, y - 4, x + 5, y + 5};
  // The keyboard's left end below the settings window, beside the menu's
  // column: only the background there while the settings stand.
  const e2e::Rect keyboard = layout.Keyboard();
  const e2e::Rect keysBeside{keyboard.left, std::max(keyboard.top, layout.SettingsWindow().bottom + 4),
                             layout.MainMenuColumn().left - 4, keyboard.bottom};
  ASSERT_FALSE(e2e::HasContent(shot, keysBeside));
  e2e::SaveScreen(shot, "settings-before-double-tap-on-logout", "320x480");

  screen.Move(x, y);
  const ::Time pressed = screen.ServerTime();
  screen.SendButton(true, x, y, pressed);
  screen.SendButton(false, x, y, pressed + kHoldMs);
  // One frame draws the keyboard with all its keys.
  Shot underFinger;
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return e2e::HasContent(s, keysBeside); }, &underFinger))
      << client->Stderr();
  screen.SendButton(true, x, y, pressed + kHoldMs + kGapMs);
  screen.SendButton(false, x, y, pressed + kHoldMs + kGapMs + kHoldMs);
  ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs)) << client->Stderr();
  ASSERT_TRUE(WaitLoginScreen()) << client->Stderr();
  e2e::SaveScreen(underFinger, "login-when-the-second-tap-came", "320x480");
  e2e::SaveScreen(shot, "login-after-double-tap-on-logout", "320x480");
  EXPECT_FALSE(e2e::Differs(underFinger, shot, finger)) << "the second tap came before its key was drawn";

  server->ClearRecords();
  Click(layout.LoginConnect());
  ASSERT_EQ(e2e::RequestLogins(*server), std::vector<std::string>{std::string("tester|e2e-pw") + '\0'})
      << client->Stderr();
  ASSERT_TRUE(WaitMainMenu()) << client->Stderr();
  ASSERT_NO_FATAL_FAILURE(ExitCleanly(*client));
  LoginList saved;
  ASSERT_TRUE(ReadLoginFile(home + "/uvoremote/" + kLoginFileName, &saved));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(VSystem::WideToUtf8String(saved[0]->m_psw), "e2e-pw");
}

// A refused login shows the client's text in a first box and "Connection
// failed" above it; the user acknowledges both and may connect again.
TEST_F(ClientLoginScreenTest, ARefusedLoginShowsItsBoxesAndTheirOksGiveTheLoginScreenBack) {
  const e2e::Rect ok = layout.OkButton(), connect = layout.LoginConnect();
  // The keyboard's band above the OK button: its keys show through one
  // translucent box (about 40 on the box's 29) but not through two.
  const e2e::Rect kb = layout.Keyboard(), keys{kb.left, kb.top, kb.right, ok.top - 5};
  // The connect button is light; a box over the whole screen is dark there
  // and has its OK button (a window read as all black has neither).
  auto boxShown = [&](const Shot& s) {
    const zvtest::Rgba c = s.At(connect.left + 6, connect.CentreY());
    return c.r < 100 && c.g < 100 && c.b < 100 && e2e::LooksLightButton(s, ok);
  };
  auto keysShow = [&](const Shot& s) {
    return e2e::Share(keys, [&](int x, int y) {
             const zvtest::Rgba c = s.At(x, y);
             return std::max({c.r, c.g, c.b}) > 35;
           }) > 0.3;
  };
  // The client's text comes first and "Connection failed" later, from
  // another thread: a click before the second box is up could go to either.
  auto boxes = [&](int count) {
    return [&, count](const Shot& s) { return boxShown(s) && keysShow(s) == (count == 1); };
  };
  struct Case {
    const char* name;
    const char* password;
    zvdev::LoginAnswer answer;
  } cases[] = {{"login-wrong-password", "not-the-password", zvdev::LoginAnswer::kNormal},
               {"login-user-disabled", "e2e-pw", zvdev::LoginAnswer::kUserDisabled}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->SetAnswer(c.answer);
    e2e::WriteLogin(home, server->Address(), "tester", c.password);
    auto client = StartClient();
    ASSERT_TRUE(WaitLoginScreen()) << client->Stderr();
    for (int round = 0; round < 2; ++round) {  // the second: connect again
      Click(connect);
      for (int box = 1; box <= 2; ++box) {
        // Each OK ends its box on the next frame; a click before that frame
        // would go to the box on its way out, so each waits for its state.
        const int count = 3 - box;
        ASSERT_TRUE(screen.WaitFor(boxes(count), &shot)) << "box " << box << client->Stderr();
        ASSERT_TRUE(screen.WaitStill(&shot));
        ASSERT_TRUE(boxes(count)(shot)) << "box " << box;
        if (round == 0) e2e::SaveScreen(shot, std::string(c.name) + "-" + std::to_string(box), "320x480");
        Click(ok);
      }
      ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return !boxShown(s); }, &shot)) << client->Stderr();
      ASSERT_TRUE(WaitLoginScreen()) << client->Stderr();
    }
    EXPECT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
    ASSERT_NO_FATAL_FAILURE(ExitCleanly(*client));
  }
}

}  // namespace
