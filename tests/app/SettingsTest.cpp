// The settings screen in the running program: what the file gives the boxes,
// "save", "cancel" and the title bar, one window at a time, its place at
// 320 x 480, a failed save, and "Logout" against a development server.
#include "app/AppScreens.h"
#include "app/AppSettings.h"
#include "app/LoginFlow.h"
#include "app/ZVMenu.h"
#include "app/ZVWSettings.h"
#include "base/VSystem.h"
#include "tools/devserver/DevServer.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/frame/ZVCheckBox.h"
#include "widgets/controls/ZVStepFormat.h"
#include "widgets/controls/ZVThermo.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "tests/app/AppHarness.h"  // last: X defines bare names

namespace {

using apptest::AppRun;
using apptest::g_login_screens;

// The positions of the settings window's children, used as indexes in Child(). They must follow
// the order in which the window adds its controls. kLogout is the last, so once it exists the
// others do too, which is what the tests wait for.
enum { kWelcomeBox, kLoginBox, kFahrenheitBox, kEffectsBox, kCancel, kSave, kLogout };

// Runs the whole program in the test process and works it from outside: taps go in through the
// harness, and the results are read from the program's globals and windows. The window helpers
// take GLWindowLock themselves and may be called with it already held, as MenuEnabled() calls
// Menu(), so the lock has to stay recursive.
class SettingsTest : public ::testing::Test {
 protected:
  // The client is stopped before the server it may be connected to. The flags are globals that
  // outlive the client, so they go back to the defaults here. A test that stops its own client
  // must reset app, or it would be stopped twice.
  void TearDown() override {
    if (app) {
      EXPECT_TRUE(app->Stop());
    }
    if (server) server->Stop();
    ApplySettings(AppSettings());
  }
  // Starts the client, logs in to the demo and returns once the menu has entries. A failed ASSERT
  // only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  void StartDemo(const char* name) {
    app = std::make_unique<AppRun>(name);
    app->Settings(true, false);
    ASSERT_TRUE(app->Start());
    RequestConnect("u", "p", "demo");
    ASSERT_TRUE(e2e::Eventually([] { return Menu() != nullptr; }));
    app->WaitFrames();
  }
  std::string SettingsPath() const { return app->home + "/uvoremote/" + kSettingsFileName; }
  // The stored bytes, still encoded, so that a comparison before and after shows even a change
  // that would read back as the same settings. At most 1 MiB is read.
  std::string FileBytes() const {
    std::string bytes;
    VSystem::ReadWholeFile(SettingsPath(), &bytes, 1 << 20);
    return bytes;
  }
  static ZVMenu* Menu() {
    GLWindowLock hold;  // the entries are the render thread's until created
    ZVMenu* m = g_main_menu.load();
    return m && GLIsWindow(m) && m->GetEntryCount() > 0 ? m : nullptr;
  }
  // The lock is held over both calls to Menu(), so the menu cannot change between the test for
  // null and the use.
  static bool MenuEnabled() {
    GLWindowLock hold;
    return Menu() && Menu()->IsEnabled();
  }
  // Opened as the settings button opens it, during input dispatch.
  bool Open() {
    {
      GLWindowLock hold;
      OpenSettings();
    }
    return e2e::Eventually([] { return Child(kLogout) != nullptr; });
  }
  // Null until the window exists and has a child at that index, which makes it usable as a
  // condition to wait on. A caller that uses the pointer has to hold the lock itself, since this
  // one is released on return.
  static GLWindow* Child(int index) {
    GLWindowLock hold;
    GLWindow* w = g_settings_window.load();
    if (!w || !GLIsWindow(w) || w->GetChildCount() <= unsigned(index)) return nullptr;
    return w->GetChild(unsigned(index));
  }
  // False also means that there is no such child or that it is no check box, so an expected false
  // proves little unless the window is known to be open.
  static bool Checked(int box) {
    GLWindowLock hold;
    auto* b = dynamic_cast<ZVCheckBox*>(Child(box));
    return b && b->IsChecked();
  }
  // In the order on the screen: welcome, login, Fahrenheit, effects. The file has another order:
  // login, effects, welcome, Fahrenheit.
  static std::vector<bool> Boxes() {
    return {Checked(kWelcomeBox), Checked(kLoginBox), Checked(kFahrenheitBox), Checked(kEffectsBox)};
  }
  // Copies the rectangle under the lock and taps after releasing it, so the thread that handles
  // the tap can take the lock. The point is 10 pixels in from the left edge, at half height.
  void TapChild(int index) {
    GLRect r;
    {
      GLWindowLock hold;
      GLWindow* c = Child(index);
      ASSERT_NE(c, nullptr);
      r = c->GetAbsoluteRect();
    }
    app->Tap(r.left + 10, (r.top + r.bottom) / 2);
  }
  // Needs no lock: it only loads the pointer and never follows it.
  static bool Closed() { return g_settings_window.load() == nullptr; }
  // Windows already marked for destruction stay in the list for a while and are not counted.
  static int SettingsWindows() {
    GLWindowLock hold;
    unsigned count = 0;
    GLWindow* const* windows = GLGetWindowList(&count);
    int n = 0;
    for (unsigned i = 0; i < count; ++i)
      if (dynamic_cast<ZVWSettings*>(windows[i]) && windows[i]->GetState() != GLW_STATE_DESTROY) ++n;
    return n;
  }

