// How the client logs in and what it does with everything the server
// connection reports: the login decision, the connect worker, the client's
// callbacks, and the flows that end a login (logout, a lost connection) or
// renew its interface (reload).
//
// Where a login stands and what it shows is the login attempt's alone
// (LoginAttempt): each entry point here is one of its transitions, plus the
// work that must not run under the window manager's lock (connecting,
// closing, waiting, freeing the tree), done for the attempt's ticket.
//
// Threads: StartLogin runs on the main thread or a worker, never under the
// window manager's lock; RequestConnect runs on any thread, also under that
// lock (it never waits: the connect is a worker's). Neither sleeps. The client's
// callbacks run on the client's threads and only request windows; the
// connection-lost handler hands its work to a worker, and the reload handler
// its wait for the new description. Destroy callbacks
// (OnWelcomeClosed, ShowLoginAgain, LogoutToLogin) run on the render thread
// under the window manager's lock: they only request windows and start
// workers. Connect and Close run only on workers and at shutdown, under
// g_app_lock.
#pragma once

#include "framework/gl/GLWindow.h"

#include <string>

class VTagDocument;
namespace vaskel {
class vskZorClient;
}

// Settings of the demo login (never checked or sent anywhere) and of the
// product page.
extern std::string g_demo_user;
extern std::string g_demo_password;
constexpr const char* kDemoAddress = "demo";

// The login decision on a settings document positioned inside "settings".
void StartLogin(VTagDocument* settings);
// Destroy callback of the welcome window (user: the settings document).
void OnWelcomeClosed(GLWindow* window, void* settings);
void LoadSettingsAndLogin();
// At most one keyboard and one login window: checked and made in one hold
// of the window manager's lock, from any thread.
void ShowLoginScreen();
void OnLoginConnect(const char16_t* user, const char16_t* password, const char16_t* address);
// Address and user are trimmed, the password is taken as given. Taken only
// while the login attempt takes a connect (LoginAttempt): then the last
// attempt's boxes go without their follow-ups, and a worker closes the last
// link and connects.
void RequestConnect(const char* user, const char* password, const char* address);
// Destroy callback of "Connection failed": a login screen where none stands
// (its windows take a connect already: the attempt has ended).
void ShowLoginAgain(GLWindow* window, void* user);

void HandleConnectResult(vaskel::vskZorClient* client, bool ok, const char16_t* text);
void HandleServerMessage(vaskel::vskZorClient* client, const char16_t* text, int level);
void HandleServerShutdown(vaskel::vskZorClient* client);
void HandleReloadInterface(vaskel::vskZorClient* client);
void HandleConnectionLost(vaskel::vskZorClient* client);
void HandleServerVersion(vaskel::vskZorClient* client, const char16_t* text);
// The server's parameter values and changes, handed to the data points only
// while a login attempt owns the link: an old link's last values never reach
// the points of a newer login or of the demo.
void HandleParameterValue(vaskel::vskZorClient* client, const int* sid, const char* bytes, int length);
void HandleParameterChange(vaskel::vskZorClient* client, const int* sid, const char* bytes, int length);

// Destroy callback of the box that ends a login (window: that box, whose
// subtree is kept): every other window goes, then a worker waits until they
// are gone, lets the queue drain, closes, frees the tree and shows the login
// screen. Without a worker for it (or for a lost link's close) the login
// still ends with a box whose answer runs this flow: "Connection failed"
// after a logout, the lost link's own box at once.
void LogoutToLogin(GLWindow* window, void* user);
void Logout();

// The version line drops the server's part and takes the next server's
// version again: at a new start (ComputeLayout wrote the line) and at each
// login.
void ForgetServerVersion();
// The version line with the server's version appended, read under its lock.
std::u16string TitleText();
