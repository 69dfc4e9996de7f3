// The login screen in the running program, with input through the window
// manager: the saved logins stepped through with the arrows, the boxes, the
// keys, what the window writes back, and a login against a development
// server by hand and by itself.
#include "app/AppFlow.h"
#include "app/AppScreens.h"
#include "app/AppStartup.h"
#include "app/LoginAttempt.h"
#include "app/LoginEntry.h"
#include "app/LoginFlow.h"
#include "app/ZVLRPlus.h"
#include "app/ZVLogIn.h"
#include "app/ZVWSettings.h"
#include "base/VSystem.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tools/devserver/DevServer.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/frame/ZVCheckBox.h"
#include "widgets/text/ZVEdit.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/text/ZVVKey.h"
#include "widgets/text/ZVVKeyboard.h"
#include "widgets/skin/ZVWinSkin.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/app/AppHarness.h"  // last: X defines bare names

namespace {

using apptest::AppRun;
using apptest::Login;

enum { kName, kAddress, kUser, kPassword };

struct Saved {
  const char16_t* name;
  const char16_t* local;
  const char16_t* user;
  const char16_t* psw;
  bool settings, savePsw, favourite;
};

class LoginScreenTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (app) {
      EXPECT_TRUE(app->Stop());
    }
    if (server) server->Stop();
  }

  std::string LoginPath() const { return app->home + "/uvoremote/" + kLoginFileName; }
  // The entries in the given order (one at a time, so no sorting).
  void Save(const std::vector<Saved>& entries) {
    std::string text;
    for (const Saved& s : entries) {
      LoginList one;
      one.push_back(std::make_unique<LoginEntry>());
      LoginEntry& e = *one.back();
      e.m_name = s.name;
      e.m_local = s.local;
      e.m_user = s.user;
      e.m_psw = s.psw;
      e.m_save_settings = s.settings;
      e.m_save_psw = s.savePsw;
      e.m_favorite = s.favourite;
      text += LoginFileText(one);
    }
    VTagDocument doc;
    doc.SetText(text);
    ASSERT_TRUE(doc.SaveEncoded(LoginPath()));
  }
  // The login screen shown, its children made.
  void Start(const std::string& name, const std::vector<Saved>& entries, int width = 320,
             int height = 480) {
    app = std::make_unique<AppRun>(name);
    app->Settings(true, false);
    app->WindowSize(width, height);
    if (!entries.empty()) {
      ASSERT_NO_FATAL_FAILURE(Save(entries));
    }
    ASSERT_TRUE(app->Start());
    ASSERT_TRUE(e2e::Eventually([] {
      GLWindowLock hold;
      ZVLogIn* l = Login();
      return l && l->GetConnectButton() && GLIsWindow(l->GetConnectButton());
    }));
    app->WaitFrames();
  }
  LoginList ReadBack() {
    LoginList list;
    ReadLoginFile(LoginPath(), &list);
    return list;
  }
  // Closes the window as a successful login does, and waits until it is gone.
  void Close() {
    GLWindow* w = g_login_window.load();
    DestroyLoginWindows();
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      return !GLIsWindow(w);
    }));
  }

  void TapWindow(GLWindow* w) {
    GLRect r;
    {
      GLWindowLock hold;
      ASSERT_TRUE(w && GLIsWindow(w));
      r = w->GetAbsoluteRect();
    }
    // A box wider than the window holds its mark at the left: tap there.
    const int x = std::min((r.left + r.right) / 2, r.left + (r.bottom - r.top) / 2);
    app->Tap(x, (r.top + r.bottom) / 2);
  }
  void Arrow(bool right) { TapWindow(Login()->GetArrow(right)); }
  void Focus(int field) { TapWindow(Login()->GetEdit(field)); }
  void Key(int vk, const char16_t* chars = nullptr) {
    g_window_manager.DispatchKeyDown(vk, nullptr, chars);
    g_window_manager.DispatchKeyUp(vk, nullptr, chars);
  }
  void Type(int field, const std::u16string& text) {
    Focus(field);
    for (char16_t c : text) {
      const char16_t one[2] = {c, 0};
      const int vk = c < 128 && std::isalnum(int(c)) ? std::toupper(int(c)) : 0;
      Key(vk, one);
    }
  }
  void Clear(int field) {
    Focus(field);
    Key(35);  // End
    for (int i = 0; i < 40; ++i) Key(8);
  }
  void ClearAll() {
    for (int f = kName; f <= kPassword; ++f) Clear(f);
  }

  struct Shown {
    std::u16string title, name, address, user, password;
    bool left;
    int right;
    bool favourite, saveSettings, savePsw, savePswEnabled;
  };
  Shown State() {
    GLWindowLock hold;
    ZVLogIn* l = Login();
    return {l->GetShownTitle(),
            l->GetEdit(kName)->GetText(),
            l->GetEdit(kAddress)->GetText(),
            l->GetEdit(kUser)->GetText(),
            l->GetEdit(kPassword)->GetText(),
            l->GetArrow(false)->IsVisible(),
            l->GetArrow(true)->GetAction(),
            l->GetFavoriteBox()->IsChecked(),
            l->GetSaveSettingsBox()->IsChecked(),
            l->GetSavePasswordBox()->IsChecked(),
            l->GetSavePasswordBox()->IsEnabled()};
  }

  // The rows from top to bottom of the last shot that hold a field's text
  // (light blue on black, the caret left out), counted from top.
  std::vector<int> InkRows(int left, int top, int right, int bottom) {
    const zvtest::Rgba caret{0, 255, 255, 255};
    std::vector<int> rows;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const zvtest::Rgba c = app->shot.At(x, y);
        if (c.b > 60 && !zvtest::Near(c, caret, 40)) {
          rows.push_back(y - top);
          break;
        }
      }
    return rows;
  }

  // A development server on loopback that takes only "tester" with this
  // password; with the demo's description as its item 1, or none (the test
  // sends what comes).
  void StartServer(const std::string& password, bool describes) {
    demo = apptest::DemoText();
    ASSERT_FALSE(demo.empty());
    zvdev::DevServerOptions options;
    options.user = "tester";
    options.password = password;
    if (describes) options.data[1] = demo;
    server = std::make_unique<zvdev::DevServer>(options);
    ASSERT_TRUE(server->Start());
  }

  std::unique_ptr<AppRun> app;
  std::unique_ptr<zvdev::DevServer> server;
  std::string demo;  // the demo's description, once a server started
};

