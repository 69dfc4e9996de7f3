// The welcome screen with a 200 x 40 light button picture of the test's own
// (two looks of 100 x 40) in a data folder of links to the real one.
#include "app/AppScreens.h"
#include "app/ZVMenu.h"
#include "app/ZVWWelcome.h"
#include "model/UIDataPoint.h"
#include "app/ProductPage.h"
#include "platform/QuitRequest.h"

#include <sys/stat.h>

#include <fstream>

#include "tests/app/AppHarness.h"  // last: X defines bare names

namespace {

using apptest::AppRun;
using apptest::g_login_screens;

// A plain picture of w x h in one grey, the left half lighter, as a fixture.
void WriteFixture(const std::string& path, int w, int h, uint8_t left, uint8_t right) {
  zvtest::Image image;
  image.width = w;
  image.height = h;
  image.rgba.resize(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &image.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      const uint8_t v = x < w / 2 ? left : right;
      p[0] = v, p[1] = v, p[2] = v, p[3] = 255;
    }
  ASSERT_TRUE(zvtest::WritePng(path, image));
}

// A data folder like the build's, with the 200 x 40 fixture button (and
// fixtures for any welcome picture the data folder lacks), the current
// folder moved to it.
// A data folder of links to the build's, without the named file; its run
// folder.
std::string LinkData(const std::string& home, const std::string& without) {
  const std::string run = home + "/run";
  std::filesystem::create_directories(run + "/data");
  for (const auto& entry : std::filesystem::directory_iterator(ZV_DATA_DIR))
    if (entry.path().filename() != without)
      std::filesystem::create_symlink(entry.path(), run + "/data/" + entry.path().filename().string());
  return run;
}

void UseFixtureData(const std::string& home) {
  const std::string run = LinkData(home, "gray-button.vpg");
  WriteFixture(run + "/data/gray-button.vpg", 200, 40, 0xD9, 0x60);
  if (!e2e::PictureExists("uvo.vpg")) WriteFixture(run + "/data/uvo.vpg", 120, 60, 0x3D, 0x3D);
  if (!e2e::PictureExists("vaskel.vpg")) WriteFixture(run + "/data/vaskel.vpg", 100, 30, 0x9A, 0x9A);
  if (!e2e::PictureExists("dark-button.vpg"))
    WriteFixture(run + "/data/dark-button.vpg", 200, 40, 0x2E, 0x22);
  chdir(run.c_str());
}

ZVWWelcome* Welcome() { return g_welcome_window.load(); }

GLRect ButtonRect(int choice) {
  GLWindowLock hold;
  ZVWWelcome* w = Welcome();
  GLWindow* b = w && GLIsWindow(w) ? w->GetButton(choice) : nullptr;
  return b && GLIsWindow(b) ? b->GetRect() : GLRect{};
}

bool WelcomeGone() { return !WithScreen(g_welcome_window, [](ZVWWelcome*) {}); }

TEST(WelcomeTest, ButtonsFromTheLightPictureAndAPressReleasedOutside) {
  AppRun app("welcome-fixture");
  ASSERT_NO_FATAL_FAILURE(UseFixtureData(app.home));
  ASSERT_TRUE(app.Start());
  ASSERT_TRUE(e2e::Eventually([] { return ButtonRect(2).bottom != 0; }));
  const int tops[3] = {202, 279, 380};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const GLRect r = ButtonRect(i);
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, tops[i]);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 40);
  }
  ASSERT_TRUE(app.Shoot("welcome-fixture"));

  // Pressed: the pressed look; released outside: no choice, still there.
  app.Press(160, 222);
  ASSERT_TRUE(app.screen.WaitFor([](const e2e::Shot& s) {
    const zvtest::Rgba c = s.At(115, 205);
    return c.r == 0x60;
  }, &app.shot));
  app.MoveTo(160, 120);
  app.ReleaseAt(160, 120);
  app.WaitFrames();
  EXPECT_FALSE(WelcomeGone());
  EXPECT_EQ(Welcome()->GetChoice(), WELCOME_NONE);
  // Pressed and released on START: the login decision.
  app.Tap(160, 222);
  ASSERT_TRUE(e2e::Eventually(WelcomeGone));
  ASSERT_TRUE(e2e::Eventually([] { return g_login_screens.load() == 1; }));
  EXPECT_TRUE(app.Stop());
}

TEST(WelcomeTest, BothSizes) {
  for (auto [w, h] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(w) + "x" + std::to_string(h);
    AppRun app("welcome-" + tag);
    if (!e2e::WelcomePicturesExist()) {
      ASSERT_NO_FATAL_FAILURE(UseFixtureData(app.home));
    }
    app.WindowSize(w, h);
    // Before the start: the layout's globals are the running program's.
    const e2e::Rect demo = e2e::Layout(w, h).WelcomeButton(1);
    ASSERT_TRUE(app.Start());
    app.screen.PlaceAt(700, 100);
    ASSERT_TRUE(app.screen.WaitFor([&](const e2e::Shot& s) {
      return e2e::LooksLightButton(s, demo);
    }, &app.shot));
    ASSERT_TRUE(app.Shoot("welcome", tag));
    EXPECT_TRUE(app.Stop());
  }
}

// Without its logo the window destroys itself in its first frame pass, which
// must already find its destroy callback: the login decision follows.
TEST(WelcomeTest, WithoutItsPicturesTheLoginFollows) {
  AppRun app("welcome-no-pictures");
  chdir(LinkData(app.home, "uvo.vpg").c_str());
  ASSERT_TRUE(app.Start());
  ASSERT_TRUE(e2e::Eventually([] { return g_login_screens.load() == 1; }));
  EXPECT_TRUE(WelcomeGone());
  EXPECT_TRUE(app.Stop());
}

// "discover UVO" with a fake opener first on PATH: 0 ends the program through
// its shutdown (one URL argument), 3 falls back to the demo.
TEST(WelcomeTest, DiscoverOpensThePageOrFallsBackToTheDemo) {
  for (int code : {0, 3}) {
    SCOPED_TRACE(code);
    AppRun app("discover-" + std::to_string(code));
    ASSERT_NO_FATAL_FAILURE(UseFixtureData(app.home));
    const std::string bin = app.home + "/bin";
    std::filesystem::create_directories(bin);
    {
      std::ofstream script(bin + "/xdg-open");
      script << "#!/bin/sh\necho \"$#|$1\" > '" << app.home << "/opened'\nexit " << code << "\n";
    }
    chmod((bin + "/xdg-open").c_str(), 0700);
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(e2e::Eventually([] { return ButtonRect(2).bottom != 0; }));
    const GLRect r = ButtonRect(2);
    app.Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (code == 0) {
      ASSERT_TRUE(e2e::Eventually(PlatformQuitPending));
      int quit = -1;
      ASSERT_TRUE(PlatformTakeQuit(&quit));
      EXPECT_EQ(quit, 0);
      std::ifstream opened(app.home + "/opened");
      std::string line;
      std::getline(opened, line);
      EXPECT_EQ(line, "1|" + g_product_page_url);
    } else {
      ASSERT_TRUE(e2e::Eventually([] { return WithScreen(g_main_menu, [](ZVMenu*) {}); }));
      EXPECT_EQ(g_demo_mode.load(), 1);
    }
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(app.Stop());
  }
}

}  // namespace
