// A web page in a window of the server's menu, as a user meets it: opened
// from a main-menu icon and from the strip, at both sizes. The page shows
// beside the strip's buttons and takes its own taps, the return button takes
// its taps, and a box over the page hides it until it goes. The page's
// native window is read from the X server: whether it is viewable, and the
// shape it shows and takes presses in.
#include <algorithm>

#include "tests/support/LoopbackHttpServer.h"
#include "tools/devserver/DevServer.h"
#include "tests/e2e/ClientScreens.h"  // last: X defines bare names

#include <X11/extensions/shape.h>

namespace {

using e2e::ClientProcess;
using e2e::Shot;

// A blue page whose every press asks the server for /tapped.
zvtest::HttpPage TapPage() {
  zvtest::HttpPage page;
  page.body =
      "<html style='height:100%'><body style='margin:0;height:100%;background:#3366cc' "
      "onmousedown=\"fetch('/tapped')\"></body></html>";
  return page;
}

// A child window of the client's main window as the X server has it.
struct NativeWindow {
  unsigned long id = 0;
  bool viewable = false;
  e2e::Rect rect{};  // in the main window
  std::vector<e2e::Rect> bounding, input;  // shapes, in the main window
};

std::vector<e2e::Rect> Shape(Display* dpy, Window window, int kind, int dx, int dy) {
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(dpy, window, kind, &count, &ordering);
  std::vector<e2e::Rect> out;
  for (int i = 0; i < count; ++i)
    out.push_back({dx + rects[i].x, dy + rects[i].y, dx + rects[i].x + rects[i].width,
                   dy + rects[i].y + rects[i].height});
  if (rects) XFree(rects);
  return out;
}

std::vector<NativeWindow> PageWindows(Display* dpy, unsigned long main) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<NativeWindow> out;
  if (!XQueryTree(dpy, main, &root, &parent, &children, &count)) return out;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attrs = {};
    if (!XGetWindowAttributes(dpy, children[i], &attrs)) continue;
    NativeWindow w;
    w.id = children[i];
    w.viewable = attrs.map_state == IsViewable;
    w.rect = {attrs.x, attrs.y, attrs.x + attrs.width, attrs.y + attrs.height};
    w.bounding = Shape(dpy, children[i], ShapeBounding, attrs.x, attrs.y);
    w.input = Shape(dpy, children[i], ShapeInput, attrs.x, attrs.y);
    out.push_back(w);
  }
  if (children) XFree(children);
  return out;
}

