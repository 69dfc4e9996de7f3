#include "app/LoginFlow.h"

#include "app/AppBoxes.h"
#include "app/AppFlow.h"
#include "app/AppFolders.h"
#include "app/AppScreens.h"
#include "app/AppSettings.h"
#include "app/BuildInterface.h"
#include "app/DescriptionWait.h"
#include "app/LoginEntry.h"
#include "app/LoginSession.h"
#include "app/ProductPage.h"
#include "app/ZVWWelcome.h"
#include "base/VSystem.h"
#include "base/VTagDocument.h"
#include "base/VThread.h"
#include "model/UIDataPoint.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVMessageBox.h"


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

// The strings of the pending connect, and the address and user of the last
// login that succeeded; under s_connect_lock.
std::mutex s_connect_lock;
std::string g_connect_user;
std::string g_connect_password;
std::string g_connect_address;
std::string s_last_address;
std::string s_last_user;

std::atomic<bool> s_connecting{false};  // a connect worker runs

// The boxes that told how the last attempt ended (the client's reason,
// "Connection failed"); a new attempt takes them away unacknowledged, so that
// an old OK never opens a login screen over the new login. Under the window
// manager's lock, with the count of attempts begun.
std::vector<GLWindow*> s_failure_boxes;
unsigned s_attempts = 0;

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

// Takes a failure box of the last attempt away without its callback.
void Dismiss(GLWindow* box) {
  if (!GLIsWindow(box)) return;
  box->SetOnDestroy(nullptr, nullptr);
  box->Destroy();
}

// A new attempt begins: the last one's failure boxes go.
void BeginAttempt() {
  GLWindowLock hold;
  ++s_attempts;
  for (GLWindow* box : s_failure_boxes) Dismiss(box);
  s_failure_boxes.clear();
}

// Destroy callbacks of the failure boxes (render thread, the lock held): a
// box is forgotten as it goes, so that a later window at its address is
// never taken for it. "Connection failed" leads back to the login screen.
void FailureBoxClosed(GLWindow* box, void*) {
  s_failure_boxes.erase(std::remove(s_failure_boxes.begin(), s_failure_boxes.end(), box),
                        s_failure_boxes.end());
}

void ConnectFailedClosed(GLWindow* box, void*) {
  FailureBoxClosed(box, nullptr);
  ShowLoginAgain(box, nullptr);
}

// A box that tells how the attempt failed, kept for the next attempt to take
// away; unless a new attempt began while it was being made (a request can
// come from inside its making, on the render thread): then it goes at once,
// before any frame shows it. The caller holds the window manager's lock.
void ShowFailureBox(const char16_t* text, bool leadsBack) {
  const unsigned attempt = s_attempts;
  ZVMessageBox* box =
      ShowBox(BoxShape::kAcknowledge, u"Connection", text, leadsBack ? ConnectFailedClosed : FailureBoxClosed);
  if (!box) return;
  if (s_attempts != attempt) {
    Dismiss(box);
    return;
  }
  s_failure_boxes.push_back(box);
}

// "Connection failed", leading back to the login screen. For the connect
// worker it is its last act: the worker counts as finished in the hold that
// makes the box, so that a request taken from then on starts a worker of its
// own and takes the box away.
void ConnectFailed(bool workerEnds) {
  GLWindowLock hold;
  if (workerEnds) s_connecting = false;
  ShowFailureBox(u"Connection failed", true);
}

// A login whose description never came (at its start or after a reload)
// ends like a failed one: the box leads back and the link closes. The box
// comes first: what the login showed went as it ended, and the screen must
// not stand empty while the link closes (a new connect waits for the close).
void EndUnansweredLogin(bool workerEnds) {
  ConnectFailed(workerEnds);
  std::lock_guard<std::mutex> app(g_app_lock);
  if (!IsShuttingDown()) g_client.Close();
}

