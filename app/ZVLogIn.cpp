/*
 * Shows the saved connections one at a time as an editable form and passes the form to a connect
 * callback. The list m_entries owns the entries; m_current (null for a new form) and
 * m_favorite_entry only point into it. Edits mark the form and the file as changed. Moving with
 * the arrows first stores a changed form in the list, then shows another entry. The file is read
 * in OnCreate and written in OnDestroy, so edits stay in memory until the window goes.
 */
#include "app/ZVLogIn.h"

#include "app/AppBoxes.h"
#include "app/AppFlow.h"
#include "app/AppFolders.h"
#include "app/ZVLRPlus.h"
#include "base/VSystem.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/frame/ZVCheckBox.h"
#include "widgets/text/ZVEdit.h"
#include "widgets/skin/ZVLayout.h"

#include <algorithm>

namespace {

constexpr int kKeyTab = 9;
constexpr int kKeyEnter = 13;
constexpr int kFieldHeight = 20;
constexpr int kLabelClearance = 1;  // pixels between a label's descenders and its field
constexpr int kArrowInset = 5;

}  // namespace

ZVLogIn::ZVLogIn(int width, int height, int x, int y, GLWindow* parent) : ZVWinBase(nullptr) {
  SetFocusable(false);
  CreateEx(width, height, GL_RGBA, false, true, parent);
  SetPosition(x, y);
}

ZVLogIn::~ZVLogIn() = default;

void ZVLogIn::SetConnectCallback(ConnectCallback callback, void* data) {
  m_on_connect = callback;
  m_on_connect_user = data;
}

// The child controls are made here, not in the constructor, so methods that may be called earlier
// test m_name_edit first.
void ZVLogIn::OnCreate(GLWindow* window, GLCamera* camera) {
  ZVWinBase::OnCreate(window, camera);
  int W = 0, H = 0;
  GetSize(&W, &H);
  GLRect client{};
  GetClientRect(&client);
  // Unframed (no skin) the arrows still get a height to be pressed.
  const int bar = GetBarHeight() > 0 ? GetBarHeight() : 2 * g_font_size;
  m_left_arrow = new ZVLRPlus(kArrowInset, 0, W / 4, bar, this);
  m_right_arrow = new ZVLRPlus(W - W / 4 - kArrowInset, 0, W / 4, bar, this);
  m_left_arrow->SetAction(ZVLRPlus::ACTION_PREVIOUS);
  m_right_arrow->SetAction(ZVLRPlus::ACTION_NEW);
  for (ZVLRPlus* arrow : {m_left_arrow, m_right_arrow}) {
    arrow->SetOnClick(OnArrowClick, this);
    arrow->SetOnPointerClick(OnArrowPointerClick, this);
  }
  const std::string font = g_data_folder + g_font_file;
  for (GLText* label : {&m_name_label, &m_address_label, &m_user_label, &m_password_label})
    label->SetFont(font, g_font_size);

  const int K = H <= 250 ? 4 : 10;
  const int D = H <= 250 ? 3 : 10;
  const int C = g_login_check_width;
  // With a client area from 0 to 400, K 10 and C 60, X is 40 and P is 300: the fields run from 40
  // to 280, the boxes start at 310 and the connect button, P wide, starts at 50.
  const int X = client.left + 4 * K;
  const int P = client.right - client.left - X - C;
  MakeFields(X, K, D, C, P, client);
  LoadEntries();
}

