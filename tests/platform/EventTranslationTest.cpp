// Synthetic X input (XTest) on the main window, read through its event source:
// key codes and text, releases, auto-repeat, pointer points, buttons, wheel and
// the lost-release cases.
#include "platform/KeyMap.h"
#include "platform/MainWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/platform/XTestHelpers.h"  // after gtest: X defines bare names

namespace {

std::u16string Text(const PlatformEvent& e) { return e.text; }

class EventTranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainWindowConfig config;
    config.title = "input";
    config.windowClass = "ZVTEST";
    ASSERT_TRUE(window.Create(config));
    desktop.PlaceApart(window.NativeWindow());
    desktop.Focus(window.NativeWindow());
    desktop.Move(5, 5);
    // Let the focus and crossing events through before the test's own.
    while (window.NextEvent(100).kind != PlatformEventKind::kNone) {
    }
  }

  // The next event of that kind (a key event of a key other than Shift).
  PlatformEvent Next(PlatformEventKind kind) {
    for (;;) {
      PlatformEvent e = window.NextEvent(2000);
      if (e.kind == PlatformEventKind::kNone) return e;
      if (e.kind == kind && e.virtualKey != kKeyShift) return e;
    }
  }

  MainWindow window;
  DesktopConnection desktop;
};

TEST_F(EventTranslationTest, KeysGiveTheirCodeAndText) {
  struct Case {
    KeySym keysym;
    bool shift;
    int vk;
    std::u16string text;
  };
  const Case cases[] = {
      {XK_Return, false, 13, u"\r"},   {XK_BackSpace, false, 8, u"\b"},
      {XK_Delete, false, 46, u""},     {XK_Left, false, 37, u""},
      {XK_Up, false, 38, u""},         {XK_Right, false, 39, u""},
      {XK_Down, false, 40, u""},       {XK_a, false, 65, u"a"},
      {XK_a, true, 65, u"A"},          {XK_z, false, 90, u"z"},
      {XK_0, false, 48, u"0"},         {XK_9, false, 57, u"9"},
      {XK_1, true, 49, u"!"},          {XK_space, false, 32, u" "},
      {XK_Escape, false, 27, u"\x1b"}, {XK_Tab, false, 9, u"\t"},
      {XK_F1, false, 112, u""},        {XK_F12, false, 123, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(XKeysymToString(c.keysym) + std::string(c.shift ? " with shift" : ""));
    desktop.Tap(c.keysym, c.shift);
    PlatformEvent down = Next(PlatformEventKind::kKeyDown);
    ASSERT_EQ(down.kind, PlatformEventKind::kKeyDown);
    EXPECT_EQ(down.virtualKey, c.vk);
    EXPECT_EQ(Text(down), c.text);
    EXPECT_FALSE(down.repeat);
    EXPECT_EQ((down.modifiers & kModShift) != 0, c.shift);
    PlatformEvent up = Next(PlatformEventKind::kKeyUp);
    ASSERT_EQ(up.kind, PlatformEventKind::kKeyUp);
    EXPECT_EQ(up.virtualKey, c.vk);
    EXPECT_EQ(Text(up), c.text);  // a release carries the press's text
  }
}

// Keys Xvfb's default keymap lacks, put on free key codes as a layout would.
TEST_F(EventTranslationTest, NonAsciiTextArrivesAsUtf16) {
  struct Case {
    KeySym keysym;
    std::u16string text;
  };
  const Case cases[] = {{XK_EuroSign, u"\u20ac"}, {XK_adiaeresis, u"\u00e4"}, {XK_ssharp, u"\u00df"}};
  const std::vector<unsigned> codes =
      desktop.MapSpareKeys({cases[0].keysym, cases[1].keysym, cases[2].keysym});
  // The keymap change reaches the window before any key.
  EXPECT_EQ(window.NextEvent(200).kind, PlatformEventKind::kNone);
  for (size_t i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    const unsigned code = codes[i];
    SCOPED_TRACE(XKeysymToString(c.keysym));
    ASSERT_NE(code, 0u);
    desktop.PressCode(code, true);
    desktop.PressCode(code, false);
    PlatformEvent down = Next(PlatformEventKind::kKeyDown);
    EXPECT_EQ(Text(down), c.text);
    PlatformEvent up = Next(PlatformEventKind::kKeyUp);
    EXPECT_EQ(Text(up), c.text);
  }
}

TEST_F(EventTranslationTest, KeypadFollowsNumLock) {
  desktop.Tap(XK_Num_Lock);
  EXPECT_EQ(Next(PlatformEventKind::kKeyDown).virtualKey, 144);
  desktop.Tap(XK_KP_1);  // Num Lock on: the digit
  PlatformEvent digit = Next(PlatformEventKind::kKeyDown);
  EXPECT_EQ(digit.virtualKey, 97);
  EXPECT_EQ(Text(digit), u"1");
  desktop.Tap(XK_KP_Add);
  EXPECT_EQ(Next(PlatformEventKind::kKeyDown).virtualKey, 107);
  desktop.Tap(XK_Num_Lock);
  desktop.Tap(XK_KP_End);  // the same key, Num Lock off: End
  while (true) {
    PlatformEvent e = Next(PlatformEventKind::kKeyDown);
    ASSERT_EQ(e.kind, PlatformEventKind::kKeyDown);
    if (e.virtualKey == 144) continue;
    EXPECT_EQ(e.virtualKey, 35);
    break;
  }
}

// A held key repeats as presses without releases in between, then one release.
TEST_F(EventTranslationTest, HeldKeyRepeatsWithoutReleases) {
  desktop.Key(XK_b, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  desktop.Key(XK_b, false);
  int presses = 0;
  for (;;) {
    PlatformEvent e = window.NextEvent(2000);
    ASSERT_NE(e.kind, PlatformEventKind::kNone);
    if (e.kind == PlatformEventKind::kKeyUp) break;
    ASSERT_EQ(e.kind, PlatformEventKind::kKeyDown);
    EXPECT_EQ(e.repeat, presses > 0);
    EXPECT_EQ(Text(e), u"b");
    ++presses;
  }
  EXPECT_GT(presses, 1) << "the server sent no auto-repeat";
}

TEST_F(EventTranslationTest, PointerButtonsMotionAndWheel) {
  desktop.Move(100, 200);
  PlatformEvent move = Next(PlatformEventKind::kMotion);
  EXPECT_EQ(move.x, 100);
  EXPECT_EQ(move.y, 200);

  struct Case {
    unsigned button;
    int expected;
    unsigned held;
  };
  const Case cases[] = {{1, 1, kModButtonLeft}, {2, 2, kModButtonMiddle}, {3, 3, kModButtonRight}};
  for (const Case& c : cases) {
    desktop.Button(c.button, true);
    PlatformEvent down = Next(PlatformEventKind::kButtonDown);
    EXPECT_EQ(down.button, c.expected);
    EXPECT_EQ(down.x, 100);
    EXPECT_EQ(down.y, 200);
    // Outside the window while held: the press's grab still brings it here.
    desktop.Move(-50, 10);
    PlatformEvent drag = Next(PlatformEventKind::kMotion);
    EXPECT_EQ(drag.x, -50);
    EXPECT_NE(drag.modifiers & c.held, 0u);
    desktop.Button(c.button, false);
    PlatformEvent up = Next(PlatformEventKind::kButtonUp);
    EXPECT_EQ(up.button, c.expected);
    EXPECT_EQ(up.x, -50);
    desktop.Move(100, 200);
  }

  desktop.Key(XK_Control_L, true);
  desktop.Button(4, true);
  desktop.Button(4, false);
  desktop.Button(5, true);
  desktop.Button(5, false);
  desktop.Key(XK_Control_L, false);
  PlatformEvent away = Next(PlatformEventKind::kWheel);
  EXPECT_EQ(away.wheelDelta, 120);
  EXPECT_NE(away.modifiers & kModControl, 0u);
  EXPECT_EQ(Next(PlatformEventKind::kWheel).wheelDelta, -120);
}

// The release of a held button may never come when the window loses the
// focus or is unmapped meanwhile: both are told.
TEST_F(EventTranslationTest, LostReleaseIsTold) {
  desktop.Move(50, 50);
  desktop.Button(1, true);
  ASSERT_EQ(Next(PlatformEventKind::kButtonDown).kind, PlatformEventKind::kButtonDown);
  desktop.FocusElsewhere();
  EXPECT_EQ(Next(PlatformEventKind::kFocusLost).kind, PlatformEventKind::kFocusLost);
  XUnmapWindow(desktop.Dpy(), window.NativeWindow());
  XSync(desktop.Dpy(), False);
  EXPECT_EQ(Next(PlatformEventKind::kFocusLost).kind, PlatformEventKind::kFocusLost);
  desktop.Button(1, false);
}

TEST(KeyMapTest, SymbolsMapToTheClientsCodes) {
  struct Case {
    KeySym keysym;
    int vk;
  };
  const Case cases[] = {
      {XK_Return, 13},    {XK_KP_Enter, 13}, {XK_BackSpace, 8},  {XK_Tab, 9},
      {XK_Escape, 27},    {XK_space, 32},    {XK_Left, 37},      {XK_Down, 40},
      {XK_Delete, 46},    {XK_KP_Delete, 46}, {XK_0, 48},        {XK_9, 57},
      {XK_a, 65},         {XK_A, 65},        {XK_z, 90},         {XK_Z, 90},
      {XK_KP_0, 96},      {XK_KP_9, 105},    {XK_KP_Multiply, 106}, {XK_KP_Divide, 111},
      {XK_F1, 112},       {XK_F24, 135},     {XK_Shift_L, 16},   {XK_Control_R, 17},
      {XK_Home, 36},      {XK_Prior, 33},    {XK_EuroSign, 0},   {XK_adiaeresis, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromKeySym(c.keysym), c.vk) << XKeysymToString(c.keysym);
  EXPECT_EQ(UnicodeFromKeySym(XK_EuroSign), U'\u20ac');
  EXPECT_EQ(UnicodeFromKeySym(0x01000000 + 0x1f600), U'\U0001f600');
  EXPECT_EQ(UnicodeFromKeySym(XK_F1), 0u);
}

}  // namespace