void StartDemo() {
  g_demo_mode = 1;
  const LoginSession::Ticket ticket = LoginSession::Begin();
  DestroyLoginWindows();
  ApplySettings(LoadSettingsFile(g_user_folder + kSettingsFileName));
  VTagDocument demo;
  demo.LoadText(g_data_folder + "demo.xml");  // a missing file fails in the parse
  BuildInterface(demo.CStr(), ticket);
}

// The login's ticket; 0 when it failed.
LoginSession::Ticket LoginToServer(const std::string& user, const std::string& password,
                                   const std::string& address) {
  std::lock_guard<std::mutex> app(g_app_lock);
  if (IsShuttingDown()) return 0;
  {
    // What was queued for one installation or user never reaches another.
    std::lock_guard<std::mutex> hold(s_connect_lock);
    if (address != s_last_address || user != s_last_user) g_client.ClearQueue();
  }
  // Before the connect: its description can come before Connect returns.
  const LoginSession::Ticket ticket = LoginSession::Begin();
  DescriptionWait::Ask(ticket);  // this worker waits
  if (!g_client.Connect(user, password, address, vaskel::DEFAULT_PORT)) {
    DescriptionWait::Stop(ticket);
    LoginSession::End();
    return 0;
  }
  std::lock_guard<std::mutex> hold(s_connect_lock);
  s_last_address = address;
  s_last_user = user;
  return ticket;
}

void ConnectThread(void*) {
  // The last login's server answered for itself: a new login (to another
  // server, or the demo, which has none) shows only its own version.
  ForgetServerVersion();
  VThread::SleepMs(kConnectPauseMs);
  std::string user, password, address;
  {
    std::lock_guard<std::mutex> hold(s_connect_lock);
    user = g_connect_user;
    password = g_connect_password;
    address = g_connect_address;
    WipeText(g_connect_password);
  }
  if (address == kDemoAddress) {
    WipeText(password);
    StartDemo();
    s_connecting = false;
    return;
  }
  const LoginSession::Ticket ticket = LoginToServer(user, password, address);
  WipeText(password);
  if (!ticket) {
    ConnectFailed(true);
    return;
  }
  if (DescriptionWait::Wait(ticket)) {
    s_connecting = false;
    return;
  }
  EndUnansweredLogin(true);
}

// The wait of a reload whose login had no thread waiting any more.
void ReloadWaitThread(void* user) {
  const auto ticket = LoginSession::Ticket(reinterpret_cast<uintptr_t>(user));
  if (!DescriptionWait::Wait(ticket)) EndUnansweredLogin(false);
}

bool SendThreadRuns() {
  const int flags = g_client.GetFlags();
  return (flags & vaskel::FLAG_AUTHENTICATED) && !(flags & vaskel::FLAG_SEND_ENDED);
}

// The end of every login: the windows the flow destroyed are gone, the last
// changes their destruction queued have left, the client is closed, and the
// tree is freed by whoever takes it.
void EndLogin(std::vector<GLWindow*> destroyed, bool showLogin) {
  if (!WaitWindowsGone(std::move(destroyed))) return;
  if (SendThreadRuns()) g_client.WaitQueueEmpty(kQueueDrainMs);
  {
    std::lock_guard<std::mutex> app(g_app_lock);
    if (IsShuttingDown()) return;
    g_client.Close();
  }
  FreeInterfaceTree();
  if (showLogin && !IsShuttingDown()) ShowLoginScreen();
}

void LogoutThread(void* user) {
  std::unique_ptr<std::vector<GLWindow*>> destroyed(static_cast<std::vector<GLWindow*>*>(user));
  EndLogin(std::move(*destroyed), true);
}

void FreeInterfaceThread(void* user) {
  std::unique_ptr<std::vector<GLWindow*>> destroyed(static_cast<std::vector<GLWindow*>*>(user));
  EndLogin(std::move(*destroyed), false);
}

void StartEndOfLogin(GLWindow* keep, AppWorkerEntry entry) {
  std::vector<GLWindow*>* destroyed;
  {
    // One hold: a tree built meanwhile has its menu among these windows, or
    // is never published.
    GLWindowLock hold;
    LoginSession::End();
    destroyed = new std::vector<GLWindow*>(DestroyWindowsExcept(keep));
  }
  ForgetScreens();
  if (!StartWorker(entry, destroyed)) delete destroyed;
}

