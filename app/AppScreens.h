// The screens the flows know by name, and the interface tree they stand on.
//
// Threads: every pointer is an atomic, written by the flows on whichever
// thread they run. Off the render thread a screen is touched only under the
// window manager's lock after GLIsWindow (WithScreen); a flow that destroys a
// screen clears its pointer. The tree is taken by atomic exchange, so exactly
// one flow frees it.
#pragma once

#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"

#include <atomic>

class ZVWWelcome;
class ZVMenu;
class ZVMSettings;
struct UIMenuRecord;

extern std::atomic<GLWindow*> g_login_keyboard;     // the login screen's keyboard
extern std::atomic<GLWindow*> g_login_window;       // the login window
extern std::atomic<ZVWWelcome*> g_welcome_window;
extern std::atomic<GLWindow*> g_settings_window;
extern std::atomic<ZVMenu*> g_main_menu;
extern std::atomic<ZVMSettings*> g_settings_button;
// Root of the current interface tree; null when there is none.
extern std::atomic<UIMenuRecord*> g_interface;
// Window transitions flip instead of sliding (the "win_fx" setting).
extern std::atomic<bool> g_win_fx;

// Runs use(window) under the window manager's lock when the screen lives.
template <typename T, typename Use>
bool WithScreen(std::atomic<T*>& slot, Use use) {
  GLWindowLock hold;
  T* window = slot.load();
  if (!window || !GLIsWindow(window)) return false;
  use(window);
  return true;
}

// Destroys the screen when it lives and clears its pointer.
template <typename T>
void DestroyScreen(std::atomic<T*>& slot) {
  GLWindowLock hold;
  T* window = slot.exchange(nullptr);
  if (window && GLIsWindow(window)) window->Destroy();
}

bool ScreenAlive(std::atomic<GLWindow*>& slot);
// Clears every screen pointer (the windows were destroyed as a whole).
void ForgetScreens();
// Frees the tree when this caller is the one that takes it.
void FreeInterfaceTree();

// The login keyboard or window lives and is not being destroyed.
bool LoginScreenStands();
// Enabling the login windows: the keyboard, then the login window.
void EnableLoginWindows(bool enabled);
// Destroys the login keyboard and window and clears their pointers.
void DestroyLoginWindows();
