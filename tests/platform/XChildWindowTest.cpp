// Child windows of the main window on their own connection, driven from
// another thread, and the keyboard focus coming back to the main window on a
// press in its own area.
#include "platform/MainWindow.h"
#include "platform/XChildWindow.h"
#include "platform/XDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "tests/platform/XTestHelpers.h"  // after gtest: X defines bare names

#include <X11/extensions/shape.h>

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

// The rectangles of a shape of window, as x, y, width, height each.
std::vector<std::vector<int>> ShapeOf(Display* dpy, unsigned long window, int kind) {
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(dpy, window, kind, &count, &ordering);
  std::vector<std::vector<int>> out;
  for (int i = 0; i < count; ++i) out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  if (rects) XFree(rects);
  std::sort(out.begin(), out.end());
  return out;
}

// What a shape leaves of the window shows and takes the presses; the rest
// is the parent's. No parts: the whole window again.
TEST_F(XChildWindowTest, AShapeCutsPartsOutOfWhatShowsAndTakesPresses) {
  XChildWindow child;
  ASSERT_TRUE(child.Create("", window.NativeWindow(), 10, 20, 100, 50));
  child.Map();
  ASSERT_TRUE(child.SetShape({{0, 30, 100, 20}, {40, 0, 60, 30}}));
  const std::vector<std::vector<int>> parts{{0, 30, 100, 20}, {40, 0, 60, 30}};
  EXPECT_EQ(ShapeOf(desktop.Dpy(), child.Id(), ShapeBounding), parts);
  EXPECT_EQ(ShapeOf(desktop.Dpy(), child.Id(), ShapeInput), parts);
  ASSERT_TRUE(child.SetShape({}));
  const std::vector<std::vector<int>> whole{{0, 0, 100, 50}};
  EXPECT_EQ(ShapeOf(desktop.Dpy(), child.Id(), ShapeBounding), whole);
  EXPECT_EQ(ShapeOf(desktop.Dpy(), child.Id(), ShapeInput), whole);
}

// Another client destroys the parent, and the window with it: nothing asks
// about the window after that, its own end included (each would be an X
// error).
TEST_F(XChildWindowTest, AWindowDestroyedWithItsParentIsLeftAlone) {
  const Window parent = XCreateSimpleWindow(desktop.Dpy(), window.NativeWindow(), 0, 0, 200, 200, 0, 0, 0);
  XMapWindow(desktop.Dpy(), parent);
  XSync(desktop.Dpy(), False);
  XChildWindow child;
  ASSERT_TRUE(child.Create("", parent, 10, 10, 50, 50));
  child.Map();
  XDestroyWindow(desktop.Dpy(), parent);
  XSync(desktop.Dpy(), False);
  const unsigned long errors = XDisplayErrorCount();
  child.MoveResize(20, 20, 40, 40);
  EXPECT_TRUE(child.SetShape({{0, 0, 10, 10}}));
  child.Unmap();
  child.Map();
  child.Destroy();
  EXPECT_EQ(XDisplayErrorCount(), errors);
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
