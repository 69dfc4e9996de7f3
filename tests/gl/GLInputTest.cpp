// Input: platform events become window-manager dispatches with the client's
// buttons, points, key codes and terminated texts; the main thread's loop;
// synthetic X input (XTest) reaching the right window on the loop's thread.
#include "framework/gl/GLInput.h"

#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"
#include "platform/KeyMap.h"
#include "platform/XDisplay.h"
#include "tests/gl/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <X11/Xlib.h>  // after gtest: X defines bare names such as None
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

TEST(GLInputKeysTest, KeysFromWParam) {
  struct Case {
    unsigned wparam;
    bool alt;
    int keys;
  };
  const Case cases[] = {
      {0x01 | 0x04, false, 0x11},        // left button and Shift
      {0x08, false, 8},                  // Control alone comes back unchanged
      {0x01 | 0x04 | 0x08, false, 13},   // so does 13
      {0x02, false, 0x02},               // right
      {0x10, false, 0x04},               // middle
      {0x08 | 0x01, false, 0x11},        // Control and left
      {0x01, true, 0x13},                // left with Alt: the codes overlap
      {0, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GLInput::KeysFromWParam(c.wparam, c.alt), c.keys) << std::hex << c.wparam;
  EXPECT_EQ(GLInput::WParamFromModifiers(kModButtonLeft | kModShift), 0x05u);
  EXPECT_EQ(GLInput::WParamFromModifiers(kModButtonMiddle | kModButtonRight | kModControl), 0x1au);
}

// Whether done() came true within a loaded machine's bound.
bool Until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return done();
}

// What a window sees of each event, with the thread it saw it on.
class ProbeWindow : public GLWindow {
 public:
  std::string log;
  std::thread::id thread;
  std::atomic<int> entries{0};  // read by other threads waiting for input

  void OnMouseDown(GLWindow*, int button, const GLPoint* p, int keys) override {
    Add("down", button, p, keys);
  }
  void OnMouseUp(GLWindow*, int button, const GLPoint* p, int keys) override {
    Add("up", button, p, keys);
  }
  void OnClick(GLWindow*, int button, const GLPoint* p, int keys) override {
    Add("click", button, p, keys);
  }
  void OnMouseMove(GLWindow*, const GLPoint* p, int keys) override { Add("move", 0, p, keys); }
  void OnMouseWheel(GLWindow*, const GLPoint* p, int keys, int delta) override {
    Add("wheel" + std::to_string(delta), 0, p, keys);
  }
  void OnKeyDown(GLWindow*, int key, const char* ascii, const char16_t* text) override {
    AddKey("keydown", key, ascii, text);
  }
  void OnKeyUp(GLWindow*, int key, const char* ascii, const char16_t* text) override {
    AddKey("keyup", key, ascii, text);
  }

 private:
  void Add(const std::string& what, int button, const GLPoint* p, int keys) {
    thread = std::this_thread::get_id();
    Entry(what + (button ? std::to_string(button) : "") + "(" + std::to_string(p->x) + "," +
          std::to_string(p->y) + ")" + (keys ? "k" + std::to_string(keys) : ""));
  }
  void AddKey(const std::string& what, int key, const char* ascii, const char16_t* text) {
    thread = std::this_thread::get_id();
    std::string units;
    for (int i = 0; text[i]; ++i) units += (units.empty() ? "" : ".") + std::to_string(text[i]);
    Entry(what + std::to_string(key) + "[" + (ascii ? ascii : "null") + "|" + units + "]");
  }
  void Entry(const std::string& e) {
    log += (log.empty() ? "" : " ") + e;
    ++entries;
  }
};

class GLInputTest : public zvtest::WindowStateTest {
 protected:
  // One focusable window at (10, 20)-(110, 70) of the screen, with the focus.
  ProbeWindow* MakeProbe() {
    auto* probe = new ProbeWindow;
    probe->Create(100, 50, nullptr);
    Frame();
    probe->SetPosition(10, 20);
    probe->SetFocus(true);
    return probe;
  }

  // A main window whose events the loop takes to the input.
  void AttachMainWindow(MainWindow* window) {
    MainWindowConfig config;
    config.title = "input";
    config.windowClass = "ZVTEST";
    ASSERT_TRUE(window->Create(config));
    input.Attach(window);
  }

  static PlatformEvent Event(PlatformEventKind kind, int x = 0, int y = 0, int button = 0,
                             unsigned modifiers = 0) {
    PlatformEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    e.modifiers = modifiers;
    return e;
  }

