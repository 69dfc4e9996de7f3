// One thread requests, resizes, invalidates and destroys windows while another
// runs frame passes and a third dispatches input: the pending states and the
// tree must stay consistent (and clean under ThreadSanitizer and ASan).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/gl/WindowTestSupport.h"

using zvtest::WindowStateTest;

namespace {

// Counts its creations and destructions; a click destroys it, as a button
// that closes its screen does.
class CountingWindow : public GLWindow {
public:
    static std::atomic<int> created, destroyed;
    void OnCreate(GLWindow*, GLCamera*) override { ++created; }
    void OnDestroy(GLWindow*) override { ++destroyed; }
    void OnClick(GLWindow*, int, const GLPoint*, int) override { Destroy(); }
};
std::atomic<int> CountingWindow::created{0};
std::atomic<int> CountingWindow::destroyed{0};

}  // namespace

TEST_F(WindowStateTest, RequestsFromAnotherThreadWhileFramesRun) {
    std::atomic<bool> stop{false};
    std::thread render([&] {
        while (!stop) g_window_manager.ProcessFrame();
    });
    std::thread input([&] {
        GLPoint p;
        for (int i = 0; !stop; ++i) {
            p.x = i % 320;
            p.y = (i * 7) % 480;
            g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0);
            g_window_manager.DispatchMouseMove(&p, 0);
            g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &p, 0);
            g_window_manager.DispatchKeyDown(65, "a", u"a");
        }
    });

    int constructed = 0;
    std::vector<CountingWindow*> live;
    for (int i = 0; i < 400; ++i) {
        CountingWindow* parent = new CountingWindow;
        CountingWindow* child = new CountingWindow;
        constructed += 2;
        // Requested without the lock, while passes run.
        parent->SetBuffered(i % 2 == 0);
        parent->Create(40 + i % 50, 30 + i % 20, nullptr);
        {
            // Once created, a click may destroy the parent at any pass; a
            // child requested under a parent that is going away goes with it.
            GLWindowLock lock;
            if (GLIsWindow(parent)) {
                child->Create(10, 10, parent);
                parent->SetPosition(i % 280, i % 450);
                if (i % 3 == 0) parent->Resize(50, 50);
            } else {
                child->Destroy();
            }
        }
        live.push_back(parent);
        for (CountingWindow* w : live) {
            // Only alive windows may be touched from this thread.
            GLWindowLock lock;
            if (GLIsWindow(w)) w->Invalidate();
        }
        if (live.size() > 8) {
            GLWindowLock lock;
            if (GLIsWindow(live.front())) live.front()->Destroy();
            live.erase(live.begin());
        }
        if (i % 50 == 0) std::this_thread::yield();
    }
    stop = true;
    render.join();
    input.join();
    g_window_manager.DestroyAll();
    unsigned count;
    GLGetWindowList(&count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(CountingWindow::destroyed.load(), constructed);
    EXPECT_LE(CountingWindow::created.load(), constructed);
}
