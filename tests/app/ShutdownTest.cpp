// Shutdown in order, flows that overlap, the reload's notice, and a second
// start in one process.
#include "app/AppBoxes.h"
#include "app/AppScreens.h"
#include "app/AppStartup.h"
#include "app/LoginAttempt.h"
#include "app/LoginFlow.h"
#include "app/ZVMenu.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"
#include "widgets/views/ZVCamera.h"

#include <chrono>
#include <functional>
#include <thread>

#include "tests/app/ThreadStartFault.h"
#include "tests/sdk/SdkTestUtil.h"

#include "tests/app/AppHarness.h"  // last: X defines bare names

namespace {

using apptest::AppRun;
using apptest::DemoText;
using apptest::LiveMenus;
using apptest::g_login_screens;

constexpr int kLastChange = 4242;

// A server with the demo's description. One that holds it answers no request
// for it: the test lets it go by sending it.
std::unique_ptr<zvdev::DevServer> DemoServer(bool holds = false) {
  zvdev::DevServerOptions options;
  options.user = "tester";
  options.password = "pw";
  if (!holds) options.data[1] = DemoText();
  auto server = std::make_unique<zvdev::DevServer>(options);
  EXPECT_TRUE(server->Start());
  return server;
}

bool MenuShown() { return WithScreen(g_main_menu, [](ZVMenu*) {}); }

void LoginTo(AppRun& app, zvdev::DevServer& server) {
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  RequestConnect("tester", "pw", server.Address().c_str());
  ASSERT_TRUE(server.WaitForClients(1, e2e::kWaitMs));
  ASSERT_TRUE(e2e::Eventually(MenuShown));
}

// A control whose destruction sends its last change, as the weekly program does.
class LastWord : public GLWindow {
 public:
  LastWord() { Create(10, 10, nullptr); }
  void OnDestroy(GLWindow*) override {
    const int id = kLastChange;
    vaskel::g_client.Send_KrelParameterChange(&id, "\x01", 1, false);
  }
};

size_t ChangesTo(zvdev::DevServer& server, int id) {
  size_t n = 0;
  for (const zvdev::DevRecord& r : server.Records())
    n += !r.login && r.code == 8 && zvdev::ReadInt32(r.body, 0) == id;
  return n;
}

TEST(ShutdownTest, BoxFirstThenWindowsThenTheirLastChangesThenTheClose) {
  auto server = DemoServer();
  AppRun app("shutdown-order");
  ASSERT_NO_FATAL_FAILURE(LoginTo(app, *server));
  new LastWord;
  // The band's left part, clear of the menu. The menu's record stands before
  // the login's progress box has gone, and the box covers the same place: the
  // screen compared with must show the background there.
  const e2e::Rect left{20, 130, 100, 350};
  ASSERT_TRUE(app.screen.WaitFor([&](const e2e::Shot& s) { return !e2e::HasContent(s, left); }, &app.shot));
  const e2e::Shot before = app.shot;
  // The "Shutting down..." band over the middle, read while AppShutdown runs.
  std::atomic<bool> done{false}, seen{false};
  e2e::Shot band;
  // Long enough for a loaded machine to draw and read the box.
  g_shutdown_box_ms = 5000;
  std::thread watcher([&] {
    e2e::Shot s;
    while (!done && !seen) {
      if (app.screen.Read(&s) && e2e::Differs(s, before, left)) {
        band = s;
        seen = true;
      }
    }
  });
  EXPECT_TRUE(app.Stop());
  g_shutdown_box_ms = 80;
  done = true;
  watcher.join();
  EXPECT_TRUE(seen.load());
  if (seen) e2e::SaveScreen(band, "shutting-down", "320x480");
  // Written before the close; the server may still be reading it.
  EXPECT_TRUE(e2e::Eventually([&] { return ChangesTo(*server, kLastChange) > 0; }));
  EXPECT_EQ(ChangesTo(*server, kLastChange), 1u);
  EXPECT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
  EXPECT_EQ(g_interface.load(), nullptr);
  EXPECT_EQ(app.WindowCount(), 0);
}

TEST(ShutdownTest, ScreenRotationTurnsTheCamerasAndShutdownWaitsForTheirVideos) {
  auto server = DemoServer();
  AppRun app("shutdown-cameras");
  ASSERT_NO_FATAL_FAILURE(LoginTo(app, *server));
  for (int i = 0; i < 2; ++i) new ZVCamera(nullptr, nullptr);
  EXPECT_EQ(g_camera_count.load(), 2);
  SetScreenRotation(90);
  EXPECT_TRUE(g_camera_angle_tween.IsRunning());
  EXPECT_TRUE(app.Stop());
  // Each video is deleted on a worker after its window went; the shutdown
  // returns only after both.
  EXPECT_EQ(g_camera_count.load(), 0);
  g_camera_angle_tween.Stop();
  g_camera_scale_tween.Stop();
  g_camera_angle = 0;
  g_camera_scale = 0;
}

TEST(ShutdownTest, ShutdownWithConnectionLostUp) {
  auto server = DemoServer();
  AppRun app("shutdown-lost");
  ASSERT_NO_FATAL_FAILURE(LoginTo(app, *server));
  server->CloseEventConnections();
  ASSERT_TRUE(app.WaitBox(u"Connection lost\nOk to login"));
  const int shown = g_login_screens.load();
  EXPECT_TRUE(app.Stop());
  // Its destruction at shutdown starts no logout: no login screen, one free.
  EXPECT_EQ(g_login_screens.load(), shown);
  EXPECT_EQ(app.WindowCount(), 0);
  EXPECT_EQ(g_interface.load(), nullptr);
}

TEST(ShutdownTest, ReloadWhileTheConnectionDrops) {
  auto server = DemoServer();
  AppRun app("reload-drop");
  ASSERT_NO_FATAL_FAILURE(LoginTo(app, *server));
  const int shown = g_login_screens.load();
  server->PushReload();
  server->CloseEventConnections();
  ASSERT_TRUE(app.WaitBox(u"Connection lost\nOk to login"));
  // OK: the logout flow; the tree goes once (a second free would be reported).
  {
    GLWindowLock hold;
    unsigned count = 0;
    GLWindow* const* windows = GLGetWindowList(&count);
    for (unsigned i = 0; i < count; ++i)
      if (auto* box = dynamic_cast<ZVMessageBox*>(windows[i]);
          box && box->GetText() == u"Connection lost\nOk to login")
        box->Destroy();
  }
  ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 1; }));
  EXPECT_EQ(g_interface.load(), nullptr);
  EXPECT_FALSE(MenuShown());
  EXPECT_TRUE(app.Stop());
}