std::string Text(const e2e::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// The windows as the X server has them, for a failure's message.
std::string Describe(const std::vector<NativeWindow>& windows) {
  std::string text;
  for (const NativeWindow& w : windows) {
    text += "window " + Text(w.rect) + (w.viewable ? " viewable" : " unviewable") + "; shown";
    for (const e2e::Rect& r : w.bounding) text += " " + Text(r);
    text += "; takes presses";
    for (const e2e::Rect& r : w.input) text += " " + Text(r);
    text += "\n";
  }
  return text;
}

bool Inside(const e2e::Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool InsideAny(const std::vector<e2e::Rect>& rects, int x, int y) {
  return std::any_of(rects.begin(), rects.end(), [&](const e2e::Rect& r) { return Inside(r, x, y); });
}

// The page's native window: the one child of the main window that is viewable.
bool ShownPage(Display* dpy, unsigned long main, NativeWindow* page) {
  for (const NativeWindow& w : PageWindows(dpy, main)) {
    if (!w.viewable) continue;
    *page = w;
    return true;
  }
  return false;
}

struct Case {
  const char* name;
  int width, height;
  bool fromStrip;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ClientWebTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    http.SetPage("/page.html", TapPage());
    server = e2e::WebServer(http.Url("/page.html"));
    ASSERT_TRUE(server->Start());
  }
  void TearDown() override { server->Stop(); }

  void Click(const e2e::Rect& r) { screen.Click(r.CentreX(), r.CentreY()); }
  // The page shown: its window viewable, the page's blue at its middle.
  bool WaitPage(NativeWindow* page) {
    return screen.WaitFor([&](const Shot& s) {
      return ShownPage(desktop.Dpy(), screen.Window(), page) &&
             s.At(page->rect.CentreX(), page->rect.CentreY()) == e2e::kPageBlue;
    }, &shot, e2e::kPageLoadMs) && screen.WaitStill(&shot) && ShownPage(desktop.Dpy(), screen.Window(), page);
  }
  bool WaitNoPage() {
    NativeWindow page;
    return e2e::Eventually([&] { return !ShownPage(desktop.Dpy(), screen.Window(), &page); });
  }
  // Over a grid of the page window's rectangle: the window shows and takes
  // presses exactly where no rectangle of cut lies, and the screen shows the
  // page there and what the windows above it draw on the parts cut out.
  void ExpectPageBeside(const NativeWindow& page, const std::vector<e2e::Rect>& cut) {
    int wrong = 0;
    for (int y = page.rect.top; y < page.rect.bottom; y += 3) {
      for (int x = page.rect.left; x < page.rect.right; x += 3) {
        const bool uncovered = !InsideAny(cut, x, y);
        wrong += InsideAny(page.bounding, x, y) != uncovered;
        wrong += InsideAny(page.input, x, y) != uncovered;
        wrong += (shot.At(x, y) == e2e::kPageBlue) != uncovered;
      }
    }
    EXPECT_EQ(wrong, 0) << Describe({page});
  }

  zvtest::LoopbackHttpServer http;
  std::unique_ptr<zvdev::DevServer> server;
  e2e::ClientScreen screen;
  DesktopConnection desktop;
  Shot shot;
};

TEST_P(ClientWebTest, ThePageShowsBesideTheWindowsAboveItAndTakesItsTaps) {
  const Case& c = GetParam();
  const std::string tag = std::to_string(c.width) + "x" + std::to_string(c.height);
  const std::string name = std::string("web-") + (c.fromStrip ? "strip" : "icon");
  const e2e::Layout layout(c.width, c.height, e2e::kWebIcons);
  const std::string home = e2e::FreshConfigHome(name + "-" + tag);
  e2e::WriteWindowSize(home, c.width, c.height);
  e2e::WriteSettings(home, false, false);
  e2e::WriteLogin(home, server->Address(), "tester", "e2e-pw");
  ClientProcess client({std::string(ZV_BIN_DIR) + "/zvclient"}, home, home + "/stderr.txt");
  ASSERT_TRUE(client.Started());
  ASSERT_TRUE(screen.Find());
  screen.PlaceAt(1280 - c.width - 10, 1024 - c.height - 10);
  const e2e::Rect web = layout.MainMenuCell(0), lamp = layout.MainMenuCell(1);
  // The menu and nothing over it (the progress box, while the login connects,
  // covers its cells too).
  auto menuHome = [&](const Shot& s) { return e2e::MainMenuShown(s, layout) && e2e::HasContent(s, lamp); };
  ASSERT_TRUE(screen.WaitFor(menuHome, &shot)) << client.Stderr();
  ASSERT_TRUE(screen.WaitStill(&shot));

  // Opened from the main menu, the window comes up below the strip's
  // buttons; from the strip, above them.
  std::vector<e2e::Rect> above;
  if (c.fromStrip) {
    Click(lamp);
    const e2e::Rect control = layout.RowControl(0);
    ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return e2e::HasContent(s, control); }, &shot));
    ASSERT_TRUE(screen.WaitStill(&shot));
    Click(layout.StripCell(0));
  } else {
    Click(web);
    above = {layout.SettingsButton(), layout.BackButton()};
  }
  NativeWindow page;
  ASSERT_TRUE(WaitPage(&page)) << Describe(PageWindows(desktop.Dpy(), screen.Window()))
                               << client.Stderr();
  e2e::SaveScreen(shot, name + "-page", tag);
  ExpectPageBeside(page, above);

  // A tap on the page reaches the page.
  screen.Click(page.rect.CentreX(), page.rect.CentreY());
  EXPECT_TRUE(http.WaitForRequest("/tapped", e2e::kWaitMs)) << client.Stderr();

  // Where the settings button stands over the page's corner, a tap there
  // opens the settings, and the page shows beside them.
  const e2e::Rect corner{std::max(page.rect.left, layout.SettingsButton().left),
                         std::max(page.rect.top, layout.SettingsButton().top),
                         std::min(page.rect.right, layout.SettingsButton().right),
                         std::min(page.rect.bottom, layout.SettingsButton().bottom)};
  if (!c.fromStrip && corner.left < corner.right && corner.top < corner.bottom) {
    const size_t taps = http.Requests().size();
    Click(corner);
    const e2e::Rect settings = layout.SettingsWindow();
    ASSERT_TRUE(screen.WaitFor([&](const Shot& s) {
      return e2e::LooksLightButton(s, layout.SettingsButtonRow(0));
    }, &shot)) << client.Stderr();
    ASSERT_TRUE(screen.WaitStill(&shot));
    ASSERT_TRUE(ShownPage(desktop.Dpy(), screen.Window(), &page));
    e2e::SaveScreen(shot, name + "-settings-over-page", tag);
    ExpectPageBeside(page, {layout.SettingsButton(), layout.BackButton(), settings});
    EXPECT_EQ(http.Requests().size(), taps) << "the page took the settings button's tap";
    Click(layout.SettingsButtonRow(0));  // cancel
    ASSERT_TRUE(WaitPage(&page));
    ExpectPageBeside(page, above);
  }

  // A box over the page hides it until it is answered.
  server->PushMessage(0, "A message over the page");
  const e2e::Rect ok = layout.OkButton();
  ASSERT_TRUE(screen.WaitFor([&](const Shot& s) { return e2e::LooksLightButton(s, ok); }, &shot))
      << client.Stderr();
  ASSERT_TRUE(WaitNoPage()) << Describe(PageWindows(desktop.Dpy(), screen.Window()));
  ASSERT_TRUE(screen.WaitStill(&shot));
  e2e::SaveScreen(shot, name + "-box-over-page", tag);
  Click(ok);
  ASSERT_TRUE(WaitPage(&page)) << client.Stderr();
  ExpectPageBeside(page, above);

  // The return button takes the user back: the page goes with its window.
  Click(layout.BackButton());
  ASSERT_TRUE(WaitNoPage()) << Describe(PageWindows(desktop.Dpy(), screen.Window()));
  ASSERT_TRUE(screen.WaitFor(menuHome, &shot)) << client.Stderr();
  ASSERT_TRUE(screen.WaitStill(&shot));
  e2e::SaveScreen(shot, name + "-menu-again", tag);

  screen.Close();
  int status = 0;
  ASSERT_TRUE(client.Wait(&status)) << client.Stderr();
  ASSERT_TRUE(WIFEXITED(status)) << client.Stderr();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string errors = client.Stderr();
  EXPECT_EQ(errors.find("X error"), std::string::npos) << errors;
  e2e::ExpectCleanReport(errors);
}

// 320 x 480 and 480 x 800 keep the strip's buttons beside the window; at
// 800 x 600 the settings button, sized for the width, stands over its corner.
INSTANTIATE_TEST_SUITE_P(
    Openings, ClientWebTest,
    ::testing::Values(Case{"Icon320x480", 320, 480, false}, Case{"Strip320x480", 320, 480, true},
                      Case{"Icon480x800", 480, 800, false}, Case{"Strip480x800", 480, 800, true},
                      Case{"Icon800x600", 800, 600, false}, Case{"Strip800x600", 800, 600, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
