// The login screen: the one place every flow that ends a login reaches: the
// on-screen keyboard across the bottom and the login window centred in the
// space above it. Alone in its file so that the flows' tests may count the
// arrivals with a ShowLoginScreen of their own.
#include "app/AppFlow.h"
#include "app/AppScreens.h"
#include "app/LoginAttempt.h"
#include "app/LoginFlow.h"
#include "app/ZVLogIn.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/text/ZVVKeyboard.h"

namespace {

void ConnectFromLoginWindow(const char16_t* user, const char16_t* password,
                            const char16_t* address, void*) {
  OnLoginConnect(user, password, address);
}

}  // namespace

void ShowLoginScreen() {
  // Two flows ending at once still give one screen: the check and the
  // making are one hold of the lock.
  GLWindowLock hold;
  bool shown = false;
  WithScreen(g_login_window, [&](GLWindow* w) { shown = w->GetState() != GLW_STATE_DESTROY; });
  if (IsShuttingDown() || shown) return;
  g_login_keyboard = new ZVVKeyboard(g_keyboard_width, g_keyboard_height,
                                     (g_screen_width - g_keyboard_width) / 2,
                                     g_screen_height - g_keyboard_height, nullptr);
  auto* login = new ZVLogIn(g_login_width, g_login_height, (g_screen_width - g_login_width) / 2,
                            (g_screen_height - g_keyboard_height - g_login_height) / 2, nullptr);
  login->SetConnectCallback(ConnectFromLoginWindow, nullptr);
  g_login_window = login;
  // It takes a connect only while the login attempt does.
  EnableLoginWindows(LoginAttempt::TakesConnect());
}