size_t DataRequests(zvdev::DevServer& server) {
  size_t n = 0;
  for (const zvdev::DevRecord& r : server.Records())
    n += !r.login && r.link == zvdev::Link::kRequest && r.code == 1000;
  return n;
}

// Pushes reloads until one is seen with its box showing, and logs out in the
// same hold of the window lock that sees the box (the server answers at once
// and the new menu takes the box away, so a look can miss it).
bool LogoutDuringAReload(AppRun& app, zvdev::DevServer& server) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    const size_t asked = DataRequests(server);
    server.PushReload();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::kWaitMs);
    bool rebuilt = false;
    while (!rebuilt && std::chrono::steady_clock::now() < deadline) {
      {
        GLWindowLock hold;
        if (app.HasBox(u"Reloading interface")) {
          LogoutToLogin(nullptr, nullptr);  // as the settings window's "Logout" runs it
          return true;
        }
      }
      rebuilt = DataRequests(server) > asked && MenuShown();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return false;
}

// A logout as soon as the reload box shows: the description the reload asked
// for (the logout's queue drain even sends the request) opens no menu over
// the tree the logout frees.
TEST(ShutdownTest, ALogoutDuringAReloadLeavesNoMenuBehind) {
  auto server = DemoServer();
  AppRun app("reload-logout");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const int shown = g_login_screens.load();
    RequestConnect("tester", "pw", server->Address().c_str());
    ASSERT_TRUE(e2e::Eventually(MenuShown));
    ASSERT_TRUE(LogoutDuringAReload(app, *server));
    ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 1; }));
    ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
    app.WaitFrames();
    EXPECT_EQ(g_interface.load(), nullptr);
    ASSERT_EQ(LiveMenus(), 0);
  }
  EXPECT_TRUE(app.Stop());
}