  std::unique_ptr<AppRun> app;
  std::unique_ptr<zvdev::DevServer> server;
};

TEST_F(SettingsTest, PlaceBoxesFromAMissingFileAndCancel) {
  ASSERT_NO_FATAL_FAILURE(StartDemo("settings-cancel"));
  // Without a file the window has to show the defaults, and "cancel" can be seen to create none.
  std::filesystem::remove(SettingsPath());
  {
    GLWindowLock hold;
    // Both calls are made under one lock, so the second comes before another thread could take the
    // lock and bring up the first window. It must still not make a second one.
    OpenSettings();
    OpenSettings();
  }
  ASSERT_TRUE(e2e::Eventually([] { return Child(kLogout) != nullptr; }));
  EXPECT_EQ(SettingsWindows(), 1);
  EXPECT_FALSE(MenuEnabled());
  {
    GLWindowLock hold;
    // Centred on the 320 x 480 screen: (320 - 312) / 2 = 4 from the left and (480 - 220) / 2 = 130
    // from the top.
    const GLRect r = g_settings_window.load()->GetRect();
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right - r.left, 312);
    EXPECT_EQ(r.bottom - r.top, 220);
  }
  EXPECT_EQ(Boxes(), (std::vector<bool>{true, true, false, false}));
  app->WaitFrames();
  ASSERT_TRUE(app->Shoot("settings"));

  // A box is changed first, so that "cancel" has something to discard: neither the file nor the
  // flag may take it over.
  TapChild(kFahrenheitBox);
  EXPECT_TRUE(Checked(kFahrenheitBox));
  TapChild(kCancel);
  ASSERT_TRUE(e2e::Eventually(Closed));
  ASSERT_TRUE(e2e::Eventually(MenuEnabled));
  EXPECT_FALSE(VSystem::PathExists(SettingsPath()));
  EXPECT_EQ(g_fahrenheit.load(), 0);
}

TEST_F(SettingsTest, SaveWritesTheFourAndAppliesBothFlagsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartDemo("settings-save"));
  // Capitalised values are not the stored words: the defaults show.
  VTagDocument doc;
  // "False" for the login box and "True" for the effects box fall back to their defaults, on and
  // off. Only show_welcome has a stored word, and the missing fahrenheit is off, which gives the
  // boxes expected below.
  doc.OpenElement("settings");
  doc.AddElement("show_login", "False");
  doc.AddElement("win_fx", "True");
  doc.AddElement("show_welcome", "false");
  doc.CloseElement("settings");
  ASSERT_TRUE(doc.SaveEncoded(SettingsPath()));
  ASSERT_TRUE(Open());
  EXPECT_EQ(Boxes(), (std::vector<bool>{false, true, false, false}));

  TapChild(kLoginBox);
  TapChild(kFahrenheitBox);
  TapChild(kEffectsBox);
  EXPECT_EQ(Boxes(), (std::vector<bool>{false, false, true, true}));
  TapChild(kSave);
  ASSERT_TRUE(e2e::Eventually(Closed));
  // Read straight after the window has gone, without another wait: "save" must have set both flags
  // before g_settings_window becomes null.
  EXPECT_TRUE(g_win_fx.load());
  EXPECT_EQ(g_fahrenheit.load(), 1);
  ASSERT_TRUE(e2e::Eventually(MenuEnabled));
  // All four elements are expected, including fahrenheit, which the file lacked before, and in the
  // order of the file rather than of the boxes.
  VTagDocument expected;
  expected.OpenElement("settings");
  expected.AddElement("show_login", "false");
  expected.AddElement("win_fx", "true");
  expected.AddElement("show_welcome", "false");
  expected.AddElement("fahrenheit", "true");
  expected.CloseElement("settings");
  EXPECT_EQ(FileBytes(), VTagDocument::EncodeText(expected.GetText()));

  // Opened again: the saved boxes.
  ASSERT_TRUE(Open());
  EXPECT_EQ(Boxes(), (std::vector<bool>{false, false, true, true}));
}

