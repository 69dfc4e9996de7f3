#include "app/LoginFlow.h"

#include "app/AppBoxes.h"
#include "app/AppFlow.h"
#include "app/AppFolders.h"
#include "app/AppScreens.h"
#include "app/AppSettings.h"
#include "app/BuildInterface.h"
#include "app/DescriptionWait.h"
#include "app/LoginEntry.h"
#include "app/LoginAttempt.h"
#include "app/ProductPage.h"
#include "app/ZVWWelcome.h"
#include "base/VSystem.h"
#include "base/VTagDocument.h"
#include "base/VThread.h"
#include "model/UIDataPoint.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "widgets/skin/ZVLayout.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

using vaskel::g_client;
using vaskel::vskZorClient;

std::string g_demo_user = "jobytohz";
std::string g_demo_password = "halvtin";

namespace {

// The address and user of the last login that succeeded; under s_connect_lock.
std::mutex s_connect_lock;
std::string s_last_address;
std::string s_last_user;

std::mutex s_title_lock;
bool s_title_set = false;   // under s_title_lock
size_t s_client_length = 0;  // of the line before the server's part; under s_title_lock

constexpr int kConnectPauseMs = 80;  // the progress box is drawn before the connect
constexpr int kQueueDrainMs = 1000;

const char16_t* const kLostText = u"Connection lost\nOk to login";
const char16_t* const kShutdownText = u"Server shutdown\nOk to login";

std::string Text(const char* s) { return s ? s : ""; }

void ShowLoginAndNotice(const char16_t* title, const char16_t* text) {
  ShowLoginScreen();
  ShowBox(BoxShape::kAcknowledge, title, text);
}

// The saved login to use: the first entry, or the first later favourite;
// address and user trimmed, the password as saved.
bool ReadSavedLogin(const LoginList& logins, std::string* user, std::string* password,
                    std::string* address) {
  const LoginEntry* chosen = logins.front().get();
  for (size_t i = 1; i < logins.size(); ++i)
    if (logins[i]->m_favorite) {
      chosen = logins[i].get();
      break;
    }
  *address = VSystem::Trim(VSystem::WideToUtf8String(chosen->m_local));
  *user = VSystem::Trim(VSystem::WideToUtf8String(chosen->m_user));
  *password = VSystem::WideToUtf8String(chosen->m_psw);
  return !user->empty() && !password->empty() && !address->empty();
}

void DemoLogin() {
  RequestConnect(g_demo_user.c_str(), g_demo_password.c_str(), kDemoAddress);
}

struct WelcomeChoice {
  int choice;
  VTagDocument* settings;
};

void WelcomeChoiceThread(void* user) {
  std::unique_ptr<WelcomeChoice> c(static_cast<WelcomeChoice*>(user));
  switch (c->choice) {
    case WELCOME_DEMO:
      DemoLogin();
      break;
    case WELCOME_DISCOVER:
      if (!OpenProductPage()) DemoLogin();
      break;
    default:
      StartLogin(c->settings);
  }
}

// What a connect worker is given: its attempt and the three strings.
struct ConnectStart {
  LoginAttempt::Ticket ticket;
  std::string user, password, address;
  ~ConnectStart() { WipeText(password); }
};

// The one close of the flows: the client's link goes for the attempt of the
// ticket while no newer attempt began (whose worker closes it itself, as it
// waits for this lock) and the program does not shut down (its shutdown
// closes last). False when it did not close.
bool CloseLink(LoginAttempt::Ticket ticket) {
  std::lock_guard<std::mutex> app(g_app_lock);
  if (IsShuttingDown() || !LoginAttempt::IsLatest(ticket)) return false;
  g_client.Close();
  return true;
}

void StartDemo(LoginAttempt::Ticket ticket) {
  if (!LoginAttempt::Demo(ticket)) return;
  g_demo_mode = 1;
  LoginAttempt::TakeDescription(ticket);
  ApplySettings(LoadSettingsFile(g_user_folder + kSettingsFileName));
  VTagDocument demo;
  demo.LoadText(g_data_folder + "demo.xml");  // a missing file fails in the parse
  BuildInterface(demo.CStr(), ticket);
}

// True when the attempt's connect succeeded.
bool LoginToServer(const ConnectStart& c) {
  std::lock_guard<std::mutex> app(g_app_lock);
  if (IsShuttingDown()) return false;
  {
    // What was queued for one installation or user never reaches another.
    std::lock_guard<std::mutex> hold(s_connect_lock);
    if (c.address != s_last_address || c.user != s_last_user) g_client.ClearQueue();
  }
  if (!LoginAttempt::Link(c.ticket)) return false;
  if (!g_client.Connect(c.user, c.password, c.address, vaskel::DEFAULT_PORT)) return false;
  std::lock_guard<std::mutex> hold(s_connect_lock);
  s_last_address = c.address;
  s_last_user = c.user;
  return true;
}

void ConnectThread(void* user) {
  std::unique_ptr<ConnectStart> c(static_cast<ConnectStart*>(user));
  // The last login's server answered for itself: a new login (to another
  // server, or the demo, which has none) shows only its own version.
  ForgetServerVersion();
  VThread::SleepMs(kConnectPauseMs);
  // Every attempt, the demo too, begins with the last link closed: what the
  // client reports from here on (a loss, a message, a value) is never an old
  // login's, and the old server no longer counts that login.
  if (!CloseLink(c->ticket)) return;
  if (c->address == kDemoAddress) {
    StartDemo(c->ticket);
    return;
  }
  const bool connected = LoginToServer(*c);
  WipeText(c->password);
  if (!connected) {
    LoginAttempt::ConnectFailed(c->ticket);
    return;
  }
  if (!DescriptionWait::Wait(c->ticket)) CloseLink(c->ticket);
}

// The wait of a reload whose attempt had no thread waiting any more.
void ReloadWaitThread(void* user) {
  const auto ticket = LoginAttempt::Ticket(reinterpret_cast<uintptr_t>(user));
  if (!DescriptionWait::Wait(ticket)) CloseLink(ticket);
}

bool SendThreadRuns() {
  const int flags = g_client.GetFlags();
  return (flags & vaskel::FLAG_AUTHENTICATED) && !(flags & vaskel::FLAG_SEND_ENDED);
}

struct EndStart {
  LoginAttempt::Ticket ticket;
  std::vector<GLWindow*> destroyed;
  bool showLogin;
};

// The end of every login: the windows the flow destroyed are gone, the last
// changes their destruction queued have left, the client is closed, and the
// tree is freed by whoever takes it. No new attempt begins meanwhile.
void EndLoginThread(void* user) {
  std::unique_ptr<EndStart> end(static_cast<EndStart*>(user));
  if (!WaitWindowsGone(std::move(end->destroyed))) return;
  if (SendThreadRuns()) g_client.WaitQueueEmpty(kQueueDrainMs);
  if (!CloseLink(end->ticket)) return;
  FreeInterfaceTree();
  LoginAttempt::Cleared(end->ticket);
  if (end->showLogin && !IsShuttingDown()) ShowLoginScreen();
}

void StartEndOfLogin(GLWindow* keep, bool showLogin) {
  auto* end = new EndStart{0, {}, showLogin};
  end->destroyed = LoginAttempt::Logout(keep, &end->ticket);
  if (StartWorker(EndLoginThread, end)) return;
  // Without its worker the login could never end: it says so, and the
  // answer tries the ending again (the link and the tree go with it).
  const LoginAttempt::Ticket ticket = end->ticket;
  delete end;
  LoginAttempt::EndingNotStarted(ticket);
}

struct LostStart {
  LoginAttempt::Ticket ticket;
  const char16_t* text;  // the box's, which says why the link ended
};

void ConnectionLostThread(void* user) {
  std::unique_ptr<LostStart> lost(static_cast<LostStart*>(user));
  // The queue stays for the next login to the same place.
  if (CloseLink(lost->ticket)) LoginAttempt::ShowLost(lost->ticket, lost->text);
}

void StartConnectionLost(LoginAttempt::Ticket ticket, const char16_t* text) {
  auto* lost = new LostStart{ticket, text};
  if (StartWorker(ConnectionLostThread, lost)) return;
  delete lost;
  // Without its worker the box comes at once (the client's thread cannot
  // close its own link): its answer's ending closes the link.
  LoginAttempt::ShowLost(ticket, text);
}

}  // namespace

