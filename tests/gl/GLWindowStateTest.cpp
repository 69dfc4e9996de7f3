// The window state machine without OpenGL: requests and their execution by
// the frame pass, the window tree, z-order, focus and teardown.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/gl/WindowTestSupport.h"

using zvtest::RecordingWindow;
using zvtest::WindowStateTest;

namespace {

int ErrorCallback(GLWindow*, int code, void* user) {
    static_cast<std::vector<int>*>(user)->push_back(code);
    return 7;
}

// A window whose destroy handler constructs and requests another window, as
// an application does when a closed screen opens the next one.
class SpawningWindow : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    int spawnsLeft = 0;
    zvtest::EventLog* spawnLog = nullptr;
    void OnDestroy(GLWindow* w) override {
        RecordingWindow::OnDestroy(w);
        if (spawnsLeft <= 0) return;
        SpawningWindow* next = new SpawningWindow(spawnLog, Name() + "+");
        next->spawnsLeft = spawnsLeft - 1;
        next->spawnLog = spawnLog;
        next->Create(10, 10, nullptr);
    }
};

}  // namespace

TEST_F(WindowStateTest, BadRequestsFireErrorWithUserDataAndStayIdle) {
    struct Case {
        int width, height, code;
    } cases[] = {{0, 10, GLW_ERROR_EMPTY_REQUEST},  {10, 0, GLW_ERROR_EMPTY_REQUEST},
                 {-5, 10, GLW_ERROR_EMPTY_REQUEST}, {10, -1, GLW_ERROR_EMPTY_REQUEST},
                 {0, 0, GLW_ERROR_EMPTY_REQUEST},   {GLWindow::kMaxSide + 1, 10, GLW_ERROR_SURFACE},
                 {10, 2000000000, GLW_ERROR_SURFACE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<int> codes;
        RecordingWindow* w = NewWindow("w");
        w->SetOnError(ErrorCallback, &codes);
        EXPECT_EQ(w->FireError(99), 7);
        codes.clear();
        w->Create(c.width, c.height, nullptr);
        EXPECT_EQ(codes, std::vector<int>{c.code});
        EXPECT_EQ(w->GetState(), GLW_STATE_IDLE);
        // A failed request is not a creation: a later valid one works.
        w->Create(20, 20, nullptr);
        EXPECT_EQ(w->GetState(), GLW_STATE_CREATE);
        w->Destroy();
        Frame();
    }
}

TEST_F(WindowStateTest, CreationOrderAndTree) {
    RecordingWindow* parent = NewWindow("p");
    parent->Create(200, 100, nullptr);
    RecordingWindow* child = NewWindow("c");
    child->Create(50, 20, parent);
    // A second creation request is ignored.
    child->Create(70, 70, parent);
    EXPECT_EQ(log.Joined(), "");
    Frame();
    EXPECT_EQ(log.Joined(), "p:create p:gotfocus c:create p:lostfocus c:gotfocus");
    EXPECT_EQ(g_window_manager.GetTopLevelCount(), 1u);
    EXPECT_EQ(g_window_manager.GetTopLevel(0), parent);
    ASSERT_EQ(parent->GetChildCount(), 1u);
    EXPECT_EQ(parent->GetChild(0), child);
    int w, h;
    child->GetSize(&w, &h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(child->GetState(), GLW_STATE_IDLE);
}

TEST_F(WindowStateTest, ChildOfZeroHeightParentGetsEmptyCreate) {
    // A parent that was never created has no size.
    RecordingWindow* parent = NewWindow("p");
    RecordingWindow* child = NewWindow("c");
    child->Create(10, 10, parent);
    log.Clear();
    Frame();
    EXPECT_EQ(log.Joined(), "c:error2");
    EXPECT_EQ(parent->GetChildCount(), 0u);
}

TEST_F(WindowStateTest, ResizeToSameSizeLeavesNothingPending) {
    RecordingWindow* parent = MakeWindow("p", 200, 200, 0, 0);
    RecordingWindow* child = MakeWindow("c", 50, 50, 10, 10, parent);
    log.Clear();
    child->Resize(50, 50);
    EXPECT_EQ(child->GetState(), GLW_STATE_CREATE);
    Frame();
    EXPECT_EQ(child->GetState(), GLW_STATE_IDLE);
    EXPECT_EQ(log.Joined(), "");
    EXPECT_EQ(parent->GetChildCount(), 1u);
}

TEST_F(WindowStateTest, ResizeKeepsCornerAndFiresResizeOnly) {
    RecordingWindow* parent = MakeWindow("p", 300, 300, 0, 0);
    RecordingWindow* child = MakeWindow("c", 50, 50, 10, 20, parent);
    RecordingWindow* grandchild = MakeWindow("g", 10, 10, 5, 5, child);
    log.Clear();
    child->Resize(100, 80);
    Frame();
    EXPECT_EQ(log.Joined(), "c:resize");
    EXPECT_EQ(child->GetRect(), (GLRect{10, 20, 110, 100}));
    // The grandchild kept its place in the resized child.
    EXPECT_EQ(grandchild->GetRect(), (GLRect{5, 5, 15, 15}));
    EXPECT_EQ(parent->GetChildCount(), 1u);
}

// A creation request while a resize is pending is taken as that resize, but
// it must not move the window to another parent: the window would stay in
// the first parent's list under a pointer that its own destruction no longer
// removes.
TEST_F(WindowStateTest, RequestDuringResizeKeepsTheParent) {
    RecordingWindow* parent = MakeWindow("p", 300, 300, 0, 0);
    RecordingWindow* other = MakeWindow("q", 300, 300, 0, 0);
    RecordingWindow* child = MakeWindow("c", 50, 50, 10, 20, parent);
    child->Resize(60, 60);
    child->Create(70, 70, other);
    Frame();
    EXPECT_EQ(child->GetParent(), parent);
    other->Destroy();
    Frame();
    ASSERT_TRUE(GLIsWindow(child));
    child->Destroy();
    Frame();
    EXPECT_EQ(parent->GetChildCount(), 0u);
}

// A failed resize used to leave the resizing flag set, after which the
// children never invalidated their (buffered) window again.
TEST_F(WindowStateTest, FailedResizeClearsResizingFlag) {
    RecordingWindow* parent = MakeWindow("p", 200, 200, 0, 0);
    parent->SetBuffered(true);
    RecordingWindow* child = MakeWindow("c", 50, 50, 10, 10, parent);
    Frame();
    ASSERT_EQ(parent->GetState(), GLW_STATE_IDLE);
    log.Clear();
    parent->Resize(0, 100);
    EXPECT_EQ(log.Joined(), "p:error1");
    child->SetPosition(20, 20);
    EXPECT_EQ(parent->GetState(), GLW_STATE_REDRAW);
}

// A second resize before the pass that carries out the first: the size the
// surface has is what a same-size resize is measured against, and a refused
// second request leaves the first one a resize (no focus taken).
TEST_F(WindowStateTest, SecondResizeBeforeThePass) {
    struct Case {
        const char* what;
        int width, height;  // the second request; the first is 100 x 80
        const char* expected;
        int finalWidth, finalHeight;
    } cases[] = {
        {"the same size again", 100, 80, "c:resize", 100, 80},
        {"an empty size", 0, 10, "c:error1 c:resize", 100, 80},
        {"back to the size it has", 50, 50, "", 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingWindow* parent = MakeWindow("p", 300, 300, 0, 0);
        RecordingWindow* child = MakeWindow("c", 50, 50, 10, 20, parent);
        MakeWindow("o", 10, 10, 0, 0);  // holds the focus
        log.Clear();
        child->Resize(100, 80);
        child->Resize(c.width, c.height);
        Frame();
        EXPECT_EQ(log.Joined(), c.expected);
        int w, h;
        child->GetSize(&w, &h);
        EXPECT_EQ(w, c.finalWidth);
        EXPECT_EQ(h, c.finalHeight);
        EXPECT_EQ(child->GetRect(), (GLRect{10, 20, 10 + w, 20 + h}));
        g_window_manager.DestroyAll();
        Frame();
    }
}

// A resize before the first frame pass is still the first creation: the
// window appears, enters its parent's list and gets OnCreate, at its new size.
TEST_F(WindowStateTest, ResizeBeforeFirstPassKeepsTheCreation) {
    struct Case {
        int width, height;
    } cases[] = {{40, 40}, {60, 30}};  // the same size, and another one
    for (const Case& c : cases) {
        RecordingWindow* parent = MakeWindow("p", 200, 200, 0, 0);
        RecordingWindow* child = NewWindow("c");
        child->Create(40, 40, parent);
        child->Resize(c.width, c.height);
        log.Clear();
        Frame();
        EXPECT_EQ(log.Joined(), "c:create p:lostfocus c:gotfocus");
        ASSERT_EQ(parent->GetChildCount(), 1u);
        EXPECT_EQ(parent->GetChild(0), child);
        int w, h;
        child->GetSize(&w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        parent->Destroy();
        Frame();
    }
}

TEST_F(WindowStateTest, InvalidateOnlyTurnsIdleBufferedWindowsToRedraw) {
    RecordingWindow* direct = MakeWindow("d", 20, 20, 0, 0);
    direct->Invalidate();
    EXPECT_EQ(direct->GetState(), GLW_STATE_IDLE);

    RecordingWindow* pending = NewWindow("p");
    pending->SetBuffered(true);
    pending->Create(20, 20, nullptr);
    pending->Invalidate();
    EXPECT_EQ(pending->GetState(), GLW_STATE_CREATE);

    RecordingWindow* buffered = MakeWindow("b", 20, 20, 0, 0);
    buffered->SetBuffered(true);
    EXPECT_EQ(buffered->GetState(), GLW_STATE_REDRAW);
    Frame();
    EXPECT_EQ(buffered->GetState(), GLW_STATE_IDLE);
}

// An invalidate or a creation request must never overwrite a pending destroy.
TEST_F(WindowStateTest, DestroyIsNeverOverwritten) {
    RecordingWindow* w = MakeWindow("w", 20, 20, 0, 0);
    w->SetBuffered(true);
    Frame();
    w->Destroy();
    w->Invalidate();
    w->Resize(30, 30);
    w->SetBuffered(true);
    EXPECT_EQ(w->GetState(), GLW_STATE_DESTROY);

    RecordingWindow* fresh = NewWindow("f");
    fresh->Destroy();
    fresh->Create(10, 10, nullptr);
    EXPECT_EQ(fresh->GetState(), GLW_STATE_DESTROY);
    Frame();
    EXPECT_FALSE(GLIsWindow(w));
    EXPECT_FALSE(GLIsWindow(fresh));
}

TEST_F(WindowStateTest, DestroyRacingInvalidateFromAnotherThread) {
    for (int round = 0; round < 20; ++round) {
        RecordingWindow* w = MakeWindow("w", 20, 20, 0, 0);
        w->SetBuffered(true);
        Frame();
        std::atomic<bool> go{false};
        std::thread invalidator([&] {
            while (!go) {}
            for (int i = 0; i < 2000; ++i) w->Invalidate();
        });
        go = true;
        w->Destroy();
        invalidator.join();
        Frame();
        ASSERT_FALSE(GLIsWindow(w));
    }
}

TEST_F(WindowStateTest, DestroyDeletesDescendantsInOnePass) {
    RecordingWindow* parent = MakeWindow("p", 200, 200, 0, 0);
    RecordingWindow* child = MakeWindow("c", 50, 50, 0, 0, parent);
    RecordingWindow* grandchild = MakeWindow("g", 10, 10, 0, 0, child);
    log.Clear();
    parent->Destroy();
    Frame();
    EXPECT_EQ(log.Joined(), "p:destroy c:destroy g:lostfocus g:destroy");
    EXPECT_FALSE(GLIsWindow(parent));
    EXPECT_FALSE(GLIsWindow(child));
    EXPECT_FALSE(GLIsWindow(grandchild));
    EXPECT_EQ(g_window_manager.GetTopLevelCount(), 0u);
    EXPECT_EQ(g_window_manager.GetFocus(), nullptr);
}

// A child requested under a parent that is being destroyed goes with it
// instead of being left orphaned or appended to a deleted parent.
TEST_F(WindowStateTest, ChildRequestedUnderDyingParentIsDestroyedWithIt) {
    enum Order { kRequestThenDestroy, kDestroyThenRequest, kChildConstructedFirst };
    for (Order order : {kRequestThenDestroy, kDestroyThenRequest, kChildConstructedFirst}) {
        SCOPED_TRACE(order);
        RecordingWindow* early = order == kChildConstructedFirst ? NewWindow("c") : nullptr;
        RecordingWindow* parent = MakeWindow("p", 100, 100, 0, 0);
        RecordingWindow* child = early ? early : NewWindow("c");
        if (order == kDestroyThenRequest) parent->Destroy();
        child->Create(10, 10, parent);
        if (order != kDestroyThenRequest) parent->Destroy();
        log.Clear();
        Frame();
        EXPECT_FALSE(GLIsWindow(parent));
        EXPECT_FALSE(GLIsWindow(child));
        EXPECT_EQ(log.Joined().find("c:create"), std::string::npos) << log.Joined();
        EXPECT_NE(log.Joined().find("c:destroy"), std::string::npos) << log.Joined();
        EXPECT_EQ(WindowCount(), 0u);
    }
}

// Windows that name a parent without being in its child list: a child whose
// creation failed (its parent had no size then), a grandchild carried out
// before its own pending parent in the same pass, and the same when the
// child was requested under a parent already being destroyed. All must go
// with the destroyed ancestor, uncreated, instead of living on unreachable.
TEST_F(WindowStateTest, WindowsNotYetInTheirParentsListGoWithIt) {
    enum Order { kChildCreationFailed, kGrandchildBeforeItsParent, kRequestedAfterTheDestroy };
    for (Order order : {kChildCreationFailed, kGrandchildBeforeItsParent, kRequestedAfterTheDestroy}) {
        SCOPED_TRACE(order);
        RecordingWindow* grandchild = NewWindow("g");
        RecordingWindow* parent = NewWindow("p");
        RecordingWindow* child = NewWindow("c");
        if (order == kChildCreationFailed) {
            child->Create(10, 10, parent);
            grandchild->Create(5, 5, child);
            Frame();  // the child gets error 2: its parent has no size yet
            parent->Create(100, 100, nullptr);
            Frame();
        } else {
            parent->Create(100, 100, nullptr);
            Frame();
        }
        log.Clear();
        if (order == kRequestedAfterTheDestroy) parent->Destroy();
        if (order != kChildCreationFailed) {
            child->Create(20, 20, parent);
            grandchild->Create(10, 10, child);
        }
        if (order != kRequestedAfterTheDestroy) parent->Destroy();
        Frame();
        EXPECT_FALSE(GLIsWindow(parent));
        EXPECT_FALSE(GLIsWindow(child));
        EXPECT_FALSE(GLIsWindow(grandchild)) << log.Joined();
        EXPECT_EQ(log.Joined().find("create"), std::string::npos) << log.Joined();
        EXPECT_EQ(WindowCount(), 0u);
    }
}

TEST_F(WindowStateTest, WindowConstructedInOnCreateIsCreatedInSamePass) {
    struct Spawner : RecordingWindow {
        using RecordingWindow::RecordingWindow;
        RecordingWindow* spawned = nullptr;
        zvtest::EventLog* spawnLog = nullptr;
        void OnCreate(GLWindow* w, GLCamera* c) override {
            RecordingWindow::OnCreate(w, c);
            spawned = new RecordingWindow(spawnLog, "s");
            spawned->Create(10, 10, this);
        }
    };
    Spawner* w = new Spawner(&log, "w");
    w->spawnLog = &log;
    w->Create(50, 50, nullptr);
    Frame();
    ASSERT_NE(w->spawned, nullptr);
    EXPECT_EQ(w->spawned->GetState(), GLW_STATE_IDLE);
    EXPECT_EQ(w->GetChildCount(), 1u);
}

TEST_F(WindowStateTest, ZOrderOfTopLevelWindowsAndChildren) {
    RecordingWindow* a = MakeWindow("a", 10, 10, 0, 0);
    RecordingWindow* b = MakeWindow("b", 10, 10, 0, 0);
    RecordingWindow* c = MakeWindow("c", 10, 10, 0, 0);
    a->BringToFront();
    EXPECT_EQ(g_window_manager.GetTopLevel(2), a);
    c->SendToBack();
    EXPECT_EQ(g_window_manager.GetTopLevel(0), c);
    EXPECT_EQ(g_window_manager.GetTopLevel(1), b);

    RecordingWindow* x = MakeWindow("x", 5, 5, 0, 0, a);
    RecordingWindow* y = MakeWindow("y", 5, 5, 0, 0, a);
    x->BringToFront();
    EXPECT_EQ(a->GetChild(1), x);
    x->SendToBack();
    EXPECT_EQ(a->GetChild(0), x);
    EXPECT_EQ(a->GetChild(1), y);
    // A window not yet created is in no list: nothing moves.
    RecordingWindow* pending = NewWindow("n");
    pending->BringToFront();
    EXPECT_EQ(g_window_manager.GetTopLevelCount(), 3u);
}

// A window kept on top (a message box) stays above the top-level windows
// made or brought to the front after it, and is what a tap there meets; a
// later one kept on top comes above it.
TEST_F(WindowStateTest, AWindowKeptOnTopStaysAboveLaterOnes) {
    RecordingWindow* menu = MakeWindow("menu", 10, 10, 0, 0);
    RecordingWindow* box = NewWindow("box");
    box->SetKeptOnTop(true);
    box->Create(10, 10, nullptr);
    Frame();
    box->SetPosition(0, 0);
    RecordingWindow* strip = MakeWindow("strip", 10, 10, 0, 0);
    const GLPoint p{5, 5};
    EXPECT_EQ(g_window_manager.WindowFromPoint(&p), box);
    menu->BringToFront();
    EXPECT_EQ(g_window_manager.GetTopLevel(0), strip);
    EXPECT_EQ(g_window_manager.GetTopLevel(1), menu);
    EXPECT_EQ(g_window_manager.GetTopLevel(2), box);
    RecordingWindow* second = NewWindow("second");
    second->SetKeptOnTop(true);
    second->Create(10, 10, nullptr);
    Frame();
    second->SetPosition(0, 0);
    EXPECT_EQ(g_window_manager.GetTopLevel(3), second);
    box->BringToFront();
    EXPECT_EQ(g_window_manager.GetTopLevel(3), box);
    second->Destroy();
    box->Destroy();
    Frame();
    EXPECT_EQ(g_window_manager.WindowFromPoint(&p), menu);
}

TEST_F(WindowStateTest, SetFocusRules) {
    RecordingWindow* a = MakeWindow("a", 10, 10, 0, 0);
    RecordingWindow* b = MakeWindow("b", 10, 10, 0, 0);
    ASSERT_EQ(g_window_manager.GetFocus(), b);
    log.Clear();
    b->SetFocus(true);  // already the focus window
    EXPECT_EQ(log.Joined(), "");

    a->SetFocusable(false);
    a->SetFocus(true);
    a->SetFocusable(true);
    a->SetVisible(false);
    a->SetFocus(true);
    a->SetVisible(true);
    a->SetEnabled(false);
    a->SetFocus(true);
    a->SetEnabled(true);
    EXPECT_EQ(log.Joined(), "");
    EXPECT_TRUE(b->HasFocus());

    a->SetFocus(false);  // not the focus window: nothing
    EXPECT_TRUE(b->HasFocus());
    b->SetVisible(false);  // hiding drops the focus
    EXPECT_EQ(log.Joined(), "b:lostfocus");
    EXPECT_EQ(g_window_manager.GetFocus(), nullptr);
}

TEST_F(WindowStateTest, DestroyAllRunsUntilDestroyHandlersStopMakingWindows) {
    SpawningWindow* w = new SpawningWindow(&log, "w");
    w->spawnLog = &log;
    w->spawnsLeft = 3;
    w->Create(10, 10, nullptr);
    MakeWindow("other", 10, 10, 0, 0);
    g_window_manager.DestroyAll();
    EXPECT_EQ(WindowCount(), 0u);
    EXPECT_EQ(g_window_manager.GetTopLevelCount(), 0u);
    // Windows made by the destroy handlers were never created, only destroyed.
    EXPECT_EQ(log.Joined(),
              "w:create w:gotfocus other:create w:lostfocus other:gotfocus "
              "w:destroy other:lostfocus other:destroy w+:destroy w++:destroy w+++:destroy");

    // After DestroyAll a creation request is ignored until the next pass.
    RecordingWindow* late = NewWindow("late");
    late->Create(10, 10, nullptr);
    EXPECT_EQ(late->GetState(), GLW_STATE_IDLE);
}

TEST_F(WindowStateTest, DestroyAllIsBoundedAgainstEndlessSpawning) {
    SpawningWindow* w = new SpawningWindow(&log, "w");
    w->spawnLog = &log;
    w->spawnsLeft = 20;
    g_window_manager.DestroyAll();
    // What is left was never created (the manager could delete it without
    // OpenGL); the fixture's own DestroyAll finishes the chain.
    EXPECT_EQ(WindowCount(), 1u);
}

// A buffered child's redraw climbs to its parent; a resize pending there (or
// a destroy) must survive that, which a plain reset to idle would drop.
TEST_F(WindowStateTest, ChildRedrawKeepsParentsPendingRequest) {
    RecordingWindow* child = NewWindow("c");  // earlier in the walk than its parent
    RecordingWindow* parent = MakeWindow("p", 200, 200, 0, 0);
    child->SetFocusable(false);
    child->SetBuffered(true);
    child->Create(20, 20, parent);
    Frame();
    log.Clear();
    child->Invalidate();
    parent->Resize(150, 150);
    Frame();
    EXPECT_EQ(log.Joined(), "p:resize");
    EXPECT_EQ(parent->GetState(), GLW_STATE_IDLE);

    child->Invalidate();
    parent->Destroy();
    EXPECT_EQ(child->GetState(), GLW_STATE_DESTROY);
    Frame();
    EXPECT_FALSE(GLIsWindow(parent));
}
