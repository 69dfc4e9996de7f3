// Every event of a login in every phase of its attempt, against a
// development server on loopback that holds the description until the test
// lets it go. Each row reaches its phase, gives the event the way the
// client's threads (or the user) give it, and looks at the screen as the
// user meets it: which boxes stand, whether a connect is taken then, and,
// after the frames that would run an old box's follow-up, where the user's
// answers lead. A row whose connect is taken (which takes the boxes away)
// is run once more to answer them.
#include "app/AppBoxes.h"
#include "app/AppScreens.h"
#include "app/BuildInterface.h"
#include "app/DescriptionWait.h"
#include "app/LoginFlow.h"
#include "app/ZVMenu.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tools/devserver/DevServer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "tests/app/AppHarness.h"  // last: X defines bare names

namespace {

using apptest::AppRun;
using apptest::DemoText;
using apptest::LiveMenus;
using apptest::g_login_screens;
using Boxes = std::vector<std::u16string>;

// The phases as the rows reach them. kLinked: connecting, the link up and
// the connect result not yet told. kRetry: waiting, with a login screen
// standing behind a failed data reply that the user has answered. kBoxes:
// waiting, with a failed data reply's box and a server message standing and
// no login screen behind. kLoggingOut: ending after a logout, its worker held.
enum class At {
  kNone, kConnecting, kLinked, kWaiting, kRetry, kBoxes, kRunning, kReloading,
  kEnding, kLoggingOut, kEnded, kDemoConnecting, kDemo,
};
enum class On {
  kRequest, kAccepted, kRefused, kDescription, kEmpty, kOtherItem, kReload,
  kMessage, kLost, kShutdown, kLogout, kWaitPasses, kClosing,
};

const char* Name(At at) {
  static const char* const names[] = {"none",
                                      "connecting",
                                      "linked before the connect result",
                                      "waiting",
                                      "waiting with a retry",
                                      "waiting with a data failure and a server message standing",
                                      "running",
                                      "reloading",
                                      "ending after the link was lost",
                                      "ending after a logout",
                                      "ended",
                                      "the demo connecting",
                                      "the demo running"};
  return names[int(at)];
}

const char* Name(On on) {
  static const char* const names[] = {"a connect request", "the connect accepted", "the connect refused",
                                      "the description", "an empty description", "another data item",
                                      "a reload", "a server message", "the link lost",
                                      "the server's shutdown", "a logout", "the wait's time passing",
                                      "the program closing"};
  return names[int(on)];
}

const std::u16string kConnecting = u"Connecting...";
const std::u16string kReloadNotice = u"Reloading interface";
const std::u16string kLost = u"Connection lost\nOk to login";
const std::u16string kShutdownNotice = u"Server shutdown";
const std::u16string kShutdownBox = u"Server shutdown\nOk to login";
const std::u16string kRefusal = u"Authentication failed!";
const std::u16string kFailed = u"Connection failed";
const std::u16string kCorrupted = u"Interface data corrupted";
const std::u16string kUnknown = u"Interface data uknown error";
const std::u16string kWarning = u"a warning";

struct Row {
  At at;
  On on;
  Boxes boxes;  // standing after the event, bottom first
  bool taken;   // a connect asked for then is taken (for kRequest: the event's own)
  int logins;   // login screens that follow: the event's own, or the answers to its boxes
};

const Boxes kNoBox;
const Boxes kRefused{kRefusal, kFailed};
const Boxes kShutdown{kShutdownNotice, kShutdownBox};
const Boxes kStanding{kUnknown, kWarning};  // kBoxes'

// The rows of a phase end with the program closing, after which a new start
// comes; every row of "none" starts the program afresh.
const Row kRows[] = {
    {At::kNone, On::kRequest, {kConnecting}, true, 0},
    {At::kNone, On::kAccepted, kNoBox, true, 0},
    {At::kNone, On::kRefused, kNoBox, true, 0},
    {At::kNone, On::kDescription, kNoBox, true, 0},
    {At::kNone, On::kEmpty, kNoBox, true, 0},
    {At::kNone, On::kOtherItem, kNoBox, true, 0},
    {At::kNone, On::kReload, kNoBox, true, 0},
    {At::kNone, On::kMessage, kNoBox, true, 0},
    {At::kNone, On::kLost, kNoBox, true, 0},
    {At::kNone, On::kShutdown, kNoBox, true, 0},
    {At::kNone, On::kLogout, kNoBox, false, 1},
    {At::kNone, On::kWaitPasses, kNoBox, true, 0},
    {At::kNone, On::kClosing, kNoBox, false, 0},

    // Held before the worker closes the last link: nothing the client reports
    // is this attempt's yet.
    {At::kConnecting, On::kRequest, {kConnecting}, false, 0},
    {At::kConnecting, On::kAccepted, {kConnecting}, false, 0},
    {At::kConnecting, On::kRefused, {kConnecting}, false, 0},
    {At::kConnecting, On::kDescription, {kConnecting}, false, 0},
    {At::kConnecting, On::kEmpty, {kConnecting}, false, 0},
    {At::kConnecting, On::kOtherItem, {kConnecting}, false, 0},
    {At::kConnecting, On::kReload, {kConnecting}, false, 0},
    {At::kConnecting, On::kMessage, {kConnecting}, false, 0},
    {At::kConnecting, On::kLost, {kConnecting}, false, 0},
    {At::kConnecting, On::kShutdown, {kConnecting}, false, 0},
    {At::kConnecting, On::kLogout, kNoBox, false, 1},
    {At::kConnecting, On::kWaitPasses, {kConnecting}, false, 0},
    {At::kConnecting, On::kClosing, kNoBox, false, 0},

    // The event comes, and then the connect result (accepted).
    {At::kLinked, On::kRequest, {kConnecting}, false, 0},
    {At::kLinked, On::kAccepted, {kConnecting}, false, 0},
    {At::kLinked, On::kRefused, {kRefusal}, true, 0},
    {At::kLinked, On::kDescription, {kConnecting}, false, 0},
    {At::kLinked, On::kEmpty, {kConnecting}, false, 0},
    {At::kLinked, On::kOtherItem, {kConnecting}, false, 0},
    {At::kLinked, On::kReload, {kConnecting}, false, 0},
    {At::kLinked, On::kMessage, {kConnecting, kWarning}, false, 0},
    {At::kLinked, On::kLost, {kLost}, false, 1},
    {At::kLinked, On::kShutdown, kShutdown, false, 1},
    {At::kLinked, On::kLogout, kNoBox, false, 1},
    {At::kLinked, On::kWaitPasses, {kConnecting}, false, 0},
    {At::kLinked, On::kClosing, kNoBox, false, 0},

    {At::kWaiting, On::kRequest, {kConnecting}, false, 0},
    {At::kWaiting, On::kAccepted, {kConnecting}, false, 0},
    {At::kWaiting, On::kRefused, {kConnecting}, false, 0},
    {At::kWaiting, On::kDescription, kNoBox, false, 0},
    {At::kWaiting, On::kEmpty, {kCorrupted}, false, 1},
    {At::kWaiting, On::kOtherItem, {kUnknown}, false, 1},
    {At::kWaiting, On::kReload, {kReloadNotice}, false, 0},
    {At::kWaiting, On::kMessage, {kConnecting, kWarning}, false, 0},
    {At::kWaiting, On::kLost, {kLost}, false, 1},
    {At::kWaiting, On::kShutdown, kShutdown, false, 1},
    {At::kWaiting, On::kLogout, kNoBox, false, 1},
    {At::kWaiting, On::kWaitPasses, {kFailed}, true, 1},
    {At::kWaiting, On::kClosing, kNoBox, false, 0},

    {At::kRetry, On::kRequest, {kConnecting}, true, 0},
    {At::kRetry, On::kAccepted, kNoBox, true, 0},
    {At::kRetry, On::kRefused, kNoBox, true, 0},
    {At::kRetry, On::kDescription, kNoBox, false, 0},
    {At::kRetry, On::kEmpty, {kCorrupted}, true, 0},
    {At::kRetry, On::kOtherItem, {kUnknown}, true, 0},
    {At::kRetry, On::kReload, {kReloadNotice}, false, 0},
    {At::kRetry, On::kMessage, {kWarning}, true, 0},
    {At::kRetry, On::kLost, {kLost}, false, 1},
    {At::kRetry, On::kShutdown, kShutdown, false, 1},
    {At::kRetry, On::kLogout, kNoBox, false, 1},
    {At::kRetry, On::kWaitPasses, {kFailed}, true, 0},
    {At::kRetry, On::kClosing, kNoBox, false, 0},

    // An end takes the data failure's box away and leaves the server's.
    {At::kBoxes, On::kRequest, kStanding, false, 1},
    {At::kBoxes, On::kAccepted, kStanding, false, 1},
    {At::kBoxes, On::kRefused, kStanding, false, 1},
    {At::kBoxes, On::kDescription, kStanding, false, 0},
    {At::kBoxes, On::kEmpty, {kUnknown, kWarning, kCorrupted}, false, 1},
    {At::kBoxes, On::kOtherItem, {kUnknown, kWarning, kUnknown}, false, 1},
    {At::kBoxes, On::kReload, {kReloadNotice}, false, 0},
    {At::kBoxes, On::kMessage, {kUnknown, kWarning, kWarning}, false, 1},
    {At::kBoxes, On::kLost, {kWarning, kLost}, false, 1},
    {At::kBoxes, On::kShutdown, {kWarning, kShutdownNotice, kShutdownBox}, false, 1},
    {At::kBoxes, On::kLogout, kNoBox, false, 1},
    {At::kBoxes, On::kWaitPasses, {kWarning, kFailed}, true, 1},
    {At::kBoxes, On::kClosing, kNoBox, false, 0},

    {At::kRunning, On::kRequest, kNoBox, false, 0},
    {At::kRunning, On::kAccepted, kNoBox, false, 0},
    {At::kRunning, On::kRefused, kNoBox, false, 0},
    {At::kRunning, On::kDescription, kNoBox, false, 0},
    {At::kRunning, On::kEmpty, kNoBox, false, 0},
    {At::kRunning, On::kOtherItem, {kUnknown}, false, 0},
    {At::kRunning, On::kReload, {kReloadNotice}, false, 0},
    {At::kRunning, On::kMessage, {kWarning}, false, 0},
    {At::kRunning, On::kLost, {kLost}, false, 1},
    {At::kRunning, On::kShutdown, kShutdown, false, 1},
    {At::kRunning, On::kLogout, kNoBox, false, 1},
    {At::kRunning, On::kWaitPasses, kNoBox, false, 0},
    {At::kRunning, On::kClosing, kNoBox, false, 0},

    {At::kReloading, On::kRequest, {kReloadNotice}, false, 0},
    {At::kReloading, On::kAccepted, {kReloadNotice}, false, 0},
    {At::kReloading, On::kRefused, {kReloadNotice}, false, 0},
    {At::kReloading, On::kDescription, kNoBox, false, 0},
    {At::kReloading, On::kEmpty, {kCorrupted}, false, 1},
    {At::kReloading, On::kOtherItem, {kReloadNotice, kUnknown}, false, 0},
    {At::kReloading, On::kReload, {kReloadNotice}, false, 0},
    {At::kReloading, On::kMessage, {kReloadNotice, kWarning}, false, 0},
    {At::kReloading, On::kLost, {kLost}, false, 1},
    {At::kReloading, On::kShutdown, kShutdown, false, 1},
    {At::kReloading, On::kLogout, kNoBox, false, 1},
    {At::kReloading, On::kWaitPasses, {kFailed}, true, 1},
    {At::kReloading, On::kClosing, kNoBox, false, 0},

    // The link lost from a running login: its box stands, unanswered.
    {At::kEnding, On::kRequest, {kLost}, false, 1},
    {At::kEnding, On::kAccepted, {kLost}, false, 1},
    {At::kEnding, On::kRefused, {kLost}, false, 1},
    {At::kEnding, On::kDescription, {kLost}, false, 1},
    {At::kEnding, On::kEmpty, {kLost}, false, 1},
    {At::kEnding, On::kOtherItem, {kLost}, false, 1},
    {At::kEnding, On::kReload, {kLost}, false, 1},
    {At::kEnding, On::kMessage, {kLost}, false, 1},
    {At::kEnding, On::kLost, {kLost}, false, 1},
    {At::kEnding, On::kShutdown, {kLost}, false, 1},
    {At::kEnding, On::kLogout, kNoBox, false, 1},
    {At::kEnding, On::kWaitPasses, {kLost}, false, 1},
    {At::kEnding, On::kClosing, kNoBox, false, 0},

    // Its worker lets go after the event: its login screen follows.
    {At::kLoggingOut, On::kRequest, kNoBox, false, 1},
    {At::kLoggingOut, On::kAccepted, kNoBox, false, 1},
    {At::kLoggingOut, On::kRefused, kNoBox, false, 1},
    {At::kLoggingOut, On::kDescription, kNoBox, false, 1},
    {At::kLoggingOut, On::kEmpty, kNoBox, false, 1},
    {At::kLoggingOut, On::kOtherItem, kNoBox, false, 1},
    {At::kLoggingOut, On::kReload, kNoBox, false, 1},
    {At::kLoggingOut, On::kMessage, kNoBox, false, 1},
    {At::kLoggingOut, On::kLost, kNoBox, false, 1},
    {At::kLoggingOut, On::kShutdown, kNoBox, false, 1},
    {At::kLoggingOut, On::kLogout, kNoBox, false, 2},
    {At::kLoggingOut, On::kWaitPasses, kNoBox, false, 1},
    {At::kLoggingOut, On::kClosing, kNoBox, false, 0},

    // A refused connect: both its boxes stand, unanswered.
    {At::kEnded, On::kRequest, {kConnecting}, true, 0},
    {At::kEnded, On::kAccepted, kRefused, true, 1},
    {At::kEnded, On::kRefused, kRefused, true, 1},
    {At::kEnded, On::kDescription, kRefused, true, 1},
    {At::kEnded, On::kEmpty, kRefused, true, 1},
    {At::kEnded, On::kOtherItem, kRefused, true, 1},
    {At::kEnded, On::kReload, kRefused, true, 1},
    {At::kEnded, On::kMessage, kRefused, true, 1},
    {At::kEnded, On::kLost, kRefused, true, 1},
    {At::kEnded, On::kShutdown, kRefused, true, 1},
    {At::kEnded, On::kLogout, kNoBox, false, 1},
    {At::kEnded, On::kWaitPasses, kRefused, true, 1},
    {At::kEnded, On::kClosing, kNoBox, false, 0},

    // Held before the demo's worker closes the last link, as a connect's.
    {At::kDemoConnecting, On::kRequest, {kConnecting}, false, 0},
    {At::kDemoConnecting, On::kAccepted, {kConnecting}, false, 0},
    {At::kDemoConnecting, On::kRefused, {kConnecting}, false, 0},
    {At::kDemoConnecting, On::kDescription, {kConnecting}, false, 0},
    {At::kDemoConnecting, On::kEmpty, {kConnecting}, false, 0},
    {At::kDemoConnecting, On::kOtherItem, {kConnecting}, false, 0},
    {At::kDemoConnecting, On::kReload, {kConnecting}, false, 0},
    {At::kDemoConnecting, On::kMessage, {kConnecting}, false, 0},
    {At::kDemoConnecting, On::kLost, {kConnecting}, false, 0},
    {At::kDemoConnecting, On::kShutdown, {kConnecting}, false, 0},
    {At::kDemoConnecting, On::kLogout, kNoBox, false, 1},
    {At::kDemoConnecting, On::kWaitPasses, {kConnecting}, false, 0},
    {At::kDemoConnecting, On::kClosing, kNoBox, false, 0},

    // The demo owns no link: nothing the client reports is its.
    {At::kDemo, On::kRequest, kNoBox, false, 0},
    {At::kDemo, On::kAccepted, kNoBox, false, 0},
    {At::kDemo, On::kRefused, kNoBox, false, 0},
    {At::kDemo, On::kDescription, kNoBox, false, 0},
    {At::kDemo, On::kEmpty, kNoBox, false, 0},
    {At::kDemo, On::kOtherItem, kNoBox, false, 0},
    {At::kDemo, On::kReload, kNoBox, false, 0},
    {At::kDemo, On::kMessage, kNoBox, false, 0},
    {At::kDemo, On::kLost, kNoBox, false, 0},
    {At::kDemo, On::kShutdown, kNoBox, false, 0},
    {At::kDemo, On::kLogout, kNoBox, false, 1},
    {At::kDemo, On::kWaitPasses, kNoBox, false, 0},
    {At::kDemo, On::kClosing, kNoBox, false, 0},
};

// Long enough for a row's steps on a loaded machine. The rows of the wait's
// time passing shorten every wait that runs (the wait reads its length at
// every look): one whose time has passed gives up at once. A wait runs only
// on a worker, so where none may give up, the row waits until every worker
// but the one it holds has ended, and no box came meanwhile.
constexpr int kRowWaitMs = 60000;
constexpr int kShortWaitMs = 100;

// A window where the login screen stands: the suite counts arrivals at the
// login screen and makes none, but a retry is offered only with one standing.
class StandInLogin : public GLWindow {
 public:
  StandInLogin() { Create(10, 10, nullptr); }
};

bool MenuShown() { return WithScreen(g_main_menu, [](ZVMenu*) {}); }

size_t Count(const Boxes& boxes, const std::u16string& text) {
  return size_t(std::count(boxes.begin(), boxes.end(), text));
}

// A box the user can answer: all but the progress box and the notices.
bool HasAnswer(const Boxes& boxes) {
  return std::any_of(boxes.begin(), boxes.end(), [](const std::u16string& text) {
    return text != kConnecting && text != kReloadNotice && text != kShutdownNotice;
  });
}

// Holds the connect worker, once armed, where the client tells its connect
// result: the attempt has its link, both connections stand and the client's
// threads run, and the result has not come yet. Installed in place of the
// program's handler, which it then calls.
class ResultGate {
 public:
  static void Install() { vaskel::g_client.m_on_connect = Tell; }
  static void Arm() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_armed = true;
    s_held = false;
  }
  // The connect worker is held now.
  static bool Holds() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_armed && s_held;
  }
  static bool WaitHeld() {
    std::unique_lock<std::mutex> hold(s_lock);
    return s_changed.wait_for(hold, std::chrono::milliseconds(kRowWaitMs), [] { return s_held; });
  }
  static void Open() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_armed = false;
    s_changed.notify_all();
  }

 private:
  static void Tell(vaskel::vskZorClient* client, bool ok, const char16_t* text) {
    {
      std::unique_lock<std::mutex> hold(s_lock);
      s_held = s_armed;
      s_changed.notify_all();
      s_changed.wait_for(hold, std::chrono::milliseconds(kRowWaitMs), [] { return !s_armed; });
    }
    HandleConnectResult(client, ok, text);
  }

  static std::mutex s_lock;
  static std::condition_variable s_changed;
  static bool s_armed;  // under s_lock
  static bool s_held;   // under s_lock
};