void StartLogin(VTagDocument* settings) {
  VTagDocument doc;
  if (settings) doc = *settings;
  const AppSettings options = ReadSettings(doc);
  ApplySettings(options);
  if (options.show_login) {
    ShowLoginScreen();
    return;
  }
  LoginList logins;
  if (!ReadLoginFile(g_user_folder + kLoginFileName, &logins)) {
    ShowLoginAndNotice(u"Connection", u"Connection settings not saved");
    return;
  }
  if (logins.empty() || !logins.front()->m_save_settings || !logins.front()->m_save_psw) {
    ShowLoginScreen();
    return;
  }
  std::string user, password, address;
  if (ReadSavedLogin(logins, &user, &password, &address))
    RequestConnect(user.c_str(), password.c_str(), address.c_str());
  else
    ShowLoginScreen();
  WipeText(password);
}

void OnWelcomeClosed(GLWindow* window, void* settings) {
  auto* welcome = static_cast<ZVWWelcome*>(window);
  ZVWWelcome* expected = welcome;
  g_welcome_window.compare_exchange_strong(expected, nullptr);
  const int choice = welcome->GetChoice();
  if (choice == WELCOME_NONE || IsShuttingDown()) return;
  // No sleep, file or browser under the window manager's lock: a worker acts.
  auto* c = new WelcomeChoice{choice, static_cast<VTagDocument*>(settings)};
  if (!StartWorker(WelcomeChoiceThread, c)) delete c;
}

