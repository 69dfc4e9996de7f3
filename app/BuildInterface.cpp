#include "app/BuildInterface.h"

#include "app/AppFlow.h"
#include "app/AppScreens.h"
#include "app/ZVWSettings.h"
#include "app/ZVMSettings.h"
#include "app/ZVMenu.h"
#include "base/VThread.h"
#include "model/ParseInterface.h"
#include "model/UIRecords.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "widgets/skin/ZVLayout.h"

#include <string>

namespace {

constexpr int kBoxPauseMs = 80;  // the box's new text is drawn before the parse

// The tree and its screen are published only for the attempt that took the
// description and still stands, in one hold with that check; false leaves
// the tree to the caller. The progress box or reload notice goes in the same
// hold, so that every frame shows the one or the other.
bool OpenMainScreen(UIMenuRecord* tree, LoginAttempt::Ticket ticket) {
  GLWindowLock hold;
  if (g_interface.load() || !LoginAttempt::Opens(ticket)) return false;
  g_interface = tree;
  auto* button = new ZVMSettings();
  button->SetOnClick(OnSettingsButtonMouseClick, nullptr);
  button->SetOnPointerClick(OnSettingsButtonClick, nullptr);
  g_settings_button = button;
  g_main_menu = new ZVMenu(g_menu_cell_width, g_screen_height,
                           (g_screen_width - g_menu_cell_width) / 2, 0, tree, true);
  return true;
}

}  // namespace

void BuildInterface(const char* text, LoginAttempt::Ticket ticket) {
  LoginAttempt::ShowBuilding(ticket);
  VThread::SleepMs(kBoxPauseMs);
  if (IsShuttingDown()) return;
  UIMenuRecord* tree = ParseInterface(text ? text : "");
  if (!tree) {
    LoginAttempt::Unparsed(ticket);
    return;
  }
  // Freed outside the window manager's lock.
  if (!OpenMainScreen(tree, ticket)) FreeInterface(tree);
}

void HandleInterfaceData(vaskel::vskZorClient*, int id, const char* data, int length) {
  // What arrives for an attempt that does not own the link is not taken.
  const LoginAttempt::Ticket ticket = LoginAttempt::Linked();
  if (IsShuttingDown() || !ticket) return;
  const bool empty = !data || length <= 0;
  // Another item is no answer to the attempt's request: it waits on.
  if (id != vaskel::DATA_ID_INTERFACE) {
    LoginAttempt::OtherItem(ticket, empty ? u"Interface data corrupted" : u"Interface data uknown error");
    return;
  }
  if (empty) {
    LoginAttempt::Empty(ticket);
    return;
  }
  // Only an attempt that awaits a description takes one: a second one while
  // the tree stands changes nothing.
  if (!LoginAttempt::TakeDescription(ticket)) return;
  const std::string text(data, size_t(length));
  BuildInterface(text.c_str(), ticket);
}

void OnSettingsButtonClick(GLWindow*, int, const GLPoint*, void*) { OpenSettings(); }

void OnSettingsButtonMouseClick(GLWindow*, int button, const GLPoint*, int, void*) {
  if (button == GLW_BUTTON_LEFT) OpenSettings();
}
