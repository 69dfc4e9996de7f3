#include "app/BuildInterface.h"

#include "app/AppBoxes.h"
#include "app/AppFlow.h"
#include "app/AppScreens.h"
#include "app/DescriptionWait.h"
#include "app/LoginFlow.h"
#include "app/LoginSession.h"
#include "app/ZVWSettings.h"
#include "app/ZVMSettings.h"
#include "app/ZVMenu.h"
#include "base/VThread.h"
#include "model/ParseInterface.h"
#include "model/UIRecords.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVMessageBox.h"

#include <string>

namespace {

constexpr int kBoxPauseMs = 80;  // the box's new text is drawn before the parse

// A failed description: with the login windows still there the user can try
// again; without them (a reload) the box leads to the login screen.
void DescriptionFailed(const char16_t* text) {
  DestroyScreen(g_progress_box);
  DestroyScreen(g_reload_box);
  const bool loginShown = ScreenAlive(g_login_keyboard) || ScreenAlive(g_login_window);
  ShowBox(BoxShape::kAcknowledge, u"Connection", text, loginShown ? nullptr : LogoutToLogin);
  EnableLoginWindows(true);
}

// A data item other than the description: said, and the login goes on.
void ItemFailed(const char16_t* text) {
  DestroyScreen(g_progress_box);
  ShowBox(BoxShape::kAcknowledge, u"Connection", text);
  EnableLoginWindows(true);
}

// The tree and its screen are published only for the login that took the
// description and still stands, in one hold with that check; false leaves
// the tree to the caller. A reload's notice goes in the same hold, so that
// every frame shows the one or the other.
bool OpenMainScreen(UIMenuRecord* tree, LoginSession::Ticket ticket) {
  GLWindowLock hold;
  UIMenuRecord* none = nullptr;
  if (IsShuttingDown() || !LoginSession::Stands(ticket) ||
      !g_interface.compare_exchange_strong(none, tree))
    return false;
  DestroyScreen(g_reload_box);
  auto* button = new ZVMSettings();
  button->SetOnClick(OnSettingsButtonMouseClick, nullptr);
  button->SetOnPointerClick(OnSettingsButtonClick, nullptr);
  g_settings_button = button;
  g_main_menu = new ZVMenu(g_menu_cell_width, g_screen_height,
                           (g_screen_width - g_menu_cell_width) / 2, 0, tree, true);
  return true;
}

}  // namespace

void BuildInterface(const char* text, LoginSession::Ticket ticket) {
  WithScreen(g_progress_box, [](ZVMessageBox* box) { box->SetText(u"building user interface..."); });
  VThread::SleepMs(kBoxPauseMs);
  if (IsShuttingDown()) return;
  UIMenuRecord* tree = ParseInterface(text ? text : "");
  DestroyScreen(g_progress_box);
  if (!tree) {
    GLWindowLock hold;
    if (!LoginSession::Stands(ticket)) return;
    DestroyScreen(g_reload_box);
    ShowBox(BoxShape::kAcknowledge, u"uvo remote", u"errore dati interfccia", LogoutToLogin);
    return;
  }
  // Freed outside the window manager's lock.
  if (!OpenMainScreen(tree, ticket)) FreeInterface(tree);
}

void HandleInterfaceData(vaskel::vskZorClient*, int id, const char* data, int length) {
  // What arrives for a login that is ending (or none) is not taken.
  const LoginSession::Ticket ticket = LoginSession::Current();
  if (IsShuttingDown() || !ticket) return;
  const bool empty = !data || length <= 0;
  // Another item is no answer to the login's request: it waits on.
  if (id != vaskel::DATA_ID_INTERFACE) {
    ItemFailed(empty ? u"Interface data corrupted" : u"Interface data uknown error");
    return;
  }
  DescriptionWait::Stop(ticket);
  // Only a login or reload waits for a description: a second one while the
  // tree stands changes nothing.
  if (g_interface.load()) return;
  if (empty) {
    DescriptionFailed(u"Interface data corrupted");
    return;
  }
  DestroyLoginWindows();
  const std::string text(data, size_t(length));
  BuildInterface(text.c_str(), ticket);
}

void OnSettingsButtonClick(GLWindow*, int, const GLPoint*, void*) { OpenSettings(); }

void OnSettingsButtonMouseClick(GLWindow*, int button, const GLPoint*, int, void*) {
  if (button == GLW_BUTTON_LEFT) OpenSettings();
}
