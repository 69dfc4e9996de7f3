// The settings screen: four boxes for the options of "settings.xml", the
// version line, and "cancel", "save" and "Logout". "save" writes the file
// and applies window effects and the temperature unit at once; "Logout"
// closes the window and its destroy callback ends the login. While it is
// open the main menu is disabled.
//
// Threads: constructed and opened on the main thread (the settings button's
// input dispatch); OnCreate, OnPaint and the destroy callback on the render
// thread, the button reactions on the main thread, all under the window
// manager's lock. The children are made in OnCreate and only read after it,
// under that lock; the logout request is an atomic. The version line follows
// the program's title at every paint; m_version_lock guards its drawn text and
// place for other threads' reads.
#pragma once

#include "framework/gl/GLText.h"
#include "widgets/frame/ZVWinBase.h"

#include <atomic>
#include <mutex>
#include <string>

class ZVButton;
class ZVCheckBox;

class ZVWSettings : public ZVWinBase {
 public:
  ZVWSettings(int width, int height, int x, int y);
  ~ZVWSettings() override;

  bool IsLogoutRequested() const { return m_logout_requested.load(); }
  // The version line as last drawn (cut to its room) and its place in window
  // pixels (any thread; tests).
  std::u16string GetDrawnVersion() {
    std::lock_guard<std::mutex> hold(m_version_lock);
    return m_drawn_version;
  }
  GLRect GetVersionRect() {
    std::lock_guard<std::mutex> hold(m_version_lock);
    return m_version_rect;
  }
  // Writes the file from the boxes, applies the two immediate options and
  // destroys the window; a failed write keeps the old file and says so.
  void SaveSettings();

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

  static void OnButtonClick(GLWindow* button, int which, const GLPoint* point, int keys, void* user);
  static void OnButtonPointerClick(GLWindow* button, int id, const GLPoint* point, void* user);

 private:
  ZVButton* MakeButton(int x, int y, const char16_t* text);
  void PlaceVersion(const std::u16string& line);
  void React(GLWindow* button);

  ZVCheckBox* m_show_welcome_box = nullptr;
  ZVButton* m_logout_button = nullptr;
  std::atomic<bool> m_logout_requested{false};
  ZVCheckBox* m_show_login_box = nullptr;
  ZVCheckBox* m_fahrenheit_box = nullptr;
  ZVCheckBox* m_win_fx_box = nullptr;
  ZVButton* m_save_button = nullptr;
  ZVButton* m_cancel_button = nullptr;
  GLText m_version_text;
  std::u16string m_version;  // the line placed last (render thread)
  float m_version_x = 0;
  float m_version_y = 0;
  std::mutex m_version_lock;
  std::u16string m_drawn_version;
  GLRect m_version_rect{};
};

// The settings button's action: one window at a time, centred, the main
// menu disabled meanwhile.
void OpenSettings();
// The frame's close callback: closes the window without saving.
void OnSettingsCloseButton(ZVWinBase* window, void* user);
// Destroy callback: the logout when it was asked for, else the main menu
// enabled again.
void OnSettingsClosed(GLWindow* window, void* user);
