/*
 * Holds the screens' atomic pointers and reaches the windows through WithScreen and DestroyScreen,
 * which check under the window manager's lock that a window still lives. ForgetScreens clears
 * pointers without destroying anything, and leaves the interface tree, which FreeInterfaceTree
 * takes and frees separately.
 */
#include "app/AppScreens.h"

#include "model/UIRecords.h"

std::atomic<GLWindow*> g_login_keyboard{nullptr};
std::atomic<GLWindow*> g_login_window{nullptr};
std::atomic<ZVWWelcome*> g_welcome_window{nullptr};
std::atomic<GLWindow*> g_settings_window{nullptr};
std::atomic<ZVMenu*> g_main_menu{nullptr};
std::atomic<ZVMSettings*> g_settings_button{nullptr};
std::atomic<UIMenuRecord*> g_interface{nullptr};
std::atomic<bool> g_win_fx{false};

bool ScreenAlive(std::atomic<GLWindow*>& slot) {
  return WithScreen(slot, [](GLWindow*) {});
}

void ForgetScreens() {
  g_login_keyboard = nullptr;
  g_login_window = nullptr;
  g_welcome_window = nullptr;
  g_settings_window = nullptr;
  g_main_menu = nullptr;
  g_settings_button = nullptr;
}

bool LoginScreenStands() {
  bool stands = false;
  // A window marked for destruction can still pass GLIsWindow, so its state is tested too. One
  // standing window is enough.
  auto look = [&stands](GLWindow* w) { stands = stands || w->GetState() != GLW_STATE_DESTROY; };
  WithScreen(g_login_keyboard, look);
  WithScreen(g_login_window, look);
  return stands;
}

void FreeInterfaceTree() { FreeInterface(g_interface.exchange(nullptr)); }

void EnableLoginWindows(bool enabled) {
  WithScreen(g_login_keyboard, [enabled](GLWindow* w) { w->SetEnabled(enabled); });
  WithScreen(g_login_window, [enabled](GLWindow* w) { w->SetEnabled(enabled); });
}

void DestroyLoginWindows() {
  DestroyScreen(g_login_keyboard);
  DestroyScreen(g_login_window);
}