// Live windows of a class, not being destroyed.
template <typename T>
int LiveWindows() {
  GLWindowLock hold;
  unsigned count = 0;
  GLWindow* const* windows = GLGetWindowList(&count);
  int n = 0;
  for (unsigned i = 0; i < count; ++i)
    n += dynamic_cast<T*>(windows[i]) && windows[i]->GetState() != GLW_STATE_DESTROY;
  return n;
}

// The living room's ceiling light of the standing tree (its bytes, "" when
// empty), "none" without a tree.
constexpr int kLampSid = 110;
std::string LampValue() {
  UIDataPoint::Lock();
  const UIDataPoint* lamp = apptest::LivingRoomLamp();
  std::string value = "none";
  if (lamp && lamp->GetLength() > 0)
    value.assign(reinterpret_cast<const char*>(lamp->GetBytes()), size_t(lamp->GetLength()));
  else if (lamp)
    value.clear();
  UIDataPoint::Unlock();
  return value;
}

const Saved kHome{u"home", u"10.0.0.1", u"ann", u"pw1", true, true, false};
const Saved kOffice{u"office", u"10.0.0.2", u"bob", u"pw2", true, true, true};
const Saved kShop{u"shop", u"10.0.0.3", u"cy", u"pw3", true, true, false};

TEST_F(LoginScreenTest, WithoutAFileAnEmptyFormAtItsPlace) {
  ASSERT_NO_FATAL_FAILURE(Start("login-empty", {}));
  const Shown s = State();
  EXPECT_EQ(s.title, u"LOGIN");
  EXPECT_FALSE(s.left);
  EXPECT_EQ(s.right, ZVLRPlus::ACTION_NEW);
  EXPECT_TRUE(s.saveSettings);
  EXPECT_TRUE(s.savePsw);
  EXPECT_FALSE(s.favourite);
  // Centred above the keyboard; the arrows W / 4 wide in the title bar.
  GLWindowLock hold;
  const GLRect r = Login()->GetRect();
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.top, (480 - g_keyboard_height - g_login_height) / 2);
  EXPECT_EQ(r.right - r.left, 312);
  EXPECT_EQ(r.bottom - r.top, g_login_height);
  const int bar = Login()->GetBarHeight();
  const GLRect left = Login()->GetArrow(false)->GetRect();
  const GLRect right = Login()->GetArrow(true)->GetRect();
  EXPECT_EQ(left.left, 5);
  EXPECT_EQ(left.top, 0);
  EXPECT_EQ(left.right - left.left, 312 / 4);
  EXPECT_EQ(left.bottom - left.top, bar);
  EXPECT_EQ(right.left, 312 - 312 / 4 - 5);
  EXPECT_EQ(right.top, 0);
  EXPECT_EQ(right.right - right.left, 312 / 4);
  EXPECT_EQ(right.bottom - right.top, bar);
  // The sprites fit the buttons.
  for (int part : {WIN_ARROW_UP, WIN_ARROW_DOWN, WIN_PLUS_UP, WIN_PLUS_DOWN}) {
    SCOPED_TRACE(part);
    EXPECT_GT(g_win_rects.rect[part].Width(), 0);
    EXPECT_LE(g_win_rects.rect[part].Width(), 312 / 4);
    EXPECT_LE(g_win_rects.rect[part].Height(), bar);
  }
  // The keyboard across the bottom.
  GLWindow* keyboard = g_login_keyboard.load();
  ASSERT_TRUE(keyboard && GLIsWindow(keyboard));
  const GLRect k = keyboard->GetRect();
  EXPECT_EQ(k.left, 0);
  EXPECT_EQ(k.top, 480 - g_keyboard_height);
  EXPECT_EQ(k.right - k.left, g_keyboard_width);
}

// Two flows that end at once (a failed login's box on the render thread, a
// logout on its worker) each ask for the login screen: one keyboard and one
// window, never a second pair saving "login.xml" on its own.
TEST_F(LoginScreenTest, TwoFlowsEndingAtOnceShowOneScreen) {
  ASSERT_NO_FATAL_FAILURE(Start("login-twice", {}));
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(Close());
    ASSERT_TRUE(e2e::Eventually([] { return LiveWindows<ZVVKeyboard>() == 0; }));
    std::atomic<int> ready{0};
    auto flow = [&] {
      ++ready;
      while (ready.load() < 2) std::this_thread::yield();
      ShowLoginScreen();
    };
    std::thread first(flow), second(flow);
    first.join();
    second.join();
    ASSERT_EQ(LiveWindows<ZVLogIn>(), 1);
    ASSERT_EQ(LiveWindows<ZVVKeyboard>(), 1);
  }
}

TEST_F(LoginScreenTest, ThreeEntriesOpenOnTheFavourite) {
  ASSERT_NO_FATAL_FAILURE(Start("login-three", {kHome, kOffice, kShop}));
  Shown s = State();
  EXPECT_EQ(s.title, u"office");
  EXPECT_EQ(s.user, u"bob");
  EXPECT_EQ(s.password, u"pw2");
  EXPECT_TRUE(s.favourite);
  EXPECT_TRUE(s.left);
  EXPECT_EQ(s.right, ZVLRPlus::ACTION_NEXT);
  app->WaitFrames();
  ASSERT_TRUE(app->Shoot("login"));
  Arrow(true);
  s = State();
  EXPECT_EQ(s.title, u"shop");
  EXPECT_EQ(s.address, u"10.0.0.3");
  EXPECT_TRUE(s.left);
  EXPECT_EQ(s.right, ZVLRPlus::ACTION_NEW);
  Arrow(false);
  Arrow(false);
  s = State();
  EXPECT_EQ(s.title, u"home");
  EXPECT_FALSE(s.left);
  EXPECT_EQ(s.right, ZVLRPlus::ACTION_NEXT);
}