// The new tree may stand at the old one's address: the menu counts as rebuilt
// once the reload has asked for its description and a menu stands again.
TEST(ShutdownTest, ReloadRebuildsTheMenu) {
  auto server = DemoServer();
  AppRun app("reload");
  ASSERT_NO_FATAL_FAILURE(LoginTo(app, *server));
  const size_t asked = DataRequests(*server);
  server->PushReload();
  ASSERT_TRUE(e2e::Eventually([&] { return DataRequests(*server) > asked && MenuShown(); }))
      << "descriptions asked for " << DataRequests(*server) << " (" << asked << " before), notice shown "
      << app.HasBox(u"Reloading interface") << ", tree " << (g_interface.load() != nullptr) << ", login "
      << int(LoginAttempt::Now());
  EXPECT_NE(g_interface.load(), nullptr);
  EXPECT_FALSE(app.HasBox(u"Reloading interface"));
  EXPECT_TRUE(app.Stop());
}

bool WaitDataRequests(zvdev::DevServer& server, size_t count) {
  return e2e::Eventually([&] { return DataRequests(server) >= count; });
}

// Logged in to the holding server, its description let go: the menu stands.
void LoginHeld(zvdev::DevServer& server) {
  const size_t asked = DataRequests(server);
  RequestConnect("tester", "pw", server.Address().c_str());
  ASSERT_TRUE(WaitDataRequests(server, asked + 1));
  server.PushData(1, DemoText());
  ASSERT_TRUE(e2e::Eventually(MenuShown));
}

// A reload whose description the server holds: the reload has asked for it.
void ReloadHeld(AppRun& app, zvdev::DevServer& server) {
  const size_t asked = DataRequests(server);
  server.PushReload();
  ASSERT_TRUE(WaitDataRequests(server, asked + 1));
  app.WaitFrames();
}

// Started at that size and logged in to the holding server, whose reload
// has asked for the description.
void ReloadHeldAt(AppRun& app, zvdev::DevServer& server, int width, int height) {
  app.Settings(true, false);
  app.WindowSize(width, height);
  ASSERT_TRUE(app.Start());
  ASSERT_NO_FATAL_FAILURE(LoginHeld(server));
  ASSERT_NO_FATAL_FAILURE(ReloadHeld(app, server));
}

// The notice says what happens for as long as the new description is on its
// way, and goes as the new menu comes.
TEST(ShutdownTest, TheReloadNoticeStandsUntilTheNewMenu) {
  auto server = DemoServer(true);
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    const e2e::Layout layout(width, height);  // before the start, as the program computes it
    AppRun app("reload-notice-" + tag);
    ASSERT_NO_FATAL_FAILURE(ReloadHeldAt(app, *server, width, height));
    // Held: the notice alone, also once the reload's own work is done; its
    // text is drawn across the middle, over the menu's place.
    EXPECT_TRUE(app.HasBox(u"Reloading interface"));
    EXPECT_EQ(LiveMenus(), 0);
    ASSERT_TRUE(app.Shoot("reload-notice", tag));
    const e2e::Rect text{0, height / 2 - 15, width, height / 2 + 15};
    EXPECT_TRUE(e2e::HasContent(app.shot, text));
    EXPECT_FALSE(e2e::HasContent(app.shot, layout.MainMenuCell(0)));
    // Let go: in every look the notice or the menu stands, never both or
    // neither, until the menu does.
    server->PushData(1, DemoText());
    bool menu = false, notice = true;
    auto look = [&] {
      GLWindowLock hold;
      menu = MenuShown();
      notice = app.HasBox(u"Reloading interface");
      return menu || !notice;
    };
    EXPECT_TRUE(e2e::Eventually(look));
    EXPECT_TRUE(menu);
    EXPECT_FALSE(notice);
    ASSERT_TRUE(app.screen.WaitFor([&](const e2e::Shot& s) { return e2e::MainMenuShown(s, layout); },
                                   &app.shot));
    EXPECT_TRUE(app.Stop());
    EXPECT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
  }
}

// A reload waits for its description's progress as a login does: one that
// comes in pieces for longer than the wait opens the new menu.
TEST(ShutdownTest, AReloadWhoseDescriptionTricklesInOpensItsMenu) {
  apptest::ShortDescriptionWait wait(apptest::kShortWaitMs);
  auto server = DemoServer(true);
  AppRun app("reload-trickle");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  ASSERT_NO_FATAL_FAILURE(LoginHeld(*server));
  server->SetSilent(true);  // a heartbeat would land inside the pieces
  ASSERT_NO_FATAL_FAILURE(ReloadHeld(app, *server));
  ASSERT_TRUE(apptest::PushDescriptionSlowly(*server, DemoText()));
  ASSERT_TRUE(e2e::Eventually(MenuShown));
  app.WaitFrames();
  EXPECT_EQ(app.BoxTexts(), std::vector<std::u16string>{});
  EXPECT_TRUE(app.Stop());
}

