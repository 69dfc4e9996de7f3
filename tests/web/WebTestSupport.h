#pragma once
// Support for browser host tests under Xvfb: a main window to hold the pages,
// screenshots of it by XGetImage (the page is no part of any OpenGL buffer),
// a recorder of host results, and a look at a helper's processes.
//
// Threads: ResultLog is fed on host threads and read on the test's thread
// (m_lock guards the results); the rest is the test thread's.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "framework/web/VWebHost.h"
#include "platform/MainWindow.h"
#include "tests/support/GLTestContext.h"

namespace webtest {

// Polls every 10 ms until done() or ms passed; gives done().
template <typename Done>
bool WaitFor(Done done, int ms);

struct Result {
    int result = 0;
    bool has_text = false;
    std::string text;
};

class ResultLog {
public:
    static void Callback(int result, const char* text, void* user);
    // The first result, waiting at most ms; result 0 when none came.
    Result First(int ms);
    std::vector<Result> All();
    void Clear();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Result> m_results;
};

// The client's main window, 320 x 480 unless told, placed away from where
// other tests map theirs and raised before each screenshot, with the host
// settings pointed at the built helper and data folder.
class HostWindow {
public:
    explicit HostWindow(int width = 320, int height = 480);
    ~HostWindow();
    unsigned long Id() const { return m_window.NativeWindow(); }
    // The window's pixels as X shows them, page windows included.
    zvtest::Image Screenshot() const;
    zvtest::Rgba Pixel(int x, int y) const;
    // Saves a screenshot as "screenshots/<name>.png" under the working folder.
    void Save(const std::string& name) const;
    // Mapped top-level windows of the helper program (WM_CLASS "zvweb").
    int HelperTopLevelCount() const;

private:
    MainWindow m_window;
    void* m_display = nullptr;  // a connection of the test's own
};

// An X connection of the test's own, for tests that must not see Xlib's
// macros.
class XConnection {
public:
    XConnection();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    void* Get() const { return m_display; }
    // Moves a top-level window and waits until the server did.
    void Move(unsigned long window, int x, int y);
    // Through XTest, as the user: a left click at (x, y) of window, and
    // typing lower-case letters.
    void Click(unsigned long window, int x, int y);
    void Type(const std::string& letters);
    // The window that holds the keyboard (the X input focus), 0 without one.
    unsigned long FocusWindow() const;
    // The pointer to the screen's bottom-left corner, off every page: a page
    // under the pointer paints again on hover, which hides a missed paint.
    void MovePointerAway();

private:
    void* m_display = nullptr;
};

// The pixels of window (width x height) as X shows them, its child windows
// included, read from the root window after raising it; display is an open
// X connection.
zvtest::Image ScreenshotOf(void* display, unsigned long window, int width, int height);

// Every process below pid (its WebKit processes).
std::vector<int> Descendants(int pid);
bool ProcessAlive(int pid);
// The open file descriptors of pid, as their link targets.
std::vector<std::string> OpenFiles(int pid);
// Whether this process has GTK loaded.
bool HasGtk();

VWebRect Rect(int left, int top, int right, int bottom);

template <typename Done>
bool WaitFor(Done done, int ms)
{
    for (int waited = 0; waited < ms && !done(); waited += 10)
        VThread::SleepMs(10);
    return done();
}

}  // namespace webtest
