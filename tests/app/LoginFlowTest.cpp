// The login decision, the connect checks, demo mode, the server's messages and
// descriptions, run in this process against development servers on loopback.
#include "app/AppBoxes.h"
#include "app/AppScreens.h"
#include "app/DescriptionWait.h"
#include "app/LoginAttempt.h"
#include "app/LoginFlow.h"
#include "app/ZVMenu.h"
#include "base/VSystem.h"
#include "model/UIDataPoint.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/app/AppHarness.h"  // last: X defines bare names

namespace {

using apptest::AnswerBoxes;
using apptest::AppRun;
using apptest::CloseBoxes;
using apptest::DemoText;
using apptest::HoldingServer;
using apptest::LiveMenus;
using apptest::LivingRoomLamp;
using apptest::Pieces;
using apptest::ShortDescriptionWait;
using apptest::g_login_screens;

std::unique_ptr<zvdev::DevServer> StartServer(const std::string& password,
                                              const std::string& description) {
  zvdev::DevServerOptions options;
  options.user = "tester";
  options.password = password;
  options.data[1] = description;
  auto server = std::make_unique<zvdev::DevServer>(options);
  EXPECT_TRUE(server->Start());
  return server;
}

struct Entry {
  std::string address, user, password;
  bool favourite;
};

void WriteLogins(const std::string& home, const std::vector<Entry>& entries, bool savePsw) {
  VTagDocument doc;
  for (const Entry& e : entries) {
    VTagDocument entry;
    entry.AddElement("name", e.user);
    entry.AddElement("local", e.address);
    entry.AddElement("user", e.user);
    entry.AddElement("psw", e.password);
    entry.AddElement("save_settings", "true");
    entry.AddElement("save_psw", savePsw ? "true" : "false");
    entry.AddElement("favorite", e.favourite ? "true" : "false");
    doc.AddElement("login", entry.GetText());
  }
  ASSERT_TRUE(doc.SaveEncoded(home + "/uvoremote/login.xml"));
}

// Waits until the receive thread has handled everything the server sent so
// far: a change pushed last reaches the lamp's data point.
bool WaitServerHandled(zvdev::DevServer& server, uint8_t mark) {
  server.PushParameterChange(110, std::string(1, char(mark)));
  return e2e::Eventually([mark] {
    UIDataPoint::Lock();
    UIDataPoint* lamp = LivingRoomLamp();
    const bool seen = lamp && lamp->GetLength() == 1 && lamp->GetByte() == mark;
    UIDataPoint::Unlock();
    return seen;
  });
}

bool WaitMainMenu() {
  return e2e::Eventually([] { return WithScreen(g_main_menu, [](ZVMenu*) {}); });
}

// The login decision with the login screen off: which saved entry connects.
TEST(LoginDecisionTest, SavedLoginsTable) {
  auto first = StartServer("pw-first", DemoText());
  auto second = StartServer("pw-second", DemoText());
  enum Outcome { kFirst, kSecond, kLoginScreen, kNotSaved };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    bool savePsw;
    bool file;
    Outcome outcome;
  } cases[] = {
      {"second is the favourite",
       {{first->Address(), "tester", "pw-first", false}, {second->Address(), "tester", "pw-second", true}},
       true, true, kSecond},
      {"no favourite: the first",
       {{" " + first->Address() + " ", " tester ", "pw-first", false},
        {second->Address(), "tester", "pw-second", false}},
       true, true, kFirst},
      {"first password empty", {{first->Address(), "tester", "", false}}, true, true, kLoginScreen},
      {"passwords not saved", {{first->Address(), "tester", "pw-first", true}}, false, true, kLoginScreen},
      {"no login file", {}, true, false, kNotSaved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppRun app(std::string("decision-") + c.name);
    app.Settings(false, false);
    if (c.file) WriteLogins(app.home, c.entries, c.savePsw);
    ASSERT_TRUE(app.Start());
    switch (c.outcome) {
      case kFirst:
      case kSecond: {
        zvdev::DevServer& used = c.outcome == kFirst ? *first : *second;
        ASSERT_TRUE(used.WaitForClients(1, e2e::kWaitMs));
        EXPECT_TRUE(WaitMainMenu());
        EXPECT_EQ((c.outcome == kFirst ? *second : *first).LoggedInClients(), 0);
        break;
      }
      case kLoginScreen:
        EXPECT_EQ(g_login_screens.load(), 1);
        break;
      case kNotSaved:
        EXPECT_EQ(g_login_screens.load(), 1);
        EXPECT_TRUE(app.WaitBox(u"Connection settings not saved"));
        break;
    }
    EXPECT_TRUE(app.Stop());
    EXPECT_TRUE(first->WaitForClients(0, e2e::kWaitMs));
    EXPECT_TRUE(second->WaitForClients(0, e2e::kWaitMs));
  }
}

// A case's watch on the boxes the flows make (g_box_shown) and the one thread
// the watch may start: both end with the case, however it ends, the thread
// joined (a thread left joinable ends the whole program). One case at a time.
class CaseWatch {
 public:
  explicit CaseWatch(BoxShownObserver watch) {
    std::lock_guard<std::mutex> hold(s_lock);
    s_open = true;
    g_box_shown = watch;
  }
  ~CaseWatch() {
    g_box_shown = nullptr;
    std::thread started;
    {
      std::lock_guard<std::mutex> hold(s_lock);
      s_open = false;
      started = std::move(s_thread);
    }
    // Outside the lock: the watch may wait for it under the window manager's
    // lock, which the thread may wait for.
    if (started.joinable()) started.join();
  }
  static void Start(void (*body)()) {
    std::lock_guard<std::mutex> hold(s_lock);
    if (s_open && !s_thread.joinable()) s_thread = std::thread(body);
  }

