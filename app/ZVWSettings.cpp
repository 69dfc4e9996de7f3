#include "app/ZVWSettings.h"

#include "app/AppBoxes.h"
#include "app/AppFlow.h"
#include "app/AppFolders.h"
#include "app/AppScreens.h"
#include "app/AppSettings.h"
#include "app/LoginFlow.h"
#include "app/ZVMenu.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/frame/ZVCheckBox.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"

#include <algorithm>

namespace {

constexpr int kButtonWidth = 80;
constexpr int kFirstBoxOffset = -62;  // from the middle, at the normal size
constexpr int kVersionFontPx = 12;

// 1.5 on a screen higher than 640 pixels.
double Scale() { return g_screen_height > 640 ? 1.5 : 1.0; }
int Margin(int width) { return int(width * 0.0625); }
int FirstBoxTop(int height) { return height / 2 + int(Scale() * kFirstBoxOffset); }

}  // namespace

ZVWSettings::ZVWSettings(int width, int height, int x, int y) : ZVWinBase(nullptr) {
  SetTitle(u"SETTINGS");
  CreateEx(width, height, GL_RGBA, false, true, nullptr);
  SetPosition(x, y);
}

ZVWSettings::~ZVWSettings() = default;

ZVButton* ZVWSettings::MakeButton(int x, int y, const char16_t* text) {
  auto* button = new ZVButton(kButtonWidth, x, y, text, this);
  button->SetOnClick(OnButtonClick, this);
  button->SetOnPointerClick(OnButtonPointerClick, this);
  return button;
}

void ZVWSettings::OnCreate(GLWindow* window, GLCamera* camera) {
  ZVWinBase::OnCreate(window, camera);
  const AppSettings options = LoadSettingsFile(g_user_folder + kSettingsFileName);
  int W = 0, H = 0;
  GetSize(&W, &H);
  const double s = Scale();
  const int m = Margin(W);
  int o = FirstBoxTop(H) - H / 2;
  auto box = [&](const char16_t* caption, bool checked) {
    auto* b = new ZVCheckBox(W - m, m, H / 2 + o, caption, ZVCheckBox::STYLE_CHECK, this);
    b->SetChecked(checked);
    o = int(o + s * 30);
    return b;
  };
  m_show_welcome_box = box(u"show welcome", options.show_welcome);
  m_show_login_box = box(u"show login at start", options.show_login);
  m_fahrenheit_box = box(u"fahrenheit unit", options.fahrenheit);
  m_win_fx_box = box(u"windows effects", options.win_fx);

  const int y = int(H - s * 50);
  m_cancel_button = MakeButton(m, y, u"cancel");
  m_save_button = MakeButton(W - m - kButtonWidth, y, u"save");
  m_logout_button = MakeButton(W / 2 - kButtonWidth / 2, y, u"Logout");

  m_version_text.SetFont(g_data_folder + g_font_file, int(s * kVersionFontPx));
  PlaceVersion(TitleText());
}

// Render thread. Right-aligned with the boxes and buttons, in the band
// between the title bar and the first box: in the bar a server's version ran
// into the title and across the bar's edge. A line too long for the band is
// cut with dots as titles are.
void ZVWSettings::PlaceVersion(const std::u16string& line) {
  m_version = line;
  int W = 0, H = 0;
  GetSize(&W, &H);
  const int m = Margin(W);
  const std::u16string drawn = ZVFitText(m_version_text, ZVFontText(line), W - 2 * m);
  const int w = m_version_text.GetPixelWidth(drawn);
  const int px = int(Scale() * kVersionFontPx);
  const int middle = (GetBarHeight() + FirstBoxTop(H)) / 2;
  {
    std::lock_guard<std::mutex> hold(m_version_lock);
    m_drawn_version = drawn;
    m_version_rect = {W - m - w, middle - px / 2, W - m, middle - px / 2 + px};
  }
  const float unit = 2.0f / float(std::max(H, 1));  // window units a pixel
  m_version_x = GetAspect() - unit * (float(m) + float(w) / 2);
  m_version_y = 1 - unit * float(middle);
}

void ZVWSettings::OnPaint(GLWindow* window, GLCamera* camera, int pass) {
  ZVWinBase::OnPaint(window, camera, pass);
  // A server's version that comes while the window is open shows at once.
  const std::u16string line = TitleText();
  if (line != m_version) PlaceVersion(line);
  m_version_text.Translate(m_version_x, m_version_y, 0);
  m_version_text.Draw(m_drawn_version);
}

void ZVWSettings::SaveSettings() {
  AppSettings options;
  options.show_login = m_show_login_box->IsChecked();
  options.win_fx = m_win_fx_box->IsChecked();
  options.show_welcome = m_show_welcome_box->IsChecked();
  options.fahrenheit = m_fahrenheit_box->IsChecked();
  ApplySettings(options);
  if (!SaveSettingsFile(g_user_folder + kSettingsFileName, options))
    ShowBox(BoxShape::kAcknowledge, u"Settings", u"Settings not saved");
  Destroy();
}

void ZVWSettings::React(GLWindow* button) {
  if (button == m_save_button) {
    SaveSettings();
    return;
  }
  if (button == m_logout_button) m_logout_requested = true;
  Destroy();
}

void ZVWSettings::OnButtonClick(GLWindow* button, int which, const GLPoint*, int, void* user) {
  if (which == GLW_BUTTON_LEFT) static_cast<ZVWSettings*>(user)->React(button);
}

void ZVWSettings::OnButtonPointerClick(GLWindow* button, int, const GLPoint*, void* user) {
  static_cast<ZVWSettings*>(user)->React(button);
}

void OpenSettings() {
  if (IsShuttingDown() || g_settings_window.load()) return;
  WithScreen(g_main_menu, [](ZVMenu* menu) { menu->SetCovered(true); });
  auto* window = new ZVWSettings(g_settings_width, g_settings_height,
                                 (g_screen_width - g_settings_width) / 2,
                                 (g_screen_height - g_settings_height) / 2);
  window->SetOnDestroy(OnSettingsClosed, nullptr);
  window->SetCloseCallback(OnSettingsCloseButton, nullptr);
  g_settings_window = window;
}

void OnSettingsCloseButton(ZVWinBase*, void*) {
  WithScreen(g_settings_window, [](GLWindow* window) { window->Destroy(); });
}

void OnSettingsClosed(GLWindow* window, void*) {
  // The logout's flow never closes the client here, on the render thread
  // under the manager's lock: it destroys the rest and hands on to a worker.
  if (static_cast<ZVWSettings*>(window)->IsLogoutRequested()) {
    LogoutToLogin(window, nullptr);
    return;
  }
  GLWindow* open = window;
  if (!g_settings_window.compare_exchange_strong(open, nullptr)) return;
  WithScreen(g_main_menu, [](ZVMenu* menu) { menu->SetCovered(false); });
}