void LoadSettingsAndLogin() {
  VTagDocument doc = LoadSettingsDocument(g_user_folder + kSettingsFileName);
  StartLogin(&doc);
}

void OnLoginConnect(const char16_t* user, const char16_t* password, const char16_t* address) {
  std::string p = VSystem::WideToUtf8String(password);
  RequestConnect(VSystem::WideToUtf8String(user).c_str(), p.c_str(),
                 VSystem::WideToUtf8String(address).c_str());
  WipeText(p);
}

void RequestConnect(const char* user, const char* password, const char* address) {
  const std::string a = VSystem::Trim(Text(address));
  const std::string u = VSystem::Trim(Text(user));
  if (a.empty()) {
    ShowBox(BoxShape::kAcknowledge, u"Login", u"insert a correct connection address");
    return;
  }
  if (u.empty()) {
    ShowBox(BoxShape::kAcknowledge, u"Login", u"insert a correct user name");
    return;
  }
  if (!password || !*password) {
    ShowBox(BoxShape::kAcknowledge, u"Login", u"insert a correct password");
    return;
  }
  const LoginAttempt::Ticket ticket = LoginAttempt::Request();
  if (!ticket) return;
  auto* start = new ConnectStart{ticket, u, password, a};
  if (StartWorker(ConnectThread, start)) return;
  delete start;
  LoginAttempt::ConnectFailed(ticket);
}

void ShowLoginAgain(GLWindow*, void*) {
  if (IsShuttingDown() || LoginScreenStands()) return;
  ShowLoginScreen();
}

void HandleConnectResult(vskZorClient* client, bool ok, const char16_t* text) {
  g_demo_mode = 0;
  const LoginAttempt::Ticket ticket = LoginAttempt::Linked();
  if (!ok) {
    LoginAttempt::Refused(ticket, text);
    return;
  }
  if (!LoginAttempt::Accepted(ticket)) return;
  client->Send_GetUvoVersion(false);
  client->Send_GetData(vaskel::DATA_ID_INTERFACE, false);
}