 private:
  static std::mutex s_lock;
  static std::thread s_thread;  // under s_lock
  static bool s_open;           // under s_lock
};

std::mutex CaseWatch::s_lock;
std::thread CaseWatch::s_thread;
bool CaseWatch::s_open = false;

TEST(RequestConnectTest, ChecksThenDemoOrARealAttempt) {
  AppRun app("connect");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  EXPECT_EQ(g_login_screens.load(), 1);
  struct Case {
    const char *user, *password, *address;
    const char16_t* box;
  } cases[] = {
      {"", "pw", "", u"insert a correct connection address"},
      {"   ", "pw", "host", u"insert a correct user name"},
      {"user", "", "host", u"insert a correct password"},
      {"user", nullptr, "host", u"insert a correct password"},
  };
  for (const Case& c : cases) {
    const size_t before = app.BoxTexts().size();
    RequestConnect(c.user, c.password, c.address);
    const std::vector<std::u16string> boxes = app.BoxTexts();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back(), c.box);
  }
  // "Demo" is a host name like any other: a real attempt that fails; a
  // server that refuses the login fails it with its reason first. "demo" is
  // the demo, asked for as "Connection failed" is made, when the failed
  // attempt's worker has not yet returned: from inside the making (under the
  // window lock, as the render thread asks), or from another thread that
  // takes the lock after it. The request is taken, the demo's menu comes,
  // and no box of the old attempt (its reason neither) stands over it: none
  // leads to a login screen.
  CloseBoxes();  // the checks' boxes, acknowledged
  auto refusing = StartServer("pw", DemoText());
  refusing->SetAnswer(zvdev::LoginAnswer::kEventRejected);
  const std::string refusingAddress = refusing->Address();
  struct Asking {
    const char* name;
    bool refused;
    bool inside;
  } askings[] = {{"inside the box's making", false, true},
                 {"from another thread", false, false},
                 {"inside the making, after a refusal", true, true},
                 {"from another thread, after a refusal", true, false}};
  static std::atomic<bool> s_inside{false};
  static std::atomic<bool> s_made{false};
  for (const Asking& a : askings) {
    SCOPED_TRACE(a.name);
    const int shown = g_login_screens.load();
    s_inside = a.inside;
    s_made = false;
    const CaseWatch watch([](ZVMessageBox* box) {
      if (box->GetText() != u"Connection failed") return;
      s_made = true;
      if (s_inside)
        RequestConnect("anyone", "anything", "demo");
      else
        CaseWatch::Start([] { RequestConnect("anyone", "anything", "demo"); });
    });
    RequestConnect("tester", "pw", a.refused ? refusingAddress.c_str() : "Demo");
    ASSERT_TRUE(e2e::Eventually([] { return s_made.load(); }, 60000));
    ASSERT_TRUE(WaitMainMenu());
    app.WaitFrames();
    EXPECT_EQ(app.BoxTexts(), std::vector<std::u16string>{});
    EXPECT_EQ(g_login_screens.load(), shown);
    EXPECT_EQ(g_demo_mode.load(), 1);
    EXPECT_TRUE(WithScreen(g_settings_button, [](ZVMSettings*) {}));
    ASSERT_TRUE(app.Shoot(std::string("demo-menu-asked-") + (a.inside ? "inside" : "outside") +
                          (a.refused ? "-after-a-refusal" : "")));
    {
      GLWindowLock hold;
      LogoutToLogin(nullptr, nullptr);
    }
    ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 1; }));
    ASSERT_TRUE(WaitWorkers(e2e::kWaitMs));
    EXPECT_EQ(vaskel::g_client.GetFlags(), 0);
  }
  EXPECT_TRUE(app.Stop());
}