TEST_F(SettingsTest, TheTitleBarClosesWithoutTouchingTheFile) {
  ASSERT_NO_FATAL_FAILURE(StartDemo("settings-title-bar"));
  AppSettings options;
  options.fahrenheit = true;
  ASSERT_TRUE(SaveSettingsFile(SettingsPath(), options));
  // The time and inode are compared as well as the bytes: writing the same content again would
  // change the time, and putting a new file in its place would change the inode.
  struct stat before {};
  ASSERT_EQ(stat(SettingsPath().c_str(), &before), 0);
  const std::string bytes = FileBytes();
  ASSERT_TRUE(Open());
  EXPECT_EQ(Boxes(), (std::vector<bool>{true, true, true, false}));
  // An unsaved change, which closing by the title bar has to drop: g_win_fx stays false below.
  TapChild(kEffectsBox);
  // The window's top is at 130 on this screen, so the tap lands 8 pixels down in the title bar, at
  // the middle of the width.
  app->Tap(160, 130 + 8);
  ASSERT_TRUE(e2e::Eventually(Closed));
  ASSERT_TRUE(e2e::Eventually(MenuEnabled));
  EXPECT_FALSE(g_win_fx.load());
  struct stat after {};
  ASSERT_EQ(stat(SettingsPath().c_str(), &after), 0);
  EXPECT_EQ(FileBytes(), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(SettingsTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(StartDemo("settings-failed-save"));
  ASSERT_TRUE(SaveSettingsFile(SettingsPath(), AppSettings()));
  const std::string bytes = FileBytes();
  ASSERT_TRUE(Open());
  TapChild(kEffectsBox);
  {
    // Writes beyond 16 bytes fail (EFBIG rather than a signal).
    rlimit saved{};
    // The limit holds for the whole process, so it is set only around the tap on "save". The save
    // has to run before TapChild returns, or it would no longer meet the limit. At four bytes a
    // character, 16 bytes end within the first tag.
    getrlimit(RLIMIT_FSIZE, &saved);
    sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    TapChild(kSave);
    // The limit is raised again before the signal gets its old handler back, so no write in
    // between can end the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
  }
  ASSERT_TRUE(e2e::Eventually(Closed));
  EXPECT_EQ(FileBytes(), bytes);
  ASSERT_TRUE(app->WaitBox(u"Settings not saved"));
  EXPECT_TRUE(g_win_fx.load()) << "what was applied stays applied";
  app->WaitFrames();
  ASSERT_TRUE(app->Shoot("settings-not-saved"));
}

// The version line at both sizes: the client's alone, a server's that comes
// while the window is open, and one too long for its room. It lies between
// the title bar and the first box, inside the margins, and shows on the
// screen; only the long one is cut with dots.
TEST_F(SettingsTest, TheVersionLineKeepsClearOfTheTitleBar) {
  // Each size needs a client of its own, so the loop starts and stops one itself and leaves app
  // null for TearDown.
  for (auto [w, h] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(tag);
    app = std::make_unique<AppRun>("settings-version-" + tag);
    app->Settings(true, false);
    app->WindowSize(w, h);
    ASSERT_TRUE(app->Start());
    RequestConnect("u", "p", "demo");
    ASSERT_TRUE(e2e::Eventually([] { return Menu() != nullptr; }));
    ASSERT_TRUE(Open());
    struct Step {
      const char* name;
      const char16_t* server;
      bool cut;
    } steps[] = {
        {"client", nullptr, false},
        {"server", u"UVO development server 1.0", false},
        {"long", u"UVO development server with a name far too long for any settings window 1.0",
         true},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      if (step.server) {
        // The version from the step before is dropped first, so each step shows its own server's
        // text. The settings window stays open meanwhile and has to pick up the change.
        ForgetServerVersion();
        HandleServerVersion(nullptr, step.server);
      }
      // The whole line, uncut. What the window has drawn is compared with it, in full or up to the
      // dots.
      const std::u16string line = TitleText();
      // What was last painted, or "" while there is no window. Painting follows later on another
      // thread, so the checks poll this.
      auto drawn = [] {
        GLWindowLock hold;
        auto* s = static_cast<ZVWSettings*>(g_settings_window.load());
        return s && GLIsWindow(s) ? s->GetDrawnVersion() : std::u16string();
      };
      const std::u16string dots = u"...";
      if (step.cut) {
        ASSERT_TRUE(e2e::Eventually([&] {
          const std::u16string d = drawn();
          return d.size() > dots.size() && d.compare(d.size() - dots.size(), dots.size(), dots) == 0;
        })) << VSystem::WideToUtf8String(drawn());
        // Without its three dots the drawn text must be the start of the full line: 30 units drawn
        // means that the first 27 are compared.
        EXPECT_EQ(line.compare(0, drawn().size() - dots.size(), drawn(), 0, drawn().size() - dots.size()), 0);
      } else {
        ASSERT_TRUE(e2e::Eventually([&] { return drawn() == line; }))
            << VSystem::WideToUtf8String(drawn());
      }
      GLRect version, window, firstBox;
      int bar = 0;
      {
        // All four values are taken under one lock, so they belong to the same layout. The version
        // and box rectangles are relative to the window, while the window's own is on the screen.
        GLWindowLock hold;
        auto* s = static_cast<ZVWSettings*>(g_settings_window.load());
        ASSERT_TRUE(s && GLIsWindow(s));
        version = s->GetVersionRect();
        window = s->GetRect();
        firstBox = Child(kWelcomeBox)->GetRect();
        bar = s->GetBarHeight();
      }
      const int W = window.right - window.left;
      EXPECT_GE(version.top, bar);
      EXPECT_LE(version.bottom, firstBox.top);
      EXPECT_GE(version.left, firstBox.left);
      // The first box's left edge serves as the margin on both sides, so the line may reach as far
      // as the window's width less that margin.
      EXPECT_LE(version.right, W - firstBox.left);
      EXPECT_GT(version.right - version.left, 0);
      app->WaitFrames();
      ASSERT_TRUE(app->Shoot(std::string("settings-version-") + step.name, tag));
      // Light text inside its place on the screen.
      int light = 0;
      for (int y = version.top; y < version.bottom; ++y)
        for (int x = version.left; x < version.right; ++x) {
          // The window's corner is added to get from window to screen coordinates. A pixel counts
          // as text if all three colours are above 160, and more than ten are wanted, so a few
          // stray light pixels do not pass for a line.
          const zvtest::Rgba c = app->shot.At(window.left + x, window.top + y);
          light += c.r > 160 && c.g > 160 && c.b > 160;
        }
      EXPECT_GT(light, 10);
    }
    EXPECT_TRUE(app->Stop());
    app.reset();
  }
}

// Log in to one server, log out, log in to another: the settings show the
// second server's version, not the first's; the demo, which has no server,
// shows the client's alone. Each login goes through the settings' "Logout".
TEST_F(SettingsTest, TheVersionLineFollowsEachLogin) {
  VTagDocument demo;
  ASSERT_TRUE(demo.LoadText(std::string(ZV_DATA_DIR) + "/demo.xml"));
  // Both servers get the same account and data and differ only in the version, so the version line
  // is what tells the two logins apart.
  auto serve = [&](const char* version) {
    zvdev::DevServerOptions options;
    options.user = "tester";
    options.password = "pw";
    options.version = version;
    options.data[1] = demo.GetText();
    auto s = std::make_unique<zvdev::DevServer>(options);
    EXPECT_TRUE(s->Start());
    return s;
  };
  auto first = serve("UVO first 1.0");
  auto second = serve("UVO second 2.0");
  app = std::make_unique<AppRun>("settings-version-logins");
  app->Settings(true, false);
  ASSERT_TRUE(app->Start());
  const std::u16string client = TitleText();
  // No server's version may be left over from an earlier test in this process, or the expected
  // lines below would be built on the wrong text.
  ASSERT_EQ(client.find(u" - "), std::u16string::npos);
  // The demo comes last on purpose: after two real servers, a version that was not forgotten would
  // show there.
  struct Login {
    const char* name;
    zvdev::DevServer* server;  // null: the demo
    std::u16string shown;
  } logins[] = {
      {"first", first.get(), client + u" - UVO first 1.0"},
      {"second", second.get(), client + u" - UVO second 2.0"},
      {"demo", nullptr, client},
  };
  auto drawn = [] {
    GLWindowLock hold;
    auto* s = static_cast<ZVWSettings*>(g_settings_window.load());
    return s && GLIsWindow(s) ? s->GetDrawnVersion() : std::u16string();
  };
  for (const Login& login : logins) {
    SCOPED_TRACE(login.name);
    // Taken before the connect, so that the wait after "Logout" looks for exactly one more login
    // screen than there was.
    const int screens = g_login_screens.load();
    RequestConnect("tester", "pw", login.server ? login.server->Address().c_str() : "demo");
    ASSERT_TRUE(e2e::Eventually([] { return Menu() != nullptr; }));
    ASSERT_TRUE(Open());
    EXPECT_TRUE(e2e::Eventually([&] { return drawn() == login.shown; }))
        << VSystem::WideToUtf8String(drawn());
    ASSERT_TRUE(app->Shoot(std::string("settings-version-login-") + login.name));
    TapChild(kLogout);
    ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == screens + 1; }));
    if (login.server) {
      EXPECT_TRUE(login.server->WaitForClients(0, e2e::kWaitMs));
    }
    ASSERT_TRUE(WaitWorkers(e2e::kWaitMs));  // the next connect is not taken for this one's
  }
}