std::mutex ResultGate::s_lock;
std::condition_variable ResultGate::s_changed;
bool ResultGate::s_armed = false;
bool ResultGate::s_held = false;

class LoginAttemptTable {
 public:
  LoginAttemptTable() : m_server(apptest::HoldingServer()) {}

  void Run(const Row& row) {
    SCOPED_TRACE(std::string(Name(row.on)) + " while " + Name(row.at));
    Pass(row, true, !row.taken);
    if (!row.taken || !HasAnswer(row.boxes)) return;
    SCOPED_TRACE("its boxes answered");
    Pass(row, false, true);
  }

  ~LoginAttemptTable() {
    Release();
    if (m_app) {
      EXPECT_TRUE(m_app->Stop());
    }
    g_description_wait_ms = 60000;
  }

 private:
  // The row once: its phase, its event, the boxes, and then whether a
  // connect is taken (probe) and where the answers lead (answer).
  void Pass(const Row& row, bool probe, bool answer) {
    if (!m_app || row.at == At::kNone) StartApp();
    if (!m_app) return;
    g_description_wait_ms = kRowWaitMs;
    if (!Reach(row.at)) {
      ADD_FAILURE() << "the phase was not reached";
      Reset();
      return;
    }
    const int logins = g_login_screens.load();
    if (row.on == On::kClosing) {
      Close(row);
      return;
    }
    const bool taken = Fire(row);
    if (row.at == At::kLinked) ResultGate::Open();  // the connect result follows the event
    EXPECT_TRUE(e2e::Eventually([&] { return m_app->BoxTexts() == row.boxes; }, e2e::kWaitMs));
    m_app->WaitFrames(3);
    EXPECT_EQ(m_app->BoxTexts(), row.boxes);
    if (probe) Probe(row, taken, logins);
    Release();
    if (answer) Answer(row.logins, logins);
    Reset();
  }