// A failed heartbeat (the send thread) and a message from the server (the
// receive thread) at once, while the user closes boxes: nothing deadlocks and
// the frames keep coming.
TEST(ServerMessageTest, TwoThreadsShowingWhileBoxesCloseKeepTheFramesComing) {
  auto server = StartServer("pw", DemoText());
  AppRun app("server-messages-threads");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  RequestConnect("tester", "pw", server->Address().c_str());
  ASSERT_TRUE(WaitMainMenu());
  // Long enough for many frame passes to free places for more boxes.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  std::atomic<int> showers{2};
  auto show = [&](int level) {
    while (std::chrono::steady_clock::now() < end)
      HandleServerMessage(&vaskel::g_client, u"Can not send HeartBeat to server.", level);
    --showers;
  };
  std::atomic<bool> closed{false};
  std::thread send(show, 2), receive(show, 0);
  std::thread user([&] {
    while (showers.load() > 0) {
      CloseBoxes();
      std::this_thread::yield();
    }
    closed = true;
  });
  if (!e2e::Eventually([&] { return closed.load(); })) {
    // The threads are stuck for good: they can be neither joined nor left.
    ADD_FAILURE() << "showing server messages deadlocked";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  send.join();
  receive.join();
  user.join();
  const unsigned frames = RenderedFrames();
  EXPECT_TRUE(e2e::Eventually([&] { return RenderedFrames() >= frames + 2; }));
  EXPECT_TRUE(app.Stop());
}

// The wait for the description, shortened and swept around the description's
// arrival: the login either stands with its menu, or failed with no tree and
// no menu behind its closed client; the next login still gets its menu.
TEST(DescriptionWaitTest, ADescriptionAsTheWaitGivesUpLeavesNothingBehind) {
  auto server = StartServer("pw", DemoText());
  AppRun app("description-wait");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  const int normal = g_description_wait_ms.load();
  for (int ms = 0; ms <= 40; ms += 2) {
    SCOPED_TRACE(ms);
    g_description_wait_ms = ms;
    const int shown = g_login_screens.load();
    RequestConnect("tester", "pw", server->Address().c_str());
    // The connect worker's end settles the outcome.
    ASSERT_TRUE(WaitWorkers(e2e::kWaitMs));
    if (app.HasBox(u"Connection failed")) {
      app.WaitFrames();
      EXPECT_EQ(g_interface.load(), nullptr);
      ASSERT_EQ(LiveMenus(), 0);
      EXPECT_EQ(vaskel::g_client.GetFlags(), 0);
      CloseBoxes();
    } else {
      ASSERT_TRUE(WaitMainMenu());
      GLWindowLock hold;
      LogoutToLogin(nullptr, nullptr);
    }
    ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 1; }));
    ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
    ASSERT_TRUE(WaitWorkers(e2e::kWaitMs));
  }
  g_description_wait_ms = normal;
  RequestConnect("tester", "pw", server->Address().c_str());
  EXPECT_TRUE(WaitMainMenu());
  EXPECT_TRUE(app.Stop());
}

