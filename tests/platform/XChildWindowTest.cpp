// Child windows of the main window on their own connection, driven from
// another thread, and the keyboard focus coming back to the main window on a
// press in its own area.
#include "platform/MainWindow.h"
#include "platform/XChildWindow.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/platform/XTestHelpers.h"  // after gtest: X defines bare names

namespace {

class XChildWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainWindowConfig config;
    config.title = "child windows";
    config.windowClass = "ZVTEST";
    ASSERT_TRUE(window.Create(config));
    desktop.PlaceApart(window.NativeWindow());
    while (window.NextEvent(100).kind != PlatformEventKind::kNone) {
    }
  }

  XWindowAttributes Attributes(unsigned long id) {
    XWindowAttributes attributes = {};
    XSync(desktop.Dpy(), False);
    XGetWindowAttributes(desktop.Dpy(), id, &attributes);
    return attributes;
  }

  MainWindow window;
  DesktopConnection desktop;
};

TEST_F(XChildWindowTest, CreatedMovedShownAndDestroyedFromAnyThread) {
  XChildWindow child;
  std::thread([&] {
    ASSERT_TRUE(child.Create("", window.NativeWindow(), 10, 20, 100, 50));
  }).join();
  ASSERT_NE(child.Id(), 0ul);
  XWindowAttributes made = Attributes(child.Id());
  EXPECT_EQ(made.map_state, IsUnmapped);
  EXPECT_EQ(made.x, 10);
  EXPECT_EQ(made.height, 50);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  XQueryTree(desktop.Dpy(), child.Id(), &root, &parent, &children, &count);
  if (children) XFree(children);
  EXPECT_EQ(parent, window.NativeWindow());

  std::thread([&] {
    child.MoveResize(30, 40, 60, 70);
    child.Map();
  }).join();
  XWindowAttributes moved = Attributes(child.Id());
  EXPECT_EQ(moved.map_state, IsViewable);
  EXPECT_EQ(moved.x, 30);
  EXPECT_EQ(moved.y, 40);
  EXPECT_EQ(moved.width, 60);
  EXPECT_EQ(moved.height, 70);
  // Sizes X cannot make are not passed on.
  child.MoveResize(0, 0, 0, 10);
  EXPECT_EQ(Attributes(child.Id()).width, 60);
  child.Unmap();
  EXPECT_EQ(Attributes(child.Id()).map_state, IsUnmapped);
  const unsigned long id = child.Id();
  child.Destroy();
  EXPECT_EQ(child.Id(), 0ul);
  XWindowAttributes gone = {};
  XSync(desktop.Dpy(), False);
  EXPECT_FALSE(XGetWindowAttributes(desktop.Dpy(), id, &gone));
  child.Map();  // nothing without a window
}

TEST_F(XChildWindowTest, RefusesWhatXCannotMake) {
  XChildWindow child;
  EXPECT_FALSE(child.Create("", 0, 0, 0, 10, 10));
  EXPECT_FALSE(child.Create("", window.NativeWindow(), 0, 0, 0, 10));
  EXPECT_FALSE(child.Create("", window.NativeWindow(), 0, 0, 10, 40000));
  EXPECT_EQ(child.Id(), 0ul);
}

TEST_F(XChildWindowTest, PressOnTheClientTakesTheKeyboardBackFromAPage) {
  XChildWindow page;
  ASSERT_TRUE(page.Create("", window.NativeWindow(), 200, 0, 100, 100));
  page.Map();
  // The page took the keyboard (as a click in it does).
  XSetInputFocus(desktop.Dpy(), page.Id(), RevertToParent, CurrentTime);
  XSync(desktop.Dpy(), False);
  desktop.Move(20, 300);
  desktop.Button(1, true);
  desktop.Button(1, false);
  PlatformEvent e;
  do {
    e = window.NextEvent(2000);
  } while (e.kind != PlatformEventKind::kButtonDown && e.kind != PlatformEventKind::kNone);
  EXPECT_EQ(e.kind, PlatformEventKind::kButtonDown);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(desktop.Dpy(), &focus, &revert);
  EXPECT_EQ(focus, window.NativeWindow());

  // A focus outside the client (the desktop's) is left alone.
  desktop.FocusElsewhere();
  desktop.Button(1, true);
  desktop.Button(1, false);
  while (window.NextEvent(200).kind != PlatformEventKind::kNone) {
  }
  XGetInputFocus(desktop.Dpy(), &focus, &revert);
  EXPECT_EQ(focus, Window(PointerRoot));
}

}  // namespace
