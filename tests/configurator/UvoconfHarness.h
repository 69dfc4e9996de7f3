#pragma once
// What the configurator's run tests do from outside: start uvoconf as a child
// process in a folder of its own, find its windows on the X server, click and
// type through XTest as a user would, send a window manager's close and save
// a window's picture as a PNG. No window manager runs under Xvfb, so the
// keyboard follows the pointer: a test moves the pointer into a window before
// typing into it. Tests that use it run on an X server of their own
// (OWN_DISPLAY).

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace uvoconftest {

// Polls cond every few milliseconds until it holds or timeout passes; true
// when it held.
bool WaitUntil(const std::function<bool()>& cond,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

// uvoconf as a child process in work_dir. The environment is exactly env
// plus what the X server and the sanitizers need from the test's own (an
// empty value in env leaves the variable out). A non-zero file_size_limit
// becomes RLIMIT_FSIZE with SIGXFSZ ignored, so writes beyond it fail instead
// of killing the process; a non-empty stderr_file receives standard error.
class UvoconfProcess {
public:
    UvoconfProcess(const std::string& work_dir, std::map<std::string, std::string> env,
                   size_t file_size_limit = 0, const std::string& stderr_file = "");
    ~UvoconfProcess();  // kills a child still running (only this one, by pid)
    UvoconfProcess(const UvoconfProcess&) = delete;
    UvoconfProcess& operator=(const UvoconfProcess&) = delete;

    bool Running();
    // Waits for the exit; the exit status, or -1 when it did not end in time
    // or ended by a signal.
    int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    pid_t m_pid = -1;
    int m_status = -1;
    bool m_done = false;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The desktop side: a second X connection.
class Desktop {
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Display* Dpy() const { return m_dpy; }
    int ScreenWidth() const;
    int ScreenHeight() const;
    // A viewable top-level window with this title, or 0.
    Window Find(const std::string& title);
    Rect Geometry(Window window);
    // min and max size of WM_NORMAL_HINTS; false when they are not set.
    bool SizeHints(Window window, int* min_w, int* min_h, int* max_w, int* max_h);

    // Pointer to (x, y) inside window.
    void MoveInto(Window window, int x, int y);
    void Click(Window window, int x, int y);
    void Type(const std::string& ascii);  // digits only
    void Tap(KeySym keysym);
    // A window manager's close (WM_DELETE_WINDOW).
    void SendClose(Window window);

    // The window's pixels as 0xRRGGBB, row by row.
    std::vector<uint32_t> Shot(Window window, Rect* size);
    uint32_t Pixel(Window window, int x, int y);
    // Writes the window's picture to path (folders made); false on failure.
    bool SavePng(Window window, const std::string& path);

private:
    Display* m_dpy = nullptr;
};

}  // namespace uvoconftest