// The login waits for the description's progress, not for the whole of it:
// one that comes in pieces for longer than the wait opens its menu; a server
// that never answers, its heartbeats coming all along, still ends the login.
TEST(DescriptionWaitTest, ASlowDescriptionArrivesAndNoAnswerEndsTheLogin) {
  ShortDescriptionWait wait(apptest::kShortWaitMs);
  zvdev::DevServerOptions options;  // no data items: the request for the description goes unanswered
  options.user = "tester";
  options.password = "pw";
  options.heartbeat_ms = 100;
  zvdev::DevServer server(options);
  ASSERT_TRUE(server.Start());
  AppRun app("description-progress");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());

  RequestConnect("tester", "pw", server.Address().c_str());
  ASSERT_TRUE(app.WaitBox(u"Connection failed"));
  EXPECT_EQ(g_interface.load(), nullptr);
  CloseBoxes();
  ASSERT_TRUE(server.WaitForClients(0, e2e::kWaitMs));
  ASSERT_TRUE(WaitWorkers(e2e::kWaitMs));

  server.SetSilent(true);  // a heartbeat would land inside the pieces
  server.ClearRecords();
  RequestConnect("tester", "pw", server.Address().c_str());
  ASSERT_TRUE(server.WaitForCode(vaskel::CMD_DATA, 1, e2e::kWaitMs));
  ASSERT_TRUE(apptest::PushDescriptionSlowly(server, DemoText()));
  ASSERT_TRUE(WaitMainMenu());
  EXPECT_FALSE(app.HasBox(u"Connection failed"));
  ASSERT_TRUE(app.Shoot("slow-description-menu"));
  EXPECT_TRUE(app.Stop());
}