// A reload whose wait cannot start (no thread to be had) could never give
// up: the login ends at once with "Connection failed", and the next login is
// taken and opens its menu.
TEST(ShutdownTest, AReloadThatCannotStartItsWaitEndsTheLogin) {
  auto server = DemoServer(true);
  AppRun app("reload-no-thread");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  ASSERT_NO_FATAL_FAILURE(LoginHeld(*server));
  // On the thread that shows the notice, the receive thread, which starts the wait.
  g_box_shown = [](ZVMessageBox* box) {
    if (box->GetText() == u"Reloading interface") apptest::FailNextThreadStart();
  };
  server->PushReload();
  const bool ended = app.WaitBox(u"Connection failed");
  g_box_shown = nullptr;
  ASSERT_TRUE(ended);
  EXPECT_TRUE(apptest::ThreadStartFailed());
  app.WaitFrames();
  EXPECT_EQ(app.BoxTexts(), std::vector<std::u16string>{u"Connection failed"});
  const int shown = g_login_screens.load();
  apptest::AnswerBoxes();
  ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 1; }));
  ASSERT_NO_FATAL_FAILURE(LoginHeld(*server));
  EXPECT_EQ(server->LoggedInClients(), 1);
  EXPECT_TRUE(app.Stop());
}

// The flow that ends a login after a logout or a loss runs on a worker:
// when no thread can be had for it, the login still ends with a box that
// says so, whose OK goes through that flow again. That closes the link (the
// server sees the login go), frees the tree and leads to the login screen,
// from which the next login opens its menu.
TEST(ShutdownTest, AnEndWhoseWorkerCannotStartStillEndsTheLogin) {
  auto server = DemoServer();
  AppRun app("end-no-thread");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  struct Case {
    const char* name;           // also the screenshot's
    std::function<void()> end;  // on this thread, whose next thread start fails
    std::vector<std::u16string> boxes;
  } cases[] = {
      {"logout",
       [] {
         GLWindowLock hold;
         LogoutToLogin(nullptr, nullptr);  // as the settings window's "Logout" runs it
       },
       {u"Connection failed"}},
      // As the client's receive thread reports them.
      {"lost-link", [] { HandleConnectionLost(&vaskel::g_client); }, {u"Connection lost\nOk to login"}},
      {"server-shutdown", [] { HandleServerShutdown(&vaskel::g_client); },
       {u"Server shutdown", u"Server shutdown\nOk to login"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestConnect("tester", "pw", server->Address().c_str());
    ASSERT_TRUE(e2e::Eventually(MenuShown));
    ASSERT_TRUE(WaitWorkers(e2e::kWaitMs));
    const int shown = g_login_screens.load();
    apptest::FailNextThreadStart();
    c.end();
    EXPECT_TRUE(apptest::ThreadStartFailed());
    ASSERT_TRUE(app.WaitBox(c.boxes.back()));
    app.WaitFrames();
    EXPECT_EQ(app.BoxTexts(), c.boxes);
    ASSERT_TRUE(app.Shoot(std::string("end-no-thread-") + c.name));
    apptest::AnswerTopBox();
    ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 1; }));
    ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
    ASSERT_TRUE(WaitWorkers(e2e::kWaitMs));
    app.WaitFrames();
    EXPECT_EQ(app.BoxTexts(), std::vector<std::u16string>{});
    EXPECT_EQ(g_interface.load(), nullptr);
    EXPECT_EQ(LiveMenus(), 0);
  }
  RequestConnect("tester", "pw", server->Address().c_str());
  EXPECT_TRUE(e2e::Eventually(MenuShown));
  EXPECT_TRUE(app.Stop());
}

