// Input routing through the window manager without OpenGL: pressed, capture
// and focus windows, hit testing, relative points.
#include <gtest/gtest.h>

#include <map>

#include "tests/gl/WindowTestSupport.h"
#include "tests/support/PersonPace.h"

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
            case kDown: g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0, pace.Press()); break;
            case kUp: g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &p, 0, pace.Release()); break;
            case kMove: g_window_manager.DispatchMouseMove(&p, 0); break;
            case kWheel: g_window_manager.DispatchMouseWheel(&p, 0, -2); break;
            case kPDown: g_window_manager.DispatchPointerDown(3, &p, 0, pace.Press()); break;
            case kPUp: g_window_manager.DispatchPointerUp(3, &p, 0, pace.Release()); break;
            case kCapture: windows[s.name]->SetCapture(true); break;
            case kRelease: windows[s.name]->SetCapture(false); break;
            case kDisable: windows[s.name]->SetEnabled(false); break;
            case kFront: windows[s.name]->BringToFront(); break;
            }
        }
    }

    std::map<std::string, RecordingWindow*> windows;
    // No two presses of the table form a double tap, within a case or across.
    zvtest::PersonPace pace;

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
         {On(kFront, "a"), On(kCapture, "a"), At(kDown, 250, 50), At(kMove, 260, 400),
          At(kUp, 250, 50)},
         "a:down a:move a:up"},
        {"the capture window clicks when released over it",
         {On(kFront, "a"), On(kCapture, "a"), At(kDown, 250, 50), At(kUp, 60, 60)},
         "a:down a:click a:up"},
        {"a press over a window above the capture is that window's, moves and release too",
         {On(kCapture, "a"), At(kDown, 250, 50), At(kMove, 260, 60), At(kUp, 250, 50),
          At(kDown, 300, 400), At(kMove, 250, 50)},
         "b:down b:move b:click b:up a:down a:move"},
        {"a pointer press over a window above the capture is that window's",
         {On(kCapture, "a"), At(kPDown, 250, 50), At(kPUp, 250, 50), At(kPDown, 60, 60)},
         "b:pdown b:pclick b:pup a:pdown"},
        {"a capture press leaves the pressed window; release after capture ends goes there",
         {At(kDown, 250, 50), On(kCapture, "a"), At(kDown, 60, 60), On(kRelease, "a"),
          At(kUp, 250, 50)},
         "b:down a:down b:click b:up"},
        {"releasing a capture one does not hold changes nothing",
         {On(kCapture, "a"), On(kRelease, "b"), At(kMove, 250, 50)}, "a:move"},
        {"a disabled capture window drops the events",
         {On(kFront, "a"), On(kCapture, "a"), On(kDisable, "a"), At(kDown, 250, 50),
          At(kMove, 250, 50)},
         ""},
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

// ---- tap runs ------------------------------------------------------------------

namespace {

// What the first tap makes appear where it was, over "under": a window made,
// one shown or enabled, or a shown or enabled box whose button the second
// tap meets; what it uncovers: "under" itself, where "cover" stood over it
// and is destroyed or moved aside; or the window "new" it reached, hidden or
// disabled and back again.
enum class Change {
    kNone, kMade, kShown, kEnabled, kParentShown, kParentEnabled, kUncovered, kMovedAside,
    kReshown, kReenabled
};

struct TapCase {
    const char* what;
    Change change;
    int gapMs;        // from the first tap's release to the second press
    int dx = 0;       // the second tap this far right of the first one's release
    bool drag = false;         // the first press is released 40 px right of it
    bool cameBefore = false;   // the second press came in before the change was drawn
    const char* reached = "";  // the window the second tap reaches, "" none
    bool lone = false;         // no first tap: the change, then a lone press
};

}  // namespace

class TapRunTest : public WindowStateTest {
protected:
    enum class Family { kMouse, kPointer };