TEST_F(LoginScreenTest, OpeningAndClosingUntouchedLeavesTheFile) {
  ASSERT_NO_FATAL_FAILURE(Start("login-untouched", {kShop, kHome}));
  struct stat before {};
  ASSERT_EQ(stat(LoginPath().c_str(), &before), 0);
  Arrow(true);  // stepping alone changes nothing
  Arrow(false);
  ASSERT_NO_FATAL_FAILURE(Close());
  struct stat after {};
  ASSERT_EQ(stat(LoginPath().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(ReadBack()[0]->m_name, u"shop") << "still in its own order";
}

TEST_F(LoginScreenTest, ANewFormIsKeptAndShownAgain) {
  ASSERT_NO_FATAL_FAILURE(Start("login-new", {kHome}));
  Arrow(true);  // the plus: a new form
  Shown s = State();
  EXPECT_EQ(s.title, u"LOGIN");
  EXPECT_EQ(s.name, u"");
  EXPECT_TRUE(s.left);
  Type(kName, u"cabin");
  Type(kAddress, u"10.0.0.9");
  Arrow(true);  // kept, and another new form
  s = State();
  EXPECT_EQ(s.name, u"");
  ASSERT_EQ(Login()->GetEntries().size(), 2u);
  Arrow(false);
  s = State();
  EXPECT_EQ(s.title, u"cabin");
  EXPECT_EQ(s.address, u"10.0.0.9");
  EXPECT_EQ(s.right, ZVLRPlus::ACTION_NEW);
  ASSERT_NO_FATAL_FAILURE(Close());
  const LoginList back = ReadBack();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->m_name, u"cabin");
  EXPECT_EQ(back[1]->m_name, u"home");
}

// The emptied entry is deleted and nothing points at it any more: the forms
// typed after it are kept, shown and written.
TEST_F(LoginScreenTest, EmptyingTheLastEntryLosesNothingTypedAfter) {
  ASSERT_NO_FATAL_FAILURE(Start("login-emptied", {kHome}));
  ClearAll();
  Arrow(true);
  Shown s = State();
  EXPECT_EQ(s.title, u"LOGIN");
  EXPECT_TRUE(Login()->GetEntries().empty());
  EXPECT_FALSE(s.left);
  EXPECT_EQ(s.right, ZVLRPlus::ACTION_NEW);
  Type(kName, u"alpha");
  Arrow(true);
  Type(kName, u"beta");
  Arrow(true);
  EXPECT_EQ(Login()->GetEntries().size(), 2u);
  EXPECT_EQ(Login()->GetEntryIndex(), 2);
  Arrow(false);
  EXPECT_EQ(State().name, u"beta");
  Arrow(false);
  s = State();
  EXPECT_EQ(s.name, u"alpha");
  EXPECT_FALSE(s.left);
  EXPECT_EQ(s.right, ZVLRPlus::ACTION_NEXT);
  ASSERT_NO_FATAL_FAILURE(Close());
  const LoginList back = ReadBack();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->m_name, u"alpha");
  EXPECT_EQ(back[1]->m_name, u"beta");
}

TEST_F(LoginScreenTest, TheLastEntryEmptiedAndClosedDeletesTheFile) {
  ASSERT_NO_FATAL_FAILURE(Start("login-emptied-file", {kHome}));
  ClearAll();
  ASSERT_NO_FATAL_FAILURE(Close());
  EXPECT_FALSE(VSystem::PathExists(LoginPath()));
}

// What an entry does not save is shown empty, never the previous entry's.
TEST_F(LoginScreenTest, AnEntryShowsOnlyWhatItSaves) {
  const Saved noPassword{u"lake", u"10.0.0.4", u"dee", u"", true, false, false};
  const Saved nothing{u"mill", u"10.0.0.5", u"", u"", false, false, false};
  ASSERT_NO_FATAL_FAILURE(Start("login-saves", {kHome, noPassword, nothing}));
  Shown s = State();
  EXPECT_EQ(s.password, u"pw1");
  Arrow(true);
  s = State();
  EXPECT_EQ(s.user, u"dee");
  EXPECT_EQ(s.password, u"");
  EXPECT_FALSE(s.savePsw);
  EXPECT_TRUE(s.savePswEnabled);
  Arrow(true);
  s = State();
  EXPECT_EQ(s.user, u"");
  EXPECT_EQ(s.password, u"");
  EXPECT_FALSE(s.saveSettings);
  EXPECT_FALSE(s.savePsw);
  EXPECT_FALSE(s.savePswEnabled);
  // The boxes by hand: settings on enables the password box, off unchecks it.
  TapWindow(Login()->GetSaveSettingsBox());
  s = State();
  EXPECT_TRUE(s.saveSettings);
  EXPECT_TRUE(s.savePswEnabled);
  TapWindow(Login()->GetSavePasswordBox());
  EXPECT_TRUE(State().savePsw);
  TapWindow(Login()->GetSaveSettingsBox());
  s = State();
  EXPECT_FALSE(s.savePsw);
  EXPECT_FALSE(s.savePswEnabled);
}

TEST_F(LoginScreenTest, ASavedPasswordThenNoneIsWrittenEmpty) {
  ASSERT_NO_FATAL_FAILURE(Start("login-no-password", {kHome}));
  TapWindow(Login()->GetSavePasswordBox());
  EXPECT_FALSE(State().savePsw);
  ASSERT_NO_FATAL_FAILURE(Close());
  const LoginList back = ReadBack();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->m_psw, u"");
  EXPECT_FALSE(back[0]->m_save_psw);
}

TEST_F(LoginScreenTest, TwoStarsLeaveOneFavourite) {
  ASSERT_NO_FATAL_FAILURE(Start("login-stars", {kHome, kShop}));
  TapWindow(Login()->GetFavoriteBox());
  EXPECT_TRUE(State().favourite);
  Arrow(true);
  EXPECT_FALSE(State().favourite);
  TapWindow(Login()->GetFavoriteBox());
  Arrow(false);
  EXPECT_FALSE(State().favourite) << "the star moved to the second entry";
  ASSERT_NO_FATAL_FAILURE(Close());
  const LoginList back = ReadBack();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_FALSE(back[0]->m_favorite);
  EXPECT_TRUE(back[1]->m_favorite);
}

int ThreadCount() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST_F(LoginScreenTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Start("login-failed-save", {kHome}));
  std::string before;
  ASSERT_TRUE(VSystem::ReadWholeFile(LoginPath(), &before, 1 << 20));
  Type(kName, u"2");
  {
    // Writes beyond 16 bytes fail (EFBIG rather than a signal).
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    Close();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
  }
  std::string after;
  ASSERT_TRUE(VSystem::ReadWholeFile(LoginPath(), &after, 1 << 20));
  EXPECT_EQ(after, before);
  EXPECT_TRUE(app->WaitBox(u"Connection settings not saved"));
}

