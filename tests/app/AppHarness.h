// The program run inside a test process the way ClientMain runs it (folders,
// window-size file, layout, main window, render loop, AppStart ... AppShutdown)
// but without its message loop: the test's thread is the main thread and
// gives input straight to the window manager. Screens are read back from the
// X server and saved as PNG under the test's folder.
//
// The tests run on an X server of their own (OWN_DISPLAY): a mapped top-level
// window read back from the screen.
#pragma once

#include "app/AppFlow.h"
#include "app/AppFolders.h"
#include "app/AppScreens.h"
#include "app/AppStartup.h"
#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "tests/support/PersonPace.h"
#include "tools/devserver/DevServer.h"
#include "widgets/frame/ZVMessageBox.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/ClientScreens.h"  // last: X defines bare names

class ZVLogIn;
class ZVWindow;

namespace apptest {

// How often the flows asked for the login screen (the test's own
// ShowLoginScreen counts).
extern std::atomic<int> g_login_screens;

// The main menus that live and are not being destroyed.
int LiveMenus();
// The message boxes not being destroyed, bottom first. The caller holds the
// window manager's lock.
std::vector<ZVMessageBox*> StandingBoxes();
// Every message box not yet being destroyed is asked to close.
void CloseBoxes();
// The user answers every box that shows an OK button (progress boxes and
// notices have none): each goes as its OK makes it go. Call after a frame
// pass has made the boxes' buttons.
void AnswerBoxes();
// The user answers the top box that shows an OK button, and only that one.
void AnswerTopBox();
// The demo's interface description, as the data folder's "demo.xml" holds it.
std::string DemoText();
// A started development server that takes "tester" with "pw" and holds the
// description: it answers no request for it, and the test lets it go.
std::unique_ptr<zvdev::DevServer> HoldingServer();
// The living room's ceiling light (parameter 110) of the demo's description
// in the standing tree; null without one. The caller holds the data lock.
UIDataPoint* LivingRoomLamp();

// The login window; the main menu once its entries are built; the window the
// menu opened, while it is not being destroyed. Null while there is none. Each
// looks under the window manager's lock; a caller that uses what it returns
// holds the lock around both.
ZVLogIn* Login();
ZVMenu* Menu();
ZVWindow* OpenWindow();
// The middle of a rectangle.
GLPoint Centre(const GLRect& r);
// A screen size as the screenshots' names and the traces give it: "320x480".
std::string Tag(int width, int height);

// Sets the description wait for a test and puts it back after.
class ShortDescriptionWait {
 public:
  explicit ShortDescriptionWait(int ms);
  ~ShortDescriptionWait();

 private:
  const int m_normal;
};

// The wait the slow-description tests shorten to, and how they send a
// description slowly: the reply to every client in 50 pieces, one each 100 ms
// (2.5 times the wait in all). The server must send no heartbeat meanwhile,
// which would land inside the pieces. False when a piece reached no client.
constexpr int kShortWaitMs = 2000;
// The bytes cut into pieces of size (the last one shorter).
std::vector<std::string> Pieces(const std::string& bytes, size_t size);
bool PushDescriptionSlowly(zvdev::DevServer& server, const std::string& description);

// A process's first GL context loads and sets up the software renderer:
// under ThreadSanitizer on a starved machine that alone took over 40 s, and
// once more than the program's own minute.
constexpr int kStartStepMs = 180000;

class AppRun {
 public:
  explicit AppRun(const std::string& name) : home(e2e::FreshConfigHome("app-" + name)) {
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    chdir(ZV_BIN_DIR);
    g_login_screens = 0;
  }
  ~AppRun() { Stop(); }

  void Settings(bool showLogin, bool showWelcome) { e2e::WriteSettings(home, showLogin, showWelcome); }
  void WindowSize(int width, int height) { e2e::WriteWindowSize(home, width, height); }