void ZVLogIn::MakeFields(int X, int K, int D, int C, int P, const GLRect& client) {
  const std::string font = g_data_folder + g_font_file;
  auto field = [&](int y) {
    auto* edit = new ZVEdit(P - C, kFieldHeight, X, y, font, g_font_size, this);
    edit->SetTextColor(114, 204, 255, 255);
    edit->SetOnKeyDown(OnEditKey, this);
    edit->SetOnMouseDown(OnEditPress, this);
    edit->SetOnPointerDown(OnEditPress, this);
    return edit;
  };
  auto box = [&](int width, int y, int style) {
    auto* b = new ZVCheckBox(width, P + K, y - D, nullptr, style, this);
    b->SetFocusable(false);
    b->SetOnClick(OnBoxClick, this);
    b->SetOnPointerClick(OnBoxPointerClick, this);
    return b;
  };
  // Each row is placed from the one above it. With K 4 the offsets from client.top are 20, 56, 96,
  // 132 and 158; the gaps leave room for the labels.
  const int y0 = client.top + K + 16;
  const int y1 = y0 + 2 * K + 28;
  const int y2 = y1 + 3 * K + 28;
  const int y3 = y2 + 2 * K + 28;
  const int y4 = y3 + 5 * K + 6;
  m_name_edit = field(y0);
  m_favorite_box = box(C, y0, ZVCheckBox::STYLE_STAR);
  m_address_edit = field(y1);
  m_user_edit = field(y2);
  m_save_settings_box = box(P, y2, ZVCheckBox::STYLE_CHECK);
  m_password_edit = field(y3);
  m_password_edit->SetPassword(true);
  m_save_psw_box = box(P, y3, ZVCheckBox::STYLE_CHECK);
  m_save_psw_box->SetChecked(true);
  // StartNewForm, SetEnabled and FieldIndex also go through this list, so a text field missing
  // from it would be neither cleared nor unfocused.
  m_tab_order = {m_name_edit, m_address_edit, m_user_edit, m_password_edit};
  PlaceLabel(m_name_label, &m_name_x, &m_name_y, y0, u"name", X);
  PlaceLabel(m_address_label, &m_address_x, &m_address_y, y1, u"UVO ip address", X);
  PlaceLabel(m_user_label, &m_user_x, &m_user_y, y2, u"user", X);
  PlaceLabel(m_password_label, &m_password_x, &m_password_y, y3, u"password", X);
  m_connect_button = new ZVButton(P, (client.right - client.left - P) / 2 + client.left, y4,
                                  u"connect", this);
  m_connect_button->SetFocusable(false);
  m_connect_button->SetOnClick(OnConnectClick, this);
  m_connect_button->SetOnPointerClick(OnConnectPointerClick, this);
}

// The label's left edge at the field's. Its line is centred on its anchor
// and its font's descent reaches below it: the anchor keeps the descenders
// clear of the field. A fixed 10 pixels hid the descenders of "UVO ip
// address" and "password" behind the fields of the larger font.
void ZVLogIn::PlaceLabel(GLText& label, float* x, float* y, int top, const char16_t* text, int X) {
  int W = 0, H = 0;
  GetSize(&W, &H);
  // The anchor is the text's centre, in a space from -a to a across and from 1 down to -1. With W
  // 400, a 1, X 40 and w 80 the centre is pixel 80, so x is -0.6; with H 200, top 56 and above 6,
  // y is 0.5.
  const float a = GetAspect();
  const int w = label.GetPixelWidth(text);
  const int above = label.GetPixelLineBelow() + kLabelClearance;
  *x = -a + a * float(2 * X + w) / float(W);
  *y = 1 - float(top - above) * 2 / float(H);
}

void ZVLogIn::OnPaint(GLWindow* window, GLCamera* camera, int pass) {
  ZVWinBase::OnPaint(window, camera, pass);
  // The texts must match those MakeFields gives to PlaceLabel: the positions were computed from
  // their widths.
  const struct {
    GLText* label;
    float x, y;
    const char16_t* text;
  } labels[] = {{&m_name_label, m_name_x, m_name_y, u"name"},
                {&m_address_label, m_address_x, m_address_y, u"UVO ip address"},
                {&m_user_label, m_user_x, m_user_y, u"user"},
                {&m_password_label, m_password_x, m_password_y, u"password"}};
  for (const auto& l : labels) {
    l.label->Translate(l.x, l.y, 0);
    l.label->Draw(l.text);
  }
}

void ZVLogIn::LoadEntries() {
  m_entries.clear();
  // A file that cannot be read and one without entries both lead to an empty new form.
  if (!ReadLoginFile(g_user_folder + kLoginFileName, &m_entries) || m_entries.empty()) {
    StartNewForm();
    UpdateArrows();
    return;
  }
  int index = 0;
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i]->m_favorite) {
      m_favorite_entry = m_entries[i].get();
      index = int(i);
      break;
    }
  ShowEntry(index);
  UpdateArrows();
}