// Every other end of a reload takes its notice too: the connection ends,
// or the description it brings fails. What ends it is said on top.
TEST(ShutdownTest, TheReloadNoticeGoesWithEveryEndOfTheReload) {
  auto server = DemoServer(true);
  AppRun app("reload-notice-ends");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  struct Case {
    const char* name;
    std::function<void()> end;
    const char16_t* box;
  } cases[] = {
      {"connection lost", [&] { server->CloseEventConnections(); }, u"Connection lost\nOk to login"},
      {"server shutdown", [&] { server->PushShutdown(); }, u"Server shutdown\nOk to login"},
      {"empty description", [&] { server->PushData(1, ""); }, u"Interface data corrupted"},
      {"unparseable description", [&] { server->PushData(1, "<interface><menu iid=\"1\"><<<"); },
       u"errore dati interfccia"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(LoginHeld(*server));
    ASSERT_NO_FATAL_FAILURE(ReloadHeld(app, *server));
    ASSERT_TRUE(app.HasBox(u"Reloading interface"));
    c.end();
    ASSERT_TRUE(app.WaitBox(c.box));
    EXPECT_FALSE(app.HasBox(u"Reloading interface"));
    EXPECT_EQ(LiveMenus(), 0);
    // OK: the logout flow, back at the login screen.
    const int shown = g_login_screens.load();
    apptest::CloseBoxes();
    ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 1; }));
    ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
  }
  // A reload handled once its login has ended (the receive thread can be in
  // it as a logout ends the login) shows nothing: no end would follow to take
  // a notice away.
  HandleReloadInterface(&vaskel::g_client);
  app.WaitFrames();
  EXPECT_FALSE(app.HasBox(u"Reloading interface"));
  EXPECT_TRUE(app.Stop());
}

// The server closes the request connection while a reload's description
// trickles in, a request finds it lost, and the shutdown notice comes behind
// the description: the box names the shutdown, not a lost connection, and OK
// leads back to the login screen.
TEST(ShutdownTest, AShutdownBehindATricklingReloadIsNamedOnItsBox) {
  auto server = DemoServer(true);
  server->SetSilent(true);  // a heartbeat would land inside the pieces
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    AppRun app("reload-shutdown-" + tag);
    ASSERT_NO_FATAL_FAILURE(ReloadHeldAt(app, *server, width, height));
    const std::string frame =
        zvdev::FrameMessage(zvdev::DataPayload(vaskel::DATA_ID_INTERFACE, DemoText()));
    std::vector<std::string> pieces = apptest::Pieces(frame, frame.size() / 50 + 1);
    pieces.back() += zvdev::FrameMessage(zvdev::Code(6));  // the notice, in the write of the description's end
    ASSERT_EQ(server->PushRaw(pieces[0]), 1);
    sdktest::ReportCapture reports;
    server->CloseRequestConnections();
    // Requests the server leaves unanswered, until one finds the connection lost.
    ASSERT_TRUE(e2e::Eventually([&] {
      vaskel::g_client.Send_ApplicationCommand("probe", false);
      return reports.Contains("vskNetDataMessage lost for server.");
    }));
    for (size_t i = 1; i < pieces.size(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      server->PushRaw(pieces[i]);
    }
    server->CloseEventConnections();  // the server goes
    EXPECT_TRUE(app.WaitBox(u"Server shutdown\nOk to login"));
    app.WaitFrames();
    // The shutdown's notice, its box on top; no lost connection.
    EXPECT_EQ(app.BoxTexts(), (std::vector<std::u16string>{u"Server shutdown", u"Server shutdown\nOk to login"}));
    ASSERT_TRUE(app.Shoot("reload-shutdown", tag));
    const int shown = g_login_screens.load();
    apptest::AnswerBoxes();
    ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 1; }));
    ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
    EXPECT_TRUE(app.Stop());
  }
}

TEST(ShutdownTest, SecondStartInOneProcessShowsItsWelcome) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    AppRun app("twice-" + std::to_string(run));
    // Before the start: the layout's globals are the running program's.
    const e2e::Rect start = e2e::Layout(320, 480).WelcomeButton(0);
    ASSERT_TRUE(app.Start());
    // The welcome window was made: shown, or (without its pictures) gone on
    // to the login decision.
    ASSERT_TRUE(e2e::Eventually([&] {
      return apptest::g_login_screens.load() == 1 ||
             (app.screen.Read(&app.shot) &&
              e2e::LooksLightButton(app.shot, start));
    }));
    EXPECT_TRUE(app.Stop());
  }
}

}  // namespace