// Writes the bytes to every client in pieces, one each period, until told to
// stop.
class Trickle {
 public:
  Trickle(zvdev::DevServer& server, std::vector<std::string> pieces, int periodMs)
      : m_thread([this, &server, pieces, periodMs] {
          for (size_t i = 0; !m_stop; i = (i + 1) % pieces.size()) {
            server.PushRaw(pieces[i]);
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
          }
        }) {}
  ~Trickle() {
    m_stop = true;
    m_thread.join();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Only the description's own reply renews the wait: a server that never
// answers, but writes other messages split or in pieces all along, still
// ends the login within the wait (and a margin for a loaded machine, well
// short of a second wait). (A message in pieces never ends here.)
constexpr int kGivenUpWithin = 2 * apptest::kShortWaitMs - 100;
constexpr int kAskedEarlyMs = 500;  // the wait starts before the server records the request
TEST(DescriptionWaitTest, NothingButTheDescriptionRenewsTheWait) {
  ShortDescriptionWait wait(apptest::kShortWaitMs);
  zvdev::DevServerOptions options;  // no data items: the request for the description goes unanswered
  options.user = "tester";
  options.password = "pw";
  options.heartbeat_ms = 0;  // the test writes the only messages
  zvdev::DevServer server(options);
  ASSERT_TRUE(server.Start());
  AppRun app("description-only-progress");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  const std::string heartbeat = zvdev::FrameMessage(zvdev::Code(vaskel::CMD_HEARTBEAT));
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
  } cases[] = {
      {"heartbeats split after their first byte", {heartbeat.substr(0, 1), heartbeat.substr(1)}},
      {"a long server message in pieces",
       Pieces(zvdev::FrameMessage(zvdev::Code(vaskel::CMD_SERVER_MESSAGE) + zvdev::Int32(0) +
                                  std::string(100000, 'm')),
              20)},
      {"another data item in pieces", Pieces(zvdev::FrameMessage(zvdev::DataPayload(2, std::string(100000, 'x'))), 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRecords();
    RequestConnect("tester", "pw", server.Address().c_str());
    ASSERT_TRUE(server.WaitForCode(vaskel::CMD_DATA, 1, e2e::kWaitMs));
    const auto asked = std::chrono::steady_clock::now();
    {
      Trickle trickle(server, c.pieces, 1);
      EXPECT_TRUE(app.WaitBox(u"Connection failed", kGivenUpWithin));
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_GE(waited.count(), apptest::kShortWaitMs - kAskedEarlyMs) << "given up before its time";
    EXPECT_EQ(g_interface.load(), nullptr);
    CloseBoxes();
    ASSERT_TRUE(server.WaitForClients(0, e2e::kWaitMs));
    ASSERT_TRUE(WaitWorkers(e2e::kWaitMs));
  }
  EXPECT_TRUE(app.Stop());
}

// Each request for the description renews the wait: a reload during the
// first wait asks again, and a description that comes after the first
// request's wait has passed, but within the second's, opens its menu.
TEST(DescriptionWaitTest, EachRequestRenewsTheWait) {
  constexpr int kWaitMs = 6000;
  ShortDescriptionWait wait(kWaitMs);
  auto server = HoldingServer();
  AppRun app("description-asked-again");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  RequestConnect("tester", "pw", server->Address().c_str());
  ASSERT_TRUE(server->WaitForCode(vaskel::CMD_DATA, 1, e2e::kWaitMs));
  const auto asked = std::chrono::steady_clock::now();
  std::this_thread::sleep_until(asked + std::chrono::milliseconds(kWaitMs * 2 / 3));
  server->PushReload();
  ASSERT_TRUE(server->WaitForCode(vaskel::CMD_DATA, 2, e2e::kWaitMs));
  std::this_thread::sleep_until(asked + std::chrono::milliseconds(kWaitMs * 4 / 3));
  server->PushData(1, DemoText());
  ASSERT_TRUE(WaitMainMenu());
  app.WaitFrames();
  EXPECT_EQ(app.BoxTexts(), std::vector<std::u16string>{});
  EXPECT_TRUE(app.Stop());
}

// The wait gives up only for the request it waited on: when its time for
// one request runs out just as the next request renewed it (a reload during
// the first wait asked again), the waiter's give-up for the first ends
// nothing, and the description then opens the menu.
TEST(DescriptionWaitTest, AGiveUpForAnEarlierRequestEndsNothing) {
  auto server = HoldingServer();
  AppRun app("description-given-up-late");
  app.Settings(true, false);
  ASSERT_TRUE(app.Start());
  RequestConnect("tester", "pw", server->Address().c_str());
  ASSERT_TRUE(server->WaitForCode(vaskel::CMD_DATA, 1, e2e::kWaitMs));
  const LoginAttempt::Ticket ticket = LoginAttempt::Linked();
  const unsigned first = LoginAttempt::Awaited(ticket);
  ASSERT_NE(first, 0u);
  server->PushReload();
  ASSERT_TRUE(server->WaitForCode(vaskel::CMD_DATA, 2, e2e::kWaitMs));
  ASSERT_GT(LoginAttempt::Awaited(ticket), first);  // asked again before the request went out
  EXPECT_FALSE(LoginAttempt::GiveUp(ticket, first));  // as the waiter gives up
  app.WaitFrames();
  EXPECT_EQ(app.BoxTexts(), std::vector<std::u16string>{u"Reloading interface"});
  server->PushData(1, DemoText());
  ASSERT_TRUE(WaitMainMenu());
  app.WaitFrames();
  EXPECT_EQ(app.BoxTexts(), std::vector<std::u16string>{});
  EXPECT_TRUE(app.Stop());
}

// The text of the box drawn on top of every other; empty when none stands.
std::u16string TopBoxText() {
  GLWindowLock hold;
  for (unsigned i = g_window_manager.GetTopLevelCount(); i-- > 0;)
    if (auto* box = dynamic_cast<ZVMessageBox*>(g_window_manager.GetTopLevel(i));
        box && box->GetState() != GLW_STATE_DESTROY)
      return box->GetText();
  return u"";
}

// Every way a login ends leaves on screen the boxes that say how it ended,
// and what the server said before, over them to be read first: nothing else
// the login showed for itself (its progress box, a reload's notice) stays.
// The answer to the box that says how leads back to the login screen and
// takes what the server said with it, so that the next login shows nothing
// of the old one.
TEST(LoginEndTest, EveryEndLeavesWhatTheServerSaidBesideTheBoxThatSaysHow) {
  ShortDescriptionWait wait(apptest::kShortWaitMs);
  zvdev::DevServerOptions options;  // holds the description: the test lets it go
  options.user = "tester";
  options.password = "pw";
  options.heartbeat_ms = 100;  // heartbeats flow all along, and renew nothing
  zvdev::DevServer server(options);
  ASSERT_TRUE(server.Start());
  auto asked = [&](size_t n) { return server.WaitForCode(vaskel::CMD_DATA, n, e2e::kWaitMs); };
  auto loginWithMenu = [&] {
    server.ClearRecords();
    RequestConnect("tester", "pw", server.Address().c_str());
    ASSERT_TRUE(asked(1));
    server.PushData(1, DemoText());
    ASSERT_TRUE(WaitMainMenu());
  };
  auto connectUnanswered = [&] {
    server.ClearRecords();
    RequestConnect("tester", "pw", server.Address().c_str());
    ASSERT_TRUE(asked(1));
  };
  auto reloadHeld = [&] {
    server.PushReload();
    ASSERT_TRUE(asked(2));
  };
  AppRun* app = nullptr;
  const std::u16string kitchen = u"Window open in the kitchen";
  const std::u16string heartbeat = u"Can not send HeartBeat to server.";
  // A warning from the server while the login stands: its box is the login's.
  auto warned = [&] {
    server.PushMessage(1, "Window open in the kitchen");
    ASSERT_TRUE(app->WaitBox(kitchen));
  };
  struct Case {
    const char* name;  // also the screenshot's
    std::function<void()> end;
    std::vector<std::u16string> boxes;  // bottom first, as they were made
    const std::u16string* said;         // what the server said, drawn on top; null: nothing
    int answered = 1;                   // the boxes that say how, answered last made first
  } cases[] = {
      {"description-wait-given-up",
       [&] {
         connectUnanswered();
         warned();
       },
       {kitchen, u"Connection failed"}, &kitchen},
      {"reload-during-the-first-wait",
       [&] {
         connectUnanswered();
         reloadHeld();
         warned();
       },
       {kitchen, u"Connection failed"}, &kitchen},
      {"connect-refused",
       [&] {
         server.SetAnswer(zvdev::LoginAnswer::kEventRejected);
         RequestConnect("tester", "pw", server.Address().c_str());
       },
       {u"Authentication failed!", u"Connection failed"}, nullptr, 2},
      {"connection-lost",
       [&] {
         loginWithMenu();
         warned();
         server.CloseEventConnections();
       },
       {kitchen, u"Connection lost\nOk to login"}, &kitchen},
      // The send thread says why before it reports the loss.
      {"heartbeat-not-sent",
       [&] {
         loginWithMenu();
         HandleServerMessage(&vaskel::g_client, heartbeat.c_str(), 2);
         ASSERT_TRUE(app->WaitBox(heartbeat));
         server.CloseEventConnections();
       },
       {heartbeat, u"Connection lost\nOk to login"}, &heartbeat},
      {"server-shutdown",
       [&] {
         loginWithMenu();
         warned();
         server.PushShutdown();
       },
       {kitchen, u"Server shutdown", u"Server shutdown\nOk to login"}, &kitchen},
      {"logout",
       [&] {
         loginWithMenu();
         warned();
         GLWindowLock hold;
         LogoutToLogin(nullptr, nullptr);  // as the settings window's "Logout" runs it
       },
       {}, nullptr},
      {"reload-wait-given-up",
       [&] {
         loginWithMenu();
         reloadHeld();
         warned();
       },
       {kitchen, u"Connection failed"}, &kitchen},
  };
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    AppRun run("login-ends-" + tag);
    app = &run;
    run.Settings(true, false);
    run.WindowSize(width, height);
    ASSERT_TRUE(run.Start());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const int shown = g_login_screens.load();
      ASSERT_NO_FATAL_FAILURE(c.end());
      if (c.boxes.empty()) {
        ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 1; }));
      } else {
        ASSERT_TRUE(run.WaitBox(c.boxes.back(), 30000));
      }
      ASSERT_TRUE(WaitWorkers(e2e::kWaitMs));
      run.WaitFrames();
      EXPECT_EQ(run.BoxTexts(), c.boxes);
      if (c.said) {
        EXPECT_EQ(TopBoxText(), *c.said);
      }
      if (!c.boxes.empty()) {
        ASSERT_TRUE(run.Shoot(std::string("login-end-") + c.name, tag));
      }
      // The user answers the boxes that say how the login ended, and goes on.
      for (int i = 0; i < c.answered; ++i) apptest::AnswerTopBox();
      ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 1; }));
      ASSERT_TRUE(server.WaitForClients(0, e2e::kWaitMs));
      ASSERT_TRUE(WaitWorkers(e2e::kWaitMs));
      run.WaitFrames();
      EXPECT_EQ(run.BoxTexts(), std::vector<std::u16string>{});
      EXPECT_EQ(LiveMenus(), 0);
      server.SetAnswer(zvdev::LoginAnswer::kNormal);
      ASSERT_NO_FATAL_FAILURE(loginWithMenu());
      run.WaitFrames();
      EXPECT_EQ(run.BoxTexts(), std::vector<std::u16string>{});
      ASSERT_TRUE(run.Shoot(std::string("login-end-") + c.name + "-next-menu", tag));
      {
        GLWindowLock hold;
        LogoutToLogin(nullptr, nullptr);
      }
      ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 2; }));
      ASSERT_TRUE(server.WaitForClients(0, e2e::kWaitMs));
      ASSERT_TRUE(WaitWorkers(e2e::kWaitMs));
    }
    EXPECT_TRUE(run.Stop());
  }
}

