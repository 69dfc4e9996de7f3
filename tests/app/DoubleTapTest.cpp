// Double taps in the running program against a development server, at a
// person's pace: each button whose tap opens a new screen, tapped twice at
// one spot, the second tap 30 to 400 ms after the first one's release and
// on the new screen once it is drawn under the finger. The second tap acts
// on nothing the first one brought up: the server receives what one tap
// sends, and the new screen stands as one tap leaves it. Fast typing, the
// same key twice and a tap elsewhere on a new screen are all taken.
#include "app/AppScreens.h"
#include "app/LoginEntry.h"
#include "app/ZVLogIn.h"
#include "app/ZVMBack.h"
#include "app/ZVMenu.h"
#include "app/ZVWSettings.h"
#include "base/VClock.h"
#include "base/VSystem.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"
#include "widgets/colour/ZVRGB.h"
#include "widgets/controls/ZVSwitch.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/list/ZVWindow.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/text/ZVEdit.h"
#include "widgets/text/ZVVKey.h"
#include "widgets/text/ZVVKeyboard.h"

#include <cmath>
#include <functional>
#include <utility>

#include "tests/app/AppHarness.h"  // last: X defines bare names

namespace {

using apptest::AppRun;
using apptest::Centre;
using apptest::Login;
using apptest::Menu;
using apptest::OpenWindow;
using apptest::Tag;

const char kUser[] = "keeper";  // typed fast, it has the same key twice
const char kPassword[] = "s3cret-e2e";
constexpr int kWorktopLight = 130;  // the kitchen's switch in demo.xml
constexpr int kUnderCabinet = 131;  // ... and its RGB light
const std::string kRed("\xFF\x00\x00\xFF", 4);
const std::u16string kUnknownItem = u"Interface data uknown error";
const std::u16string kLost = u"Connection lost\nOk to login";
const std::u16string kShutdown = u"Server shutdown\nOk to login";

enum { kNameField, kAddressField, kUserField, kPasswordField };
// The main menu's cells in demo.xml.
enum { kLivingRoomCell, kKitchenCell, kUpstairsCell };

// A finger's press lasts this long; a gap after its release the next comes.
constexpr uint32_t kHoldMs = 40;
const int kGaps[] = {30, 60, 150, 250, 400};
constexpr int kShotGap = 150;  // the rows whose screens are saved
const std::pair<int, int> kSizes[] = {{320, 480}, {480, 800}};

// The failures the running test has had so far.
int Failures() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed();
  return failed;
}

// Which button a row taps twice.
enum class Button {
  kUnknownItemOk,  // the OK of "Interface data uknown error" during the wait
  kLogout,         // the settings' "Logout"
  kLostOk,         // the OK of "Connection lost"
  kShutdownOk,     // the OK of "Server shutdown"
  kKitchen,        // the main menu's Kitchen: its RGB spectrum comes up there
  kLivingRoom,     // ... Living room: its first row, which opens "Ceiling light settings"
  kUpstairs,       // ... Upstairs: a room of its sub-menu
  kBack,           // the return button: the settings button lies under it
};

const char* Name(Button b) {
  switch (b) {
    case Button::kUnknownItemOk: return "unknown-item-ok";
    case Button::kLogout: return "logout";
    case Button::kLostOk: return "lost-ok";
    case Button::kShutdownOk: return "shutdown-ok";
    case Button::kKitchen: return "kitchen";
    case Button::kLivingRoom: return "living-room";
    case Button::kUpstairs: return "upstairs";
    case Button::kBack: return "back";
  }
  return "";
}

bool EndsTheLogin(Button b) {
  return b == Button::kUnknownItemOk || b == Button::kLogout || b == Button::kLostOk ||
         b == Button::kShutdownOk;
}

class DoubleTapTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (app) {
      EXPECT_TRUE(app->Stop());
    }
    if (server) server->Stop();
  }

  // A server that takes only the saved login and sends no description of
  // its own: the test pushes it, or another item in its place.
  void StartServer() {
    demo = apptest::DemoText();
    ASSERT_FALSE(demo.empty());
    zvdev::DevServerOptions options;
    options.user = kUser;
    options.password = kPassword;
    options.parameters[kUnderCabinet] = kRed;
    server = std::make_unique<zvdev::DevServer>(options);
    ASSERT_TRUE(server->Start());
    address = server->Address();
  }
  // The program started afresh, logging in by itself as saved, with no
  // login screen (the one way to that): the description awaited.
  void StartWaiting(int width, int height) {
    if (app) {
      EXPECT_TRUE(app->Stop());
      app.reset();
    }
    ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
    server->ClearRecords();
    asked = 0;
    app = std::make_unique<AppRun>("double-tap-" + Tag(width, height) + "-" + std::to_string(++starts));
    app->Settings(false, false);
    app->WindowSize(width, height);
    ASSERT_NO_FATAL_FAILURE(e2e::WriteLogin(app->home, address, kUser, kPassword));
    ASSERT_TRUE(app->Start());
    ASSERT_NO_FATAL_FAILURE(WaitAsked());
    waiting = true;
  }
  // The client asked for the description once more.
  void WaitAsked() {
    ASSERT_TRUE(server->WaitForClients(1, e2e::kWaitMs));
    ASSERT_TRUE(server->WaitForCode(vaskel::CMD_DATA, ++asked, e2e::kWaitMs));
  }
  void Describe() {
    waiting = false;
    ASSERT_EQ(server->PushData(vaskel::DATA_ID_INTERFACE, demo), 1);
    ASSERT_NO_FATAL_FAILURE(WaitMenuHome());
  }
  void WaitMenuHome() {
    ASSERT_TRUE(e2e::Eventually([] {
      GLWindowLock hold;
      ZVMenu* m = Menu();
      return m && m->IsEnabled() && m->AreLabelsShown() && !OpenWindow() && !g_sub_menu.load() &&
             !g_settings_window.load();
    }));
  }
  // The main menu at home stays where it was scrolled to: dragged down past
  // its top, it bounces back to its first cell. A menu at its top already is
  // left alone.
  void ScrollMenuToTop() {
    if (MenuAtTop()) return;
    const GLPoint top = Cell(0);
    app->Press(top.x, top.y);
    app->MoveTo(top.x, top.y + 200);
    app->ReleaseAt(top.x, top.y + 200);
    ASSERT_TRUE(e2e::Eventually(MenuAtTop));
  }
  static bool MenuAtTop() {
    GLWindowLock hold;
    return !Menu()->GetBounceTween().IsRunning() && std::abs(Menu()->GetCameraY()) < 1e-4f;
  }
  // The middle of the main menu's cell, the menu at home and at its top.
  static GLPoint Cell(int index) {
    GLWindowLock hold;
    const GLRect r = Menu()->GetAbsoluteRect();
    return {(r.left + r.right) / 2,
            r.top + Menu()->GetTopOffset() + g_menu_cell_height * index + g_menu_cell_height / 2};
  }
  // The window the menu opened slid into its place, and the menu, shrunk to
  // the left edge, with its return button beside it.
  static bool WindowOpened() {
    GLWindowLock hold;
    ZVWindow* w = OpenWindow();
    ZVMenu* m = Menu();
    ZVMBack* back = m ? m->GetBackButton() : nullptr;
    return w && w->IsVisible() && w->GetRect().left == g_window_left && m->IsEnabled() &&
           m->GetRect().left == 0 && back->IsVisible() && back->GetRect().left == 0;
  }
  static bool SubMenuOpened() {
    GLWindowLock hold;
    ZVMenu* sub = g_sub_menu.load();
    return sub && GLIsWindow(sub) && sub->GetRect().top == 0 && Menu() && Menu()->IsEnabled();
  }
  static bool MenuBackHome() {
    GLWindowLock hold;
    return Menu() && !OpenWindow() && Menu()->IsEnabled() && Menu()->AreLabelsShown();
  }
  static bool LoginScreenShown() {
    GLWindowLock hold;
    auto* keyboard = static_cast<ZVVKeyboard*>(g_login_keyboard.load());
    return Login() && Login()->GetConnectButton() && Login()->IsEnabled() && keyboard &&
           GLIsWindow(keyboard) && !keyboard->GetCharKeys().empty();
  }

  // The middle of the OK of the box with this text, once it shows one.
  static GLPoint BoxOk(const std::u16string& text) {
    GLPoint ok{-1, -1};
    EXPECT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      for (ZVMessageBox* box : apptest::StandingBoxes()) {
        if (box->GetText() != text) continue;
        for (unsigned c = 0; c < box->GetChildCount(); ++c)
          if (auto* button = dynamic_cast<ZVButton*>(box->GetChild(c))) ok = Centre(button->GetAbsoluteRect());
      }
      return ok.x >= 0;
    })) << VSystem::WideToUtf8String(text);
    return ok;
  }
  static GLPoint OpenSettingsAtLogout() {
    {
      GLWindowLock hold;
      OpenSettings();
    }
    GLPoint logout{-1, -1};
    EXPECT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      GLWindow* s = g_settings_window.load();
      if (!s || !GLIsWindow(s) || s->GetChildCount() != 7) return false;
      logout = Centre(s->GetChild(6)->GetAbsoluteRect());
      return true;
    }));
    return logout;
  }
  // The login keyboard's key of that character; {-1, -1} before it stands.
  static GLPoint KeyOf(char16_t c) {
    GLWindowLock hold;
    auto* keyboard = static_cast<ZVVKeyboard*>(g_login_keyboard.load());
    if (!keyboard || !GLIsWindow(keyboard)) return {-1, -1};
    for (ZVVKey* key : keyboard->GetCharKeys())
      if (key->GetDef()->chars[0] == c) return Centre(key->GetAbsoluteRect());
    return {-1, -1};
  }
  static std::string Field(int field) {
    GLWindowLock hold;
    return VSystem::WideToUtf8String(Login()->GetEdit(field)->GetText());
  }

  // Taps at spot in one run, as a finger taps: each press kHoldMs before its
  // release, the next a gap after it. Each later press comes once the new
  // screen stands (shown) and is drawn under the finger, as a person's does,
  // however short the gap: the hardest case, which a fast machine meets.
  // Every press and release comes in at the run's own times, so the gaps
  // are not slept, and a slow machine never breaks the run up.
  void TapRun(GLPoint spot, std::initializer_list<int> gaps, const std::function<bool()>& shown) {
    app->SeeTheScreen();
    GLWindow* first = nullptr;
    unsigned serial = 0;
    {
      GLWindowLock hold;
      first = g_window_manager.WindowFromPoint(&spot);
      serial = first ? first->GetSerial() : 0;
    }
    uint32_t at = VClock::NowMs();
    TapAt(spot, at);
    for (int gap : gaps) {
      ASSERT_TRUE(e2e::Eventually([&] { return shown() && OtherWindowAt(spot, first, serial); }))
          << "nothing new came up under the finger";
      at += kHoldMs + uint32_t(gap);
      TapAt(spot, at);
    }
  }
  void TapAt(GLPoint spot, uint32_t pressMs) {
    app->PressNow(spot.x, spot.y, {g_window_manager.GetEndedPasses(), pressMs});
    app->ReleaseAt(spot.x, spot.y, {g_window_manager.GetEndedPasses(), pressMs + kHoldMs});
  }
  // The window a press of a run of its own would reach at spot, drawn; null
  // when none would.
  static GLWindow* ReachedAt(GLPoint spot) {
    GLWindow* w = g_window_manager.WindowFromPoint(&spot);
    return w && w->IsEnabled() && w->StoodWithin(g_window_manager.GetEndedPasses()) ? w : nullptr;
  }
  // Such a window came up at spot since `began` passes had ended.
  static bool NewWindowAt(GLPoint spot, uint64_t began) {
    GLWindowLock hold;
    GLWindow* w = ReachedAt(spot);
    return w && !w->StoodWithin(began);
  }
  // Such a window stands at spot in place of the one there before (which
  // may be gone, and a new one made at its address).
  static bool OtherWindowAt(GLPoint spot, GLWindow* before, unsigned serial) {
    GLWindowLock hold;
    GLWindow* w = ReachedAt(spot);
    return w && (w != before || w->GetSerial() != serial);
  }
  // A tap at spot, and 100 ms after its release one at target on the new
  // screen, once drawn there: each a run of its own. The second press comes
  // in at that time, so the 100 ms are not slept.
  void TapElsewhere(GLPoint spot, const std::function<GLPoint()>& target) {
    constexpr int kAfterMs = 100;
    app->SeeTheScreen();
    const uint64_t began = g_window_manager.GetEndedPasses();
    const uint32_t at = VClock::NowMs();
    TapAt(spot, at);
    GLPoint there{-1, -1};
    ASSERT_TRUE(e2e::Eventually([&] {
      there = target();
      return there.x >= 0 && NewWindowAt(there, began);
    }));
    TapAt(there, at + kHoldMs + kAfterMs);
  }
  // The kitchen's switch, the top one of its window; {-1, -1} before it stands.
  static GLPoint Switch() {
    GLWindowLock hold;
    if (!OpenWindow()) return {-1, -1};
    unsigned count = 0;
    GLWindow* const* windows = GLGetWindowList(&count);
    GLRect top{0, 0, 0, 0};
    bool found = false;
    for (unsigned i = 0; i < count; ++i) {
      auto* s = dynamic_cast<ZVSwitch*>(windows[i]);
      if (!s || s->GetState() == GLW_STATE_DESTROY) continue;
      const GLRect r = s->GetAbsoluteRect();
      if (!found || r.top < top.top) top = r;
      found = true;
    }
    return found ? Centre(top) : GLPoint{-1, -1};
  }
  static void Key(int vk) {
    g_window_manager.DispatchKeyDown(vk, nullptr, nullptr);
    g_window_manager.DispatchKeyUp(vk, nullptr, nullptr);
  }

  // One row: the button tapped in one run at the gaps; what one tap leaves
  // checked, the screen saved under the shot's name (if any), and the new
  // screen left for the next row unless it begins there.
  void Row(Button b, std::initializer_list<int> gaps, const std::string& shot, const std::string& tag,
           bool leave = true) {
    const GLPoint spot = Arrange(b);
    ASSERT_GE(spot.x, 0);
    const size_t changes = server->CountCode(vaskel::CMD_KREL_PARAMETER_CHANGE);
    ASSERT_NO_FATAL_FAILURE(TapRun(spot, gaps, [b] { return NewScreenShown(b); }));
    ASSERT_NO_FATAL_FAILURE(CheckOneTap(b, changes));
    if (!shot.empty()) {
      ASSERT_NO_FATAL_FAILURE(ShootSpot(shot, tag, spot));
    }
    if (leave) {
      ASSERT_NO_FATAL_FAILURE(Leave(b));
    }
  }

  // The screen one tap of the button brings up stands, as CheckOneTap waits
  // for it.
  static bool NewScreenShown(Button b) {
    switch (b) {
      case Button::kKitchen:
      case Button::kLivingRoom:
        return WindowOpened();
      case Button::kUpstairs:
        return SubMenuOpened();
      case Button::kBack:
        return MenuBackHome();
      default:
        return LoginScreenShown();
    }
  }

  // Brings the program to where the button stands; its spot.
  GLPoint Arrange(Button b) {
    if (b == Button::kUnknownItemOk) {
      if (!waiting) {
        EXPECT_NO_FATAL_FAILURE(StartWaiting(g_screen_width, g_screen_height));
      }
      waiting = false;
      EXPECT_EQ(server->PushData(2, "<interface/>"), 1);
      return BoxOk(kUnknownItem);
    }
    if (waiting) {
      EXPECT_NO_FATAL_FAILURE(Describe());
    }
    switch (b) {
      case Button::kLogout:
        return OpenSettingsAtLogout();
      case Button::kLostOk:
        server->CloseEventConnections();
        return BoxOk(kLost);
      case Button::kShutdownOk:
        EXPECT_EQ(server->PushShutdown(), 1);
        return BoxOk(kShutdown);
      case Button::kBack:
        // Over the window Living room's row left open, or one opened now.
        if (!WindowOpened()) {
          EXPECT_NO_FATAL_FAILURE(ScrollMenuToTop());
          const GLPoint room = Cell(kLivingRoomCell);
          app->Tap(room.x, room.y);
          EXPECT_TRUE(e2e::Eventually(WindowOpened));
        }
        return {g_back_width / 2, g_back_height / 2};
      default:
        EXPECT_NO_FATAL_FAILURE(ScrollMenuToTop());
        return Cell(b == Button::kKitchen      ? kKitchenCell
                    : b == Button::kLivingRoom ? kLivingRoomCell
                                               : kUpstairsCell);
    }
  }

  // What one tap of the button leaves, on the screen and at the server.
  void CheckOneTap(Button b, size_t changes) {
    switch (b) {
      case Button::kKitchen:
        ASSERT_NO_FATAL_FAILURE(CheckWindow(u"Kitchen \u00b7 K\u00fcche"));
        ASSERT_NO_FATAL_FAILURE(CheckKitchenRed());
        break;
      case Button::kLivingRoom:
        ASSERT_NO_FATAL_FAILURE(CheckWindow(u"Living room"));
        break;
      case Button::kUpstairs: {
        ASSERT_TRUE(e2e::Eventually(SubMenuOpened));
        app->WaitFrames();
        GLWindowLock hold;
        EXPECT_EQ(g_sub_menu.load()->GetSelectedEntry(), nullptr) << "a room was chosen";
        EXPECT_EQ(g_open_window.load(), nullptr) << "a room opened";
        EXPECT_EQ(g_pending_window.load(), nullptr) << "a room is to open";
        break;
      }
      case Button::kBack:
        ASSERT_NO_FATAL_FAILURE(WaitMenuHomeOrSettings());
        EXPECT_EQ(g_settings_window.load(), nullptr) << "the settings opened";
        break;
      default:
        ASSERT_NO_FATAL_FAILURE(CheckLoginScreen());
    }
    EXPECT_EQ(server->CountCode(vaskel::CMD_KREL_PARAMETER_CHANGE), changes);
  }
  // The menu back home, or the settings open over it.
  void WaitMenuHomeOrSettings() {
    ASSERT_TRUE(e2e::Eventually([] {
      GLWindowLock hold;
      return Menu() && !OpenWindow() &&
             (g_settings_window.load() || (Menu()->IsEnabled() && Menu()->AreLabelsShown()));
    }));
    app->WaitFrames();
  }
  // The saved login's screen with nothing over it, its form as saved.
  void CheckLoginScreen() {
    ASSERT_TRUE(e2e::Eventually(LoginScreenShown));
    app->WaitFrames();
    EXPECT_EQ(app->BoxTexts(), std::vector<std::u16string>{});
    EXPECT_EQ(apptest::LiveMenus(), 0);
    {
      GLWindowLock hold;
      EXPECT_EQ(Login()->GetShownTitle(), u"test");
    }
    EXPECT_EQ(Field(kAddressField), address);
    EXPECT_EQ(Field(kUserField), kUser);
    EXPECT_EQ(Field(kPasswordField), kPassword) << "the second tap typed into the saved password";
  }
  // The window of that title open, and no other.
  void CheckWindow(const std::u16string& title) {
    ASSERT_TRUE(e2e::Eventually(WindowOpened));
    app->WaitFrames();
    GLWindowLock hold;
    EXPECT_EQ(std::u16string(OpenWindow()->GetRecord()->m_title), title) << "a sub-window opened";
    EXPECT_EQ(g_pending_window.load(), nullptr) << "a sub-window is to open";
    EXPECT_EQ(g_sub_menu.load(), nullptr);
  }
  // The kitchen's RGB control shows the server's red, which it still stores.
  void CheckKitchenRed() {
    std::string stored;
    EXPECT_TRUE(server->Parameter(kUnderCabinet, &stored));
    EXPECT_EQ(stored, kRed);
    GLWindowLock hold;
    unsigned count = 0;
    GLWindow* const* windows = GLGetWindowList(&count);
    int controls = 0;
    for (unsigned i = 0; i < count; ++i) {
      auto* rgb = dynamic_cast<ZVRGB*>(windows[i]);
      if (!rgb || rgb->GetState() == GLW_STATE_DESTROY) continue;
      ++controls;
      uint8_t shown[4] = {};
      std::lock_guard<VCriticalSection> data(g_data_lock);
      rgb->GetColor(shown);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(shown), 4), kRed);
    }
    EXPECT_EQ(controls, 1);
  }

  // Leaves the new screen for the next row: the saved login connects as
  // saved; a menu's window or sub-menu is left.
  void Leave(Button b) {
    if (EndsTheLogin(b)) {
      ASSERT_NO_FATAL_FAILURE(ConnectAsSaved());
      return;
    }
    if (b == Button::kBack) return;
    app->Tap(g_back_width / 2, g_back_height / 2);
    ASSERT_NO_FATAL_FAILURE(WaitMenuHome());
  }
  // Connect on the login screen: the server receives the saved password,
  // and the login window, which goes with the description, saves it again.
  void ConnectAsSaved() {
    ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
    server->ClearRecords();
    asked = 0;
    GLWindow* form = g_login_window.load();
    ASSERT_NO_FATAL_FAILURE(app->TapWindow(Login()->GetConnectButton()));
    ASSERT_EQ(e2e::RequestLogins(*server), std::vector<std::string>{std::string(kUser) + "|" + kPassword + '\0'});
    ASSERT_NO_FATAL_FAILURE(WaitAsked());
    ASSERT_NO_FATAL_FAILURE(Describe());
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      return !GLIsWindow(form);
    }));
    LoginList saved;
    ASSERT_TRUE(ReadLoginFile(app->home + "/uvoremote/" + kLoginFileName, &saved));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(VSystem::WideToUtf8String(saved[0]->m_psw), kPassword);
  }

  // The screen read back, the finger's spot marked with a magenta cross.
  void ShootSpot(const std::string& name, const std::string& tag, GLPoint spot) {
    ASSERT_TRUE(app->screen.WaitStill(&app->shot));
    e2e::Shot marked = app->shot;
    for (int d = -6; d <= 6; ++d)
      for (auto [x, y] : {std::pair{spot.x + d, spot.y}, std::pair{spot.x, spot.y + d}}) {
        if (x < 0 || y < 0 || x >= marked.width || y >= marked.height) continue;
        uint8_t* p = &marked.rgb[(size_t(y) * size_t(marked.width) + size_t(x)) * 3];
        p[0] = 255, p[1] = 0, p[2] = 255;
      }
    e2e::SaveScreen(marked, name, tag);
  }

  std::unique_ptr<AppRun> app;
  std::unique_ptr<zvdev::DevServer> server;
  std::string demo;
  std::string address;
  size_t asked = 0;  // the description requests of this login so far
  int starts = 0;
  bool waiting = false;  // started afresh and awaiting the description
};

