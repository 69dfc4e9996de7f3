// Input routing through the window manager without OpenGL: pressed, capture
// and focus windows, hit testing, relative points.
#include <gtest/gtest.h>

#include <map>

#include "tests/gl/WindowTestSupport.h"

using zvtest::RecordingWindow;
using zvtest::WindowStateTest;

namespace {

enum Op { kDown, kUp, kMove, kWheel, kPDown, kPUp, kCapture, kRelease, kDisable, kFront };

struct Step {
    Op op;
    int x = 0, y = 0;  // the point, or unused
    const char* name = "";  // the window of kCapture, kRelease, kDisable, kFront
};

Step At(Op op, int x, int y) { return Step{op, x, y, ""}; }
Step On(Op op, const char* name) { return Step{op, 0, 0, name}; }

struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* expected;
};

}  // namespace

class RoutingTest : public WindowStateTest {
protected:
    // a: (5, 5)-(105, 105) with child c at (10, 10)-(50, 50) inside it, so
    // (15, 15)-(55, 55) on the screen; b: (200, 0)-(300, 100); o: (0, 0)-(100, 100),
    // below a. None takes the focus.
    void BuildScene() {
        windows.clear();
        Add("a", 100, 100, 5, 5, nullptr);
        Add("c", 40, 40, 10, 10, windows["a"]);
        Add("b", 100, 100, 200, 0, nullptr);
        Add("o", 100, 100, 0, 0, nullptr);
        windows["o"]->SendToBack();
        log.Clear();
    }

    void Run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            GLPoint p;
            p.x = s.x;
            p.y = s.y;
            switch (s.op) {
            case kDown: g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0); break;
            case kUp: g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &p, 0); break;
            case kMove: g_window_manager.DispatchMouseMove(&p, 0); break;
            case kWheel: g_window_manager.DispatchMouseWheel(&p, 0, -2); break;
            case kPDown: g_window_manager.DispatchPointerDown(3, &p, 0); break;
            case kPUp: g_window_manager.DispatchPointerUp(3, &p, 0); break;
            case kCapture: windows[s.name]->SetCapture(true); break;
            case kRelease: windows[s.name]->SetCapture(false); break;
            case kDisable: windows[s.name]->SetEnabled(false); break;
            case kFront: windows[s.name]->BringToFront(); break;
            }
        }
    }

    std::map<std::string, RecordingWindow*> windows;

private:
    void Add(const char* name, int w, int h, int x, int y, GLWindow* parent) {
        RecordingWindow* window = NewWindow(name);
        window->SetFocusable(false);
        window->Create(w, h, parent);
        Frame();
        window->SetPosition(x, y);
        windows[name] = window;
    }
};

TEST_F(RoutingTest, RoutingTable) {
    const Case cases[] = {
        {"release over the pressed window clicks", {At(kDown, 60, 60), At(kUp, 70, 70)},
         "a:down a:click a:up"},
        {"release over another window does not click", {At(kDown, 60, 60), At(kUp, 250, 50)},
         "a:down a:up"},
        {"press over nothing clears the pressed window",
         {At(kDown, 60, 60), At(kDown, 300, 400), At(kUp, 60, 60)}, "a:down"},
        {"the deepest enabled child is hit, edges included", {At(kDown, 20, 20), At(kUp, 55, 55)},
         "c:down c:click c:up"},
        {"a disabled child gives its parent", {On(kDisable, "c"), At(kDown, 20, 20)}, "a:down"},
        {"the capture window gets moves and the release anywhere",
         {On(kCapture, "a"), At(kDown, 250, 50), At(kMove, 260, 400), At(kUp, 250, 50)},
         "a:down a:move a:up"},
        {"the capture window clicks when released over it",
         {On(kCapture, "a"), At(kDown, 250, 50), At(kUp, 60, 60)}, "a:down a:click a:up"},
        {"a capture press leaves the pressed window; release after capture ends goes there",
         {At(kDown, 250, 50), On(kCapture, "a"), At(kDown, 60, 60), On(kRelease, "a"),
          At(kUp, 250, 50)},
         "b:down a:down b:click b:up"},
        {"releasing a capture one does not hold changes nothing",
         {On(kCapture, "a"), On(kRelease, "b"), At(kMove, 250, 50)}, "a:move"},
        {"a disabled capture window drops the events",
         {On(kCapture, "a"), On(kDisable, "a"), At(kDown, 250, 50), At(kMove, 250, 50)}, ""},
        {"moves and wheel go to the window under the point",
         {At(kMove, 250, 50), At(kWheel, 60, 60), At(kMove, 300, 400)}, "b:move a:wheel-2"},
        {"the later top-level window is hit; BringToFront changes that",
         {On(kFront, "o"), At(kDown, 60, 60), On(kFront, "a"), At(kDown, 60, 60)},
         "o:down a:down"},
        {"a disabled window on top hides the one below",
         {On(kFront, "o"), On(kDisable, "o"), At(kDown, 60, 60), At(kMove, 60, 60)}, ""},
        {"pointer up clicks, ends the press and clears it",
         {At(kPDown, 60, 60), At(kPUp, 60, 60), At(kPUp, 60, 60)}, "a:pdown a:pclick a:pup"},
        {"pointer events follow the capture",
         {On(kCapture, "b"), At(kPDown, 60, 60), At(kPUp, 250, 50)}, "b:pdown b:pclick b:pup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildScene();
        Run(c.steps);
        EXPECT_EQ(log.Joined(), c.expected);
        g_window_manager.DestroyAll();
        Frame();
    }
}

TEST_F(RoutingTest, PointsAreRelativeToTheDrawTarget) {
    BuildScene();
    GLPoint p;
    p.x = 25;
    p.y = 32;
    g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0);
    EXPECT_EQ(windows["c"]->lastPoint.x, 10);
    EXPECT_EQ(windows["c"]->lastPoint.y, 17);

    // A buffered window is its own draw target: it gets the point unchanged,
    // and its direct child gets it minus its place inside the surface.
    windows["a"]->SetBuffered(true);
    p.x = 90;
    p.y = 70;
    g_window_manager.DispatchMouseMove(&p, 0);
    EXPECT_EQ(windows["a"]->lastPoint.x, 90);
    EXPECT_EQ(windows["a"]->lastPoint.y, 70);
    p.x = 25;
    p.y = 32;
    g_window_manager.DispatchMouseMove(&p, 0);
    EXPECT_EQ(windows["c"]->lastPoint.x, 15);
    EXPECT_EQ(windows["c"]->lastPoint.y, 22);
}