struct ConnectRecord {
  int calls = 0;
  std::u16string user, password, address;
};

void RecordConnect(const char16_t* user, const char16_t* password, const char16_t* address,
                   void* data) {
  auto* r = static_cast<ConnectRecord*>(data);
  ++r->calls;
  r->user = user;
  r->password = password;
  r->address = address;
}

TEST_F(LoginScreenTest, TabEnterAndEnterWhileDisabled) {
  ASSERT_NO_FATAL_FAILURE(Start("login-keys", {}));
  ConnectRecord record;
  {
    GLWindowLock hold;
    Login()->SetConnectCallback(RecordConnect, &record);
  }
  // The on-screen keyboard types into the field that has the focus.
  Focus(kName);
  GLWindow* key = nullptr;
  {
    GLWindowLock hold;
    auto* keyboard = static_cast<ZVVKeyboard*>(g_login_keyboard.load());
    ASSERT_TRUE(keyboard && GLIsWindow(keyboard) && !keyboard->GetCharKeys().empty());
    key = keyboard->GetCharKeys()[0];
  }
  TapWindow(key);
  EXPECT_EQ(State().name.size(), 1u);
  Type(kAddress, u" host ");
  Type(kUser, u"me");
  Type(kPassword, u"p w ");
  Key(9);
  EXPECT_EQ(g_window_manager.GetFocus(), Login()->GetEdit(kName)) << "Tab after the last field";
  Key(9);
  EXPECT_EQ(g_window_manager.GetFocus(), Login()->GetEdit(kAddress));
  Key(13);
  EXPECT_EQ(record.calls, 1);
  EXPECT_EQ(record.address, u" host ") << "as typed: the flow trims address and user";
  EXPECT_EQ(record.user, u"me");
  EXPECT_EQ(record.password, u"p w ");

  // While a connect runs no key reaches a field and nothing connects again.
  EnableLoginWindows(false);
  EXPECT_EQ(g_window_manager.GetFocus(), nullptr);
  Key(13);
  TapWindow(Login()->GetConnectButton());
  EXPECT_EQ(record.calls, 1);
  EnableLoginWindows(true);
  EXPECT_EQ(g_window_manager.GetFocus(), Login()->GetEdit(kAddress));
  TapWindow(Login()->GetConnectButton());
  EXPECT_EQ(record.calls, 2);
}

// Each label reads whole over its field at both screen sizes: with the
// fields hidden, so that nothing covers the labels, their ink ends a row or
// more above where the fields stand; the descenders of "UVO ip address" and
// "password" went behind the fields of the larger font.
TEST_F(LoginScreenTest, LabelsKeepClearOfTheirFields) {
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(Start("login-labels-" + tag, {}, width, height));
    ASSERT_TRUE(app->Shoot("login-labels", tag));
    int clientTop = 0;
    std::array<GLRect, 4> fields;
    {
      GLWindowLock hold;
      clientTop = Login()->GetAbsoluteRect().top + Login()->GetBarHeight();
      for (int f = kName; f <= kPassword; ++f) {
        fields[size_t(f)] = Login()->GetEdit(f)->GetAbsoluteRect();
        Login()->GetEdit(f)->SetVisible(false);
      }
    }
    app->WaitFrames();
    ASSERT_TRUE(app->Shoot("login-labels-without-fields", tag));
    for (int f = kName; f <= kPassword; ++f) {
      SCOPED_TRACE(f);
      const GLRect& field = fields[size_t(f)];
      const int from = f == kName ? clientTop : fields[size_t(f - 1)].bottom;
      // The labels are white on the dark window; the lowest row holding any of it.
      int lowest = -1;
      for (int y = from; y < field.bottom; ++y)
        for (int x = field.left; x < (field.left + field.right) / 2; ++x) {
          const zvtest::Rgba c = app->shot.At(x, y);
          if (std::min({c.r, c.g, c.b}) > 120) lowest = y;
        }
      EXPECT_GE(lowest, from) << "no label";
      EXPECT_LT(lowest, field.top - 1) << "the label runs into its field at " << field.top;
    }
    EXPECT_TRUE(app->Stop());
    app.reset();
  }
}

// Text typed into the fields shows whole at both screen sizes: each field
// holds as many rows of ink as a field of the same width with room to spare
// (over the keyboard) showing the same text; at 480 x 800 "gypsy" read
// "qvpsv", its descenders cut at the field's bottom edge, and at 320 x 480
// the cedilla lost its last row.
TEST_F(LoginScreenTest, TypedTextShowsWholeDescendersIncluded) {
  const struct {
    int field;
    std::u16string text;
  } typed[] = {{kName, u"gypsy"}, {kAddress, u"jpqg"}, {kUser, u"\u00c9gypt fa\u00e7ade"}};
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(Start("login-typed-" + tag, {}, width, height));
    for (const auto& t : typed) Type(t.field, t.text);
    app->WaitFrames();
    ASSERT_TRUE(app->Shoot("login-typed", tag));
    constexpr int kRoomy = 60;
    std::array<GLRect, 3> fields;
    ZVEdit* roomy = nullptr;
    {
      GLWindowLock hold;
      for (const auto& t : typed) fields[size_t(t.field)] = Login()->GetEdit(t.field)->GetAbsoluteRect();
      const GLRect& f = fields[0];
      roomy = new ZVEdit(f.right - f.left, kRoomy, f.left, height - kRoomy - 10, g_data_folder + g_font_file,
                         g_font_size, nullptr);
      roomy->SetTextColor(114, 204, 255, 255);
    }
    for (const auto& t : typed) {
      SCOPED_TRACE(t.field);
      {
        GLWindowLock hold;
        roomy->SetText(t.text);
      }
      app->WaitFrames();
      ASSERT_TRUE(app->Shoot("login-typed-roomy", tag));
      const GLRect& f = fields[size_t(t.field)];
      const std::vector<int> shown = InkRows(f.left, f.top, f.right, f.bottom);
      const std::vector<int> whole = InkRows(f.left, height - kRoomy - 10, f.right, height - 10);
      ASSERT_FALSE(whole.empty());
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.size(), whole.size());
      EXPECT_EQ(shown.back() - shown.front(), whole.back() - whole.front());
    }
    EXPECT_TRUE(app->Stop());
    app.reset();
  }
}

