// The client's main window destroyed by another X client (as xdotool's
// windowclose does) in each phase a user meets it: the welcome screen, the
// login screen, a login the server holds unanswered, the server's menu, and
// a web page open in one of its windows.
// The program shuts down as after the desktop's close, within the same bound,
// with a clean sanitizer report and none but the X errors that no client can
// avoid.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "tests/support/LoopbackHttpServer.h"
#include "tools/devserver/DevServer.h"
#include "tests/e2e/ClientScreens.h"  // last: X defines bare names

namespace {

using e2e::ClientProcess;
using e2e::Shot;

enum class Phase { kWelcome, kLoginScreen, kConnecting, kMenu, kWebPage };

// A request as the platform's X error handler names it: "request 14.0" is
// the major and the minor opcode.
struct Request {
  int major, minor;
  bool operator<(const Request& o) const { return major != o.major ? major < o.major : minor < o.minor; }
};

// A request that a destroyed window may still fail, and how often.
struct Inherent {
  const char* name;
  size_t most;
};

// The window is gone before either thread of the client hears of it, so the
// frame then in flight may still swap into it (under the tests' software
// renderer, MIT-SHM's ShmPutImage), and the frame after it asks the window's
// size (GetGeometry). The failed size tells the render thread that the window
// is gone, whatever the main thread has read, and nothing draws into it after
// that; only a destroy between that question and the frame's first draw
// leaves the driver to look the window up for that draw (GetGeometry again).
// Any other request about the window, or more of these, is the program using
// a window it knew was gone.
std::map<Request, Inherent> InherentErrors(Display* dpy) {
  constexpr int kGetGeometry = 14, kShmPutImage = 3;
  std::map<Request, Inherent> requests{{{kGetGeometry, 0}, {"GetGeometry", 2}}};
  int shm = 0, event = 0, error = 0;
  if (XQueryExtension(dpy, "MIT-SHM", &shm, &event, &error)) requests[{shm, kShmPutImage}] = {"ShmPutImage", 1};
  return requests;
}

// The lines of the platform's X error handler, by request.
std::map<Request, std::vector<std::string>> XErrors(const std::string& text) {
  std::map<Request, std::vector<std::string>> errors;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("X error: ", 0) != 0) continue;
    Request r{-1, -1};
    const size_t at = line.find("(request ");
    if (at != std::string::npos) std::sscanf(line.c_str() + at, "(request %d.%d", &r.major, &r.minor);
    errors[r].push_back(line);
  }
  return errors;
}

void ExpectOnlyInherentXErrors(const std::string& text, Display* dpy) {
  const auto allowed = InherentErrors(dpy);
  for (const auto& [request, lines] : XErrors(text)) {
    const auto known = allowed.find(request);
    if (known == allowed.end()) {
      ADD_FAILURE() << "an X error no destroyed window explains: " << lines.front() << "\n" << text;
      continue;
    }
    EXPECT_LE(lines.size(), known->second.most) << known->second.name << " failed too often:\n" << text;
  }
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
    if (GetParam().phase == Phase::kWebPage) {
      zvtest::HttpPage page;
      page.body = "<html><body style='margin:0;background:#3366cc'></body></html>";
      http.SetPage("/page.html", page);
      server = e2e::WebServer(http.Url("/page.html"));
    } else {
      server = e2e::DemoServer(GetParam().answer);
    }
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
      case Phase::kWebPage: {
        const e2e::Layout menu(layout.W, layout.H, e2e::kWebIcons);
        const e2e::Rect web = menu.MainMenuCell(0);
        if (!screen.WaitFor([&](const Shot& s) { return e2e::MainMenuShown(s, menu); }, &shot) ||
            !screen.WaitStill(&shot))
          return false;
        screen.Click(web.CentreX(), web.CentreY());
        look = [&](const Shot& s) { return s.At(layout.W / 2, layout.H / 2) == e2e::kPageBlue; };
        break;
      }
    }
    const int bound = phase == Phase::kWebPage ? e2e::kPageLoadMs : e2e::kWaitMs;
    return screen.WaitFor(look, &shot, bound) && screen.WaitStill(&shot);
  }

  zvtest::LoopbackHttpServer http;
  std::unique_ptr<zvdev::DevServer> server;
  e2e::Layout layout{320, 480};
  e2e::ClientScreen screen;
  DesktopConnection desktop;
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
  ASSERT_TRUE(client.Wait(&status)) << "still running:\n" << client.Stderr();
  ASSERT_TRUE(WIFEXITED(status)) << client.Stderr();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string errors = client.Stderr();
  ExpectOnlyInherentXErrors(errors, desktop.Dpy());
  // The page's helper ends without a word (GLib prefixes its lines with the
  // program's name).
  EXPECT_EQ(errors.find("(zvweb:"), std::string::npos) << errors;
  e2e::ExpectCleanReport(errors);
  EXPECT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(
    Phases, ClientDestroyTest,
    ::testing::Values(Case{"Welcome", Phase::kWelcome, true, true, zvdev::LoginAnswer::kNormal},
                      Case{"LoginScreen", Phase::kLoginScreen, true, false, zvdev::LoginAnswer::kNormal},
                      Case{"Connecting", Phase::kConnecting, false, false, zvdev::LoginAnswer::kUnanswered},
                      Case{"Menu", Phase::kMenu, false, false, zvdev::LoginAnswer::kNormal},
                      Case{"WebPage", Phase::kWebPage, false, false, zvdev::LoginAnswer::kNormal}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