TEST_F(WindowStateTest, KeysGoToCaptureThenFocusAndNeverToADeletedWindow) {
    RecordingWindow* a = MakeWindow("a", 50, 50, 0, 0);
    RecordingWindow* b = MakeWindow("b", 50, 50, 100, 0);
    ASSERT_TRUE(b->HasFocus());
    log.Clear();
    g_window_manager.DispatchKeyDown(65, "a", u"a");
    a->SetCapture(true);
    g_window_manager.DispatchKeyUp(66, "b", u"b");
    a->SetCapture(false);
    EXPECT_EQ(log.Joined(), "b:keydown65 a:keyup66");

    // The focus window destroyed between two key events: the second goes
    // nowhere (and touches no freed memory).
    log.Clear();
    g_window_manager.DispatchKeyDown(67, nullptr, u"c");
    b->Destroy();
    Frame();
    g_window_manager.DispatchKeyDown(68, nullptr, u"d");
    EXPECT_EQ(log.Joined(), "b:keydown67 b:lostfocus b:destroy");
    EXPECT_EQ(g_window_manager.GetFocus(), nullptr);
}

TEST_F(WindowStateTest, DeletedWindowIsNoLongerPressedOrCaptured) {
    RecordingWindow* a = MakeWindow("a", 50, 50, 0, 0);
    GLPoint p;
    p.x = 10;
    p.y = 10;
    g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0);
    a->SetCapture(true);
    ASSERT_EQ(g_window_manager.GetPressed(), a);
    a->Destroy();
    Frame();
    EXPECT_EQ(g_window_manager.GetPressed(), nullptr);
    EXPECT_EQ(GLGetCapture(), nullptr);
    g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &p, 0);
}

// A window that ignores unseen presses takes a press of either family only
// when it came in after the frame pass that made the window had ended: one
// that came in before reaches no window, nor do its release and click (not
// even the window pressed last). Its parent, made in the same pass, and a
// press given no mark (come in when dispatched) are taken as ever.
TEST_F(WindowStateTest, AnUnseenPressReachesNoWindowThatIgnoresIt) {
    RecordingWindow* pad = NewWindow("pad");
    pad->SetFocusable(false);
    pad->Create(200, 100, nullptr);
    RecordingWindow* key = NewWindow("key");
    key->SetFocusable(false);
    key->SetIgnoresUnseenPresses(true);
    key->Create(50, 50, pad);
    const uint64_t before = g_window_manager.GetEndedPasses();
    Frame();
    pad->SetPosition(0, 0);
    key->SetPosition(0, 0);
    const uint64_t made = g_window_manager.GetEndedPasses();
    ASSERT_EQ(made, before + 1);
    log.Clear();
    const GLPoint onKey{10, 10}, onPad{150, 50};
    auto tap = [](const GLPoint& p, uint64_t cameIn) {
        g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0, cameIn);
        g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &p, 0);
        g_window_manager.DispatchPointerDown(3, &p, 0, cameIn);
        g_window_manager.DispatchPointerUp(3, &p, 0);
    };
    g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &onPad, 0, before);
    g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &onPad, 0);
    tap(onKey, before);
    EXPECT_EQ(log.Joined(), "pad:down pad:click pad:up");
    EXPECT_EQ(g_window_manager.GetPressed(), nullptr);
    log.Clear();
    tap(onKey, made);
    EXPECT_EQ(log.Joined(), "key:down key:click key:up key:pdown key:pclick key:pup");
    log.Clear();
    g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &onKey, 0);
    g_window_manager.DispatchPointerDown(3, &onKey, 0);
    EXPECT_EQ(log.Joined(), "key:down key:pdown");
}
