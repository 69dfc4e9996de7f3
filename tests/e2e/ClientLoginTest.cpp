// A saved favourite logs in by itself against the development server (in this
// process): the server's menu, a switch both ways, a server message, a
// reload, and the two ends of a login, a server shutdown and a dropped event
// connection, each back at the login screen.
#include "tools/devserver/DevServer.h"
#include "tests/e2e/ClientScreens.h"  // last: X defines bare names

namespace {

using e2e::ClientProcess;
using e2e::Shot;

constexpr int kCeilingLight = 110;  // the living room's first switch in demo.xml

class ClientLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = e2e::DemoServer();
    ASSERT_TRUE(server->Start());
  }
  void TearDown() override { server->Stop(); }

  // The client logged in on its own and showing the server's main menu.
  std::unique_ptr<ClientProcess> StartLoggedIn(const std::string& name) {
    const std::string home = e2e::FreshConfigHome(name);
    e2e::WriteSettings(home, false, false);
    e2e::WriteLogin(home, "  " + server->Address() + " ", " tester", "e2e-pw");
    auto client = std::make_unique<ClientProcess>(
        std::vector<std::string>{std::string(ZV_BIN_DIR) + "/zvclient"}, home, home + "/stderr.txt");
    EXPECT_TRUE(client->Started());
    EXPECT_TRUE(screen.Find());
    screen.PlaceAt(900, 500);
    EXPECT_TRUE(server->WaitForClients(1, e2e::kWaitMs)) << client->Stderr();
    EXPECT_TRUE(WaitMainMenu()) << client->Stderr();
    return client;
  }
  bool WaitMainMenu() {
    return screen.WaitFor([&](const Shot& s) { return e2e::MainMenuShown(s, layout); }, &shot) &&
           screen.WaitStill(&shot);
  }
  // Every window of the login gone and the login screen shown: the login
  // window, the keyboard, and between them nothing but the background.
  bool WaitLoginScreen() {
    const e2e::Rect login = layout.LoginWindow(), keys = layout.Keyboard();
    return screen.WaitFor([&](const Shot& s) {
      return e2e::HasContent(s, login) && e2e::HasContent(s, keys) &&
             !e2e::HasContent(s, {0, login.bottom + 2, s.width, keys.top - 2});
    }, &shot);
  }
  void ExitCleanly(ClientProcess& client) {
    screen.Close();
    int status = 0;
    ASSERT_TRUE(client.Wait(&status)) << client.Stderr();
    ASSERT_TRUE(WIFEXITED(status)) << client.Stderr();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    e2e::ExpectCleanReport(client.Stderr());
  }

  std::unique_ptr<zvdev::DevServer> server;
  e2e::Layout layout{320, 480};
  e2e::ClientScreen screen;
  Shot shot;
};

TEST_F(ClientLoginTest, SwitchMessageReloadAndServerShutdown) {
  auto client = StartLoggedIn("login-shutdown");
  e2e::SaveScreen(shot, "server-menu", "320x480");

  // The living room; its ceiling light on: the change reaches the server.
  const e2e::Rect living = layout.MainMenuCell(0);
  const e2e::Rect lamp = layout.RowControl(0);
  screen.Click(living.CentreX(), living.CentreY());
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return e2e::HasContent(s, lamp); }, &shot))
      << client->Stderr();
  ASSERT_TRUE(screen.WaitStill(&shot));
  const Shot off = shot;
  const size_t changesBefore = server->CountCode(8);
  screen.Click(lamp.CentreX(), lamp.CentreY());
  server->WaitForCode(8, changesBefore + 1, e2e::kWaitMs);
  ASSERT_EQ(server->CountCode(8), changesBefore + 1) << client->Stderr();
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return e2e::Differs(s, off, lamp); }, &shot));
  // The server turns it off again: the switch follows.
  server->PushParameterChange(kCeilingLight, std::string(1, '\0'));
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return !e2e::Differs(s, off, lamp); }, &shot))
      << client->Stderr();

  // A warning from the server: a box in the warning colour over everything.
  server->PushMessage(1, "Maintenance at noon");
  auto warning = [](const Shot& s) {
    const zvtest::Rgba c = s.At(160, 400);
    return c.r > c.g + 40 && c.r > c.b + 40;
  };
  ASSERT_TRUE(screen.WaitFor(warning, &shot)) << client->Stderr();
  ASSERT_TRUE(screen.WaitStill(&shot));
  e2e::SaveScreen(shot, "server-warning", "320x480");

  // A reload takes every window away and builds the menu anew.
  server->PushReload();
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return !warning(s); }, &shot));
  ASSERT_TRUE(WaitMainMenu()) << client->Stderr();

  // The server shuts down: the box names the shutdown, and its OK leads to
  // the login screen. The shutdown's notice comes first, without a button:
  // the wait is for the OK's face, which menus showing through the notice
  // never give.
  server->PushShutdown();
  const e2e::Rect ok = layout.OkButton();
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return e2e::LooksLightButton(s, ok); }, &shot));
  ASSERT_TRUE(screen.WaitStill(&shot));
  e2e::SaveScreen(shot, "server-shutdown", "320x480");
  screen.Click(ok.CentreX(), ok.CentreY());
  ASSERT_TRUE(WaitLoginScreen()) << client->Stderr();
  ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
  ExitCleanly(*client);
}

TEST_F(ClientLoginTest, DroppedEventConnectionEndsAtTheLoginScreen) {
  auto client = StartLoggedIn("login-dropped");
  server->CloseEventConnections();
  const e2e::Rect ok = layout.OkButton();
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return e2e::LooksLightButton(s, ok); }, &shot))
      << client->Stderr();
  ASSERT_TRUE(screen.WaitStill(&shot));
  screen.Click(ok.CentreX(), ok.CentreY());
  ASSERT_TRUE(WaitLoginScreen()) << client->Stderr();
  ExitCleanly(*client);
}

// SIGTERM ends the program with 128 + 15 and the close request with 0; both
// close the two connections and leave a clean sanitizer report.
TEST_F(ClientLoginTest, SignalAndCloseRequestShutDownInOrder) {
  struct Case {
    const char* name;
    bool signal;
    int code;
  } cases[] = {{"exit-sigterm", true, 143}, {"exit-close", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = StartLoggedIn(c.name);
    if (c.signal)
      client->Signal(SIGTERM);
    else
      screen.Close();
    int status = 0;
    ASSERT_TRUE(client->Wait(&status)) << client->Stderr();
    ASSERT_TRUE(WIFEXITED(status)) << client->Stderr();
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    EXPECT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
    e2e::ExpectCleanReport(client->Stderr());
  }
}

}  // namespace
