#include "app/BuildInterface.h"

#include "app/AppBoxes.h"
#include "app/AppFlow.h"
#include "app/AppScreens.h"
#include "app/LoginFlow.h"
#include "app/ZVWSettings.h"
#include "app/ZVMSettings.h"
#include "app/ZVMenu.h"
#include "base/VThread.h"
#include "model/ParseInterface.h"
#include "model/UIRecords.h"
#include "widgets/ZVLayout.h"
#include "widgets/ZVMessageBox.h"

#include <string>

namespace {

constexpr int kBoxPauseMs = 80;  // the box's new text is drawn before the parse

// A failed description: with the login windows still there the user can try
// again; without them (a reload) the box leads to the login screen.
void DescriptionFailed(const char16_t* text) {
  DestroyScreen(g_progress_box);
  const bool loginShown = ScreenAlive(g_login_keyboard) || ScreenAlive(g_login_window);
  ShowBox(BoxShape::kAcknowledge, u"Connection", text, loginShown ? nullptr : LogoutToLogin);
  EnableLoginWindows(true);
}

void OpenMainScreen(UIMenuRecord* tree) {
  GLWindowLock hold;
  if (IsShuttingDown()) return;
  auto* button = new ZVMSettings();
  button->SetOnClick(OnSettingsButtonMouseClick, nullptr);
  button->SetOnPointerClick(OnSettingsButtonClick, nullptr);
  g_settings_button = button;
  g_main_menu = new ZVMenu(g_menu_cell_width, g_screen_height,
                           (g_screen_width - g_menu_cell_width) / 2, 0, tree, true);
}

}  // namespace

void BuildInterface(const char* text) {
  WithScreen(g_progress_box, [](ZVMessageBox* box) { box->SetText(u"building user interface..."); });
  VThread::SleepMs(kBoxPauseMs);
  if (IsShuttingDown()) return;
  UIMenuRecord* tree = ParseInterface(text ? text : "");
  DestroyScreen(g_progress_box);
  if (!tree) {
    ShowBox(BoxShape::kAcknowledge, u"uvo remote", u"errore dati interfccia", LogoutToLogin);
    return;
  }
  UIMenuRecord* none = nullptr;
  if (IsShuttingDown() || !g_interface.compare_exchange_strong(none, tree)) {
    FreeInterface(tree);
    return;
  }
  OpenMainScreen(tree);
}

void HandleInterfaceData(vaskel::vskZorClient*, int id, const char* data, int length) {
  EndDescriptionWait();
  // Only a login or reload waits for a description: with a tree in place a
  // data item (also a second description) changes nothing.
  if (IsShuttingDown() || g_interface.load()) return;
  if (!data || length <= 0) {
    DescriptionFailed(u"Interface data corrupted");
    return;
  }
  if (id != 1) {
    DescriptionFailed(u"Interface data uknown error");
    return;
  }
  DestroyLoginWindows();
  const std::string text(data, size_t(length));
  BuildInterface(text.c_str());
}

void OnSettingsButtonClick(GLWindow*, int, const GLPoint*, void*) { OpenSettings(); }

void OnSettingsButtonMouseClick(GLWindow*, int button, const GLPoint*, int, void*) {
  if (button == GLW_BUTTON_LEFT) OpenSettings();
}
