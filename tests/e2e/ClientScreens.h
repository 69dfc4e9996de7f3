// Where the client's screens put things, from the layout metrics and the
// data folder's pictures, and the pixel checks the whole-program tests make
// on windows read back from the X server.
#pragma once

#include "base/VTagDocument.h"
#include "framework/gl/VImage.h"
#include "framework/web/VWebHost.h"
#include "model/ParseInterface.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "tools/devserver/DevServer.h"
#include "widgets/skin/ZVLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/e2e/ClientProcess.h"  // last: X defines bare names

namespace e2e {

struct ScreenSize {
  int width, height;
  int placeX, placeY;  // where the test moves the window
};

struct Rect {
  int left, top, right, bottom;
  int CentreX() const { return (left + right) / 2; }
  int CentreY() const { return (top + bottom) / 2; }
};

inline void WriteWindowSize(const std::string& home, int width, int height) {
  VTagDocument doc;
  doc.AddElement("width", std::to_string(width));
  doc.AddElement("height", std::to_string(height));
  ASSERT_TRUE(doc.SaveEncoded(home + "/uvoremote/ostyle.xml"));
}

// The settings file: each name with "true" or "false".
inline void WriteSettings(const std::string& home, bool showLogin, bool showWelcome) {
  VTagDocument inner;
  inner.AddElement("show_login", showLogin ? "true" : "false");
  inner.AddElement("win_fx", "false");
  inner.AddElement("show_welcome", showWelcome ? "true" : "false");
  inner.AddElement("fahrenheit", "false");
  VTagDocument doc;
  doc.AddElement("settings", inner.GetText());
  ASSERT_TRUE(doc.SaveEncoded(home + "/uvoremote/settings.xml"));
}

// One saved login, the favourite, with its password kept.
inline void WriteLogin(const std::string& home, const std::string& address, const std::string& user,
                       const std::string& password) {
  VTagDocument entry;
  entry.AddElement("name", "test");
  entry.AddElement("local", address);
  entry.AddElement("user", user);
  entry.AddElement("psw", password);
  entry.AddElement("save_settings", "true");
  entry.AddElement("save_psw", "true");
  entry.AddElement("favorite", "true");
  VTagDocument doc;
  doc.AddElement("login", entry.GetText());
  ASSERT_TRUE(doc.SaveEncoded(home + "/uvoremote/login.xml"));
}

// A development server (not yet started) that takes "tester" with "e2e-pw"
// and serves the demo's description.
inline std::unique_ptr<zvdev::DevServer> DemoServer(zvdev::LoginAnswer answer = zvdev::LoginAnswer::kNormal) {
  zvdev::DevServerOptions options;
  options.user = "tester";
  options.password = "e2e-pw";
  options.answer = answer;
  VTagDocument demo;
  EXPECT_TRUE(demo.LoadText(std::string(ZV_DATA_DIR) + "/demo.xml"));
  options.data[1] = demo.GetText();
  return std::make_unique<zvdev::DevServer>(options);
}

// A web page's colour, and a development server (not yet started) like
// DemoServer's whose description has two icons: "Web", a window whose one
// row shows the page at pageUrl, and "Lamp", a window with a switch.
constexpr zvtest::Rgba kPageBlue{0x33, 0x66, 0xcc, 255};
constexpr int kWebIcons = 2;
// A loading page may take the client's whole load time before it shows.
constexpr int kPageLoadMs = kWebLoadTimeoutMs + kWaitMs;
inline std::unique_ptr<zvdev::DevServer> WebServer(const std::string& pageUrl) {
  zvdev::DevServerOptions options;
  options.user = "tester";
  options.password = "e2e-pw";
  options.data[1] =
      "<uinterface><main iid='1'>"
      "<icon iid='10' pid='1' index='0' color='9FE0FF'>Web</icon>"
      "<icon iid='11' pid='1' index='1' color='FFD27F'>Lamp</icon>"
      "<window iid='100' pid='10'>Web</window>"
      "<web iid='101' pid='100' sid='210'>Page</web>"
      "<window iid='200' pid='11'>Lamp</window>"
      "<switch iid='201' pid='200' sid='220'>Light</switch>"
      "</main></uinterface>";
  options.parameters[210] = "<url>" + pageUrl + "</url>";
  return std::make_unique<zvdev::DevServer>(options);
}

// The request logins the server recorded ("user|password" and the closing
// zero), once one came; none when none came in time.
inline std::vector<std::string> RequestLogins(zvdev::DevServer& server) {
  auto isLogin = [](const zvdev::DevRecord& r) { return r.login && r.link == zvdev::Link::kRequest; };
  server.WaitFor([&](const std::vector<zvdev::DevRecord>& records) {
    return std::any_of(records.begin(), records.end(), isLogin);
  }, kWaitMs);
  std::vector<std::string> logins;
  for (const zvdev::DevRecord& r : server.Records())
    if (isLogin(r)) logins.push_back(r.payload);
  return logins;
}

inline int DemoMainMenuCount() {
  VTagDocument demo;
  if (!demo.LoadText(std::string(ZV_DATA_DIR) + "/demo.xml")) return 0;
  g_demo_mode = 1;  // the points made by the parse ask nobody for values
  UIMenuRecord* root = ParseInterface(demo.CStr());
  const int count = root ? root->m_icon_count : 0;
  FreeInterface(root);
  return count;
}

// The screens' places at one window size, from ComputeLayout.
class Layout {
 public:
  // mainCount: the main menu's icons (the demo's unless told).
  Layout(int width, int height, int mainCount = -1) : W(width), H(height) {
    ComputeLayout(width, height);
    // The data folder's light button, else the tests' 200 x 40 fixture.
    VImage gray;
    if (gray.Load((std::string(ZV_DATA_DIR) + "/gray-button.vpg").c_str())) {
      m_buttonW = gray.GetWidth() / 2;
      m_buttonH = gray.GetHeight();
    }
    m_mainCount = mainCount >= 0 ? mainCount : DemoMainMenuCount();
  }
  Rect WelcomeButton(int index) const {
    static const float shares[3] = {0.422916f, 0.58125f, 0.79375f};
    const int top = int(double(H) * double(shares[index]));
    const int x = (W - m_buttonW) / 2;
    return {x, top, x + m_buttonW, top + m_buttonH};
  }
  // The icon's part of a cell (above its title).
  Rect MainMenuCell(int index) const {
    const int content = m_mainCount * g_menu_cell_height;
    const int top = content < H ? (H - content) / 2 : 0;
    return Icon((W - g_menu_cell_width) / 2, top + index * g_menu_cell_height);
  }
  // The icon of a main-menu cell once the menu has collapsed into the strip
  // beside an open window (scaled to the strip's width about the screen's
  // middle; a menu no taller than the screen).
  Rect StripCell(int index) const {
    const double scale = double(g_back_width) / double(g_menu_cell_width);
    const double cell = scale * g_menu_cell_height;
    const int top = int(H / 2.0 + (index - m_mainCount / 2.0) * cell);
    return {0, top, g_back_width, int(top + cell)};
  }
  // The main menu's column of cells, in the middle of the screen.
  Rect MainMenuColumn() const {
    const int left = (W - g_menu_cell_width) / 2;
    return {left, 0, left + g_menu_cell_width, H};
  }
  Rect SubMenuCell(int index, int count) const {
    const int content = count * g_menu_cell_height;
    const int top = content < H ? (H - content) / 2 : 0;
    return Icon(g_back_width / 2 + (W - g_menu_cell_width) / 2, top + index * g_menu_cell_height);
  }
  // The login window, centred above the keyboard's place.
  Rect LoginWindow() const {
    const int x = (W - g_login_width) / 2, y = (H - g_keyboard_height - g_login_height) / 2;
    return {x, y, x + g_login_width, y + g_login_height};
  }
  Rect Keyboard() const {
    const int x = (W - g_keyboard_width) / 2;
    return {x, H - g_keyboard_height, x + g_keyboard_width, H};
  }
  // A login field (0 name ... 3 password) and "connect", by the window's
  // rows from the top of its client area.
  Rect LoginField(int field) const {
    const int K = g_login_height <= 250 ? 4 : 10;
    const Rect w = LoginWindow();
    int y = w.top + SkinHeight("up") + K + 16;
    const int steps[] = {2 * K + 28, 3 * K + 28, 2 * K + 28};
    for (int i = 0; i < field; ++i) y += steps[i];
    return {w.left + 4 * K + 2, y, w.left + 4 * K + 120, y + 20};
  }
  Rect LoginConnect() const {
    const int K = g_login_height <= 250 ? 4 : 10;
    const Rect w = LoginWindow();
    const int top = LoginField(3).top + 5 * K + 6;
    return {w.left + 40, top, w.right - 40, top + SkinHeight("button")};
  }
  // The settings window's boxes (0 "show welcome" ... 3 "windows effects")
  // and buttons (0 "cancel", 1 "save", 2 "Logout").
  Rect SettingsWindow() const {
    const int x = (W - g_settings_width) / 2, y = (H - g_settings_height) / 2;
    return {x, y, x + g_settings_width, y + g_settings_height};
  }
  Rect SettingsBox(int index) const {
    const double s = H > 640 ? 1.5 : 1.0;
    const Rect w = SettingsWindow();
    const int m = int(g_settings_width * 0.0625);
    int o = int(s * -62);
    for (int i = 0; i < index; ++i) o = int(o + s * 30);
    const int top = w.top + g_settings_height / 2 + o;
    return {w.left + m, top, w.right, top + (H > 640 ? 36 : 24)};
  }
  Rect SettingsButtonRow(int index) const {
    const double s = H > 640 ? 1.5 : 1.0;
    const Rect w = SettingsWindow();
    const int m = int(g_settings_width * 0.0625);
    const int xs[] = {m, g_settings_width - m - 80, g_settings_width / 2 - 40};
    const int top = w.top + int(g_settings_height - s * 50);
    return {w.left + xs[index], top, w.left + xs[index] + 80, top + SkinHeight("button")};
  }
  Rect SettingsButton() const {
    return W > 640 ? Rect{0, 0, 73, 68} : Rect{0, 0, 49, 45};
  }
  Rect BackButton() const { return {0, 0, g_back_width, g_back_height}; }
  // The strip's grey right edge below the return button.
  Rect StripEdge() const { return {g_back_width - 1, g_back_height, g_back_width, H}; }
  // The control of a row of a window opened from a menu (right end of the row;
  // in a row that opens a sub-window the control stands left of the arrow, a
  // little left of this rectangle, whose middle it still covers).
  Rect RowControl(int row) const {
    const int bar = H > 640 ? 42 : 28;
    const int right = g_window_left + g_window_width - 4;
    const int top = g_window_top + bar + row * g_switch_height;
    return {right - g_switch_width, top + 4, right, top + g_switch_height - 4};
  }
  // The OK button of an acknowledgement box over the whole screen: 80 pixels
  // wide, centred, above the frame's bottom edge (heights from the skin).
  Rect OkButton() const {
    const int hb = SkinHeight("button"), hd = SkinHeight("down");
    const int x = (W - 80) / 2, top = H - hb - hd - 5;
    return {x, top, x + 80, top + hb};
  }
  const int W, H;