void HandleServerMessage(vskZorClient*, const char16_t* text, int level) {
  LoginAttempt::ServerMessage(LoginAttempt::Linked(), text, level);
}

void HandleServerShutdown(vskZorClient*) {
  // The client reports no loss after a shutdown: the lost-connection path
  // follows from here, and its box, which covers the notice, names the
  // shutdown.
  const LoginAttempt::Ticket ticket = LoginAttempt::Linked();
  if (LoginAttempt::Shutdown(ticket)) StartConnectionLost(ticket, kShutdownText);
}

void HandleConnectionLost(vskZorClient*) {
  const LoginAttempt::Ticket ticket = LoginAttempt::Linked();
  if (LoginAttempt::LostLink(ticket)) StartConnectionLost(ticket, kLostText);
}

void HandleReloadInterface(vskZorClient* client) {
  const LoginAttempt::Ticket ticket = LoginAttempt::Linked();
  std::vector<GLWindow*> destroyed;
  // An attempt that has ended (lost, logged out) has nothing to reload, and
  // nothing would follow to take a notice away.
  if (!LoginAttempt::Reload(ticket, &destroyed)) return;
  if (!WaitWindowsGone(std::move(destroyed))) return;
  FreeInterfaceTree();
  bool startWaiter = false;
  const unsigned asked = LoginAttempt::AskAgain(ticket, &startWaiter);
  if (!asked) return;
  // The new description is waited for as a login's first one, on a worker:
  // the receive thread must go on to receive it. Without one the wait could
  // never end: the attempt ends at once, and the next connect closes the link
  // (the receive thread cannot close its own).
  if (startWaiter && !StartWorker(ReloadWaitThread, reinterpret_cast<void*>(uintptr_t(ticket)))) {
    LoginAttempt::GiveUp(ticket, asked);
    return;
  }
  client->Send_GetData(vaskel::DATA_ID_INTERFACE, false);
}

void HandleServerVersion(vskZorClient*, const char16_t* text) {
  std::lock_guard<std::mutex> hold(s_title_lock);
  if (!text || !*text || s_title_set) return;
  s_title_set = true;
  std::u16string line(g_title);
  s_client_length = line.size();
  line += u" - ";
  line += text;
  if (line.size() > size_t(TITLE_CAPACITY - 1)) {
    line.resize(TITLE_CAPACITY - 1);
    // A cut never leaves half a surrogate pair.
    if (line.back() >= 0xD800 && line.back() <= 0xDBFF) line.pop_back();
  }
  std::copy(line.begin(), line.end(), g_title);
  g_title[line.size()] = 0;
}

void HandleParameterValue(vskZorClient* client, const int* sid, const char* bytes, int length) {
  if (LoginAttempt::Linked()) UIDataPoint::OnServerValue(client, sid, bytes, length);
}

void HandleParameterChange(vskZorClient* client, const int* sid, const char* bytes, int length) {
  if (LoginAttempt::Linked()) UIDataPoint::OnServerChange(client, sid, bytes, length);
}

void ForgetServerVersion() {
  std::lock_guard<std::mutex> hold(s_title_lock);
  if (s_title_set) g_title[s_client_length] = 0;
  s_title_set = false;
}

std::u16string TitleText() {
  std::lock_guard<std::mutex> hold(s_title_lock);
  return std::u16string(g_title);
}

void LogoutToLogin(GLWindow* window, void*) {
  if (IsShuttingDown()) return;
  StartEndOfLogin(window, true);
}

void Logout() {
  if (ScreenAlive(g_login_window) || ScreenAlive(g_login_keyboard)) return;
  if (WithScreen(g_welcome_window, [](ZVWWelcome*) {})) return;
  StartEndOfLogin(nullptr, false);
}