    // "under" stands at (0, 0)-(100, 100); the change puts "new" (or the box
    // "new" with its button "ok") over it.
    void Prepare(Change change) {
        under = MakeWindow("under", 100, 100, 0, 0);
        under->SetFocusable(false);
        over = nullptr;
        cover = nullptr;
        if (change == Change::kUncovered || change == Change::kMovedAside)
            cover = MakeWindow("cover", 100, 100, 0, 0);
        if (change == Change::kReshown || change == Change::kReenabled)
            over = MakeWindow("new", 100, 100, 0, 0);
        const bool enables = change == Change::kEnabled || change == Change::kParentEnabled;
        if (enables || change == Change::kShown || change == Change::kParentShown) {
            over = MakeWindow("new", 100, 100, 0, 0);
            over->SetFocusable(false);
            if (enables) over->SetEnabled(false);
            else over->SetVisible(false);
            if (change == Change::kParentShown || change == Change::kParentEnabled)
                MakeWindow("ok", 100, 100, 0, 0, over);
        }
        Frame();
        log.Clear();
    }
    void Apply(Change change) {
        switch (change) {
        case Change::kNone: break;
        case Change::kMade: over = MakeWindow("new", 100, 100, 0, 0); break;
        case Change::kShown:
        case Change::kParentShown: over->SetVisible(true); break;
        case Change::kEnabled:
        case Change::kParentEnabled: over->SetEnabled(true); break;
        case Change::kUncovered: cover->Destroy(); break;
        case Change::kMovedAside: cover->SetPosition(200, 0); break;
        case Change::kReshown:
            over->SetVisible(false);
            Frame();
            over->SetVisible(true);
            break;
        case Change::kReenabled:
            over->SetEnabled(false);
            Frame();
            over->SetEnabled(true);
            break;
        }
        Frame();
    }
    void Press(Family family, GLPoint p, GLArrival came) {
        if (family == Family::kMouse)
            g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0, came);
        else g_window_manager.DispatchPointerDown(3, &p, 0, came);
    }
    void Release(Family family, GLPoint p, GLArrival came) {
        if (family == Family::kMouse) g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &p, 0, came);
        else g_window_manager.DispatchPointerUp(3, &p, 0, came);
    }
    // A tap 40 ms long at p pressed at ms, come in now; returns its release's time.
    uint32_t Tap(Family family, GLPoint p, uint32_t ms) {
        Press(family, p, GLArrival{g_window_manager.GetEndedPasses(), ms});
        Release(family, p, GLArrival{g_window_manager.GetEndedPasses(), ms + 40});
        return ms + 40;
    }
    static std::string Reached(Family family, const std::string& name) {
        if (name.empty()) return "";
        if (family == Family::kMouse) return name + ":down " + name + ":click " + name + ":up";
        return name + ":pdown " + name + ":pclick " + name + ":pup";
    }
    void Clear() {
        unsigned count;
        GLWindow* const* windows = GLGetWindowList(&count);
        std::vector<GLWindow*> all(windows, windows + count);
        for (GLWindow* w : all) w->Destroy();
        Frame();
        log.Clear();
    }

    RecordingWindow* under = nullptr;
    RecordingWindow* over = nullptr;
    RecordingWindow* cover = nullptr;
    // Each case starts long after the last one's taps: no run spans two.
    uint32_t clock = 1000;
};

// The second tap of a double tap, 30 to 400 ms after the first one's release
// at its spot, reaches no window that the first tap made or showed there (nor
// one inside a box it showed), nor one it uncovered, nor the window it
// reached once that was hidden or disabled and back: not even its release
// and click go anywhere. Everything else is taken: the same window twice
// (fast typing), a tap after the double-click time, a tap elsewhere, a tap
// after a drag. A press that came in before the frame pass that drew the
// window under it as it stands (made, shown or enabled, or its box shown or
// enabled) reaches nothing either, alone or in a run. Both pointer families.
TEST_F(TapRunTest, ASecondTapReachesOnlyWhatStoodAtTheFirst) {
    std::vector<TapCase> cases;
    for (int gap : {30, 60, 150, 250, 400}) {
        cases.push_back({"made", Change::kMade, gap});
        cases.push_back({"shown", Change::kShown, gap});
        cases.push_back({"inside a box shown", Change::kParentShown, gap});
        cases.push_back({"uncovered", Change::kUncovered, gap});
        cases.push_back({"uncovered by a move", Change::kMovedAside, gap});
        cases.push_back({"hidden and shown again", Change::kReshown, gap});
        cases.push_back({"disabled and enabled again", Change::kReenabled, gap});
    }
    const std::pair<const char*, Change> drawn[] = {{"shown", Change::kShown},
                                                    {"enabled", Change::kEnabled},
                                                    {"inside a box shown", Change::kParentShown},
                                                    {"inside a box enabled", Change::kParentEnabled}};
    for (const auto& [what, change] : drawn) {
        const char* window = change == Change::kParentShown || change == Change::kParentEnabled ? "ok" : "new";
        cases.push_back({what, change, 0, 0, false, true, "", true});
        cases.push_back({what, change, 0, 0, false, false, window, true});
    }
    cases.push_back({"uncovered, after the double-click time", Change::kUncovered, 450, 0, false, false, "under"});
    cases.push_back({"made, after the double-click time", Change::kMade, 450, 0, false, false, "new"});
    cases.push_back({"the same window twice", Change::kNone, 15, 0, false, false, "under"});
    cases.push_back({"the same window twice", Change::kNone, 40, 0, false, false, "under"});
    cases.push_back({"a few pixels off", Change::kMade, 150, 5});
    cases.push_back({"elsewhere", Change::kMade, 100, 6, false, false, "new"});
    cases.push_back({"after a drag", Change::kMade, 100, 0, true, false, "new"});
    cases.push_back({"elsewhere, come in before the change was drawn", Change::kMade, 100, 20, false, true});
    for (Family family : {Family::kMouse, Family::kPointer}) {
        for (const TapCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (c.lone ? c.cameBefore ? ", a lone press come in before it was drawn" : ", a lone press"
                                 : ", gap " + std::to_string(c.gapMs)) +
                         (family == Family::kMouse ? ", mouse" : ", pointer"));
            Prepare(c.change);
            clock += 10000;
            const GLPoint first{50, 50};
            const GLPoint released{c.drag ? 90 : 50, 50};
            if (!c.lone) {
                Press(family, first, GLArrival{g_window_manager.GetEndedPasses(), clock});
                Release(family, released, GLArrival{g_window_manager.GetEndedPasses(), clock + 40});
            }
            const uint64_t beforeChange = g_window_manager.GetEndedPasses();
            Apply(c.change);
            log.Clear();
            const GLPoint second{released.x + c.dx, 50};
            const uint32_t at = clock + 40 + uint32_t(c.gapMs);
            Press(family, second,
                  GLArrival{c.cameBefore ? beforeChange : g_window_manager.GetEndedPasses(), at});
            Release(family, second, GLArrival{g_window_manager.GetEndedPasses(), at + 40});
            EXPECT_EQ(log.Joined(), Reached(family, c.reached));
            if (!*c.reached) {
                EXPECT_EQ(g_window_manager.GetPressed(), nullptr);
            }
            Clear();
        }
    }
}