  void StartApp() {
    m_app.reset();
    m_app = std::make_unique<AppRun>("attempt-" + std::to_string(++m_starts));
    m_app->Settings(true, false);
    if (!m_app->Start()) {
      m_app.reset();
      return;
    }
    ResultGate::Install();
  }

  size_t DataRequests() { return m_server->CountCode(vaskel::CMD_DATA); }

  bool Connect() {
    const size_t asked = DataRequests();
    RequestConnect("tester", "pw", m_server->Address().c_str());
    return m_server->WaitForCode(vaskel::CMD_DATA, asked + 1, e2e::kWaitMs);
  }

  bool Running() {
    if (!Connect()) return false;
    m_server->PushData(1, DemoText());
    if (!e2e::Eventually(MenuShown)) return false;
    m_app->WaitFrames();
    return m_app->BoxTexts().empty();
  }

  // A connect (or the demo) held where its worker waits for the lock around
  // every connect and close, before it closes the last link.
  bool Held(const char* address) {
    m_hold = std::unique_lock<std::mutex>(g_app_lock);
    RequestConnect("tester", "pw", address);
    return m_app->BoxTexts() == Boxes{kConnecting};
  }

  bool Reach(At at) {
    switch (at) {
      case At::kNone:
        return true;
      case At::kConnecting:
        return Held(m_server->Address().c_str());
      case At::kLinked:
        ResultGate::Arm();
        RequestConnect("tester", "pw", m_server->Address().c_str());
        return ResultGate::WaitHeld() && m_app->BoxTexts() == Boxes{kConnecting};
      case At::kWaiting:
        return Connect();
      case At::kRetry: {
        if (!Connect()) return false;
        {
          GLWindowLock hold;
          g_login_window = new StandInLogin;
        }
        HandleInterfaceData(&vaskel::g_client, 2, "x", 1);
        if (m_app->BoxTexts() != Boxes{kUnknown}) return false;
        m_app->WaitFrames();
        apptest::AnswerBoxes();
        m_app->WaitFrames();
        return m_app->BoxTexts().empty() && ScreenAlive(g_login_window);
      }
      case At::kBoxes:
        if (!Connect()) return false;
        HandleInterfaceData(&vaskel::g_client, 2, "x", 1);
        HandleServerMessage(&vaskel::g_client, kWarning.c_str(), 1);
        return m_app->BoxTexts() == kStanding;
      case At::kRunning:
        return Running();
      case At::kReloading: {
        if (!Running()) return false;
        const size_t asked = DataRequests();
        m_server->PushReload();
        if (!m_server->WaitForCode(vaskel::CMD_DATA, asked + 1, e2e::kWaitMs)) return false;
        m_app->WaitFrames();
        return m_app->BoxTexts() == Boxes{kReloadNotice};
      }
      case At::kEnding:
        if (!Running()) return false;
        m_server->CloseEventConnections();
        return m_app->WaitBox(kLost) && WaitWorkers(e2e::kWaitMs);
      case At::kLoggingOut: {
        if (!Running()) return false;
        // The ending's worker waits for this lock before it closes the link.
        m_hold = std::unique_lock<std::mutex>(g_app_lock);
        GLWindowLock hold;
        LogoutToLogin(nullptr, nullptr);
        return true;
      }
      case At::kEnded:
        m_server->SetAnswer(zvdev::LoginAnswer::kEventRejected);
        RequestConnect("tester", "pw", m_server->Address().c_str());
        if (!m_app->WaitBox(kFailed) || !WaitWorkers(e2e::kWaitMs)) return false;
        m_server->SetAnswer(zvdev::LoginAnswer::kNormal);
        m_app->WaitFrames();
        return m_app->BoxTexts() == kRefused;
      case At::kDemoConnecting:
        return Held("demo");
      case At::kDemo:
        RequestConnect("tester", "pw", "demo");
        if (!e2e::Eventually(MenuShown)) return false;
        m_app->WaitFrames();
        return m_app->BoxTexts().empty();
    }
    return false;
  }