// user: the box's text, which says why the link ended.
void ConnectionLostThread(void* user) {
  {
    std::lock_guard<std::mutex> app(g_app_lock);
    if (IsShuttingDown()) return;
    g_client.Close();  // the queue stays for the next login to the same place
  }
  ShowBox(BoxShape::kAcknowledge, u"Server", static_cast<const char16_t*>(user), LogoutToLogin);
}

void StartConnectionLost(const char16_t* text) {
  LoginSession::End();
  StartWorker(ConnectionLostThread, const_cast<char16_t*>(text));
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
  bool idle = false;
  if (!s_connecting.compare_exchange_strong(idle, true)) return;
  BeginAttempt();
  EnableLoginWindows(false);
  if (!WithScreen(g_progress_box, [](ZVMessageBox* box) { box->SetText(u"Connecting..."); }))
    g_progress_box = ShowBox(BoxShape::kProgress, u"Login", u"Connecting...");
  {
    std::lock_guard<std::mutex> hold(s_connect_lock);
    g_connect_user = u;
    g_connect_password = password;
    g_connect_address = a;
  }
  if (!StartWorker(ConnectThread, nullptr)) s_connecting = false;
}

void ShowLoginAgain(GLWindow*, void*) {
  if (IsShuttingDown()) return;
  if (ScreenAlive(g_login_keyboard) || ScreenAlive(g_login_window))
    EnableLoginWindows(true);
  else
    ShowLoginScreen();
}

void HandleConnectResult(vskZorClient* client, bool ok, const char16_t* text) {
  g_demo_mode = 0;
  if (ok) {
    client->Send_GetUvoVersion(false);
    client->Send_GetData(vaskel::DATA_ID_INTERFACE, false);
    return;
  }
  DestroyScreen(g_progress_box);
  {
    GLWindowLock hold;
    ShowFailureBox(text, false);
  }
  EnableLoginWindows(true);
}

void HandleServerMessage(vskZorClient*, const char16_t* text, int level) {
  ShowServerMessage(text, level);
}

void HandleServerShutdown(vskZorClient*) {
  ShowBox(BoxShape::kNotice, u"Server", u"Server shutdown");
  // The client reports no loss after a shutdown: the lost-connection path
  // follows from here, and its box, which covers the notice, names the
  // shutdown.
  StartConnectionLost(kShutdownText);
}

void HandleConnectionLost(vskZorClient*) { StartConnectionLost(kLostText); }

void HandleReloadInterface(vskZorClient* client) {
  std::vector<GLWindow*> destroyed;
  LoginSession::Ticket ticket;
  {
    // A login that has ended (lost, logged out) has nothing to reload, and
    // nothing would follow to take a notice away.
    GLWindowLock hold;
    ticket = LoginSession::Current();
    if (!ticket) return;
    ZVMessageBox* box = ShowBox(BoxShape::kNotice, u"Server", u"Reloading interface");
    if (!box) return;
    destroyed = DestroyWindowsExcept(box);
    ForgetScreens();
    // It stays until the new menu stands, the description fails or the login ends.
    g_reload_box = box;
  }
  if (!WaitWindowsGone(std::move(destroyed))) return;
  FreeInterfaceTree();
  // The new description is waited for as a login's first one, on a worker:
  // the receive thread must go on to receive it.
  if (DescriptionWait::Ask(ticket) &&
      !StartWorker(ReloadWaitThread, reinterpret_cast<void*>(uintptr_t(ticket))))
    DescriptionWait::Stop(ticket);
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
  StartEndOfLogin(window, LogoutThread);
}

void Logout() {
  if (ScreenAlive(g_login_window) || ScreenAlive(g_login_keyboard)) return;
  if (WithScreen(g_welcome_window, [](ZVWWelcome*) {})) return;
  StartEndOfLogin(nullptr, FreeInterfaceThread);
}