TEST_F(LoginScreenTest, BigScreen) {
  ASSERT_NO_FATAL_FAILURE(Start("login-big", {kHome, kOffice}, 480, 800));
  app->WaitFrames();
  ASSERT_TRUE(app->Shoot("login", "480x800"));
}

// A saved password that ends in a space logs in as saved, by hand and on its
// own; "Logout" in the settings gives the login screen again.
TEST_F(LoginScreenTest, ASavedPasswordLogsInByHandAndByItself) {
  ASSERT_NO_FATAL_FAILURE(StartServer("pw ", true));
  const std::u16string address = VSystem::Utf8ToWString(server->Address());
  const Saved entry{u"dev", address.c_str(), u"tester", u"pw ", true, true, true};
  ASSERT_NO_FATAL_FAILURE(Start("login-server", {entry}));
  const int threads = ThreadCount();
  TapWindow(Login()->GetConnectButton());
  ASSERT_TRUE(server->WaitForClients(1, e2e::kWaitMs));
  ASSERT_TRUE(e2e::Eventually([] { return g_main_menu.load() != nullptr; }));
  ASSERT_TRUE(e2e::Eventually([] { return g_login_window.load() == nullptr; }));

  // "Logout" in the settings: the login screen again, the client gone from
  // the server and its threads ended.
  {
    GLWindowLock hold;
    OpenSettings();
  }
  GLWindow* logout = nullptr;
  ASSERT_TRUE(e2e::Eventually([&] {
    GLWindowLock hold;
    GLWindow* w = g_settings_window.load();
    logout = w && GLIsWindow(w) && w->GetChildCount() == 7 ? w->GetChild(6) : nullptr;
    return logout != nullptr;
  }));
  TapWindow(logout);
  ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
  ASSERT_TRUE(e2e::Eventually([] {
    GLWindowLock hold;
    return Login() && Login()->GetConnectButton() != nullptr;
  }));
  EXPECT_TRUE(e2e::Eventually([&] { return ThreadCount() == threads; })) << ThreadCount();
  ASSERT_TRUE(app->Stop());
  ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));

  app = std::make_unique<AppRun>("login-server-auto");
  app->Settings(false, false);
  ASSERT_NO_FATAL_FAILURE(Save({entry}));
  ASSERT_TRUE(app->Start());
  ASSERT_TRUE(server->WaitForClients(1, e2e::kWaitMs));
  ASSERT_TRUE(e2e::Eventually([] { return g_main_menu.load() != nullptr; }));
}

// A data item other than the description while the first login waits says
// so, and the retry its box offers is taken at once: with the login screen
// behind the box, Connect ends the old attempt and a new one reaches the
// server; with none behind it (a saved login's own connect), its OK leads to
// a login screen that connects.
TEST_F(LoginScreenTest, AnotherItemDuringTheWaitLeavesALoginScreenThatConnects) {
  ASSERT_NO_FATAL_FAILURE(StartServer("pw", false));  // the test sends the data items
  const std::u16string address = VSystem::Utf8ToWString(server->Address());
  const Saved entry{u"dev", address.c_str(), u"tester", u"pw", true, true, true};
  const std::u16string unknown = u"Interface data uknown error";
  auto asked = [&](size_t n) { return server->WaitForCode(vaskel::CMD_DATA, n, e2e::kWaitMs); };
  // The login screen stands, enabled, with nothing over it; its Connect is
  // taken, and the description then opens the menu.
  auto connectsAgain = [&](size_t requests, const std::string& shot, const std::string& tag) {
    ASSERT_TRUE(e2e::Eventually([] {
      GLWindowLock hold;
      return Login() && Login()->GetConnectButton() && Login()->IsEnabled();
    }));
    app->WaitFrames();
    EXPECT_EQ(app->BoxTexts(), std::vector<std::u16string>{});
    ASSERT_TRUE(app->Shoot(shot, tag));
    TapWindow(Login()->GetConnectButton());
    ASSERT_TRUE(asked(requests + 1));
    EXPECT_TRUE(server->WaitForClients(1, e2e::kWaitMs));
    server->PushData(1, demo);
    ASSERT_TRUE(e2e::Eventually([] { return g_main_menu.load() != nullptr; }));
  };
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    server->ClearRecords();
    ASSERT_NO_FATAL_FAILURE(Start("login-retry-" + tag, {entry}, width, height));
    TapWindow(Login()->GetConnectButton());
    ASSERT_TRUE(asked(1));
    server->PushData(2, "<interface/>");
    ASSERT_TRUE(app->WaitBox(unknown));
    app->WaitFrames();
    ASSERT_TRUE(app->Shoot("login-retry-unknown-item", tag));
    apptest::AnswerBoxes();
    ASSERT_NO_FATAL_FAILURE(connectsAgain(1, "login-retry-login-screen", tag));

    SCOPED_TRACE("no login screen behind the box");
    server->ClearRecords();
    app = std::make_unique<AppRun>("login-retry-auto-" + tag);
    app->Settings(false, false);
    app->WindowSize(width, height);
    ASSERT_NO_FATAL_FAILURE(Save({entry}));
    ASSERT_TRUE(app->Start());
    ASSERT_TRUE(asked(1));
    server->PushData(2, "<interface/>");
    ASSERT_TRUE(app->WaitBox(unknown));
    app->WaitFrames();
    EXPECT_EQ(Login(), nullptr);
    ASSERT_TRUE(app->Shoot("login-retry-unknown-item-auto", tag));
    apptest::AnswerBoxes();
    ASSERT_NO_FATAL_FAILURE(connectsAgain(1, "login-retry-login-screen-auto", tag));
  }
}

