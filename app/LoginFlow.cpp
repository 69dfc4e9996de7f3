#include "app/LoginFlow.h"

#include "app/AppBoxes.h"
#include "app/AppFlow.h"
#include "app/AppFolders.h"
#include "app/AppScreens.h"
#include "app/AppSettings.h"
#include "app/BuildInterface.h"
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


#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using vaskel::g_client;
using vaskel::vskZorClient;

std::atomic<int> g_description_wait_ms{60000};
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

std::atomic<bool> s_connecting{false};            // a connect worker runs
std::atomic<bool> s_awaiting_description{false};  // logged in, no description yet

std::mutex s_title_lock;
bool s_title_set = false;   // under s_title_lock
size_t s_client_length = 0;  // of the line before the server's part; under s_title_lock

constexpr int kConnectPauseMs = 80;  // the progress box is drawn before the connect
constexpr int kQueueDrainMs = 1000;
constexpr int kPollMs = 20;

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

// The worker's last act. It counts as finished before its box shows: a
// request made once the failure is on screen starts a worker of its own. Its
// progress box goes first, so that such a request makes a box of its own
// (ShowBox shows nothing once the program is ending).
void ConnectFailed() {
  DestroyScreen(g_progress_box);
  s_connecting = false;
  ShowBox(BoxShape::kAcknowledge, u"Connection", u"Connection failed", ShowLoginAgain);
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

// The wait for the description ends the login, unless its tree stands by
// now: a description that comes later (or is being built) opens nothing.
bool GiveUpDescription() {
  GLWindowLock hold;
  if (g_interface.load()) return false;
  s_awaiting_description = false;
  LoginSession::End();
  return true;
}

// True once the description came (or the login ended); false when the wait
// gave the login up. The wait is for progress, not for the whole: a server may
// send a description of any length at any pace, so every byte of it renews the
// wait, and only a wait without one gives up. Whole messages (heartbeats,
// replies) renew nothing: a server that never answers still ends the login.
bool WaitForDescription() {
  const auto wait = std::chrono::milliseconds(g_description_wait_ms.load());
  uint64_t progress = g_client.PartialMessageBytes();
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (s_awaiting_description.load()) {
    if (IsShuttingDown()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (const uint64_t seen = g_client.PartialMessageBytes(); seen != progress) {
      progress = seen;
      deadline = now + wait;
    }
    if (now >= deadline) return !GiveUpDescription();
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return true;
}

bool LoginToServer(const std::string& user, const std::string& password, const std::string& address) {
  std::lock_guard<std::mutex> app(g_app_lock);
  if (IsShuttingDown()) return false;
  {
    // What was queued for one installation or user never reaches another.
    std::lock_guard<std::mutex> hold(s_connect_lock);
    if (address != s_last_address || user != s_last_user) g_client.ClearQueue();
  }
  s_awaiting_description = true;
  // Before the connect: its description can come before Connect returns.
  LoginSession::Begin();
  if (!g_client.Connect(user, password, address, vaskel::DEFAULT_PORT)) {
    s_awaiting_description = false;
    LoginSession::End();
    return false;
  }
  std::lock_guard<std::mutex> hold(s_connect_lock);
  s_last_address = address;
  s_last_user = user;
  return true;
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
  const bool ok = LoginToServer(user, password, address);
  WipeText(password);
  if (ok && WaitForDescription()) {
    s_connecting = false;
    return;
  }
  if (ok) {
    // A server that never sends the description ends the login like a failed one.
    std::lock_guard<std::mutex> app(g_app_lock);
    if (!IsShuttingDown()) g_client.Close();
  }
  ConnectFailed();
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

void ConnectionLostThread(void*) {
  {
    std::lock_guard<std::mutex> app(g_app_lock);
    if (IsShuttingDown()) return;
    g_client.Close();  // the queue stays for the next login to the same place
  }
  ShowBox(BoxShape::kAcknowledge, u"Server", u"Connection lost\nOk to login", LogoutToLogin);
}

void StartConnectionLost() {
  s_awaiting_description = false;
  {
    // One hold with the reload's own: its notice goes, or never shows.
    GLWindowLock hold;
    LoginSession::End();
    DestroyScreen(g_reload_box);
  }
  StartWorker(ConnectionLostThread, nullptr);
}

}  // namespace

void EndDescriptionWait() { s_awaiting_description = false; }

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
    client->Send_GetData(1, false);
    return;
  }
  DestroyScreen(g_progress_box);
  ShowBox(BoxShape::kAcknowledge, u"Connection", text);
  EnableLoginWindows(true);
}

void HandleServerMessage(vskZorClient*, const char16_t* text, int level) {
  ShowServerMessage(text, level);
}

void HandleServerShutdown(vskZorClient*) {
  ShowBox(BoxShape::kNotice, u"Server", u"Server shutdown");
  // The client reports no loss after a shutdown: the lost-connection path
  // follows from here.
  StartConnectionLost();
}

void HandleConnectionLost(vskZorClient*) { StartConnectionLost(); }

void HandleReloadInterface(vskZorClient* client) {
  std::vector<GLWindow*> destroyed;
  {
    // A login that has ended (lost, logged out) has nothing to reload, and
    // nothing would follow to take a notice away.
    GLWindowLock hold;
    if (!LoginSession::Current()) return;
    ZVMessageBox* box = ShowBox(BoxShape::kNotice, u"Server", u"Reloading interface");
    if (!box) return;
    destroyed = DestroyWindowsExcept(box);
    ForgetScreens();
    // It stays until the new menu stands, the description fails or the login ends.
    g_reload_box = box;
  }
  if (!WaitWindowsGone(std::move(destroyed))) return;
  FreeInterfaceTree();
  client->Send_GetData(1, false);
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
