// A box over a form whose field holds the focus, in the running program
// against a development server, typed on the on-screen keyboard as a user
// types: once the box is answered, the next keys reach the field again. The
// login screen's password field under its own "insert a correct password",
// and the alarm's password form under a message the server sends; each at
// 320x480 and 480x800.
#include "app/AppScreens.h"
#include "app/ZVLogIn.h"
#include "app/ZVMenu.h"
#include "base/VSystem.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"
#include "widgets/controls/ZVPswForm.h"
#include "widgets/controls/ZVPswSwitch.h"
#include "widgets/controls/ZVPswWindow.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/list/ZVWindow.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/text/ZVEdit.h"
#include "widgets/text/ZVVKey.h"
#include "widgets/text/ZVVKeyboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/AppHarness.h"  // last: X defines bare names

namespace {

using apptest::AppRun;
using apptest::Centre;
using apptest::Login;
using apptest::Menu;
using apptest::OpenWindow;
using apptest::Tag;

const char kUser[] = "tester";
const char kPassword[] = "hush";
constexpr int kAlarm = 190;  // the "Alarm system" switch of demo.xml
const std::u16string kAlarmPassword = u"2468";  // ... and its password
constexpr int kSecurityCell = 5;  // the main menu's "Security"
const std::u16string kNoPassword = u"insert a correct password";
const char kMessageUtf8[] = "The alarm was armed from the door";  // as the server sends it
const std::u16string kMessage = u"The alarm was armed from the door";

enum { kNameField, kAddressField, kUserField, kPasswordField };
const std::pair<int, int> kSizes[] = {{320, 480}, {480, 800}};

// The middle of the key that types c in the keyboard's shown set; {-1, -1}
// when the set has none.
GLPoint KeyOf(ZVVKeyboard* keyboard, char16_t c) {
  GLWindowLock hold;
  if (!GLIsWindow(keyboard)) return {-1, -1};
  for (ZVVKey* key : keyboard->GetCharKeys())
    if (key->GetDef()->chars[0] == c) return Centre(key->GetAbsoluteRect());
  return {-1, -1};
}

// The middle of the OK of the box with this text, once it shows one.
GLPoint BoxOk(const std::u16string& text) {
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

// The stars a password field shows in the shot: the runs of columns whose
// bright ink is at most half the field's height. The caret, a line as tall
// as the text, stands apart from them.
int StarsShown(const e2e::Shot& shot, const GLRect& field) {
  const int height = field.bottom - field.top;
  int stars = 0;
  bool inStar = false;
  for (int x = field.left; x < field.right; ++x) {
    int rows = 0;
    for (int y = field.top; y < field.bottom; ++y) {
      const zvtest::Rgba c = shot.At(x, y);
      rows += std::max({c.r, c.g, c.b}) > 180;
    }
    const bool star = rows > 0 && rows <= height / 2;
    stars += star && !inStar;
    inStar = star;
  }
  return stars;
}

// The values of the parameter changes the records hold for the point.
std::vector<std::string> Changes(const std::vector<zvdev::DevRecord>& records, int sid) {
  std::string id(4, '\0');
  std::memcpy(id.data(), &sid, 4);
  std::vector<std::string> values;
  for (const zvdev::DevRecord& r : records)
    if (!r.login && r.link == zvdev::Link::kRequest && r.code == vaskel::CMD_KREL_PARAMETER_CHANGE &&
        r.body.compare(0, 4, id) == 0)
      values.push_back(r.body.substr(4));
  return values;
}

class BoxFocusTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (app) {
      EXPECT_TRUE(app->Stop());
    }
    if (server) server->Stop();
  }