// The trimmed copy serves only the test for emptiness: a form of blanks counts as empty, while
// ReadForm stores the text as typed.
ZVLogIn::Form ZVLogIn::TrimmedForm() {
  return Form{VSystem::Trim(m_name_edit->GetText()), VSystem::Trim(m_address_edit->GetText()),
              VSystem::Trim(m_user_edit->GetText()), VSystem::Trim(m_password_edit->GetText())};
}

void ZVLogIn::ReadForm(LoginEntry* entry) {
  if (!m_name_edit || !entry) return;
  entry->m_name = m_name_edit->GetText();
  entry->m_local = m_address_edit->GetText();
  entry->m_user = m_user_edit->GetText();
  WipeText(entry->m_psw);
  entry->m_psw = m_password_edit->GetText();
  entry->m_favorite = m_favorite_box->IsChecked();
  entry->m_save_settings = m_save_settings_box->IsChecked();
  entry->m_save_psw = m_save_psw_box->IsChecked();
}

LoginEntry* ZVLogIn::KeepFormAsNewEntry() {
  auto entry = std::make_unique<LoginEntry>();
  ReadForm(entry.get());
  // The pointer stays valid: the entry keeps its address when its unique_ptr moves, also when the
  // vector grows.
  if (entry->m_favorite) m_favorite_entry = entry.get();
  m_entries.push_back(std::move(entry));
  return m_entries.back().get();
}

// The user emptied the entry: it goes from the list, and nothing keeps
// pointing at it; the index then names the entry that followed it.
void ZVLogIn::RemoveCurrent() {
  auto at = std::find_if(m_entries.begin(), m_entries.end(),
                         [this](const std::unique_ptr<LoginEntry>& e) { return e.get() == m_current; });
  // Both pointers are cleared before erase frees the entry. With no current entry the search found
  // nothing and the list stays as it is.
  if (m_favorite_entry == m_current) m_favorite_entry = nullptr;
  m_current = nullptr;
  if (at == m_entries.end()) return;
  m_entry_index = int(at - m_entries.begin());
  m_entries.erase(at);
  m_file_dirty = true;
}

void ZVLogIn::ShowEntry(int index) {
  if (index < 0 || size_t(index) >= m_entries.size()) {
    StartNewForm();
    return;
  }
  m_entry_index = index;
  m_current = m_entries[size_t(index)].get();
  const LoginEntry& e = *m_current;
  // What the entry does not save is shown empty, never the last entry's.
  m_name_edit->SetText(e.m_name);
  m_address_edit->SetText(e.m_local);
  m_user_edit->SetText(e.m_save_settings ? e.m_user : std::u16string());
  m_password_edit->SetText(e.m_save_settings && e.m_save_psw ? e.m_psw : std::u16string());
  ShowBoxes(e.m_favorite, e.m_save_settings, e.m_save_psw);
  ShowTitle(e.m_name);
}

void ZVLogIn::StartNewForm() {
  // One past the last entry, so that the previous arrow leads to the last one.
  m_entry_index = int(m_entries.size());
  m_current = nullptr;
  for (ZVEdit* field : m_tab_order) field->SetText(std::u16string());
  ShowBoxes(false, true, true);
  ShowTitle(std::u16string());
}

void ZVLogIn::ShowBoxes(bool favourite, bool saveSettings, bool savePassword) {
  m_favorite_box->SetChecked(favourite);
  m_save_settings_box->SetChecked(saveSettings);
  m_save_psw_box->SetChecked(saveSettings && savePassword);
  m_save_psw_box->SetEnabled(saveSettings);
}

// The password is saved only with the settings.
void ZVLogIn::FollowSaveSettings() {
  const bool on = m_save_settings_box->IsChecked();
  // Checking the settings box again enables the password box but leaves it unchecked.
  if (!on) m_save_psw_box->SetChecked(false);
  m_save_psw_box->SetEnabled(on);
}