class ServerFlowTest : public ::testing::Test {
 protected:
  void Login(const std::string& description) {
    server = StartServer("pw", description);
    app = std::make_unique<AppRun>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    app->Settings(true, false);
    ASSERT_TRUE(app->Start());
    RequestConnect("tester", "pw", server->Address().c_str());
    ASSERT_TRUE(server->WaitForClients(1, e2e::kWaitMs));
  }
  void TearDown() override {
    if (app) {
      EXPECT_TRUE(app->Stop());
    }
    if (server) server->Stop();
  }
  // The box with that text; its background colour.
  std::array<uint8_t, 4> BoxColour(const std::u16string& text) {
    GLWindowLock hold;
    unsigned count = 0;
    GLWindow* const* windows = GLGetWindowList(&count);
    for (unsigned i = 0; i < count; ++i)
      if (auto* box = dynamic_cast<ZVMessageBox*>(windows[i]); box && box->GetText() == text) {
        return box->GetBackgroundColor();
      }
    return {};
  }
  std::unique_ptr<zvdev::DevServer> server;
  std::unique_ptr<AppRun> app;
};

// A message with a bad byte still says what it says: only that byte is lost.
TEST_F(ServerFlowTest, AMessageWithInvalidUtf8ShowsAllButTheBadByte) {
  ASSERT_NO_FATAL_FAILURE(Login(DemoText()));
  ASSERT_TRUE(WaitMainMenu());
  server->PushMessage(1, "Window open in the kitchen \xFF 21 \xC2\xB0" "C");
  ASSERT_TRUE(app->WaitBox(u"Window open in the kitchen ? 21 \u00B0C"));
  ASSERT_TRUE(app->Shoot("server-message-invalid-utf8"));
}