// The login screen takes a connect exactly when the login attempt does: its
// keyboard and window are disabled while a connect is made and while the
// description is awaited, also when a flow that ends an older login makes
// the screen anew meanwhile, and enabled again where another data item's box
// offers a retry.
TEST_F(LoginScreenTest, TheLoginWindowsAreEnabledOnlyWhileTheAttemptTakesAConnect) {
  ASSERT_NO_FATAL_FAILURE(StartServer("pw", false));  // the test sends the data items
  const std::u16string address = VSystem::Utf8ToWString(server->Address());
  const Saved entry{u"dev", address.c_str(), u"tester", u"pw", true, true, true};
  // The keyboard's and the window's enabled state.
  auto enabled = [] {
    GLWindowLock hold;
    GLWindow* keyboard = g_login_keyboard.load();
    return std::pair{keyboard && GLIsWindow(keyboard) && keyboard->IsEnabled(), Login() && Login()->IsEnabled()};
  };
  const std::pair both{true, true}, neither{false, false};
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    server->ClearRecords();
    ASSERT_NO_FATAL_FAILURE(Start("login-enabled-" + tag, {entry}, width, height));
    EXPECT_EQ(enabled(), both);
    {
      // The connect worker waits for this lock before it closes the last link.
      std::unique_lock<std::mutex> worker(g_app_lock);
      TapWindow(Login()->GetConnectButton());
      EXPECT_EQ(enabled(), neither) << "connecting";
      ASSERT_TRUE(app->Shoot("login-disabled-connecting", tag));
      // A flow that ends an older login reaches the login screen now.
      DestroyLoginWindows();
      ShowLoginScreen();
      EXPECT_EQ(enabled(), neither) << "made anew while connecting";
    }
    ASSERT_TRUE(server->WaitForCode(vaskel::CMD_DATA, 1, e2e::kWaitMs));
    app->WaitFrames();
    EXPECT_EQ(enabled(), neither) << "waiting";
    server->PushData(2, "<interface/>");
    ASSERT_TRUE(app->WaitBox(u"Interface data uknown error"));
    EXPECT_EQ(enabled(), both) << "a retry offered";
    EXPECT_TRUE(app->Stop());
    app.reset();
  }
}

// "Connecting..." stands in its band over the login screen, and a flow that
// ends an older login makes the login screen anew meanwhile: the band stays
// on top, drawn as before over the new keyboard and window, and a tap at its
// place reaches the band, not the login screen under it.
TEST_F(LoginScreenTest, TheProgressBandStaysOverALoginScreenMadeAnew) {
  ASSERT_NO_FATAL_FAILURE(StartServer("pw", false));
  const std::u16string address = VSystem::Utf8ToWString(server->Address());
  const Saved entry{u"dev", address.c_str(), u"tester", u"pw", true, true, true};
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(Start("login-band-" + tag, {entry}, width, height));
    // The connect worker waits for this lock: the band stands meanwhile.
    std::unique_lock<std::mutex> worker(g_app_lock);
    TapWindow(Login()->GetConnectButton());
    ZVMessageBox* band = nullptr;
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      for (ZVMessageBox* box : apptest::StandingBoxes())
        if (box->GetText() == u"Connecting...") band = box;
      return band != nullptr;
    }));
    app->WaitFrames();
    ASSERT_TRUE(app->Shoot("login-band-connecting", tag));
    const e2e::Shot before = app->shot;
    GLWindow* old = g_login_window.load();
    DestroyLoginWindows();
    ShowLoginScreen();
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      return !GLIsWindow(old) && Login() && Login()->GetConnectButton() &&
             GLIsWindow(Login()->GetConnectButton());
    }));
    app->WaitFrames();
    ASSERT_TRUE(app->Shoot("login-band-over-new-login", tag));
    GLRect b, l;
    {
      GLWindowLock hold;
      b = band->GetAbsoluteRect();
      l = Login()->GetAbsoluteRect();
    }
    const e2e::Rect shown{b.left, b.top, b.right, b.bottom};
    const double changed = e2e::Share(shown, [&](int x, int y) {
      return e2e::MaxDiff(before.At(x, y), app->shot.At(x, y)) > 30;
    });
    EXPECT_LT(changed, 0.01) << "the new login screen is drawn over the band";
    // Where the band lies over the new login window.
    const GLPoint spot{(std::max(b.left, l.left) + std::min(b.right, l.right)) / 2,
                       (std::max(b.top, l.top) + std::min(b.bottom, l.bottom)) / 2};
    app->Press(spot.x, spot.y);
    {
      GLWindowLock hold;
      GLWindow* pressed = g_window_manager.GetPressed();
      while (pressed && pressed != band) pressed = pressed->GetParent();
      EXPECT_EQ(pressed, band) << "the tap at the band's place did not reach it";
    }
    app->ReleaseAt(spot.x, spot.y);
    worker.unlock();
    EXPECT_TRUE(app->Stop());
    app.reset();
  }
}

// The demo asked for on the login screen that another data item's box left
// to try again from, while the last login's link is still up: that login
// ends (the server sees it go), and nothing the old server says reaches the
// demo's points, neither a value it pushes nor one its link would still
// hand to the client's callback.
TEST_F(LoginScreenTest, TheDemoAfterARetryEndsTheLastLogin) {
  ASSERT_NO_FATAL_FAILURE(StartServer("pw", false));  // the test sends the data items
  const std::u16string address = VSystem::Utf8ToWString(server->Address());
  const Saved entry{u"dev", address.c_str(), u"tester", u"pw", true, true, true};
  ASSERT_NO_FATAL_FAILURE(Start("login-retry-demo", {entry}));
  TapWindow(Login()->GetConnectButton());
  ASSERT_TRUE(server->WaitForCode(vaskel::CMD_DATA, 1, e2e::kWaitMs));
  server->PushData(2, "<interface/>");
  ASSERT_TRUE(app->WaitBox(u"Interface data uknown error"));
  app->WaitFrames();
  apptest::AnswerBoxes();
  ASSERT_TRUE(e2e::Eventually([] {
    GLWindowLock hold;
    return Login() && Login()->IsEnabled();
  }));
  app->WaitFrames();  // the answered box has gone from under the taps
  Clear(kAddress);
  Type(kAddress, u"demo");
  TapWindow(Login()->GetConnectButton());
  ASSERT_TRUE(e2e::Eventually([] { return g_main_menu.load() && g_demo_mode.load(); }));
  EXPECT_TRUE(server->WaitForClients(0, e2e::kWaitMs)) << "the last login still counts on the server";
  const std::string before = LampValue();
  EXPECT_EQ(server->PushParameterChange(kLampSid, "\x2a"), 0) << "the old server still reaches the client";
  vaskel::g_client.m_on_krel_parameter_change(&vaskel::g_client, &kLampSid, "\x2a", 1);
  EXPECT_EQ(LampValue(), before);
  ASSERT_TRUE(app->Shoot("login-retry-demo-menu"));
}

// The server's type answers the client has handed on: the receive thread
// has dealt with everything that came before one on the link.
std::atomic<int> s_types{0};
void CountType(vaskel::vskZorClient*, int) { ++s_types; }