// The text an open thermostat shows ("" while none is painted).
std::string ThermoText() {
  // Returns the text of the first thermostat in the window list that is not being destroyed. The
  // lock keeps the list and its windows in place during the search.
  GLWindowLock hold;
  unsigned count = 0;
  GLWindow* const* windows = GLGetWindowList(&count);
  for (unsigned i = 0; i < count; ++i)
    if (auto* t = dynamic_cast<ZVThermo*>(windows[i]); t && t->GetState() != GLW_STATE_DESTROY)
      return t->GetText();
  return {};
}

bool EndsWith(const std::string& text, const char* tail) {
  const std::string t(tail);
  // The length is compared first: with a text shorter than the tail the unsigned subtraction would
  // wrap, and compare would throw.
  return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

TEST_F(SettingsTest, SavedFahrenheitShowsOnAnOpenThermostatAtTheNextFrame) {
  ASSERT_NO_FATAL_FAILURE(StartDemo("settings-fahrenheit"));
  app->Tap(160, 51 + 102 * 3);  // "Heating"
  // The degree sign is the single byte B0. The literal is split because C and F are hex digits,
  // and "\xB0C" would be read as one longer escape.
  ASSERT_TRUE(e2e::Eventually([] { return EndsWith(ThermoText(), "\xB0" "C"); })) << ThermoText();
  ASSERT_TRUE(Open());
  TapChild(kFahrenheitBox);
  TapChild(kSave);
  ASSERT_TRUE(e2e::Eventually(Closed));
  app->WaitFrames();
  // Checked once after the frames, not polled. The thermostat was opened before the setting
  // changed and gets no input of its own, so it has to take up the new unit when it is next
  // painted.
  EXPECT_TRUE(EndsWith(ThermoText(), "\xB0" "F")) << ThermoText();
  ASSERT_TRUE(app->Shoot("settings-fahrenheit"));
}

TEST_F(SettingsTest, LogoutEndsTheLoginAtTheLoginScreen) {
  zvdev::DevServerOptions options;
  options.user = "tester";
  options.password = "pw";
  VTagDocument demo;
  ASSERT_TRUE(demo.LoadText(std::string(ZV_DATA_DIR) + "/demo.xml"));
  options.data[1] = demo.GetText();
  server = std::make_unique<zvdev::DevServer>(options);
  ASSERT_TRUE(server->Start());
  app = std::make_unique<AppRun>("settings-logout");
  app->Settings(true, false);
  ASSERT_TRUE(app->Start());
  const int screens = g_login_screens.load();
  RequestConnect("tester", "pw", server->Address().c_str());
  ASSERT_TRUE(e2e::Eventually([] { return Menu() != nullptr; }));
  ASSERT_TRUE(server->WaitForClients(1, e2e::kWaitMs));
  // Kept to show that "Logout" leaves the file alone even though a box is changed just before it.
  const std::string bytes = FileBytes();
  ASSERT_TRUE(Open());
  TapChild(kFahrenheitBox);
  TapChild(kLogout);
  ASSERT_TRUE(e2e::Eventually([&] { return g_login_screens.load() == screens + 1; }));
  EXPECT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
  // Both pointers must already be null when the new login screen is counted, so they are checked
  // without waiting. The windows themselves may take longer to go, so their count is polled.
  EXPECT_EQ(g_settings_window.load(), nullptr);
  EXPECT_EQ(g_main_menu.load(), nullptr);
  EXPECT_TRUE(e2e::Eventually([&] { return app->WindowCount() == 0; }));
  EXPECT_EQ(FileBytes(), bytes) << "logout saves nothing";
  EXPECT_EQ(g_fahrenheit.load(), 0);
}

}  // namespace