  // The progress boxes not being destroyed: a taken connect makes a new one.
  std::set<GLWindow*> ProgressBoxes() {
    std::set<GLWindow*> boxes;
    GLWindowLock hold;
    for (ZVMessageBox* box : apptest::StandingBoxes())
      if (box->GetText() == kConnecting) boxes.insert(box);
    return boxes;
  }

  // True when the request was taken.
  bool Request(const char* address) {
    const std::set<GLWindow*> before = ProgressBoxes();
    RequestConnect("tester", "pw", address);
    for (GLWindow* box : ProgressBoxes())
      if (!before.count(box)) return true;
    return false;
  }

  // The event; for a request, whether it was taken.
  bool Fire(const Row& row) {
    vaskel::vskZorClient* client = &vaskel::g_client;
    const std::string demo = DemoText();
    switch (row.on) {
      case On::kRequest:
        return Request(m_server->Address().c_str());
      case On::kAccepted:
        HandleConnectResult(client, true, u"Authentication success!");
        break;
      case On::kRefused:
        HandleConnectResult(client, false, kRefusal.c_str());
        break;
      case On::kDescription:
        HandleInterfaceData(client, 1, demo.data(), int(demo.size()));
        break;
      case On::kEmpty:
        HandleInterfaceData(client, 1, "", 0);
        break;
      case On::kOtherItem:
        HandleInterfaceData(client, 2, "x", 1);
        break;
      case On::kReload:
        HandleReloadInterface(client);
        break;
      case On::kMessage:
        HandleServerMessage(client, kWarning.c_str(), 1);
        break;
      case On::kLost:
        HandleConnectionLost(client);
        break;
      case On::kShutdown:
        HandleServerShutdown(client);
        break;
      case On::kLogout: {
        GLWindowLock hold;
        LogoutToLogin(nullptr, nullptr);  // as the settings window's "Logout" runs it
        break;
      }
      case On::kWaitPasses: {
        // A row that gives up shows one "Connection failed" more than stands now.
        const bool givesUp = Count(row.boxes, kFailed) > Count(m_app->BoxTexts(), kFailed);
        apptest::ShortDescriptionWait wait(kShortWaitMs);
        if (givesUp) {
          EXPECT_TRUE(m_app->WaitBox(kFailed));
        } else {
          EXPECT_TRUE(e2e::Eventually([&] { return RunningWorkers() == HeldWorkers(); }))
              << "a worker still runs";
        }
        break;
      }
      case On::kClosing:
        break;
    }
    return false;
  }

