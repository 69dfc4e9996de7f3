// The login window above the on-screen keyboard: four fields (connection
// name, server address, user, password), the favourite, save-settings and
// save-password boxes, "connect", and two arrow buttons in the title bar
// that step through the saved logins or start a new one. It reads
// "login.xml" when it is made and writes it back when it goes, and only when
// something was typed or clicked. "connect" (or Enter in a field) hands
// user, password and address, untrimmed, to the connect callback.
//
// The form shows either a saved entry (m_current) or a new one at index
// m_entries.size(); the index stays in 0..size, an emptied entry is deleted
// with both pointers to it cleared, and the arrows follow index and count
// after every step.
//
// Threads: constructed on any thread; OnCreate, OnPaint and OnDestroy on the
// render thread, the key, press and click reactions on the main thread, all
// under the window manager's lock, which therefore guards the entries, the
// index and the flags (no lock of its own). SetEnabled may come from any
// thread and takes that lock.
#pragma once

#include "app/LoginEntry.h"
#include "framework/gl/GLText.h"
#include "widgets/frame/ZVWinBase.h"

#include <array>
#include <string>

class ZVButton;
class ZVCheckBox;
class ZVEdit;
class ZVLRPlus;

class ZVLogIn : public ZVWinBase {
 public:
  typedef void (*ConnectCallback)(const char16_t* user, const char16_t* password,
                                  const char16_t* address, void* data);

  ZVLogIn(int width, int height, int x, int y, GLWindow* parent);
  ~ZVLogIn() override;

  void SetConnectCallback(ConnectCallback callback, void* data);
  // Does nothing while the window is disabled (a connect is under way).
  void Connect();
  void OnEntryArrow(ZVLRPlus* arrow);
  void OnCheckBoxClick(ZVCheckBox* box);
  // The four fields (untrimmed) and the three boxes into the entry.
  void ReadForm(LoginEntry* entry);
  void FocusNextEdit();
  // Disabling takes the focus from the field that has it, enabling gives it
  // back, so no key reaches a field while a connect runs.
  void SetEnabled(bool enabled) override;

  // Tests: the children once made (null before) and the list.
  ZVLRPlus* GetArrow(bool right) const { return right ? m_right_arrow : m_left_arrow; }
  ZVEdit* GetEdit(int index) const { return m_tab_order[size_t(index)]; }
  ZVCheckBox* GetFavoriteBox() const { return m_favorite_box; }
  ZVCheckBox* GetSaveSettingsBox() const { return m_save_settings_box; }
  ZVCheckBox* GetSavePasswordBox() const { return m_save_psw_box; }
  ZVButton* GetConnectButton() const { return m_connect_button; }
  const LoginList& GetEntries() const { return m_entries; }
  int GetEntryIndex() const { return m_entry_index; }
  std::u16string GetShownTitle() const { return m_shown_title; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnDestroy(GLWindow* window) override;

  friend void WriteLoginFile(ZVLogIn* window, const std::string& path);

 private:
  struct Form {
    std::u16string name, address, user, password;
    bool Empty() const { return name.empty() && address.empty() && user.empty() && password.empty(); }
  };

  void MakeFields(int X, int K, int D, int C, int P, const GLRect& client);
  void PlaceLabel(GLText& label, float* x, float* y, int top, const char16_t* text, int X);
  void LoadEntries();
  Form TrimmedForm();
  LoginEntry* KeepFormAsNewEntry();
  void RemoveCurrent();
  void ShowEntry(int index);
  void StartNewForm();
  void ShowBoxes(bool favourite, bool saveSettings, bool savePassword);
  void FollowSaveSettings();
  void UpdateArrows();
  void ShowTitle(const std::u16string& name);
  void StarClicked();
  void ApplyFormToList();
  int FieldIndex(const GLWindow* field) const;

  static void OnArrowClick(GLWindow* arrow, int button, const GLPoint* point, int keys, void* self);
  static void OnArrowPointerClick(GLWindow* arrow, int id, const GLPoint* point, void* self);
  static void OnEditKey(GLWindow* field, int virtualKey, const char* ascii, const char16_t* unicode,
                        void* self);
  static void OnEditPress(GLWindow* field, int button, const GLPoint* point, int keys, void* self);
  static void OnBoxClick(GLWindow* box, int button, const GLPoint* point, int keys, void* self);
  static void OnBoxPointerClick(GLWindow* box, int id, const GLPoint* point, void* self);
  static void OnConnectClick(GLWindow* button, int which, const GLPoint* point, int keys, void* self);
  static void OnConnectPointerClick(GLWindow* button, int id, const GLPoint* point, void* self);

  ZVLRPlus* m_left_arrow = nullptr;
  ZVLRPlus* m_right_arrow = nullptr;
  ZVEdit* m_name_edit = nullptr;
  ZVEdit* m_address_edit = nullptr;
  ZVEdit* m_user_edit = nullptr;
  ZVEdit* m_password_edit = nullptr;
  std::array<ZVEdit*, 4> m_tab_order{};
  LoginList m_entries;
  int m_entry_index = 0;
  bool m_file_dirty = false;
  bool m_form_dirty = false;
  LoginEntry* m_current = nullptr;
  LoginEntry* m_favorite_entry = nullptr;
  int m_focus_index = 0;
  ZVCheckBox* m_save_settings_box = nullptr;
  ZVCheckBox* m_save_psw_box = nullptr;
  ZVCheckBox* m_favorite_box = nullptr;
  ZVButton* m_connect_button = nullptr;
  GLText m_name_label, m_address_label, m_user_label, m_password_label;
  float m_name_x = 0, m_name_y = 0, m_address_x = 0, m_address_y = 0;
  float m_user_x = 0, m_user_y = 0, m_password_x = 0, m_password_y = 0;
  ConnectCallback m_on_connect = nullptr;
  void* m_on_connect_user = nullptr;
  ZVEdit* m_refocus = nullptr;  // the field that had the focus when disabled
  std::u16string m_shown_title;
};

// Writes the window's entries to path when anything was typed or clicked;
// a failed write keeps the old file and says so (not while shutting down).
void WriteLoginFile(ZVLogIn* window, const std::string& path);