void ZVLogIn::UpdateArrows() {
  const int count = int(m_entries.size());
  // With three entries, index 0 hides the left arrow and shows next on the right; index 2 shows
  // the plus, and so does index 3, the new form.
  m_left_arrow->SetVisible(m_entry_index > 0);
  m_right_arrow->SetAction(m_entry_index < count - 1 ? ZVLRPlus::ACTION_NEXT : ZVLRPlus::ACTION_NEW);
}

void ZVLogIn::ShowTitle(const std::u16string& name) {
  m_shown_title = name.empty() ? std::u16string(u"LOGIN") : name;
  SetTitleAligned(m_shown_title.c_str(), TITLE_CENTRE);
}

// Stores or removes what the form holds, then moves. The action is read first because UpdateArrows
// may change it at the end, and the form is read before ShowEntry or StartNewForm overwrites the
// fields.
void ZVLogIn::OnEntryArrow(ZVLRPlus* arrow) {
  if (!m_name_edit) return;
  const int action = arrow->GetAction();
  if (action == ZVLRPlus::ACTION_NONE) return;
  const Form form = TrimmedForm();
  bool removed = false;
  if (m_current) {
    if (form.Empty()) {
      RemoveCurrent();
      removed = true;
    } else if (m_form_dirty) {
      // An untouched form is not read back: ShowEntry leaves an unsaved user and password empty,
      // and those blanks would replace the entry's values.
      ReadForm(m_current);
    }
  }
  m_form_dirty = false;
  switch (action) {
    case ZVLRPlus::ACTION_NEW:
      // An empty new form has nothing to keep and is already what the plus leads to, so only the
      // title is reset.
      if (form.Empty() && !removed) {
        ShowTitle(std::u16string());
        break;
      }
      if (!m_current && !removed) KeepFormAsNewEntry();
      StartNewForm();
      break;
    case ZVLRPlus::ACTION_PREVIOUS:
      if (!m_current && !form.Empty()) KeepFormAsNewEntry();
      // A new form just kept sits at m_entry_index itself, so one less is still the entry before
      // it. After a removal the index names the follower, and one less is right again.
      ShowEntry(std::max(0, m_entry_index - 1));
      break;
    default:
      if (!m_current && !form.Empty()) KeepFormAsNewEntry();
      // After a removal the follower already has the index: with three entries and the middle one
      // emptied, index 1 names the former third. Without a removal the move goes to index 2.
      ShowEntry(std::min(removed ? m_entry_index : m_entry_index + 1, int(m_entries.size()) - 1));
      break;
  }
  UpdateArrows();
}

void ZVLogIn::OnCheckBoxClick(ZVCheckBox* box) {
  m_file_dirty = true;
  m_form_dirty = true;
  if (box == m_favorite_box) {
    StarClicked();
    return;
  }
  FollowSaveSettings();
}

// One favourite at most: a checked star clears every other entry's.
void ZVLogIn::StarClicked() {
  const bool on = m_favorite_box->IsChecked();
  if (on) {
    // On a new form m_current is null: every entry loses its star here, and KeepFormAsNewEntry
    // sets the favourite once the form becomes an entry.
    for (auto& e : m_entries)
      if (e.get() != m_current) e->m_favorite = 0;
    m_favorite_entry = m_current;
  } else if (m_favorite_entry == m_current) {
    m_favorite_entry = nullptr;
  }
  if (m_current) m_current->m_favorite = on;
}

void ZVLogIn::Connect() {
  // The Enter key and the button both come through here, so a disabled window connects by neither.
  if (!m_name_edit || !m_on_connect || !IsEnabled()) return;
  const std::u16string user = m_user_edit->GetText();
  const std::u16string address = m_address_edit->GetText();
  std::u16string password = m_password_edit->GetText();
  // The pointers hold only during the call: the password is wiped right after it, so a callback
  // that needs it longer must copy it.
  m_on_connect(user.c_str(), password.c_str(), address.c_str(), m_on_connect_user);
  WipeText(password);
}

void ZVLogIn::FocusNextEdit() {
  if (!m_name_edit) return;
  m_focus_index = (m_focus_index + 1) % int(m_tab_order.size());
  m_tab_order[size_t(m_focus_index)]->SetFocus(true);
}