  // Whether a connect is taken then: the event's own request, or one asked
  // for now (a logout's has its own rows).
  void Probe(const Row& row, bool taken, int logins) {
    if (row.on == On::kRequest) {
      EXPECT_EQ(taken, row.taken) << "the request";
      EXPECT_EQ(g_login_screens.load(), logins);
    } else if (row.on != On::kLogout) {
      AskConnect(row.taken, logins);
    }
  }

  // A connect asked for now (the demo, which needs no server): taken, it
  // takes every box of the last attempt away, none of them leads anywhere,
  // and its menu comes; not taken, nothing changes.
  void AskConnect(bool taken, int logins) {
    const Boxes before = m_app->BoxTexts();
    EXPECT_EQ(Request("demo"), taken) << "a connect asked for then";
    if (!taken) {
      m_app->WaitFrames(3);
      EXPECT_EQ(m_app->BoxTexts(), before);
      return;
    }
    EXPECT_TRUE(e2e::Eventually(MenuShown));
    m_app->WaitFrames(3);
    EXPECT_EQ(m_app->BoxTexts(), kNoBox);
    EXPECT_EQ(g_login_screens.load(), logins);
    EXPECT_EQ(LiveMenus(), 1);
  }

  // The user answers every box that has an OK; what follows.
  void Answer(int expected, int logins) {
    apptest::AnswerBoxes();
    if (expected) {
      EXPECT_TRUE(e2e::Eventually([&] { return g_login_screens.load() >= logins + expected; }));
    }
    m_app->WaitFrames(5);
    EXPECT_EQ(g_login_screens.load(), logins + expected) << "login screens that followed";
  }