  static PlatformEvent Key(PlatformEventKind kind, int vk, const std::u16string& text) {
    PlatformEvent e;
    e.kind = kind;
    e.virtualKey = vk;
    for (size_t i = 0; i < text.size() && i < size_t(PlatformEvent::kMaxText); ++i)
      e.text[i] = text[i];
    return e;
  }

  GLInput input;
};

TEST_F(GLInputTest, ButtonsPointsAndWheel) {
  ProbeWindow* probe = MakeProbe();
  using K = PlatformEventKind;
  // X numbers right 3 and middle 2; the window sees 2 and 4. A button's own
  // press counts it held, its release no longer.
  input.HandleEvent(Event(K::kButtonDown, 15, 25, 3));
  input.HandleEvent(Event(K::kButtonUp, 16, 26, 3, kModButtonRight));
  input.HandleEvent(Event(K::kButtonDown, 15, 25, 2, kModShift));
  input.HandleEvent(Event(K::kMotion, 30, 30, 0, kModButtonMiddle));
  input.HandleEvent(Event(K::kButtonUp, 30, 30, 2, kModButtonMiddle));
  PlatformEvent wheel = Event(K::kWheel, 20, 30);
  for (int delta : {120, -120, 60, 240}) {
    wheel.wheelDelta = delta;
    input.HandleEvent(wheel);
  }
  EXPECT_EQ(probe->log,
            "down2(5,5)k2 click2(6,6) up2(6,6) down4(5,5)k20 move(20,10)k4 click4(20,10) "
            "up4(20,10) wheel1(10,10) wheel-1(10,10) wheel0(10,10) wheel2(10,10)");
}

TEST_F(GLInputTest, KeyTextIsTerminatedAndBounded) {
  ProbeWindow* probe = MakeProbe();
  using K = PlatformEventKind;
  input.HandleEvent(Key(K::kKeyDown, 65, u"a"));
  input.HandleEvent(Key(K::kKeyDown, 0, u"\u20ac"));  // no Latin-1 form
  input.HandleEvent(Key(K::kKeyDown, 0, u"\u00e4x"));
  input.HandleEvent(Key(K::kKeyDown, 46, u""));
  input.HandleEvent(Key(K::kKeyUp, 0, u"abcdefgh"));  // the whole room
  // The system's keys: Alt, anything with Alt held, F10.
  PlatformEvent alt = Key(K::kKeyDown, 70, u"f");
  alt.modifiers = kModAlt;
  input.HandleEvent(alt);
  input.HandleEvent(Key(K::kKeyDown, 18, u""));
  input.HandleEvent(Key(K::kKeyDown, 121, u""));
  EXPECT_EQ(probe->log,
            "keydown65[a|97] keydown0[|8364] keydown0[\xe4x|228.120] keydown46[|] "
            "keyup0[abcd|97.98.99.100.101.102.103.104]");
}

// A release lost with the focus comes as a mouse-up to the pressed window, never
// as a click; the late real release is dropped.
TEST_F(GLInputTest, LostReleaseNeverClicks) {
  ProbeWindow* probe = MakeProbe();
  using K = PlatformEventKind;
  input.HandleEvent(Event(K::kButtonDown, 50, 40, 1));
  input.HandleEvent(Event(K::kFocusLost));
  input.HandleEvent(Event(K::kButtonUp, 50, 40, 1, kModButtonLeft));
  input.HandleEvent(Event(K::kFocusLost));
  EXPECT_EQ(probe->log, "down1(40,20)k1 up1(40,20)");
}

TEST_F(GLInputTest, HooksSeeEventsBeforeTheWindows) {
  ProbeWindow* probe = MakeProbe();
  struct Seen {
    std::string log;
    ProbeWindow* probe;
  } seen{"", probe};
  input.SetOnMouseDown(
      [](int button, const GLPoint*, int, void* user) {
        auto* s = static_cast<Seen*>(user);
        s->log += "hook" + std::to_string(button) + (s->probe->log.empty() ? " first" : " late");
      },
      &seen);
  input.SetOnRawMessage(
      [](const PlatformEvent* e, void* user) {
        static_cast<Seen*>(user)->log += " raw" + std::to_string(int(e->kind));
      },
      &seen);
  input.HandleEvent(Event(PlatformEventKind::kButtonDown, 50, 40, 1));
  EXPECT_EQ(seen.log, "hook1 first raw" + std::to_string(int(PlatformEventKind::kButtonDown)));

  // Injected keys take the same road; a null ASCII text is allowed.
  input.InjectKeyDown(13, nullptr, u"\r");
  EXPECT_NE(probe->log.find("keydown13[null|13]"), std::string::npos);
  // Senders go straight to a live window and drop a dead one.
  GLPoint p{1, 2};
  input.SendMouseMove(probe, &p, 0);
  input.SendMouseMove(reinterpret_cast<GLWindow*>(&seen), &p, 0);
  EXPECT_NE(probe->log.find("move(1,2)"), std::string::npos);
}