  // A development server that takes only the test's login and describes
  // the demo; the alarm switch off.
  void StartServer() {
    if (server) server->Stop();
    zvdev::DevServerOptions options;
    options.user = kUser;
    options.password = kPassword;
    options.data[1] = apptest::DemoText();
    ASSERT_FALSE(options.data[1].empty());
    options.parameters[kAlarm] = std::string(1, '\0');
    server = std::make_unique<zvdev::DevServer>(options);
    ASSERT_TRUE(server->Start());
  }
  void StartApp(const std::string& name, int width, int height, bool showLogin) {
    app = std::make_unique<AppRun>(name + "-" + Tag(width, height));
    app->Settings(showLogin, false);
    app->WindowSize(width, height);
    if (!showLogin) {
      ASSERT_NO_FATAL_FAILURE(e2e::WriteLogin(app->home, server->Address(), kUser, kPassword));
    }
    ASSERT_TRUE(app->Start());
  }

  // Each character's key tapped, the func key stepping on to the set that
  // holds it.
  void TypeOn(ZVVKeyboard* keyboard, const std::u16string& text) {
    const size_t sets = ZVVKeyboard::LoadLayout();
    for (char16_t c : text) {
      GLPoint key = KeyOf(keyboard, c);
      for (size_t step = 1; key.x < 0 && step < sets; ++step) {
        ASSERT_NO_FATAL_FAILURE(app->TapWindow(keyboard->GetFuncKey()));
        key = KeyOf(keyboard, c);
      }
      ASSERT_GE(key.x, 0) << "no key types " << char(c);
      app->Tap(key.x, key.y);
    }
  }
  // The box's OK tapped, and the box gone from the screen.
  void Answer(const std::u16string& text) {
    const GLPoint ok = BoxOk(text);
    ASSERT_GE(ok.x, 0);
    app->Tap(ok.x, ok.y);
    ASSERT_TRUE(e2e::Eventually([&] { return !app->HasBox(text); })) << "the OK did not answer the box";
    app->WaitFrames();
  }
  static GLWindow* Focus() {
    GLWindowLock hold;
    return g_window_manager.GetFocus();
  }
  static std::u16string TextOf(ZVEdit* field) {
    GLWindowLock hold;
    return GLIsWindow(field) ? field->GetText() : u"(gone)";
  }
  static GLRect RectOf(GLWindow* w) {
    GLWindowLock hold;
    return w->GetAbsoluteRect();
  }
  // The screen saved once a whole frame pass has drawn the field's text; the
  // stars the field shows on it. A pass may outlast the still screen's 150 ms
  // on a loaded machine.
  int ShootStars(const std::string& name, const std::string& tag, ZVEdit* field) {
    app->WaitFrames();
    EXPECT_TRUE(app->Shoot(name, tag));
    return StarsShown(app->shot, RectOf(field));
  }

  // The main menu's cell as the menu stands scrolled: its middle.
  static GLPoint Cell(int index) {
    GLWindowLock hold;
    ZVMenu* m = Menu();
    const GLRect r = m->GetAbsoluteRect();
    const int scrolled = int(std::lround((m->GetCameraY() - m->GetMaxY()) / m->GetUnitsPerPixel()));
    return {(r.left + r.right) / 2,
            r.top + scrolled + m->GetTopOffset() + g_menu_cell_height * index + g_menu_cell_height / 2};
  }
  // The finger drags the menu up until the cell stands in the screen's
  // middle, its last step too short to fling it on.
  void DragCellToMiddle(int index) {
    const GLPoint cell = Cell(index);
    const int by = cell.y - g_screen_height / 2;
    if (by <= 0) return;
    const int from = g_screen_height - g_menu_cell_height / 4;
    app->Press(cell.x, from);
    for (int y = from - 20; y > from - by; y -= 20) app->MoveTo(cell.x, y);
    app->MoveTo(cell.x, from - by + 1);
    app->MoveTo(cell.x, from - by);
    app->ReleaseAt(cell.x, from - by);
    ASSERT_TRUE(e2e::Eventually([] {
      GLWindowLock hold;
      return !Menu()->GetBounceTween().IsRunning() && !Menu()->GetInertiaTween().IsRunning();
    }));
  }