  void Close(const Row& row) {
    const int logins = g_login_screens.load();
    // A held connect lets go once the program shuts down.
    std::thread stop([&] { EXPECT_TRUE(m_app->Stop()); });
    EXPECT_TRUE(e2e::Eventually([] { return IsShuttingDown(); }));
    Release();
    stop.join();
    EXPECT_EQ(g_login_screens.load(), logins) << Name(row.at);
    EXPECT_EQ(m_app->WindowCount(), 0);
    EXPECT_EQ(RunningWorkers(), 0);
    EXPECT_EQ(vaskel::g_client.GetFlags(), 0);
    EXPECT_EQ(g_interface.load(), nullptr);
    m_app.reset();
    EXPECT_TRUE(m_server->WaitForClients(0, e2e::kWaitMs));
  }

  // The workers the row holds where they wait: a connect's, the demo's or
  // a logout's for the lock, or a connect's for its result to be told.
  int HeldWorkers() const { return m_hold.owns_lock() || ResultGate::Holds() ? 1 : 0; }

  void Release() {
    if (m_hold.owns_lock()) m_hold.unlock();
    ResultGate::Open();
  }

  // Back to a login ended by a logout: nothing of the row stays.
  void Reset() {
    Release();
    const int logins = g_login_screens.load();
    {
      GLWindowLock hold;
      LogoutToLogin(nullptr, nullptr);
    }
    EXPECT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == logins + 1; }));
    EXPECT_TRUE(m_server->WaitForClients(0, e2e::kWaitMs));
    EXPECT_TRUE(WaitWorkers(e2e::kWaitMs));
    m_app->WaitFrames();
    EXPECT_EQ(m_app->BoxTexts(), kNoBox);
    EXPECT_EQ(LiveMenus(), 0);
    m_server->SetAnswer(zvdev::LoginAnswer::kNormal);
  }

  std::unique_ptr<zvdev::DevServer> m_server;
  std::unique_ptr<AppRun> m_app;
  std::unique_lock<std::mutex> m_hold;
  int m_starts = 0;
};

TEST(LoginAttemptTest, EveryEventInEveryPhase) {
  LoginAttemptTable table;
  for (const Row& row : kRows) table.Run(row);
}

}  // namespace
