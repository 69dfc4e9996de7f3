/*
 * Drives and observes the browser host from outside, through the X server and /proc. HostWindow
 * makes the main window and points the host's static settings at the built helper, and ResultLog
 * carries results from host threads to the waiting test. Pixel checks and saved pictures both go
 * through ScreenshotOf, which reads the root window, so the test window has to be on top and
 * wholly on the screen. The process functions read /proc afresh at each call, so their answers are
 * snapshots that can be out of date at once.
 */
#include "tests/web/WebTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace webtest {

namespace {

// A known place away from (0, 0), where windows are made.
constexpr int kPlaceX = 560, kPlaceY = 100;

// The header keeps connections as void* so that tests including it do not get Xlib's macros; the
// real type comes back here.
Display* Dpy(void* display) { return static_cast<Display*>(display); }

// Gives 0 when the process has already ended: the file does not open and the loop never runs. atoi
// skips the tab that follows "PPid:".
int ParentOf(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 5, "PPid:") == 0)
            return std::atoi(line.c_str() + 5);
    }
    return 0;
}

std::vector<int> AllPids()
{
    std::vector<int> pids;
    DIR* proc = opendir("/proc");
    if (!proc)
        return pids;
    while (dirent* entry = readdir(proc)) {
        // atoi gives 0 for names that are not numbers, such as "self" or "meminfo", so the test
        // below keeps only process folders.
        const int pid = std::atoi(entry->d_name);
        if (pid > 0)
            pids.push_back(pid);
    }
    closedir(proc);
    return pids;
}

}  // namespace

// The text is copied under the lock, so the log does not depend on the caller's buffer afterwards.
// The lock is released before the notify, so the woken test thread need not wait for it.
void ResultLog::Callback(int result, const char* text, void* user)
{
    auto* log = static_cast<ResultLog*>(user);
    {
        std::lock_guard<std::mutex> guard(log->m_lock);
        log->m_results.push_back({result, text != nullptr, text ? text : ""});
    }
    log->m_changed.notify_all();
}

Result ResultLog::First(int ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The condition is tested before sleeping, so a result that came earlier returns at once. The
    // result stays in the log, and another call gives the same one.
    m_changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return !m_results.empty(); });
    return m_results.empty() ? Result() : m_results.front();
}

void ResultLog::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_results.clear();
}

std::vector<Result> ResultLog::All()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_results;
}

HostWindow::HostWindow(int width, int height)
{
    MainWindowConfig config;
    config.title = "web host test";
    config.windowClass = "zvclient";
    config.width = width;
    config.height = height;
    m_window.Create(config);
    m_display = XOpenDisplay(nullptr);
    if (m_display) {
        XMoveWindow(Dpy(m_display), Id(), kPlaceX, kPlaceY);
        // XSync returns only when the server has handled the move, so later screenshots find the
        // window in its new place.
        XSync(Dpy(m_display), False);
    }
    // These settings belong to the class, not to one host, so each new HostWindow also undoes what
    // an earlier test changed, such as a short timeout.
    VWebHost::SetHelperPath(ZV_BIN_DIR "/zvweb");
    VWebHost::SetDataFolder(ZV_DATA_DIR "/");
    VWebHost::SetLoadTimeout(kWebLoadTimeoutMs);
}

HostWindow::~HostWindow()
{
    // First, while the window whose id the hosts were given still exists.
    VWebHost::Shutdown();
    if (m_display)
        XCloseDisplay(Dpy(m_display));
    m_window.Destroy();
}

XConnection::XConnection() : m_display(XOpenDisplay(nullptr)) {}

XConnection::~XConnection()
{
    if (m_display)
        XCloseDisplay(Dpy(m_display));
}

void XConnection::Move(unsigned long window, int x, int y)
{
    if (!m_display)
        return;
    XMoveWindow(Dpy(m_display), window, x, y);
    XSync(Dpy(m_display), False);
}

void XConnection::MovePointerAway()
{
    Display* dpy = Dpy(m_display);
    if (!dpy)
        return;
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), 0, DisplayHeight(dpy, DefaultScreen(dpy)) - 1,
                         CurrentTime);
    XSync(dpy, False);
}

void XConnection::Click(unsigned long window, int x, int y)
{
    Display* dpy = Dpy(m_display);
    if (!dpy)
        return;
    Window child = 0;
    int rootX = 0, rootY = 0;
    // XTest moves the pointer in screen coordinates, so the point is first translated from the
    // window's own.
    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
}

unsigned long XConnection::FocusWindow() const
{
    Display* dpy = Dpy(m_display);
    if (!dpy)
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus;
}

void XConnection::Type(const std::string& letters)
{
    Display* dpy = Dpy(m_display);
    if (!dpy)
        return;
    for (char letter : letters) {
        // For a lower-case letter the keysym's name is the letter itself, as in "a". No Shift is
        // pressed, so a capital would not be typed as one.
        const char name[2] = {letter, 0};
        const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(name));
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    }
    XSync(dpy, False);
}

