// Window placement and rectangles without OpenGL (standard camera, 320 x 480).
#include <gtest/gtest.h>

#include "tests/gl/WindowTestSupport.h"

using zvtest::RecordingWindow;
using zvtest::WindowStateTest;

TEST_F(WindowStateTest, PlacementGivesPixelRectangles) {
    struct Case {
        const char* what;
        int pw, ph;          // parent size
        int w, h, x, y;      // child size and SetPosition
        GLRect expected;
    } cases[] = {
        {"a plain child", 400, 300, 100, 50, 10, 20, {10, 20, 110, 70}},
        {"odd sizes", 333, 211, 33, 17, 7, 9, {7, 9, 40, 26}},
        // Rows scrolled above the top or left of the parent: truncation
        // toward zero used to put these one pixel off.
        {"above the top", 400, 300, 100, 50, 10, -25, {10, -25, 110, 25}},
        {"left and above", 400, 300, 100, 50, -7, -1, {-7, -1, 93, 49}},
        {"odd sizes above the top", 333, 211, 33, 17, -3, -9, {-3, -9, 30, 8}},
        {"far above", 320, 480, 320, 60, 0, -301, {0, -301, 320, -241}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingWindow* parent = MakeWindow("p", c.pw, c.ph, 0, 0);
        RecordingWindow* child = MakeWindow("c", c.w, c.h, c.x, c.y, parent);
        EXPECT_EQ(child->GetScreenRect(), c.expected);
        EXPECT_EQ(child->GetRect(), c.expected);
        parent->Destroy();
        Frame();
    }
}

TEST_F(WindowStateTest, TopLevelWindowOfScreenSizeCentredFillsTheScreen) {
    RecordingWindow* w = NewWindow("w");
    w->Create(320, 480, nullptr);
    Frame();
    w->SetCenter(0, 0);
    EXPECT_EQ(w->GetScreenRect(), (GLRect{0, 0, 320, 480}));
    w->SetPositionFromBottom(10, 0);  // y from the bottom
    EXPECT_EQ(w->GetScreenRect(), (GLRect{10, 0, 330, 480}));
}

TEST_F(WindowStateTest, ChildFromPointIncludesEdgesAndSkipsHiddenAndTransformed) {
    RecordingWindow* parent = MakeWindow("p", 200, 200, 0, 0);
    RecordingWindow* child = MakeWindow("c", 50, 40, 10, 20, parent);
    struct Case {
        int x, y;
        GLWindow* expected;
    } cases[] = {{10, 20, child}, {60, 60, child}, {61, 60, parent}, {60, 61, parent},
                 {9, 20, parent}};
    for (const Case& c : cases) {
        EXPECT_EQ(parent->ChildFromPoint(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    child->SetVisible(false);
    EXPECT_EQ(parent->ChildFromPoint(30, 30), parent);
    child->SetVisible(true);
    // Rotating a direct window is ignored; a rotated buffered one is not hit.
    child->Rotate(0, 30, 0);
    EXPECT_EQ(parent->ChildFromPoint(30, 30), child);
    child->SetBuffered(true);
    child->Rotate(0, 30, 0);
    EXPECT_TRUE(child->IsTransformed());
    EXPECT_EQ(parent->ChildFromPoint(30, 30), parent);
}

TEST_F(WindowStateTest, AbsoluteTargetAndClipRectangles) {
    RecordingWindow* a = MakeWindow("a", 200, 200, 50, 60);
    RecordingWindow* b = MakeWindow("b", 100, 100, 150, 10, a);   // sticks out to the right
    RecordingWindow* c = MakeWindow("c", 40, 40, 80, -20, b);     // sticks out of b and a
    EXPECT_EQ(c->GetAbsoluteRect(), (GLRect{280, 50, 320, 90}));
    int x, y, w, h;
    b->GetClipRect(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{200, 70, 50, 100}));
    c->GetClipRect(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{280, 70, -30, 20}));
    c->GetTargetOffset(&x, &y);
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{280, 50}));

    // A buffered window is the draw target of what it contains.
    a->SetBuffered(true);
    c->GetTargetOffset(&x, &y);
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{230, -10}));
    c->GetTargetSize(&w, &h);
    EXPECT_EQ((std::vector<int>{w, h}), (std::vector<int>{200, 200}));
}