TEST_F(ServerFlowTest, MessageLevelsAndTheFloodLimit) {
  ASSERT_NO_FATAL_FAILURE(Login(DemoText()));
  ASSERT_TRUE(WaitMainMenu());
  server->PushMessage(0, "info");
  server->PushMessage(1, "warning");
  server->PushMessage(2, "error");
  server->PushMessage(3, "nothing");
  ASSERT_TRUE(app->WaitBox(u"error"));
  EXPECT_TRUE(app->HasBox(u"info"));
  EXPECT_TRUE(app->HasBox(u"warning"));
  EXPECT_FALSE(app->HasBox(u"nothing"));
  EXPECT_EQ(BoxColour(u"warning"), (std::array<uint8_t, 4>{200, 80, 30, 200}));
  EXPECT_EQ(BoxColour(u"error"), (std::array<uint8_t, 4>{255, 0, 0, 150}));
  EXPECT_NE(BoxColour(u"info"), (std::array<uint8_t, 4>{200, 80, 30, 200}));
  ASSERT_TRUE(app->Shoot("server-error-box"));
  // A flood: never more than the limit open at once.
  for (int i = 0; i < 200; ++i) server->PushMessage(0, "flood " + std::to_string(i));
  server->PushMessage(0, "last");
  ASSERT_TRUE(WaitServerHandled(*server, 7));
  EXPECT_EQ(app->BoxTexts().size(), size_t(kMaxServerBoxes));
  EXPECT_FALSE(app->HasBox(u"last"));
}