// Every button whose tap opens a new screen, at every gap and both sizes,
// and a triple tap on Logout. The first wait of a start serves a row of
// "Interface data uknown error"; a row that ends the login connects again
// as saved, and the menu that then comes stands at its top for the menu's
// row after it, so the rows take turns; the return button's row begins on
// the window Living room's row opened. A row that fails leaves the program
// to start afresh for the next.
TEST_F(DoubleTapTest, ASecondTapNeverActsOnTheScreenTheFirstOpened) {
  const Button buttons[] = {Button::kUnknownItemOk, Button::kLivingRoom, Button::kBack,
                            Button::kLogout,        Button::kKitchen,    Button::kLostOk,
                            Button::kUpstairs,      Button::kShutdownOk};
  ASSERT_NO_FATAL_FAILURE(StartServer());
  for (auto [width, height] : kSizes) {
    const std::string tag = Tag(width, height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(StartWaiting(width, height));
    for (int gap : kGaps)
      for (const Button b : buttons) {
        SCOPED_TRACE(std::string(Name(b)) + ", gap " + std::to_string(gap) + " ms");
        const int failures = Failures();
        Row(b, {gap}, gap == kShotGap ? std::string("double-tap-") + Name(b) : "", tag,
            b != Button::kLivingRoom);
        if (Failures() != failures) {
          ASSERT_NO_FATAL_FAILURE(StartWaiting(width, height));
        }
      }
    SCOPED_TRACE("a triple tap on Logout");
    Row(Button::kLogout, {150, 150}, "triple-tap-logout", tag);
  }
}

// The other side of the table, at both sizes: a tap elsewhere on the new
// screen 100 ms after the tap that opened it (the kitchen's switch, a key
// of the login keyboard) is taken, and so is fast typing, taps 15 to 40 ms
// apart with the same key twice: the user typed so logs in.
TEST_F(DoubleTapTest, FastTypingAndATapElsewhereAreTaken) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  for (auto [width, height] : kSizes) {
    const std::string tag = Tag(width, height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(StartWaiting(width, height));
    ASSERT_NO_FATAL_FAILURE(Describe());

    SCOPED_TRACE("the kitchen, then its switch");
    ASSERT_NO_FATAL_FAILURE(TapElsewhere(Arrange(Button::kKitchen), [] { return Switch(); }));
    ASSERT_TRUE(server->WaitForCode(vaskel::CMD_KREL_PARAMETER_CHANGE, 1, e2e::kWaitMs));
    for (const zvdev::DevRecord& r : server->Records())
      if (!r.login && r.code == vaskel::CMD_KREL_PARAMETER_CHANGE) {
        EXPECT_EQ(zvdev::ReadInt32(r.body, 0), kWorktopLight);
      }
    ASSERT_NO_FATAL_FAILURE(ShootSpot("tap-elsewhere-kitchen", tag, Switch()));
    ASSERT_NO_FATAL_FAILURE(Leave(Button::kKitchen));

    SCOPED_TRACE("Logout, then a key");
    ASSERT_NO_FATAL_FAILURE(TapElsewhere(Arrange(Button::kLogout), [] { return KeyOf(u'q'); }));
    ASSERT_TRUE(e2e::Eventually(LoginScreenShown));
    {
      GLWindowLock hold;
      ASSERT_EQ(g_window_manager.GetFocus(), Login()->GetEdit(kPasswordField));
    }
    EXPECT_EQ(Field(kPasswordField), std::string(kPassword) + "q");
    ASSERT_NO_FATAL_FAILURE(ShootSpot("tap-elsewhere-logout", tag, KeyOf(u'q')));
    Key(8);  // Backspace

    SCOPED_TRACE("fast typing");
    ASSERT_NO_FATAL_FAILURE(app->TapWindow(Login()->GetEdit(kUserField)));
    Key(35);  // End
    for (size_t i = 0; i < sizeof(kUser); ++i) Key(8);
    ASSERT_EQ(Field(kUserField), "");
    const int gaps[] = {15, 40, 25, 30, 20};  // after each key but the last
    uint32_t at = VClock::NowMs();
    for (size_t i = 0; kUser[i]; ++i) {
      TapAt(KeyOf(char16_t(kUser[i])), at);
      if (!kUser[i + 1]) break;
      at += kHoldMs + uint32_t(gaps[i]);
    }
    EXPECT_EQ(Field(kUserField), kUser);
    ASSERT_NO_FATAL_FAILURE(ShootSpot("fast-typing", tag, KeyOf(u'r')));
    ASSERT_NO_FATAL_FAILURE(ConnectAsSaved());
  }
}

}  // namespace
