// The client's main window destroyed by another X client (as xdotool's
// windowclose does) in each phase a user meets it: the welcome screen, the
// login screen, a login the server holds unanswered, and the server's menu.
// The program shuts down as after the desktop's close, within the same bound,
// with at most a few X errors and a clean sanitizer report.
#include <algorithm>

#include "tools/devserver/DevServer.h"
#include "tests/e2e/ClientScreens.h"  // last: X defines bare names

namespace {

using e2e::ClientProcess;
using e2e::Shot;

// The window is gone before its notice reaches the client: the frame then in
// flight still asks about it, and the driver looks the window up once more
// at the next frame's first draw. Far below the hundreds of lines a second
// of a loop that goes on drawing into it.
constexpr size_t kMaxXErrors = 10;

enum class Phase { kWelcome, kLoginScreen, kConnecting, kMenu };

// The lines of the platform's X error handler.
size_t CountXErrors(const std::string& text) {
  const std::string mark = "X error: ";
  size_t n = 0;
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size())) ++n;
  return n;
}

bool LoginHeld(const std::vector<zvdev::DevRecord>& records) {
  return std::any_of(records.begin(), records.end(),
                     [](const zvdev::DevRecord& r) { return r.login && r.link == zvdev::Link::kRequest; });
}

struct Case {
  const char* name;  // the test's and its folder's
  Phase phase;
  bool showLogin, showWelcome;
  zvdev::LoginAnswer answer;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ClientDestroyTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    server = e2e::DemoServer(GetParam().answer);
    ASSERT_TRUE(server->Start());
  }
  void TearDown() override { server->Stop(); }

  // The phase's screen drawn and still.
  bool WaitPhase(Phase phase) {
    const e2e::Rect login = layout.LoginWindow(), keys = layout.Keyboard();
    const e2e::Rect demo = layout.WelcomeButton(1);
    const e2e::Rect middle{0, layout.H / 2 - 20, layout.W, layout.H / 2 + 20};
    std::function<bool(const Shot&)> look;
    switch (phase) {
      case Phase::kWelcome:
        look = [&](const Shot& s) { return e2e::LooksLightButton(s, demo); };
        break;
      case Phase::kLoginScreen:
        look = [&](const Shot& s) { return e2e::HasContent(s, login) && e2e::HasContent(s, keys); };
        break;
      case Phase::kConnecting:
        if (!server->WaitFor(LoginHeld, e2e::kWaitMs)) return false;
        look = [&](const Shot& s) { return e2e::HasContent(s, middle); };
        break;
      case Phase::kMenu:
        look = [&](const Shot& s) { return e2e::MainMenuShown(s, layout); };
        break;
    }
    return screen.WaitFor(look, &shot) && screen.WaitStill(&shot);
  }

  std::unique_ptr<zvdev::DevServer> server;
  e2e::Layout layout{320, 480};
  e2e::ClientScreen screen;
  Shot shot;
};

TEST_P(ClientDestroyTest, AWindowDestroyedFromOutsideEndsTheProgramAsACloseDoes) {
  const Case& c = GetParam();
  // Without its pictures the welcome screen cannot show.
  if (c.phase == Phase::kWelcome && !e2e::WelcomePicturesExist()) GTEST_SKIP();
  const std::string name = std::string("destroyed-") + c.name;
  const std::string home = e2e::FreshConfigHome(name);
  e2e::WriteSettings(home, c.showLogin, c.showWelcome);
  e2e::WriteLogin(home, server->Address(), "tester", "e2e-pw");
  ClientProcess client({std::string(ZV_BIN_DIR) + "/zvclient"}, home, home + "/stderr.txt");
  ASSERT_TRUE(client.Started());
  ASSERT_TRUE(screen.Find());
  screen.PlaceAt(900, 500);
  ASSERT_TRUE(WaitPhase(c.phase)) << client.Stderr();
  e2e::SaveScreen(shot, name, "320x480");

  screen.DestroyWindow();
  int status = 0;
  ASSERT_TRUE(client.Wait(&status)) << "still running; X errors so far: "
                                    << CountXErrors(client.Stderr());
  ASSERT_TRUE(WIFEXITED(status)) << client.Stderr();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string errors = client.Stderr();
  EXPECT_LE(CountXErrors(errors), kMaxXErrors) << errors;
  e2e::ExpectCleanReport(errors);
  EXPECT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(
    Phases, ClientDestroyTest,
    ::testing::Values(Case{"Welcome", Phase::kWelcome, true, true, zvdev::LoginAnswer::kNormal},
                      Case{"LoginScreen", Phase::kLoginScreen, true, false, zvdev::LoginAnswer::kNormal},
                      Case{"Connecting", Phase::kConnecting, false, false, zvdev::LoginAnswer::kUnanswered},
                      Case{"Menu", Phase::kMenu, false, false, zvdev::LoginAnswer::kNormal}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