  std::unique_ptr<AppRun> app;
  std::unique_ptr<zvdev::DevServer> server;
};

// Address and user typed on the login keyboard, the password field tapped,
// Connect with it empty: the box says so and takes the focus. Its OK gives
// the focus back to the password field, whose stars the keys then type, and
// Connect logs in with that password.
TEST_F(BoxFocusTest, AfterTheNoPasswordBoxTheKeysTypeThePassword) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  for (auto [width, height] : kSizes) {
    const std::string tag = Tag(width, height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(StartApp("box-focus-login", width, height, true));
    ZVVKeyboard* keyboard = nullptr;
    ZVEdit* password = nullptr;
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      keyboard = static_cast<ZVVKeyboard*>(g_login_keyboard.load());
      if (!Login() || !Login()->GetConnectButton() || !keyboard || !GLIsWindow(keyboard) ||
          keyboard->GetCharKeys().empty())
        return false;
      password = Login()->GetEdit(kPasswordField);
      return true;
    }));
    ASSERT_NO_FATAL_FAILURE(app->TapWindow(Login()->GetEdit(kAddressField)));
    ASSERT_NO_FATAL_FAILURE(TypeOn(keyboard, VSystem::Utf8ToWString(server->Address())));
    ASSERT_NO_FATAL_FAILURE(app->TapWindow(Login()->GetEdit(kUserField)));
    ASSERT_NO_FATAL_FAILURE(TypeOn(keyboard, VSystem::Utf8ToWString(kUser)));
    ASSERT_NO_FATAL_FAILURE(app->TapWindow(password));
    ASSERT_EQ(Focus(), password);
    server->ClearRecords();
    ASSERT_NO_FATAL_FAILURE(app->TapWindow(Login()->GetConnectButton()));
    ASSERT_TRUE(app->WaitBox(kNoPassword));
    app->WaitFrames();
    ASSERT_TRUE(app->Shoot("box-focus-no-password", tag));
    EXPECT_NE(Focus(), password) << "the box took no focus";

    ASSERT_NO_FATAL_FAILURE(Answer(kNoPassword));
    EXPECT_EQ(ShootStars("box-focus-no-password-answered", tag, password), 0);
    ASSERT_NO_FATAL_FAILURE(TypeOn(keyboard, VSystem::Utf8ToWString(kPassword)));
    ASSERT_EQ(TextOf(password), VSystem::Utf8ToWString(kPassword)) << "the keys missed the field";
    EXPECT_EQ(ShootStars("box-focus-password-typed", tag, password), int(std::strlen(kPassword)));

    ASSERT_NO_FATAL_FAILURE(app->TapWindow(Login()->GetConnectButton()));
    EXPECT_EQ(e2e::RequestLogins(*server), std::vector<std::string>{std::string(kUser) + "|" + kPassword + '\0'});
    ASSERT_TRUE(e2e::Eventually([] {
      GLWindowLock hold;
      return Menu() != nullptr && g_login_window.load() == nullptr;
    }));
    EXPECT_TRUE(app->Stop());
    app.reset();
    ASSERT_TRUE(server->WaitForClients(0, e2e::kWaitMs));
  }
}