// Once an attempt no longer owns the link, no value of that link reaches the
// points that still stand: neither one its server pushes while the link is
// still up (a logout, before its worker closes the link and frees the tree),
// nor one the client's receive thread had read and still hands to its
// callback (after a lost link, while its box stands over the menu; in the
// demo after a real login).
TEST_F(LoginScreenTest, NoValueOfALinkNoAttemptOwnsReachesThePoints) {
  struct Case {
    const char* name;
    // From the menu of a login to the moment the value comes; the worker's
    // lock is held while the end's worker must not close the link yet.
    std::function<void(std::unique_lock<std::mutex>& worker)> end;
    bool linkUp;  // the server still reaches the client
  };
  auto logout = [&] {
    {
      GLWindowLock hold;
      OpenSettings();
    }
    GLWindow* button = nullptr;
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      GLWindow* w = g_settings_window.load();
      button = w && GLIsWindow(w) && w->GetChildCount() == 7 ? w->GetChild(6) : nullptr;
      return button != nullptr;
    }));
    TapWindow(button);
  };
  const Case cases[] = {
      {"logout-late-push",
       [&](std::unique_lock<std::mutex>& worker) {
         worker.lock();  // the ending's worker waits for it before its close
         ASSERT_NO_FATAL_FAILURE(logout());
         ASSERT_TRUE(e2e::Eventually([] { return LoginAttempt::Now() == LoginAttempt::Phase::kEnding; }));
       },
       true},
      {"lost-link",
       [&](std::unique_lock<std::mutex>&) {
         server->CloseEventConnections();
         ASSERT_TRUE(app->WaitBox(u"Connection lost\nOk to login"));
       },
       false},
      {"demo-after-a-login",
       [&](std::unique_lock<std::mutex>&) {
         ASSERT_NO_FATAL_FAILURE(logout());
         ASSERT_TRUE(e2e::Eventually([] {
           GLWindowLock hold;
           return Login() && Login()->GetConnectButton() && Login()->IsEnabled();
         }));
         app->WaitFrames();
         Clear(kAddress);
         Type(kAddress, u"demo");
         TapWindow(Login()->GetConnectButton());
         ASSERT_TRUE(e2e::Eventually([] { return g_main_menu.load() && g_demo_mode.load(); }));
       },
       false},
  };
  ASSERT_NO_FATAL_FAILURE(StartServer("pw", true));
  const std::u16string address = VSystem::Utf8ToWString(server->Address());
  const Saved entry{u"dev", address.c_str(), u"tester", u"pw", true, true, true};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start(std::string("login-owner-") + c.name, {entry}));
    vaskel::g_client.m_on_uvo_type = CountType;  // the program leaves it empty
    TapWindow(Login()->GetConnectButton());
    ASSERT_TRUE(e2e::Eventually([] { return LampValue() != "none" && g_main_menu.load(); }));
    std::unique_lock<std::mutex> worker(g_app_lock, std::defer_lock);
    ASSERT_NO_FATAL_FAILURE(c.end(worker));
    const std::string before = LampValue();
    ASSERT_NE(before, "none");
    EXPECT_EQ(server->PushParameterChange(kLampSid, "\x2a"), c.linkUp ? 1 : 0);
    if (c.linkUp) {
      const int types = s_types.load();
      ASSERT_EQ(server->PushUvoType(1), 1);
      ASSERT_TRUE(e2e::Eventually([&] { return s_types.load() > types; }));
    }
    EXPECT_EQ(LampValue(), before) << "the server's push reached the points";
    vaskel::g_client.m_on_krel_parameter_change(&vaskel::g_client, &kLampSid, "\x2a", 1);
    vaskel::g_client.m_on_krel_parameter_value(&vaskel::g_client, &kLampSid, "\x2b", 1);
    EXPECT_EQ(LampValue(), before) << "a value handed to the client's callbacks reached the points";
    ASSERT_TRUE(app->Shoot(std::string("login-owner-") + c.name));
    if (worker.owns_lock()) worker.unlock();
    EXPECT_TRUE(app->Stop());
    app.reset();
    vaskel::g_client.m_on_uvo_type = nullptr;
    ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
  }
}

// Holds the render thread, once armed, in the frame pass that makes the
// login keyboard's keys: after the pass has made them and before it ends,
// the window manager's lock held all the while, until let go. A press that
// comes in meanwhile is dispatched after that pass, among what it made: a tap
// the main thread had queued while the screen changed.
class PassGate : public GLWindow {
 public:
  PassGate() {
    SetFocusable(false);
    Create(2, 2, nullptr);
    SetPosition(0, 0);
  }
  void Arm() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_armed = true;
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(e2e::kWaitMs), [&] { return m_held; });
  }
  void Open() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_open = true;
    m_changed.notify_all();
  }
  void OnPaint(GLWindow*, GLCamera*, int) override {
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_armed || !KeysMade()) return;
    m_armed = false;
    m_held = true;
    m_changed.notify_all();
    m_changed.wait_for(hold, std::chrono::milliseconds(e2e::kWaitMs), [&] { return m_open; });
  }

 private:
  static bool KeysMade() {
    auto* keyboard = static_cast<ZVVKeyboard*>(g_login_keyboard.load());
    return keyboard && GLIsWindow(keyboard) && !keyboard->GetCharKeys().empty();
  }

  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_armed = false, m_held = false, m_open = false;
};

// When a second tap on the spot of "Logout" comes, relative to the change to
// the login screen, whose keyboard puts a key there.
enum class SecondTap {
  kPressedOnLogoutReleasedAfter,  // Logout pressed again before it goes, released on the keyboard
  kPressedBeforeReleasedAfter,    // pressed where nothing stands, released on the keyboard
  kQueuedWhileMade,               // press and release come in while the keyboard is made
  kPressQueuedReleasedAfter,      // the press comes in then, the release once it shows
};