// The real road: XTest input on the main window, read by PumpMessages on this
// thread while another thread types, clicks and finally asks to quit.
TEST_F(GLInputTest, SyntheticInputReachesTheRightWindowOnTheLoopThread) {
  ProbeWindow* probe = MakeProbe();
  auto* other = new ProbeWindow;
  other->Create(100, 50, nullptr);
  Frame();
  other->SetPosition(10, 200);
  probe->SetFocus(true);

  MainWindow window;
  ASSERT_NO_FATAL_FAILURE(AttachMainWindow(&window));

  std::thread desktop([&window, probe, other] {
    Display* dpy = XDisplayOpen(nullptr);
    ASSERT_NE(dpy, nullptr);
    // Away from the corner where windows are made, on top.
    const int x0 = 900, y0 = 500;
    XMoveWindow(dpy, window.NativeWindow(), x0, y0);
    XRaiseWindow(dpy, window.NativeWindow());
    auto sync = [dpy] {
      XSync(dpy, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    XSetInputFocus(dpy, window.NativeWindow(), RevertToPointerRoot, CurrentTime);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x0 + 60, y0 + 45, CurrentTime);
    sync();
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_Shift_L), True, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_q), True, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_q), False, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, XK_Shift_L), False, CurrentTime);
    sync();
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);  // press inside the probe...
    sync();
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x0 + 60, y0 + 220, CurrentTime);
    sync();
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);  // ...release over the other one
    XTestFakeButtonEvent(dpy, 5, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 5, False, CurrentTime);
    sync();
    XCloseDisplay(dpy);
    // The quit comes after the input it follows: a pump that ran late would
    // otherwise see it with the events still unread.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (probe->entries + other->entries < 9 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PlatformRequestQuit(5);
  });
  EXPECT_EQ(input.PumpMessages(&window), 5);
  desktop.join();
  input.Detach();

  // Keys go to the focus window; the drag's move to the window under the
  // pointer, the release to the pressed window, without a click.
  EXPECT_EQ(probe->log,
            "move(50,25) keydown16[|] keydown81[Q|81] keyup81[Q|81] keyup16[|] "
            "down1(50,25)k1 up1(50,200)");
  EXPECT_EQ(probe->thread, std::this_thread::get_id());
  EXPECT_EQ(other->log, "move(50,20)k1 wheel-1(50,20)");
}

// A press the loop finds queued behind an event whose dispatch waited out a
// frame pass came in before that pass ended, though it is taken after: a
// window the pass made under it takes neither it nor its release. Taken once
// that window stands, a press reaches it.
TEST_F(GLInputTest, APressQueuedBehindAWaitingDispatchCameInBeforeThePass) {
  MainWindow window;
  ASSERT_NO_FATAL_FAILURE(AttachMainWindow(&window));
  std::atomic<int> moves{0}, releases{0};
  input.SetOnMouseMove([](const GLPoint*, int, void* n) { ++*static_cast<std::atomic<int>*>(n); }, &moves);
  input.SetOnMouseUp([](int, const GLPoint*, int, void* n) { ++*static_cast<std::atomic<int>*>(n); },
                     &releases);
  const int loopFd = ConnectionNumber(static_cast<Display*>(window.NativeDisplay()));
  ProbeWindow* probe = nullptr;

  auto tapOverTheProbe = [&](bool heldWhileMade) {
    Display* dpy = XDisplayOpen(nullptr);
    ASSERT_NE(dpy, nullptr);
    const int x0 = 900, y0 = 500;
    XMoveWindow(dpy, window.NativeWindow(), x0, y0);
    XRaiseWindow(dpy, window.NativeWindow());
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x0 + 5, y0 + 5, CurrentTime);
    XSync(dpy, False);
    ASSERT_TRUE(Until([&] { return moves.load() == 1; }));
    {
      // The loop's next dispatch waits for this lock.
      std::unique_ptr<GLWindowLock> hold(heldWhileMade ? new GLWindowLock : nullptr);
      XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x0 + 60, y0 + 45, CurrentTime);
      XSync(dpy, False);
      ASSERT_TRUE(Until([&] { return moves.load() == 2; }));
      XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
      XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
      XSync(dpy, False);
      if (heldWhileMade) {
        // The tap waits in the loop's connection, behind the move, while a
        // frame pass makes the probe under it.
        ASSERT_TRUE(Until([&] {
          pollfd fd = {loopFd, POLLIN, 0};
          return poll(&fd, 1, 0) == 1;
        }));
        probe = new ProbeWindow;
        probe->Create(100, 50, nullptr);
        Frame();
        probe->SetPosition(10, 20);
      }
    }
    ASSERT_TRUE(Until([&] { return releases.load() == 1; }));
    XCloseDisplay(dpy);
  };
  auto run = [&](bool heldWhileMade) {
    moves = 0;
    releases = 0;
    std::thread desktop([&] {
      tapOverTheProbe(heldWhileMade);
      PlatformRequestQuit(5);
    });
    EXPECT_EQ(input.PumpMessages(&window), 5);
    desktop.join();
  };

  run(true);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->log, "move(50,25)");
  // A person's next tap at that spot, not the second of a double tap.
  std::this_thread::sleep_for(std::chrono::milliseconds(GLTapRun::kTimeMs + 100));
  run(false);
  EXPECT_EQ(probe->log, "move(50,25) move(50,25) down1(50,25)k1 click1(50,25) up1(50,25)");
  input.Detach();
}