void ZVLogIn::SetEnabled(bool enabled) {
  GLWindowLock hold;
  ZVWinBase::SetEnabled(enabled);
  if (!m_name_edit) return;
  // The focused field is remembered and gets the focus back on enabling. A later disabling call
  // that finds no focused field leaves the remembered one alone.
  if (!enabled) {
    for (ZVEdit* field : m_tab_order)
      if (field->HasFocus()) {
        m_refocus = field;
        field->SetFocus(false);
      }
    return;
  }
  if (m_refocus) m_refocus->SetFocus(true);
  m_refocus = nullptr;
}

void ZVLogIn::ApplyFormToList() {
  if (!m_form_dirty) return;
  const Form form = TrimmedForm();
  if (form.Empty())
    RemoveCurrent();
  else if (m_current)
    ReadForm(m_current);
  else
    KeepFormAsNewEntry();
}

// The fields still live here (the frame pass deletes children after their
// parent), so the form is read before the file is written.
void ZVLogIn::OnDestroy(GLWindow* window) {
  ZVWinBase::OnDestroy(window);
  if (!m_name_edit) return;
  // Comes before the write because it can change the entries and, by removing one, set the
  // m_file_dirty that WriteLoginFile tests.
  ApplyFormToList();
  WriteLoginFile(this, g_user_folder + kLoginFileName);
}

int ZVLogIn::FieldIndex(const GLWindow* field) const {
  for (size_t i = 0; i < m_tab_order.size(); ++i)
    if (m_tab_order[i] == field) return int(i);
  return -1;
}

void ZVLogIn::OnArrowClick(GLWindow* arrow, int button, const GLPoint*, int, void* self) {
  if (button == GLW_BUTTON_LEFT) static_cast<ZVLogIn*>(self)->OnEntryArrow(static_cast<ZVLRPlus*>(arrow));
}

void ZVLogIn::OnArrowPointerClick(GLWindow* arrow, int, const GLPoint*, void* self) {
  static_cast<ZVLogIn*>(self)->OnEntryArrow(static_cast<ZVLRPlus*>(arrow));
}

void ZVLogIn::OnEditKey(GLWindow* field, int virtualKey, const char*, const char16_t*, void* self) {
  auto* login = static_cast<ZVLogIn*>(self);
  if (virtualKey == kKeyEnter) {
    login->Connect();
    return;
  }
  if (virtualKey == kKeyTab) {
    const int at = login->FieldIndex(field);
    // Starts from the field that got the key, so Tab goes on from there even if the focus was
    // moved by other means.
    if (at >= 0) login->m_focus_index = at;
    login->FocusNextEdit();
    return;
  }
  login->m_file_dirty = true;
  login->m_form_dirty = true;
}

void ZVLogIn::OnEditPress(GLWindow* field, int, const GLPoint*, int, void* self) {
  auto* login = static_cast<ZVLogIn*>(self);
  const int at = login->FieldIndex(field);
  if (at >= 0) login->m_focus_index = at;
}

void ZVLogIn::OnBoxClick(GLWindow* box, int, const GLPoint*, int, void* self) {
  static_cast<ZVLogIn*>(self)->OnCheckBoxClick(static_cast<ZVCheckBox*>(box));
}

void ZVLogIn::OnBoxPointerClick(GLWindow* box, int, const GLPoint*, void* self) {
  static_cast<ZVLogIn*>(self)->OnCheckBoxClick(static_cast<ZVCheckBox*>(box));
}

void ZVLogIn::OnConnectClick(GLWindow*, int which, const GLPoint*, int, void* self) {
  if (which == GLW_BUTTON_LEFT) static_cast<ZVLogIn*>(self)->Connect();
}

void ZVLogIn::OnConnectPointerClick(GLWindow*, int, const GLPoint*, void* self) {
  static_cast<ZVLogIn*>(self)->Connect();
}

void WriteLoginFile(ZVLogIn* window, const std::string& path) {
  // An unchanged list is not written. A failed write is reported in a box, except during shutdown.
  if (!window->m_file_dirty) return;
  if (WriteLoginEntries(path, window->m_entries) || IsShuttingDown()) return;
  ShowBox(BoxShape::kAcknowledge, u"Connection", u"Connection settings not saved");
}
