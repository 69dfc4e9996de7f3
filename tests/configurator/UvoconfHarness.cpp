/*
 * Starts a program with a controlled environment and drives its windows over a separate X
 * connection. UvoconfProcess forks, executes and reaps the child, keeping its status once it has
 * ended. Desktop turns a title into a window id with Find, and that id is what its geometry, input
 * and picture methods take. Neither side signals the other, so callers poll through WaitUntil, for
 * a window to appear or for the exit. Input is synchronised with the X server, which does not mean
 * that the child has handled it yet.
 */
#include "tests/configurator/UvoconfHarness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "base/VSystem.h"

namespace uvoconftest {

// Tests cond before the clock, so even a zero timeout gives it one try, and a sleep that overruns
// the deadline is followed by one more. The steady clock keeps changes of the system time out of
// the wait.
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ---- the child ----

namespace {

// What the child needs from the test's own environment: the X server and the
// sanitizers' settings (leaks of GTK's libraries have a file of their own).
std::vector<std::string> ChildEnvironment(std::map<std::string, std::string> env) {
    // The caller's entries win, even empty ones: DISPLAY given as "" is not replaced here and is
    // dropped when the lines are built.
    for (const char* name : {"DISPLAY", "XAUTHORITY", "PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* value = std::getenv(name);
        if (value && !env.count(name))
            env[name] = value;
    }
    // emplace leaves an existing key alone, so these are defaults that a test can override.
    env.emplace("LSAN_OPTIONS", "suppressions=" ZV_UVOCONF_LSAN_SUPP ":print_suppressions=0");
    env.emplace("NO_AT_BRIDGE", "1");
    env.emplace("GDK_BACKEND", "x11");
    env.emplace("GSETTINGS_BACKEND", "memory");
    env.emplace("LANG", "C.UTF-8");
    std::vector<std::string> lines;
    for (const auto& [name, value] : env)
        if (!value.empty())
            lines.push_back(name + "=" + value);
    return lines;
}

}  // namespace

// Only a failed fork throws. Later failures happen in the child and show up as its exit status:
// 125 for the stderr file, 126 for the working folder, 127 for the exec.
UvoconfProcess::UvoconfProcess(const std::string& work_dir, std::map<std::string, std::string> env,
                               size_t file_size_limit, const std::string& stderr_file) {
    // Built before the fork, because allocating memory is not allowed in the child. envp points
    // into these strings, so they must stay unchanged until execve.
    const std::vector<std::string> lines = ChildEnvironment(std::move(env));
    std::vector<char*> envp;
    for (const std::string& line : lines)
        envp.push_back(const_cast<char*>(line.c_str()));
    envp.push_back(nullptr);
    const std::string program = ZV_BIN_DIR "/uvoconf";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (file_size_limit) {
            signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
            rlimit limit {};
            // Lowering the hard limit too keeps an unprivileged child from raising it again.
            limit.rlim_cur = limit.rlim_max = file_size_limit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (!stderr_file.empty()) {
            // Opened before chdir, so a relative path counts from the test's folder, not from
            // work_dir.
            const int fd = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 2) < 0)
                _exit(125);
        }
        if (chdir(work_dir.c_str()) != 0)
            _exit(126);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
}

UvoconfProcess::~UvoconfProcess() {
    // Once the child is reaped its pid may belong to another process, so m_done must prevent the
    // kill. The blocking waitpid leaves no zombie.
    if (m_pid > 0 && !m_done) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool UvoconfProcess::Running() {
    if (m_done)
        return false;
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs. It hands out the pid just once, so the
    // result is stored and later calls answer from m_done.
    if (waitpid(m_pid, &status, WNOHANG) != m_pid)
        return true;
    m_done = true;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

int UvoconfProcess::WaitExit(std::chrono::milliseconds timeout) {
    if (!WaitUntil([&] { return !Running(); }, timeout))
        return -1;
    return m_status;
}

// ---- the desktop ----

Desktop::Desktop() : m_dpy(XOpenDisplay(nullptr)) {
    if (!m_dpy)
        throw std::runtime_error("no X display");
    // No window manager: the keyboard goes to the window under the pointer.
    XSetInputFocus(m_dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    // Waits until the server has handled the focus change, before any key is sent.
    XSync(m_dpy, False);
}

Desktop::~Desktop() { XCloseDisplay(m_dpy); }

int Desktop::ScreenWidth() const { return DisplayWidth(m_dpy, DefaultScreen(m_dpy)); }
int Desktop::ScreenHeight() const { return DisplayHeight(m_dpy, DefaultScreen(m_dpy)); }

namespace {

std::string Title(Display* dpy, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so up to 4096 bytes of title are read. A window without the
    // property gives an empty title.
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

}  // namespace

Window Desktop::Find(const std::string& title) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Windows may go while they are looked at: errors are ignored.
    auto* old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window found = 0;
    // Looks at direct children of the root only, which suffices while no window manager wraps
    // windows in frames.
    if (XQueryTree(m_dpy, DefaultRootWindow(m_dpy), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attrs {};
            if (XGetWindowAttributes(m_dpy, children[i], &attrs) && attrs.map_state == IsViewable &&
                Title(m_dpy, children[i]) == title)
                found = children[i];
        }
        XFree(children);
    }
    // Errors arrive late; this collects those still on their way before the old handler returns.
    XSync(m_dpy, False);
    XSetErrorHandler(old);
    return found;
}

Rect Desktop::Geometry(Window window) {
    XWindowAttributes attrs {};
    XGetWindowAttributes(m_dpy, window, &attrs);
    Rect r;
    Window child = 0;
    // The position in attrs is relative to the parent, so the window's origin is translated to
    // root coordinates instead.
    XTranslateCoordinates(m_dpy, window, DefaultRootWindow(m_dpy), 0, 0, &r.x, &r.y, &child);
    r.width = attrs.width;
    r.height = attrs.height;
    return r;
}

bool Desktop::SizeHints(Window window, int* min_w, int* min_h, int* max_w, int* max_h) {
    XSizeHints hints {};
    long supplied = 0;
    if (!XGetWMNormalHints(m_dpy, window, &hints, &supplied))
        return false;
    // Both limits must be present; otherwise the outputs stay untouched.
    if (!(hints.flags & PMinSize) || !(hints.flags & PMaxSize))
        return false;
    *min_w = hints.min_width;
    *min_h = hints.min_height;
    *max_w = hints.max_width;
    *max_h = hints.max_height;
    return true;
}

void Desktop::MoveInto(Window window, int x, int y) {
    const Rect r = Geometry(window);
    // XTest takes screen positions: (10, 20) in a window at (300, 200) becomes (310, 220).
    XTestFakeMotionEvent(m_dpy, DefaultScreen(m_dpy), r.x + x, r.y + y, CurrentTime);
    XSync(m_dpy, False);
}

void Desktop::Click(Window window, int x, int y) {
    // Button events carry no position of their own; they land where the pointer is.
    MoveInto(window, x, y);
    XTestFakeButtonEvent(m_dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_dpy, 1, False, CurrentTime);
    XSync(m_dpy, False);
}

void Desktop::Tap(KeySym keysym) {
    // XTest presses physical keys, so the keysym is mapped to a keycode. No modifier is held, so a
    // symbol that needs Shift would come out as its unshifted one.
    const KeyCode code = XKeysymToKeycode(m_dpy, keysym);
    XTestFakeKeyEvent(m_dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(m_dpy, code, False, CurrentTime);
    XSync(m_dpy, False);
}

void Desktop::Type(const std::string& ascii) {
    for (const char c : ascii)
        Tap(XK_0 + (c - '0'));
}

void Desktop::SendClose(Window window) {
    XEvent ev {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(m_dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    XSendEvent(m_dpy, window, False, NoEventMask, &ev);
    XFlush(m_dpy);
}

// Pixel (x, y) is at index y * width + x, with the width from size. When no image can be had the
// result is empty, though size is still filled.
std::vector<uint32_t> Desktop::Shot(Window window, Rect* size) {
    const Rect r = Geometry(window);
    *size = r;
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(m_dpy, window, 0, 0, unsigned(r.width), unsigned(r.height), AllPlanes,
                              ZPixmap);
    if (!image)
        return pixels;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// Fetches a single pixel, which keeps polling cheap. A failure returns 0, the same as black, so a
// wait for a light colour just goes on.
uint32_t Desktop::Pixel(Window window, int x, int y) {
    XImage* image = XGetImage(m_dpy, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool Desktop::SavePng(Window window, const std::string& path) {
    Rect r;
    const std::vector<uint32_t> pixels = Shot(window, &r);
    if (pixels.empty() || !VSystem::MakeDirChain(VSystem::FolderPart(path)))
        return false;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(r.width);
    image.height = png_uint_32(r.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb;
    for (const uint32_t p : pixels) {
        // PNG_FORMAT_RGB wants the bytes in red, green, blue order: 0x123456 becomes 0x12, 0x34,
        // 0x56.
        rgb.push_back(uint8_t(p >> 16));
        rgb.push_back(uint8_t(p >> 8));
        rgb.push_back(uint8_t(p));
    }
    // A row stride of 0 means rows without padding, as they were pushed above.
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace uvoconftest