// Logged in, Security opened from the main menu and the alarm's switch
// tapped: its password form comes up with the field taking the keys. The
// server's message comes over it; once its OK is tapped, the form's
// keyboard types the password into the field, and the form's Ok sends the
// switch's change.
TEST_F(BoxFocusTest, AfterAServerMessageOverTheAlarmFormTheKeysTypeThePassword) {
  for (auto [width, height] : kSizes) {
    const std::string tag = Tag(width, height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(StartServer());  // the alarm off
    ASSERT_NO_FATAL_FAILURE(StartApp("box-focus-alarm", width, height, false));
    ASSERT_TRUE(server->WaitForClients(1, e2e::kWaitMs));
    ASSERT_TRUE(e2e::Eventually([] {
      GLWindowLock hold;
      ZVMenu* m = Menu();
      return m && m->IsEnabled() && m->AreLabelsShown() && !OpenWindow();
    }));
    ASSERT_NO_FATAL_FAILURE(DragCellToMiddle(kSecurityCell));
    const GLPoint security = Cell(kSecurityCell);
    ASSERT_LT(security.y + g_menu_cell_height / 4, height);
    app->Tap(security.x, security.y);

    ZVPswSwitch* alarm = nullptr;
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      ZVWindow* w = OpenWindow();
      if (!w || !w->IsVisible() || w->GetRect().left != g_window_left ||
          std::u16string(w->GetRecord()->m_title) != u"Security")
        return false;
      // The window's first row.
      unsigned count = 0;
      GLWindow* const* windows = GLGetWindowList(&count);
      for (unsigned i = 0; i < count; ++i) {
        auto* s = dynamic_cast<ZVPswSwitch*>(windows[i]);
        if (!s || s->GetState() == GLW_STATE_DESTROY) continue;
        if (!alarm || s->GetAbsoluteRect().top < alarm->GetAbsoluteRect().top) alarm = s;
      }
      return alarm != nullptr;
    }));
    ASSERT_NO_FATAL_FAILURE(app->TapWindow(alarm));

    ZVVKeyboard* keyboard = nullptr;
    ZVEdit* field = nullptr;
    GLWindow* ok = nullptr;
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      ZVPswForm* form = GLIsWindow(alarm) ? alarm->GetForm() : nullptr;
      if (!form || !form->GetWindow() || !form->GetWindow()->GetEdit()) return false;
      for (unsigned i = 0; i < form->GetChildCount(); ++i)
        if (auto* k = dynamic_cast<ZVVKeyboard*>(form->GetChild(i))) keyboard = k;
      field = form->GetWindow()->GetEdit();
      ok = form->GetWindow()->GetOkButton();
      return keyboard && !keyboard->GetCharKeys().empty() && g_window_manager.GetFocus() == field;
    })) << "no form, or its field took no focus";
    app->WaitFrames();
    ASSERT_TRUE(app->Shoot("box-focus-alarm-form", tag));

    server->ClearRecords();
    ASSERT_EQ(server->PushMessage(1, kMessageUtf8), 1);
    ASSERT_TRUE(app->WaitBox(kMessage));
    app->WaitFrames();
    ASSERT_TRUE(app->Shoot("box-focus-alarm-message", tag));
    EXPECT_NE(Focus(), field) << "the box took no focus";

    ASSERT_NO_FATAL_FAILURE(Answer(kMessage));
    EXPECT_EQ(ShootStars("box-focus-alarm-answered", tag, field), 0);
    ASSERT_NO_FATAL_FAILURE(TypeOn(keyboard, kAlarmPassword));
    ASSERT_EQ(TextOf(field), kAlarmPassword) << "the keys missed the field";
    EXPECT_EQ(ShootStars("box-focus-alarm-typed", tag, field), int(kAlarmPassword.size()));

    ASSERT_NO_FATAL_FAILURE(app->TapWindow(ok));
    EXPECT_TRUE(server->WaitFor(
        [](const std::vector<zvdev::DevRecord>& records) { return !Changes(records, kAlarm).empty(); },
        e2e::kWaitMs));
    EXPECT_EQ(Changes(server->Records(), kAlarm), std::vector<std::string>{"\x01"});
    EXPECT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      return GLIsWindow(alarm) && alarm->GetForm() == nullptr && apptest::StandingBoxes().empty() &&
             alarm->GetState() == 1;
    })) << "the form stays, answered with a box, or the switch shows off";
    app->WaitFrames();
    ASSERT_TRUE(app->Shoot("box-focus-alarm-sent", tag));
    EXPECT_TRUE(app->Stop());
    app.reset();
    server->Stop();
  }
}

}  // namespace