class LogoutTapTest : public LoginScreenTest {
 protected:
  // A login as saved against a development server that takes only it; the
  // main menu shown.
  void StartLoggedIn(const std::string& name, int width, int height) {
    ASSERT_NO_FATAL_FAILURE(StartServer("s3cret", true));
    address = VSystem::Utf8ToWString(server->Address());
    app = std::make_unique<AppRun>(name);
    app->Settings(false, false);
    app->WindowSize(width, height);
    ASSERT_NO_FATAL_FAILURE(Save({{u"dev", address.c_str(), u"tester", u"s3cret", true, true, true}}));
    ASSERT_TRUE(app->Start());
    ASSERT_NO_FATAL_FAILURE(WaitMainMenu());
  }
  void WaitMainMenu() {
    ASSERT_TRUE(server->WaitForClients(1, e2e::kWaitMs));
    ASSERT_TRUE(e2e::Eventually([] { return g_main_menu.load() && !g_login_window.load(); }));
  }
  // The settings open; the middle of their "Logout" button.
  void OpenSettingsAtLogout() {
    {
      GLWindowLock hold;
      OpenSettings();
    }
    GLWindow* logout = nullptr;
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      settings = g_settings_window.load();
      if (!settings || !GLIsWindow(settings) || settings->GetChildCount() != 7) return false;
      logout = settings->GetChild(6);
      return true;
    }));
    GLWindowLock hold;
    const GLRect r = logout->GetAbsoluteRect();
    spot = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void WaitLoginScreen() {
    ASSERT_TRUE(e2e::Eventually([] {
      GLWindowLock hold;
      return Login() && Login()->GetConnectButton();
    }));
    app->WaitFrames();
  }

  // "Logout" tapped, then a second tap on its spot at the given moment;
  // returns with the login screen shown.
  void LogoutAndTapAgain(SecondTap when) {
    const bool queued =
        when == SecondTap::kQueuedWhileMade || when == SecondTap::kPressQueuedReleasedAfter;
    // The logout's worker waits for this lock before it closes the client
    // and shows the login screen.
    std::unique_lock<std::mutex> worker(g_app_lock);
    {
      GLWindowLock hold;  // no frame pass between the two presses
      app->TapNow(spot.x, spot.y);
      if (when == SecondTap::kPressedOnLogoutReleasedAfter) app->PressNow(spot.x, spot.y);
    }
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      return !GLIsWindow(settings) && g_window_manager.WindowFromPoint(&spot) == nullptr;
    }));
    PassGate* gate = nullptr;
    {
      GLWindowLock hold;
      ASSERT_EQ(g_login_keyboard.load(), nullptr);
      gate = new PassGate;
      if (queued) gate->Arm();
    }
    if (when == SecondTap::kPressedBeforeReleasedAfter) app->Press(spot.x, spot.y);
    worker.unlock();
    if (queued) {
      ASSERT_NO_FATAL_FAILURE(TapWhileHeld(gate, when == SecondTap::kQueuedWhileMade));
    }
    ASSERT_NO_FATAL_FAILURE(WaitLoginScreen());
    if (when != SecondTap::kQueuedWhileMade) app->ReleaseAt(spot.x, spot.y);
    GLWindowLock hold;
    gate->Destroy();
  }

  // The press (and the release with it) comes in through the main window's
  // input while the gate holds the pass that made the keyboard, and waits
  // for the window manager's lock as the main thread would.
  void TapWhileHeld(PassGate* gate, bool release) {
    ASSERT_TRUE(gate->WaitHeld());
    GLInput& input = g_main_env.GetInput();
    std::atomic<bool> cameIn{false};
    input.SetOnMouseDown(
        [](int, const GLPoint*, int, void* user) { static_cast<std::atomic<bool>*>(user)->store(true); },
        &cameIn);
    GLPoint at = spot;
    std::thread tap([&] {
      input.InjectMouseDown(GLW_BUTTON_LEFT, &at, 0);
      if (release) input.InjectMouseUp(GLW_BUTTON_LEFT, &at, 0);
    });
    const bool came = e2e::Eventually([&] { return cameIn.load(); });
    gate->Open();
    tap.join();
    input.SetOnMouseDown(nullptr, nullptr);
    ASSERT_TRUE(came);
  }

  std::u16string address;
  GLWindow* settings = nullptr;
  GLPoint spot;
};

// The login keyboard's "Y" key comes up where "Logout" stood. A second tap
// there at any moment of the change leaves the saved login as it was (a
// stray "y" made the password "s3crety", and the field shows only stars), and
// the login goes through; once the keyboard shows, a tap there types.
TEST_F(LogoutTapTest, ASecondTapWhereLogoutStoodNeverTypes) {
  const SecondTap moments[] = {SecondTap::kPressedOnLogoutReleasedAfter,
                               SecondTap::kPressedBeforeReleasedAfter, SecondTap::kQueuedWhileMade,
                               SecondTap::kPressQueuedReleasedAfter};
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn("logout-tap-" + tag, width, height));
    for (SecondTap when : moments) {
      SCOPED_TRACE(int(when));
      ASSERT_NO_FATAL_FAILURE(OpenSettingsAtLogout());
      ASSERT_NO_FATAL_FAILURE(LogoutAndTapAgain(when));
      ASSERT_TRUE(app->Shoot("logout-tap-" + std::to_string(int(when)), tag));
      const Shown s = State();
      EXPECT_EQ(s.title, u"dev");
      EXPECT_EQ(s.address, address);
      EXPECT_EQ(s.user, u"tester");
      ASSERT_EQ(s.password, u"s3cret") << "the tap reached the key that came up under it";
      ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
      TapWindow(Login()->GetConnectButton());
      ASSERT_NO_FATAL_FAILURE(WaitMainMenu());
    }
    ASSERT_NO_FATAL_FAILURE(OpenSettingsAtLogout());
    app->Tap(spot.x, spot.y);
    ASSERT_NO_FATAL_FAILURE(WaitLoginScreen());
    ZVEdit* field = nullptr;
    std::u16string typed;
    {
      GLWindowLock hold;
      auto* key = dynamic_cast<ZVVKey*>(g_window_manager.WindowFromPoint(&spot));
      ASSERT_NE(key, nullptr);
      typed = key->GetDef()->chars;
      EXPECT_EQ(typed, u"y");
      field = dynamic_cast<ZVEdit*>(g_window_manager.GetFocus());
      ASSERT_NE(field, nullptr);
      typed = field->GetText() + typed;
    }
    app->Tap(spot.x, spot.y);
    {
      GLWindowLock hold;
      EXPECT_EQ(field->GetText(), typed);
    }
    EXPECT_TRUE(app->Stop());
    app.reset();
    server->Stop();
    server.reset();
  }
}

}  // namespace