  // Each step that gives up says which one it was and when, so that a start
  // that failed on a loaded machine can be told apart from one that hung.
  bool Start() {
    m_startedAt = std::chrono::steady_clock::now();
    SetFolderPaths();
    if (!CreateMainWindow(PrepareMainWindow())) return Failed("the main window was not created");
    m_loop = std::make_unique<GLRenderLoop>();
    m_loop->SetFps(kRenderFps);
    m_loop->SetFrameCallback(OnRenderFrame, nullptr);
    m_loop->SetStartCallback(OnRenderStart, nullptr);
    m_loop->SetEndCallback(OnRenderEnd, nullptr);
    if (!m_loop->Start()) return Failed("the render loop did not start");
    if (!g_main_env.WaitReady(kStartStepMs))
      return Failed(g_main_env.GetState() == GLEnv::State::kFailed
                        ? "the render thread could not make a GL context"
                        : "the GL context was not ready in time");
    // AppStart waits for this too, with the program's own bound and silently:
    // after a previous run's shutdown, windows are taken again only from the
    // next frame pass on.
    if (!e2e::Eventually([] { return !g_window_manager.IsClosed(); }, kStartStepMs))
      return Failed("no frame pass took windows again");
    AppStart(m_loop.get());
    m_started = true;
    if (!screen.Find()) return Failed("the main window was not found mapped on the screen");
    // Away from the corner where windows are made, wholly on the 1280 x 1024 screen.
    screen.PlaceAt(std::min(900, 1280 - g_main_window.Width()),
                   std::min(500, 1024 - g_main_window.Height()));
    return true;
  }
  bool Stop() {
    if (!m_started) return true;
    m_started = false;
    const bool clean = AppShutdown();
    m_loop.reset();
    g_main_window.Destroy();
    return clean;
  }

  // Every message box's text, top-level order.
  std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    GLWindowLock hold;
    for (ZVMessageBox* box : StandingBoxes()) texts.push_back(box->GetText());
    return texts;
  }
  bool HasBox(const std::u16string& text) {
    for (const auto& t : BoxTexts())
      if (t == text) return true;
    return false;
  }
  bool WaitBox(const std::u16string& text, int ms = e2e::kWaitMs) {
    return e2e::Eventually([&] { return HasBox(text); }, ms);
  }
  int WindowCount() {
    GLWindowLock hold;
    unsigned count = 0;
    GLGetWindowList(&count);
    return int(count);
  }

  // Input as the main window's events would give it, at a person's pace
  // (PersonPace): no two taps form a double tap, and a press comes once the
  // screen shows what changed before it (two frame passes later).
  void Press(int x, int y) {
    SeeTheScreen();
    PressNow(x, y);
  }
  // At once, for a test that holds the window manager's lock.
  void PressNow(int x, int y) { PressNow(x, y, pace.Press()); }
  // At once, as if it came in then: a test that taps at its own pace.
  void PressNow(int x, int y, const GLArrival& came) {
    GLPoint p{x, y};
    g_window_manager.DispatchMouseDown(1, &p, 0, came);
  }
  void SeeTheScreen() {
    const uint64_t drawn = g_window_manager.GetEndedPasses() + 2;
    WaitPasses([&] { return g_window_manager.GetEndedPasses() >= drawn; });
  }
  void MoveTo(int x, int y) {
    GLPoint p{x, y};
    g_window_manager.DispatchMouseMove(&p, 1);
  }
  void ReleaseAt(int x, int y) { ReleaseAt(x, y, pace.Release()); }
  void ReleaseAt(int x, int y, const GLArrival& came) {
    GLPoint p{x, y};
    g_window_manager.DispatchMouseUp(1, &p, 0, came);
  }
  void Tap(int x, int y) {
    Press(x, y);
    ReleaseAt(x, y);
  }
  // A tap at the middle of the window, which must stand.
  void TapWindow(GLWindow* w) {
    GLRect r;
    {
      GLWindowLock hold;
      ASSERT_TRUE(w && GLIsWindow(w));
      r = w->GetAbsoluteRect();
    }
    const GLPoint p = Centre(r);
    Tap(p.x, p.y);
  }
  void TapNow(int x, int y) {
    PressNow(x, y);
    ReleaseAt(x, y);
  }
  // Two frame passes after now: requests made before have been carried out.
  void WaitFrames(unsigned n = 2) {
    const unsigned target = RenderedFrames() + n;
    WaitPasses([&] { return RenderedFrames() >= target; });
  }
  bool Shoot(const std::string& name, const std::string& tag = "320x480") {
    if (!screen.WaitStill(&shot)) return false;
    e2e::SaveScreen(shot, name, tag);
    return true;
  }

  const std::string home;
  zvtest::PersonPace pace;
  e2e::ClientScreen screen;
  e2e::Shot shot;

 private:
  // A frame pass takes 16 ms: a wait for a count of them looks every 2 ms,
  // where e2e::Eventually's usual 20 ms would add a pass to each wait.
  static void WaitPasses(const std::function<bool()>& done) { e2e::Eventually(done, e2e::kWaitMs, 2); }

  bool Failed(const char* step) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_startedAt);
    ADD_FAILURE() << "the program did not start: " << step << " (" << ms.count() << " ms into the start)";
    return false;
  }

  std::unique_ptr<GLRenderLoop> m_loop;
  bool m_started = false;
  std::chrono::steady_clock::time_point m_startedAt;
};

}  // namespace apptest