// The X server's button times, not when the loop takes the events, tell a
// double tap. The first press's dispatch waits out a long frame pass (the
// lock held past the double-click time) while its release waits in the
// queue; the tap opens a window under the finger, and the second tap, made
// 300 ms after the first one's release, is one run with it and reaches
// nothing. A tap made a second later reaches the new window.
TEST_F(GLInputTest, ATapsTimesAreTheXServersOwn) {
  ProbeWindow* probe = MakeProbe();
  MainWindow window;
  ASSERT_NO_FATAL_FAILURE(AttachMainWindow(&window));
  std::atomic<ProbeWindow*> opened{nullptr};
  probe->SetOnClick(
      [](GLWindow*, int, const GLPoint*, int, void* user) {
        auto* made = new ProbeWindow;
        made->Create(100, 50, nullptr);
        made->SetPosition(10, 20);
        static_cast<std::atomic<ProbeWindow*>*>(user)->store(made);
      },
      &opened);
  std::atomic<int> presses{0};
  input.SetOnMouseDown([](int, const GLPoint*, int, void* n) { ++*static_cast<std::atomic<int>*>(n); },
                       &presses);

  auto taps = [&] {
    Display* dpy = XDisplayOpen(nullptr);
    ASSERT_NE(dpy, nullptr);
    // A button event as the X server makes it, inside the probe, away from
    // where the tests before tapped.
    auto send = [&](int type, Time time) {
      XEvent ev;
      std::memset(&ev, 0, sizeof ev);
      ev.xbutton.type = type;
      ev.xbutton.display = dpy;
      ev.xbutton.window = window.NativeWindow();
      ev.xbutton.root = DefaultRootWindow(dpy);
      ev.xbutton.time = time;
      ev.xbutton.x = 30;
      ev.xbutton.y = 30;
      ev.xbutton.button = Button1;
      ev.xbutton.same_screen = True;
      if (type == ButtonRelease) ev.xbutton.state = Button1Mask;
      XSendEvent(dpy, window.NativeWindow(), False,
                 type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &ev);
      XSync(dpy, False);
    };
    const Time t = 1000000;
    {
      GLWindowLock pass;
      send(ButtonPress, t);
      ASSERT_TRUE(Until([&] { return presses.load() == 1; }));  // its dispatch waits for the lock
      send(ButtonRelease, t + 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(GLTapRun::kTimeMs + 100));
    }
    ASSERT_TRUE(Until([&] { return opened.load() != nullptr; }));
    Frame();
    Frame();
    send(ButtonPress, t + 60 + 300);
    send(ButtonRelease, t + 60 + 340);
    ASSERT_TRUE(Until([&] { return presses.load() == 2; }));
    send(ButtonPress, t + 60 + 340 + 1000);
    send(ButtonRelease, t + 60 + 340 + 1040);
    ASSERT_TRUE(Until([&] { return opened.load()->entries.load() >= 3; }));
    XCloseDisplay(dpy);
  };
  std::thread desktop([&] {
    taps();
    PlatformRequestQuit(5);
  });
  EXPECT_EQ(input.PumpMessages(&window), 5);
  desktop.join();
  input.Detach();
  EXPECT_EQ(probe->log, "down1(20,10)k1 click1(20,10) up1(20,10)");
  ASSERT_NE(opened.load(), nullptr);
  EXPECT_EQ(opened.load()->log, "down1(20,10)k1 click1(20,10) up1(20,10)");
}

}  // namespace