TEST_F(ServerFlowTest, VersionExtendsTheTitleOnce) {
  ASSERT_NO_FATAL_FAILURE(Login(DemoText()));
  ASSERT_TRUE(e2e::Eventually([] { return TitleText().find(u" - ") != std::u16string::npos; }));
  ASSERT_TRUE(WaitMainMenu());
  server->PushUvoVersion("second");
  ASSERT_TRUE(WaitServerHandled(*server, 9));
  const std::u16string title = TitleText();
  EXPECT_EQ(title.find(u"second"), std::u16string::npos) << VSystem::WideToUtf8String(title);
  EXPECT_EQ(title.rfind(u" - "), title.find(u" - "));
}

TEST_F(ServerFlowTest, AnUnparseableDescriptionLeadsBackToTheLoginScreen) {
  ASSERT_NO_FATAL_FAILURE(Login("<interface><menu iid=\"1\"><<<"));
  ASSERT_TRUE(app->WaitBox(u"errore dati interfccia"));
  EXPECT_EQ(g_interface.load(), nullptr);
  const int shown = g_login_screens.load();
  // OK: every window goes, the client closes, the login screen follows.
  {
    GLWindowLock hold;
    unsigned count = 0;
    GLWindow* const* windows = GLGetWindowList(&count);
    for (unsigned i = 0; i < count; ++i)
      if (auto* box = dynamic_cast<ZVMessageBox*>(windows[i])) box->Destroy();
  }
  ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == shown + 1; }));
  EXPECT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
}

TEST_F(ServerFlowTest, EmptyForeignAndRepeatedDescriptions) {
  ASSERT_NO_FATAL_FAILURE(Login(""));
  ASSERT_TRUE(app->WaitBox(u"Interface data corrupted"));
  server->PushData(2, "<interface/>");
  ASSERT_TRUE(app->WaitBox(u"Interface data uknown error"));
  server->PushData(1, DemoText());
  ASSERT_TRUE(WaitMainMenu());
  UIMenuRecord* tree = g_interface.load();
  ASSERT_NE(tree, nullptr);
  // A second description while the tree stands changes nothing; another
  // item is still said to be unknown, and the menu stays.
  auto unknown = [&] {
    const std::vector<std::u16string> texts = app->BoxTexts();
    return std::count(texts.begin(), texts.end(), u"Interface data uknown error");
  };
  ASSERT_EQ(unknown(), 1);
  server->PushData(1, DemoText());
  server->PushData(3, "<interface/>");
  ASSERT_TRUE(WaitServerHandled(*server, 5));
  EXPECT_EQ(unknown(), 2);
  EXPECT_EQ(g_interface.load(), tree);
  EXPECT_EQ(LiveMenus(), 1);
}

}  // namespace