zvtest::Image ScreenshotOf(void* display, unsigned long window, int width, int height)
{
    zvtest::Image image;
    Display* dpy = Dpy(display);
    if (!dpy)
        return image;
    // The picture is read from the root window, so a window lying on top would show up in it. The
    // sync makes sure the raise is done before the pixels are read.
    XRaiseWindow(dpy, window);
    XSync(dpy, False);
    // From the root window: a child of another depth keeps its pixels there.
    Window root = DefaultRootWindow(dpy), child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(dpy, window, root, 0, 0, &x, &y, &child);
    // The area must lie wholly on the screen, or the X request fails. A 480 x 800 window at (560,
    // 100) thus needs a screen of at least 1040 x 900.
    XImage* shot = XGetImage(dpy, root, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!shot)
        return image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const unsigned long pixel = XGetPixel(shot, col, row);
            // Rows are stored bottom first: at height 480, X row 0 goes to image row 479.
            // HostWindow::Pixel turns this round again, so the two must change together.
            uint8_t* out = &image.rgba[(size_t(height - 1 - row) * size_t(width) + size_t(col)) * 4];
            // The shifts fit a visual with masks 0xff0000, 0xff00 and 0xff: the pixel 0x3366cc
            // gives 0x33, 0x66 and 0xcc.
            out[0] = uint8_t((pixel & shot->red_mask) >> 16);
            out[1] = uint8_t((pixel & shot->green_mask) >> 8);
            out[2] = uint8_t(pixel & shot->blue_mask);
            out[3] = 255;
        }
    }
    XDestroyImage(shot);
    return image;
}

zvtest::Image HostWindow::Screenshot() const
{
    return ScreenshotOf(m_display, Id(), m_window.Width(), m_window.Height());
}

// Takes y from the top, as X does, and a whole new screenshot for each call. A failed screenshot
// has size 0 x 0, so each point counts as outside and gives the default colour.
zvtest::Rgba HostWindow::Pixel(int x, int y) const
{
    const zvtest::Image image = Screenshot();
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return zvtest::Rgba();
    return image.At(x, image.height - 1 - y);
}

void HostWindow::Save(const std::string& name) const
{
    std::filesystem::create_directories("screenshots");
    zvtest::WritePng("screenshots/" + name + ".png", Screenshot());
}

int HostWindow::HelperTopLevelCount() const
{
    Display* dpy = Dpy(m_display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Lists only the root's direct children, so page windows inside the main window are not
    // counted.
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return 0;
    int mapped = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        XClassHint hint = {};
        // Windows of other programs can be unmapped or carry no class hint; those are passed over
        // before hint is read.
        if (!XGetWindowAttributes(dpy, children[i], &attributes) || attributes.map_state != IsViewable ||
            !XGetClassHint(dpy, children[i], &hint))
            continue;
        if (hint.res_name && std::string(hint.res_name) == "zvweb")
            ++mapped;
        // Xlib allocates both strings anew for each window, and the caller has to free them.
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
    }
    if (children)
        XFree(children);
    return mapped;
}

// Walks down from pid, with each child found becoming a parent to search for. If 10 started 11 and
// 11 started 12, then Descendants(10) holds 11 and 12 but not 10 itself. Processes started after
// the pid list was read are not seen.
std::vector<int> Descendants(int pid)
{
    std::vector<int> found;
    const std::vector<int> pids = AllPids();
    std::vector<int> frontier = {pid};
    while (!frontier.empty()) {
        const int parent = frontier.back();
        frontier.pop_back();
        for (int candidate : pids) {
            if (ParentOf(candidate) == parent) {
                found.push_back(candidate);
                frontier.push_back(candidate);
            }
        }
    }
    return found;
}

bool ProcessAlive(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // A process that has ended but was not yet reaped keeps its /proc entry with state Z, so a
        // readable file alone does not mean that it is alive.
        if (line.compare(0, 6, "State:") == 0)
            return line.find('Z') == std::string::npos;
    }
    return false;
}

std::vector<std::string> OpenFiles(int pid)
{
    std::vector<std::string> files;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ignored;
    // With the error code, a process that is gone or may not be read gives an empty list instead
    // of an exception. Entries look like "3 -> /path".
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        files.push_back(name + " -> " + std::filesystem::read_symlink(entry.path(), ignored).string());
    }
    return files;
}

bool HasGtk()
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libgtk") != std::string::npos ||
           text.str().find("libwebkit") != std::string::npos;
}

// Takes edges, not a size: Rect(40, 100, 280, 300) is 240 wide and 200 high.
VWebRect Rect(int left, int top, int right, int bottom)
{
    VWebRect rect;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return rect;
}

}  // namespace webtest