 private:
  // y1 - y of the "corner" rectangle of a skin element.
  int SkinHeight(const char* element) const {
    VTagDocument skin;
    skin.LoadText(std::string(ZV_DATA_DIR) + "/" + g_win_xml_file);
    VTagDocument part;
    part.SetText(skin.GetValue(element));
    VTagDocument corner;
    corner.SetText(part.GetValue("corner"));
    return std::atoi(corner.GetValue("y1").c_str()) - std::atoi(corner.GetValue("y").c_str());
  }

  // The cell's middle: its icon and its title.
  Rect Icon(int x, int y) const {
    return {x + g_menu_cell_width / 6, y + g_menu_cell_height / 6, x + g_menu_cell_width * 5 / 6,
            y + g_menu_cell_height};
  }
  int m_buttonW = 100, m_buttonH = 40;
  int m_mainCount = 0;
};

inline int MaxDiff(const zvtest::Rgba& a, const zvtest::Rgba& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The background's vertical gradient at a row (black while the data folder
// has no background picture).
inline zvtest::Rgba Background(int y, int height) {
  static const bool picture = std::filesystem::exists(std::string(ZV_DATA_DIR) + "/fondo.vpg");
  if (!picture) return {0, 0, 0, 255};
  const float f = height > 1 ? float(y) / float(height - 1) : 0;
  auto mix = [f](int top, int bottom) { return uint8_t(float(top) + (float(bottom) - float(top)) * f); };
  return {mix(0x1B, 0x0F), mix(0x24, 0x14), mix(0x30, 0x1A), 255};
}

template <typename Pred>
double Share(const Rect& r, Pred pred) {
  int hits = 0, all = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x, ++all) hits += pred(x, y) ? 1 : 0;
  return all ? double(hits) / all : 0;
}

// Something other than the background is drawn over a part of the rectangle.
inline bool HasContent(const Shot& s, const Rect& r) {
  return Share(r, [&](int x, int y) { return MaxDiff(s.At(x, y), Background(y, s.height)) > 30; }) > 0.02;
}

inline bool LooksLightButton(const Shot& s, const Rect& r) {
  const zvtest::Rgba face{0xD9, 0xDE, 0xE3, 255};
  return Share(r, [&](int x, int y) { return MaxDiff(s.At(x, y), face) < 30; }) > 0.4;
}

inline bool LooksStrip(const Shot& s, const Rect& r) {
  const zvtest::Rgba grey{77, 77, 77, 255};
  return Share(r, [&](int x, int y) { return MaxDiff(s.At(x, y), grey) < 12; }) > 0.25;
}

inline bool Differs(const Shot& a, const Shot& b, const Rect& r) {
  return Share(r, [&](int x, int y) { return MaxDiff(a.At(x, y), b.At(x, y)) > 30; }) > 0.03;
}

inline bool PictureExists(const char* name) {
  return std::filesystem::exists(std::string(ZV_DATA_DIR) + "/" + name);
}

// The welcome screen can show: its pictures are in the data folder.
inline bool WelcomePicturesExist() {
  for (const char* name : {"uvo.vpg", "vaskel.vpg", "gray-button.vpg", "dark-button.vpg"})
    if (!PictureExists(name)) return false;
  return true;
}

// The settings button beside the main menu, where its picture exists.
inline bool SettingsButtonShown(const Shot& s, const Layout& layout) {
  return !PictureExists(layout.W > 640 ? "settings_big.vpg" : "settings.vpg") ||
         HasContent(s, layout.SettingsButton());
}

// The main menu and nothing over it: its first cell and the settings button
// drawn, and beside its column only the background. The screen before it
// (the login window, the progress box) also covers the places of the first
// cell and of the button, and a click meant for the menu would reach it.
inline bool MainMenuShown(const Shot& s, const Layout& layout) {
  const Rect column = layout.MainMenuColumn(), button = layout.SettingsButton();
  const Rect left{0, button.bottom + 4, column.left - 4, layout.H};
  const Rect right{column.right + 4, 0, layout.W, layout.H};
  return HasContent(s, layout.MainMenuCell(0)) && SettingsButtonShown(s, layout) &&
         !HasContent(s, left) && !HasContent(s, right);
}

inline void SaveScreen(const Shot& s, const std::string& name, const std::string& tag) {
  const std::string path = OutputFolder() + "/screens/" + name + "-" + tag + ".png";
  EXPECT_TRUE(s.Save(path)) << path;
}

// No sanitizer spoke in the child's standard error.
inline void ExpectCleanReport(const std::string& stderrText) {
  for (const char* word : {"AddressSanitizer", "LeakSanitizer", "runtime error", "ThreadSanitizer"})
    EXPECT_EQ(stderrText.find(word), std::string::npos) << stderrText;
}

}  // namespace e2e