// A triple tap is one run: neither its second nor its third tap reaches what
// the first one made; the next tap after the double-click time does.
TEST_F(TapRunTest, ATripleTapIsOneRun) {
    for (Family family : {Family::kMouse, Family::kPointer}) {
        Prepare(Change::kNone);
        const GLPoint p{50, 50};
        uint32_t released = Tap(family, p, clock);
        Apply(Change::kMade);
        log.Clear();
        released = Tap(family, p, released + 150);
        released = Tap(family, p, released + 300);
        EXPECT_EQ(log.Joined(), "");
        Tap(family, p, released + 450);
        EXPECT_EQ(log.Joined(), Reached(family, "new"));
        Clear();
        clock += 10000;
    }
}

// A run whose first press reached nothing (it came in before the pass that
// drew the window under it) ends there: that tap changed nothing, so the
// user's next taps at the spot, each 350 ms after the last, act on the
// window they now see.
TEST_F(TapRunTest, ARunWhoseFirstPressReachedNothingEnds) {
    for (Family family : {Family::kMouse, Family::kPointer}) {
        SCOPED_TRACE(family == Family::kMouse ? "mouse" : "pointer");
        const uint64_t beforeMade = g_window_manager.GetEndedPasses();
        MakeWindow("button", 100, 100, 0, 0)->SetFocusable(false);
        Frame();
        log.Clear();
        const GLPoint p{50, 50};
        Press(family, p, GLArrival{beforeMade, clock});
        Release(family, p, GLArrival{g_window_manager.GetEndedPasses(), clock + 40});
        EXPECT_EQ(log.Joined(), "");
        uint32_t released = clock + 40;
        for (int tap = 0; tap < 5; ++tap) {
            for (int pass = 0; pass < 2; ++pass) Frame();
            released = Tap(family, p, released + 350);
        }
        const std::string once = Reached(family, "button");
        EXPECT_EQ(log.Joined(), once + " " + once + " " + once + " " + once + " " + once);
        Clear();
        clock += 10000;
    }
}

// A run's spot is its first press: taps 4 px apart do not chain into one run
// across the double-click distance, so the neighbour beside the first window
// is reached once the taps have moved onto it.
TEST_F(TapRunTest, ARunsSpotIsItsFirstPress) {
    for (Family family : {Family::kMouse, Family::kPointer}) {
        SCOPED_TRACE(family == Family::kMouse ? "mouse" : "pointer");
        MakeWindow("left", 100, 100, 0, 0)->SetFocusable(false);
        MakeWindow("right", 100, 100, 101, 0)->SetFocusable(false);
        Frame();
        log.Clear();
        uint32_t released = clock;
        for (int x : {96, 100, 104, 108}) released = Tap(family, GLPoint{x, 50}, released + 150);
        const std::string left = Reached(family, "left"), right = Reached(family, "right");
        EXPECT_EQ(log.Joined(), left + " " + left + " " + right + " " + right);
        Clear();
        clock += 10000;
    }
}
