// Web rows with the real helper under Xvfb, pages from a loopback HTTP
// server: where the page shows (read back from the screen by XGetImage, the
// page being no part of any OpenGL buffer), what failures show, and that no
// helper outlives its view. Frames run on the test's thread, each followed by
// the swap and by ZVWeb::FollowAll as the client's frame callback does.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "base/VSystem.h"
#include "framework/gl/GLWindowManager.h"
#include "framework/web/VWebHost.h"
#include "model/UIDataPoint.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/web/WebTestSupport.h"
#include "tests/widgets/ListTestSupport.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVMessageBox.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/list/ZVWList.h"
#include "widgets/views/ZVWeb.h"
#include "widgets/list/ZVWindow.h"

namespace {

using zvtest::HttpPage;
using zvtest::Rgba;

constexpr int kWaitMs = 30000;
// A page's load, from its helper's start to its first request and on to its
// outcome, may take as long as the host's own deadline before the view gives
// up with a message; on a loaded machine two helpers starting WebKit at once
// come near kWaitMs. Every wait that spans a helper's start is this long.
constexpr int kLoadWaitMs = kWebLoadTimeoutMs + kWaitMs;
// Away from (0, 0), where the drawing tests map their windows.
constexpr int kPlaceX = 560, kPlaceY = 100;
const Rgba kBlue{0x33, 0x66, 0xcc, 255};
const Rgba kOrange{0xee, 0x88, 0x22, 255};

HttpPage ColourPage(const char* css, int status = 200) {
  HttpPage page;
  page.status = status;
  page.body = std::string("<html><body style='margin:0;background:") + css + "'></body></html>";
  return page;
}

std::string UrlValue(const std::string& url) { return "<url>" + url + "</url>"; }

// A web row on point sid; more attributes as given.
std::string WebRow(int iid, int sid, const std::string& attributes = "") {
  return "<web iid='" + std::to_string(iid) + "' pid='100' sid='" + std::to_string(sid) + "' " +
         attributes + ">Page</web>";
}

bool Inside(const VWebRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class WebViewTestBase : public zvtest::ListTest {
 protected:
  explicit WebViewTestBase(int width = 320, int height = 480,
                           zvtest::SkinSource source = zvtest::SkinSource::kProbe)
      : ListTest(width, height, source), m_startDir(VSystem::CurrentDir()) {}

  void SetUp() override {
    ListTest::SetUp();
    if (HasFatalFailure()) return;
    PrepareHosts();
  }
  void PrepareHosts() {
    VWebHost::SetHelperPath(ZV_BIN_DIR "/zvweb");
    VWebHost::SetDataFolder("");
    VWebHost::SetLoadTimeout(kWebLoadTimeoutMs);
    ZVWeb::StartUp();
    ASSERT_NE(m_x.Get(), nullptr);
    m_x.Move(Window().NativeWindow(), kPlaceX, kPlaceY);
  }
  void TearDown() override {
    // The views end their hosts; the pages' windows go before the main window.
    g_window_manager.DestroyAll();
    g_window_manager.ProcessFrame();
    VWebHost::Shutdown();
    ZVWeb::StartUp();
    ListTest::TearDown();
  }

  // One frame as the client draws it: the pages follow, the window pass, the swap.
  void ShownFrame() {
    while (Window().HasEvent()) Env().GetInput().HandleEvent(Window().NextEvent(0));
    ZVWeb::FollowAll();
    Frame();
    Env().SwapBuffers();
  }
  bool FramesUntil(const std::function<bool()>& done, int ms = kWaitMs) {
    for (int waited = 0; waited < ms; waited += 10) {
      ShownFrame();
      if (done()) return true;
      VThread::SleepMs(10);
    }
    return done();
  }
  zvtest::Image Shot() {
    return webtest::ScreenshotOf(m_x.Get(), Window().NativeWindow(), Width(), Height());
  }
  static Rgba PixelOf(const zvtest::Image& image, int x, int y) {
    return image.At(x, image.height - 1 - y);
  }
  bool PixelBecomes(int x, int y, const Rgba& colour) {
    return FramesUntil([&] { return PixelOf(Shot(), x, y) == colour; });
  }
  // Under the folder the test started in (its output folder).
  void SaveShot(const std::string& name) {
    std::filesystem::create_directories(m_startDir + "/screenshots");
    zvtest::WritePng(m_startDir + "/screenshots/" + name + "_" + std::to_string(Width()) + "x" +
                         std::to_string(Height()) + ".png",
                     Shot());
  }

  // Sets point sid's value as the server would.
  static void SetPoint(int sid, const std::string& value) {
    UIDataPoint::OnServerChange(nullptr, &sid, value.data(), static_cast<int>(value.size()));
  }
  ZVWindow* OpenActive(UIWindowRecord* record) {
    ZVWindow* window = OpenWindow(record);
    Frames(3);
    window->ActivateElements();
    return window;
  }
  ZVWeb* View(ZVWindow* window, unsigned row) { return dynamic_cast<ZVWeb*>(Control(window, row)); }
  // Draws frames until no view of views is loading any more: shown, or with
  // the message of a failed or timed-out load.
  bool LoadsEnd(std::initializer_list<ZVWeb*> views) {
    return FramesUntil([&] {
      for (ZVWeb* view : views)
        if (view->GetViewState() == ZVWeb::STATE_LOADING) return false;
      return true;
    }, kLoadWaitMs);
  }
  static bool Loaded(ZVWeb* view) {
    VWebHost* host = view->GetHost();
    return view->GetViewState() == ZVWeb::STATE_SHOWN && host != nullptr && host->IsShown();
  }
  // The part of a view the page must cover: its rectangle inside the list.
  VWebRect Expected(ZVWindow* window, ZVWeb* view) {
    const GLRect r = ScreenRectOf(view);
    const GLRect l = ScreenRectOf(window->GetList());
    VWebRect out;
    out.left = std::max(r.left, l.left);
    out.top = std::max(r.top, l.top);
    out.right = std::min(r.right, l.right);
    out.bottom = std::min(r.bottom, l.bottom);
    return out;
  }
  // Every pixel of the screenshot has the page's colour exactly inside shown.
  void ExpectPageExactly(const zvtest::Image& image, const VWebRect& shown, const Rgba& colour) {
    int wrong = 0;
    for (int y = 0; y < Height(); y += 3) {
      for (int x = 0; x < Width(); x += 3) {
        if ((PixelOf(image, x, y) == colour) != Inside(shown, x, y)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "page expected at " << shown.left << "," << shown.top << " - "
                        << shown.right << "," << shown.bottom;
    // Its edges, pixel by pixel.
    const int cx = (shown.left + shown.right) / 2, cy = (shown.top + shown.bottom) / 2;
    EXPECT_EQ(PixelOf(image, cx, shown.top), colour);
    EXPECT_EQ(PixelOf(image, cx, shown.bottom - 1), colour);
    EXPECT_EQ(PixelOf(image, shown.left, cy), colour);
    EXPECT_EQ(PixelOf(image, shown.right - 1, cy), colour);
    if (shown.top > 0) {
      EXPECT_NE(PixelOf(image, cx, shown.top - 1), colour);
    }
    if (shown.bottom < Height()) {
      EXPECT_NE(PixelOf(image, cx, shown.bottom), colour);
    }
  }

  zvtest::LoopbackHttpServer m_server;
  webtest::XConnection m_x;
  std::string m_startDir;
};

class WebViewTest : public WebViewTestBase {};

TEST_F(WebViewTest, ThePageSitsOnItsRowFollowsADragAndHidesUnderAMessageBox) {
  m_server.SetPage("/blue", ColourPage("#3366cc"));
  UIWindowRecord* record =
      Tree("<switch iid='101' pid='100' sid='5'>Light</switch>" + WebRow(102, 6));
  ASSERT_NE(record, nullptr);
  SetPoint(6, UrlValue(m_server.Url("/blue")));
  ZVWindow* window = OpenActive(record);
  ZVWeb* view = View(window, 1);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(Row(window, 1)->IsCaptionEnabled());
  ASSERT_TRUE(LoadsEnd({view}));
  ASSERT_TRUE(FramesUntil([&] { return Loaded(view); })) << view->GetMessage();
  // Placed on its row's origin, the row as high as the list.
  EXPECT_EQ(ScreenRectOf(view).top, ScreenRectOf(Row(window, 1)).top);
  EXPECT_EQ(ScreenRectOf(view).left, ScreenRectOf(Row(window, 1)).left);
  VWebRect shown = Expected(window, view);
  ASSERT_TRUE(PixelBecomes((shown.left + shown.right) / 2, shown.bottom - 2, kBlue));
  ExpectPageExactly(Shot(), shown, kBlue);
  SaveShot("web_row");

  // A drag on the switch row scrolls the list: the page goes with its row,
  // cut at the list's top, never over the window's frame.
  const GLRect first = ScreenRectOf(Row(window, 0));
  const int x = first.left + 40, y = (first.top + first.bottom) / 2;
  const int before = ScreenRectOf(view).top;
  Press(x, y);
  for (int step = 1; step <= 10; ++step) {
    Move(x, y - 5 * step);
    ShownFrame();
  }
  Release(x, y - 50);  // the last step of 5 pixels throws nothing
  ASSERT_TRUE(FramesUntil([&] { return ScreenRectOf(view).top == before - 50; }, 2000));
  shown = Expected(window, view);
  SaveShot("web_row_scrolled");
  ASSERT_TRUE(PixelBecomes((shown.left + shown.right) / 2, shown.bottom - 2, kBlue))
      << shown.left << "," << shown.top << " " << shown.right << "," << shown.bottom << " "
      << PixelOf(Shot(), (shown.left + shown.right) / 2, shown.bottom - 2);
  ExpectPageExactly(Shot(), shown, kBlue);
  SaveShot("web_row_scrolled");

  // A message box over the page hides it until it closes.
  auto* box = new ZVMessageBox(Width() - 40, Height() / 2, 20, Height() / 4, u"uvo remote",
                               u"A message over the page", 1);
  ASSERT_TRUE(FramesUntil([&] { return !view->GetHost()->IsShown(); }, 5000));
  const zvtest::Image covered = Shot();
  EXPECT_NE(PixelOf(covered, 30, shown.bottom - 2), kBlue);
  EXPECT_NE(PixelOf(covered, 160, Height() / 2), kBlue);
  SaveShot("web_row_under_box");
  box->Destroy();
  EXPECT_TRUE(FramesUntil([&] { return view->GetHost()->IsShown(); }, 5000));
  EXPECT_TRUE(PixelBecomes((shown.left + shown.right) / 2, shown.bottom - 2, kBlue));
}

TEST_F(WebViewTest, TwoRowsShowTwoPagesAndARowScrolledOutHidesItsPage) {
  m_server.SetPage("/blue", ColourPage("#3366cc"));
  m_server.SetPage("/orange", ColourPage("#ee8822"));
  UIWindowRecord* record = Tree(WebRow(101, 6) + WebRow(102, 7));
  SetPoint(6, UrlValue(m_server.Url("/blue")));
  SetPoint(7, UrlValue(m_server.Url("/orange")));
  m_x.MovePointerAway();
  ZVWindow* window = OpenActive(record);
  ZVWeb* first = View(window, 0);
  ZVWeb* second = View(window, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Both open at once, one helper each; the second row lies below the list.
  ASSERT_TRUE(LoadsEnd({first, second}));
  ASSERT_TRUE(FramesUntil([&] { return Loaded(first) && second->GetViewState() == ZVWeb::STATE_SHOWN; }))
      << first->GetMessage() << " / " << second->GetMessage();
  EXPECT_NE(first->GetHost()->HelperPid(), second->GetHost()->HelperPid());
  EXPECT_FALSE(second->GetHost()->IsShown());
  // The first page painted whole, its lower half too: after the scroll that
  // half shows again only if the page is drawn anew where it now sits.
  const VWebRect whole = Expected(window, first);
  ASSERT_TRUE(PixelBecomes(160, whole.bottom - 2, kBlue));

  // Half-way: the lower half of the list shows the second page.
  ZVWList* list = window->GetList();
  const float unitsPerPixel = list->GetKinetics().GetUnitsPerPixel();
  const int listHeight = ScreenRectOf(list).bottom - ScreenRectOf(list).top;
  list->ScrollTo(-unitsPerPixel * static_cast<float>(listHeight / 2));
  ASSERT_TRUE(FramesUntil([&] { return second->GetHost()->IsShown(); }, 5000));
  const VWebRect upper = Expected(window, first), lower = Expected(window, second);
  EXPECT_EQ(upper.bottom, lower.top);
  const bool orange = PixelBecomes(160, lower.bottom - 2, kOrange);
  SaveShot("web_two_rows");
  ASSERT_TRUE(orange) << lower.left << "," << lower.top << " " << lower.right << ","
                      << lower.bottom << " " << PixelOf(Shot(), 160, lower.bottom - 2);
  ASSERT_TRUE(PixelBecomes(160, upper.top + 2, kBlue));
  SaveShot("web_two_rows");

  // Past the first row's bottom its row is not even painted: the frame's
  // follow-up still hides its page.
  list->ScrollTo(-unitsPerPixel * static_cast<float>(listHeight + 10));
  EXPECT_TRUE(FramesUntil([&] { return !first->GetHost()->IsShown(); }, 5000));
  EXPECT_TRUE(second->GetHost()->IsShown());
}

TEST_F(WebViewTest, FailuresShowTheirTextsAndRefusedAddressesStartNoHelper) {
  m_server.SetPage("/missing", ColourPage("#3366cc", 404));
  UIWindowRecord* record = Tree(WebRow(101, 6) + WebRow(102, 7) + WebRow(103, 8) + WebRow(104, 9) +
                                WebRow(105, 10) + WebRow(106, 11) + WebRow(107, 12) +
                                WebRow(108, 13) + "<web iid='109' pid='100'>Unbound</web>");
  ASSERT_NE(record, nullptr);
  SetPoint(6, UrlValue(m_server.Url("/missing")));
  SetPoint(7, "<url></url><format>x</format>");  // an empty url element
  SetPoint(8, "<format>no url at all</format>");
  SetPoint(9, UrlValue("ftp://127.0.0.1/file"));
  SetPoint(10, UrlValue("javascript:alert(1)"));
  SetPoint(11, UrlValue("file:///etc/passwd"));
  SetPoint(12, "<url>x</url>");  // 12 bytes, no scheme
  SetPoint(13, "http://a.b");    // 10 bytes: not read
  ZVWindow* window = OpenActive(record);
  ZVWeb* missing = View(window, 0);
  ASSERT_NE(missing, nullptr);
  for (unsigned row = 1; row < 9; ++row) {
    ZVWeb* view = View(window, row);
    ASSERT_NE(view, nullptr) << row;
    EXPECT_EQ(view->GetAddress(), "") << row;
    EXPECT_EQ(view->GetViewState(), ZVWeb::STATE_MESSAGE) << row;
    EXPECT_EQ(view->GetMessage(), "Invalid URL") << row;
    EXPECT_EQ(view->GetHost(), nullptr) << row;
  }
  ASSERT_TRUE(LoadsEnd({missing}));
  ASSERT_EQ(missing->GetViewState(), ZVWeb::STATE_MESSAGE);
  EXPECT_EQ(missing->GetMessage(), "Error loading URL: 404");
  // The failed host gives its place up at once; nothing was shown.
  EXPECT_TRUE(FramesUntil([&] { return missing->GetHost() == nullptr; }, 5000));
  EXPECT_TRUE(FramesUntil([] { return VWebHost::Count() == 0; }, 5000));
  const VWebRect shown = Expected(window, missing);
  const zvtest::Image image = Shot();
  EXPECT_NE(PixelOf(image, (shown.left + shown.right) / 2, shown.bottom - 2), kBlue);
  SaveShot("web_failed");
  // Another activation of a failed view opens again and keeps the text meanwhile.
  window->DeactivateElements();
  window->ActivateElements();
  EXPECT_EQ(missing->GetViewState(), ZVWeb::STATE_MESSAGE);
  EXPECT_TRUE(FramesUntil([&] { return m_server.Requests().size() >= 2; }, kLoadWaitMs));
}

TEST_F(WebViewTest, ParametersAndALongTextAreKeptWithinTheirBounds) {
  UIWindowRecord* record = Tree(WebRow(101, 6, "sizefit='1' rotate='0'") + WebRow(102, 6) +
                                WebRow(103, 6) + WebRow(104, 6));
  ASSERT_NE(record, nullptr);
  SetPoint(6, UrlValue("http://127.0.0.1:9/"));
  // Bytes the binding does not cover are not read.
  record->m_widgets[2].m_binding.m_params_size = 0;
  record->m_widgets[3].m_binding.m_params_size = 1;
  ZVWindow* window = OpenWindow(record);
  Frames(3);
  const uint8_t expected[4][2] = {{1, 0}, {0, 1}, {0, 1}, {0, 1}};
  for (unsigned row = 0; row < 4; ++row) {
    ZVWeb* view = View(window, row);
    ASSERT_NE(view, nullptr) << row;
    EXPECT_EQ(view->GetSizeFit(), expected[row][0]) << row;
    EXPECT_EQ(view->GetRotate(), expected[row][1]) << row;
    EXPECT_EQ(view->GetAddress(), "http://127.0.0.1:9/") << row;
    // Not activated: no host, the spinner.
    EXPECT_EQ(view->GetHost(), nullptr) << row;
    EXPECT_EQ(view->GetViewState(), ZVWeb::STATE_LOADING) << row;
  }
  ZVWeb* view = View(window, 0);
  const std::string text(300, 'x');
  ZVWeb::OnResult(-1, text.c_str(), view);
  EXPECT_EQ(view->GetViewState(), ZVWeb::STATE_MESSAGE);
  EXPECT_EQ(view->GetMessage(), ("Error loading URL: " + text).substr(0, 255));
  ZVWeb::OnResult(-1, nullptr, View(window, 1));
  EXPECT_EQ(View(window, 1)->GetMessage(), "Error loading URL");
  Frames(2);
}

TEST_F(WebViewTest, NoHelperOutlivesItsViewAndCloseAllEndsThemAll) {
  HttpPage stall;
  stall.stall = true;
  m_server.SetPage("/stall", stall);
  m_server.SetPage("/blue", ColourPage("#3366cc"));
  UIWindowRecord* stalledRecord = Tree(WebRow(101, 6));
  UIWindowRecord* record = Tree(WebRow(102, 7));
  SetPoint(6, UrlValue(m_server.Url("/stall")));
  SetPoint(7, UrlValue(m_server.Url("/blue")));
  ZVWindow* stalled = OpenActive(stalledRecord);
  ZVWeb* loading = View(stalled, 0);
  ASSERT_NE(loading, nullptr);
  ASSERT_TRUE(m_server.WaitForRequest("/stall", kLoadWaitMs));
  const int stalledPid = loading->GetHost()->HelperPid();
  ASSERT_GT(stalledPid, 0);
  EXPECT_EQ(loading->GetViewState(), ZVWeb::STATE_LOADING);
  // Destroyed while loading: the window pass does not wait for the helper.
  stalled->Destroy();
  ShownFrame();
  ShownFrame();

  ZVWindow* window = OpenActive(record);
  ZVWeb* view = View(window, 0);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(LoadsEnd({view}));
  ASSERT_TRUE(FramesUntil([&] { return Loaded(view); }));
  const int pid = view->GetHost()->HelperPid();
  ZVWeb::CloseAll();
  EXPECT_EQ(view->GetHost(), nullptr);
  EXPECT_EQ(VWebHost::Count(), 0);
  EXPECT_FALSE(webtest::ProcessAlive(pid));
  EXPECT_FALSE(webtest::ProcessAlive(stalledPid));
  // Closed: a window that finishes opening now starts no helper.
  window->ActivateElements();
  ShownFrame();
  EXPECT_EQ(view->GetHost(), nullptr);
}

// A window of the client's own that records the keys it gets once a click
// gave it the focus.
class KeyLog : public GLWindow {
 public:
  void OnKeyDown(GLWindow*, int, const char*, const char16_t* unicode) override {
    if (unicode != nullptr) typed += unicode;
  }
  std::u16string typed;
};

TEST_F(WebViewTest, AClickGivesThePageTheKeysAndAClickOnTheClientTakesThemBack) {
  HttpPage page = ColourPage("#3366cc");
  page.body =
      "<html><body style='margin:0;background:#3366cc'><input id='f' style='font-size:30px;"
      "width:90%' onfocus=\"fetch('/focused')\" onkeyup=\"fetch('/typed?v=' + this.value)\"></body></html>";
  m_server.SetPage("/field", page);
  UIWindowRecord* record = Tree(WebRow(101, 6));
  ASSERT_NE(record, nullptr);
  SetPoint(6, UrlValue(m_server.Url("/field")));
  // The window leaves the screen's lowest 80 pixels to the key log.
  ZVWindow* window = OpenWindow(record, Width(), Height() - 80);
  Frames(3);
  window->ActivateElements();
  auto* log = new KeyLog;
  log->Create(Width(), 80, nullptr);
  log->SetPosition(0, Height() - 80);
  ZVWeb* view = View(window, 0);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(LoadsEnd({view}));
  ASSERT_TRUE(FramesUntil([&] { return Loaded(view); }));
  const VWebRect shown = Expected(window, view);
  ASSERT_TRUE(PixelBecomes(shown.left + 4, shown.bottom - 4, kBlue));

  // Typed once the page has the field focused, as a user would.
  m_x.Click(Window().NativeWindow(), shown.left + 20, shown.top + 15);
  ASSERT_TRUE(m_server.WaitForRequest("/focused", kWaitMs));
  m_x.Type("abc");
  EXPECT_TRUE(FramesUntil([&] { return m_server.HasRequest("/typed?v=abc"); }));
  // The key log has the client's focus since its creation; what the click
  // changes is who holds the X keyboard, which the client takes back when it
  // reads the press (typing before that would still reach the page).
  m_x.Click(Window().NativeWindow(), Width() / 2, Height() - 40);
  ASSERT_TRUE(FramesUntil([&] { return m_x.FocusWindow() == Window().NativeWindow(); }));
  ASSERT_TRUE(log->HasFocus());
  m_x.Type("xy");
  EXPECT_TRUE(FramesUntil([&] { return log->typed == u"xy"; }));
  EXPECT_FALSE(m_server.HasRequest("/typed?v=abcx"));
}

// The demo's Energy window in demo mode, from the generated skins, as the
// client shows it beside its menu.

class WebDemoTest : public WebViewTestBase, public ::testing::WithParamInterface<zvtest::ScreenSize> {
 protected:
  WebDemoTest()
      : WebViewTestBase(GetParam().width, GetParam().height, zvtest::SkinSource::kGenerated) {}
  void SetUp() override {
    // The generated data folder must not receive the probe atlas.
    zvtest::WidgetTest::SetUp();
    if (HasFatalFailure()) return;
    zvtest::SetTestNow(1000);
    PrepareHosts();
  }
};

TEST_P(WebDemoTest, DemoModeShowsTheBuiltInChart) {
  g_demo_mode = 1;
  UIWindowRecord* record = Tree(WebRow(101, 6) + "<info iid='102' pid='100' sid='7'>Power now, W</info>");
  ASSERT_NE(record, nullptr);
  auto* window = new ZVWindow(record, g_window_width, g_window_height, g_window_left, g_window_top,
                              nullptr, nullptr);
  Frame();
  window->GetList()->SetClock(&zvtest::TestNow);
  Frames(3);
  window->ActivateElements();
  ZVWeb* view = View(window, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetAddress(), VWebHost::DemoAddress());
  ASSERT_TRUE(LoadsEnd({view}));
  ASSERT_TRUE(FramesUntil([&] { return Loaded(view); })) << view->GetMessage();
  // The page's own background at its corner, then the chart drawn: two
  // screenshots alike.
  const VWebRect shown = Expected(window, view);
  ASSERT_TRUE(PixelBecomes(shown.left + 4, shown.top + 4, Rgba{0x22, 0x2c, 0x38, 255}));
  EXPECT_NE(PixelOf(Shot(), shown.left - 4, shown.top + 4), (Rgba{0x22, 0x2c, 0x38, 255}));
  zvtest::Image last;
  EXPECT_TRUE(FramesUntil([&] {
    zvtest::Image now = Shot();
    const bool same = now.rgba == last.rgba;
    last = std::move(now);
    return same;
  }, 10000));
  SaveShot("web_demo");
}

INSTANTIATE_TEST_SUITE_P(Sizes, WebDemoTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

}  // namespace
