#include "framework/web/VWebHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/VSystem.h"
#include "framework/web/WebAddressAllowed.h"

extern char** environ;

std::atomic<int> g_web_host_count{0};

namespace {

// A result line longer than this is no line of the helper's: dropped.
constexpr size_t kMaxLine = 4096;
constexpr int kTermWaitMs = 1000;
constexpr int kShutdownWaitMs = 3000;
constexpr int kPollStepMs = 10;

struct HostCallback {
    VWebHostCallback fn = nullptr;
    void* user = nullptr;
};

// Guards the lists, the callback for later hosts and every host's m_ended.
std::mutex g_web_host_lock;
std::condition_variable g_web_host_ended;
std::vector<VWebHost*> g_web_host;   // live: created, not destroyed
std::vector<VWebHost*> g_web_host_ending;  // destroyed, their thread still ending the helper
HostCallback g_web_host_callback;

std::mutex g_settings_lock;  // guards the three settings below
std::string g_helper_path;
std::string g_data_folder;
int g_load_timeout_ms = kWebLoadTimeoutMs;

std::string HelperPath()
{
    std::lock_guard<std::mutex> guard(g_settings_lock);
    if (!g_helper_path.empty())
        return g_helper_path;
    return VSystem::FolderPart(VSystem::ModuleFileName()) + "/zvweb";
}

std::string DataFolder()
{
    std::lock_guard<std::mutex> guard(g_settings_lock);
    return g_data_folder.empty() ? VSystem::DataFolder() : g_data_folder;
}

// The reasons the helper may give; anything else reads as none.
const char* KnownReason(const std::string& reason)
{
    static const char* const kReasons[] = {"connection refused", "host not found",
                                           "certificate refused", "address refused",
                                           "page crashed"};
    for (const char* known : kReasons) {
        if (reason == known)
            return known;
    }
    return nullptr;
}

// The HTTP status of a "loaded STATUS" line (0 to 999; 0 for a file page),
// -1 for any other line.
int ParseStatus(const std::string& line)
{
    static const std::string kLoaded = "loaded ";
    if (line.compare(0, kLoaded.size(), kLoaded) != 0)
        return -1;
    const std::string digits = line.substr(kLoaded.size());
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(digits.c_str());
}

int LoadTimeout()
{
    std::lock_guard<std::mutex> guard(g_settings_lock);
    return g_load_timeout_ms;
}

VWebRect Intersect(const VWebRect& a, const VWebRect& b)
{
    VWebRect r;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    r.right = std::min(a.right, b.right);
    r.bottom = std::min(a.bottom, b.bottom);
    return r.IsEmpty() ? VWebRect() : r;
}

// The parts of shown that no rectangle of covered covers, disjoint: a cut
// splits each part it meets into the bands above and below it and the
// pieces left and right of it.
std::vector<VWebRect> Uncovered(const VWebRect& shown, const std::vector<VWebRect>& covered)
{
    std::vector<VWebRect> parts;
    if (!shown.IsEmpty())
        parts.push_back(shown);
    for (const VWebRect& cut : covered) {
        std::vector<VWebRect> left;
        for (const VWebRect& part : parts) {
            const VWebRect c = Intersect(part, cut);
            if (c.IsEmpty()) {
                left.push_back(part);
                continue;
            }
            const VWebRect pieces[] = {{part.left, part.top, part.right, c.top},
                                       {part.left, c.bottom, part.right, part.bottom},
                                       {part.left, c.top, c.left, c.bottom},
                                       {c.right, c.top, part.right, c.bottom}};
            for (const VWebRect& piece : pieces) {
                if (!piece.IsEmpty())
                    left.push_back(piece);
            }
        }
        parts.swap(left);
    }
    return parts;
}

// The window's shape for parts of visible: none while nothing is cut out.
std::vector<XChildWindow::Part> ShapeOf(const std::vector<VWebRect>& parts, const VWebRect& visible)
{
    std::vector<XChildWindow::Part> shape;
    if (parts.size() == 1 && parts[0] == visible)
        return shape;
    for (const VWebRect& part : parts)
        shape.push_back({part.left - visible.left, part.top - visible.top, part.Width(), part.Height()});
    return shape;
}

bool ProcessEnded(pid_t pid, int wait_ms)
{
    for (int waited = 0;; waited += kPollStepMs) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return true;
        if (waited >= wait_ms)
            return false;
        usleep(kPollStepMs * 1000);
    }
}

}  // namespace

bool VWebRect::operator==(const VWebRect& other) const
{
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
}

VWebHost* VWebHost::Create(unsigned long parent, const VWebRect* rect, unsigned char size_to_fit,
                           unsigned char rotate, const char* url)
{
    HostCallback callback;
    {
        std::lock_guard<std::mutex> guard(g_web_host_lock);
        callback = g_web_host_callback;
    }
    return Create(parent, rect, size_to_fit, rotate, url, callback.fn, callback.user);
}

VWebHost* VWebHost::Create(unsigned long parent, const VWebRect* rect, unsigned char, unsigned char,
                           const char* url, VWebHostCallback fn, void* user)
{
    ReapEnded();
    VWebHost* host = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_web_host_lock);
        if (g_web_host.size() + g_web_host_ending.size() >= static_cast<size_t>(kMaxWebHosts))
            return nullptr;
        host = new VWebHost(parent, rect, url);
        g_web_host.push_back(host);
    }
    host->SetCallback(fn, user);
    if (!host->m_url.empty() && !host->m_thread.Start()) {
        // No thread: the host stays idle and reports its failure at once.
        host->Report(-1, nullptr);
        host->m_url.clear();
    }
    return host;
}

void VWebHost::Destroy(VWebHost* host)
{
    {
        std::lock_guard<std::mutex> guard(g_web_host_lock);
        auto it = std::find(g_web_host.begin(), g_web_host.end(), host);
        if (it == g_web_host.end())
            return;
        g_web_host.erase(it);
    }
    host->SetCallback(nullptr, nullptr);
    // Stop first: a load that finishes meanwhile then never maps the page.
    host->RequestStop();
    host->Hide();
    {
        std::lock_guard<std::mutex> guard(g_web_host_lock);
        if (host->m_thread.IsRunning() && !host->m_ended) {
            g_web_host_ending.push_back(host);
            return;
        }
    }
    delete host;
}

void VWebHost::SetGlobalCallback(VWebHostCallback fn, void* user)
{
    std::lock_guard<std::mutex> guard(g_web_host_lock);
    g_web_host_callback.fn = fn;
    g_web_host_callback.user = user;
}

void VWebHost::Init() {}

void VWebHost::SetRotation(VWebHost*, int) {}

void VWebHost::Shutdown()
{
    for (;;) {
        VWebHost* host = nullptr;
        {
            std::lock_guard<std::mutex> guard(g_web_host_lock);
            if (g_web_host.empty())
                break;
            host = g_web_host.back();
        }
        Destroy(host);
    }
    {
        std::unique_lock<std::mutex> guard(g_web_host_lock);
        g_web_host_ended.wait_for(guard, std::chrono::milliseconds(kShutdownWaitMs), [] {
            return std::all_of(g_web_host_ending.begin(), g_web_host_ending.end(),
                               [](VWebHost* host) { return host->m_ended; });
        });
    }
    ReapEnded();
}

int VWebHost::Count()
{
    ReapEnded();
    std::lock_guard<std::mutex> guard(g_web_host_lock);
    return static_cast<int>(g_web_host.size() + g_web_host_ending.size());
}

std::string VWebHost::DemoAddress()
{
    return "file://" + VSystem::WithBackslash(DataFolder()) + "web/demo.html";
}

void VWebHost::SetHelperPath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_settings_lock);
    g_helper_path = path;
}

void VWebHost::SetDataFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(g_settings_lock);
    g_data_folder = folder;
}

void VWebHost::SetLoadTimeout(int ms)
{
    std::lock_guard<std::mutex> guard(g_settings_lock);
    g_load_timeout_ms = ms;
}

// Deletes the destroyed hosts whose thread has ended.
void VWebHost::ReapEnded()
{
    std::vector<VWebHost*> ended;
    {
        std::lock_guard<std::mutex> guard(g_web_host_lock);
        auto split = std::stable_partition(g_web_host_ending.begin(), g_web_host_ending.end(),
                                           [](VWebHost* host) { return !host->m_ended; });
        ended.assign(split, g_web_host_ending.end());
        g_web_host_ending.erase(split, g_web_host_ending.end());
    }
    for (VWebHost* host : ended)
        delete host;
}

VWebHost::VWebHost(unsigned long parent, const VWebRect* rect, const char* url)
{
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!parent || !rect || rect->IsEmpty() || !url || !*url)
        return;
    ++g_web_host_count;
    m_parent = parent;
    m_rect = *rect;
    m_visible = *rect;
    m_parts = {*rect};
    m_url = url;
    m_thread.SetEntry(ThreadMain, this);
}

VWebHost::~VWebHost()
{
    m_thread.Stop();
    m_inner.Destroy();
    m_outer.Destroy();
    if (m_pipe >= 0)
        close(m_pipe);
    if (m_wake >= 0)
        close(m_wake);
}

void VWebHost::SetCallback(VWebHostCallback fn, void* user)
{
    std::lock_guard<std::recursive_mutex> guard(m_callback_lock);
    m_callback = fn;
    m_user = user;
}

void VWebHost::Place(const VWebRect& full, const VWebRect& visible,
                     const std::vector<VWebRect>& covered)
{
    std::lock_guard<std::mutex> guard(m_place_lock);
    if (full.IsEmpty())
        return;
    const bool resized = full.Width() != m_rect.Width() || full.Height() != m_rect.Height();
    m_rect = full;
    m_visible = Intersect(full, visible);
    m_parts = Uncovered(m_visible, covered);
    if (resized)
        SendLine("size " + std::to_string(full.Width()) + " " + std::to_string(full.Height()));
    Apply();
}

// Puts the windows where m_rect, m_visible and m_parts say, and shows a page
// that has loaded while a part of it is uncovered (m_place_lock held).
void VWebHost::Apply()
{
    if (m_parts.empty()) {
        m_outer.Unmap();
        m_shown = false;
        return;
    }
    m_outer.MoveResize(m_visible.left, m_visible.top, m_visible.Width(), m_visible.Height());
    m_inner.MoveResize(m_rect.left - m_visible.left, m_rect.top - m_visible.top, m_rect.Width(),
                       m_rect.Height());
    // A server that cannot cut the covered parts out: the page hides whole
    // rather than lie over the windows above it.
    if (!m_outer.SetShape(ShapeOf(m_parts, m_visible))) {
        m_outer.Unmap();
        m_shown = false;
        return;
    }
    if (!m_loaded || m_stopping)
        return;
    m_outer.Map();
    m_shown = true;
    // The server only exposes the part that came into view, and WebKit
    // paints an exposed part from its last frame unreliably: the whole page
    // is drawn again, now that the server applied the new place.
    SendLine("redraw");
}

void VWebHost::ThreadMain(VThread*, void* user)
{
    static_cast<VWebHost*>(user)->Run();
}

void VWebHost::Run()
{
    if (!WebAddressAllowed(m_url.c_str(), DataFolder())) {
        Report(-1, "Invalid URL");
    } else if (!MakeWindows() || !StartHelper()) {
        Report(-1, nullptr);
    } else {
        SendLine("load " + m_url);
        if (AwaitLoad())
            WaitWhileShown();
    }
    EndHelper();
    m_inner.Destroy();
    m_outer.Destroy();
    std::lock_guard<std::mutex> guard(g_web_host_lock);
    m_ended = true;
    g_web_host_ended.notify_all();
}

// Reports the load's outcome; true when the page shows.
bool VWebHost::AwaitLoad()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LoadTimeout());
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const Outcome outcome = ReadLine(&line, std::max<int>(0, static_cast<int>(left.count())));
        if (outcome == Outcome::kStop)
            return false;
        if (outcome == Outcome::kTimeout) {
            Report(-1, "timed out");
            return false;
        }
        if (outcome == Outcome::kEnded) {
            Report(-1, "browser ended");
            return false;
        }
        if (line.compare(0, 7, "failed ") == 0 || line == "failed") {
            Report(-1, KnownReason(line.size() > 7 ? line.substr(7) : std::string()));
            return false;
        }
        const int status = ParseStatus(line);
        if (status < 0)
            continue;  // not a line of this protocol
        if (status >= 400) {
            Report(-1, std::to_string(status).c_str());
            return false;
        }
        Show();
        Report(1, nullptr);
        return true;
    }
}

// Keeps the page until the host is destroyed or the helper ends.
void VWebHost::WaitWhileShown()
{
    std::string line;
    for (;;) {
        const Outcome outcome = ReadLine(&line, -1);
        if (outcome == Outcome::kStop)
            return;
        if (outcome == Outcome::kEnded) {
            Hide();
            Report(-1, "browser ended");
            return;
        }
    }
}

bool VWebHost::MakeWindows()
{
    std::lock_guard<std::mutex> guard(m_place_lock);
    const VWebRect shown = m_visible.IsEmpty() ? m_rect : m_visible;
    if (!m_outer.Create("", m_parent, shown.left, shown.top, shown.Width(), shown.Height()) ||
        !m_inner.Create("", m_outer.Id(), m_rect.left - shown.left, m_rect.top - shown.top,
                        m_rect.Width(), m_rect.Height()))
        return false;
    m_inner.Map();
    // The place given before the windows existed, with its shape.
    Apply();
    return true;
}

bool VWebHost::StartHelper()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    // dup2 onto the same number would leave close-on-exec set.
    if (ends[1] == 3) {
        const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, 4);
        close(ends[1]);
        ends[1] = moved;
    }
    // The lock keeps a Place between reading the size and publishing the
    // pipe from being lost: it lands in argv or is sent as "size".
    std::lock_guard<std::mutex> guard(m_place_lock);
    const std::string helper = HelperPath();
    const std::string window = std::to_string(m_inner.Id());
    const std::string width = std::to_string(m_rect.Width());
    const std::string height = std::to_string(m_rect.Height());
    const std::string data = DataFolder();
    char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(window.c_str()),
                    const_cast<char*>(width.c_str()), const_cast<char*>(height.c_str()),
                    const_cast<char*>(data.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    // Only 0-2 and the pipe: no socket, file or X connection of the client.
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own, so that its WebKit processes end with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = ends[1] < 0 ? -1 : posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (ends[1] >= 0)
        close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return false;
    }
    m_pipe = ends[0];
    m_pid = pid;
    return true;
}

// SIGTERM, then SIGKILL after kTermWaitMs; the helper's group is killed while
// its unreaped helper still holds the group id, so the id cannot be another's.
void VWebHost::EndHelper()
{
    const pid_t pid = m_pid.load();
    if (pid <= 0)
        return;
    SendLine("quit");
    kill(pid, SIGTERM);
    if (!ProcessEnded(pid, kTermWaitMs)) {
        kill(pid, SIGKILL);
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    m_pid = 0;
}

VWebHost::Outcome VWebHost::ReadLine(std::string* line, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const size_t end = m_input.find('\n');
        if (end != std::string::npos) {
            const bool dropped = m_skipping || end > kMaxLine;
            m_skipping = false;
            *line = m_input.substr(0, end);
            m_input.erase(0, end + 1);
            if (!dropped)
                return Outcome::kLine;
            continue;
        }
        if (m_input.size() > kMaxLine) {
            m_input.clear();
            m_skipping = true;
        }
        if (m_stopping)
            return Outcome::kStop;
        int wait = -1;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return Outcome::kTimeout;
            wait = static_cast<int>(left.count());
        }
        pollfd fds[2] = {{m_pipe, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (poll(fds, 2, wait) < 0)
            continue;
        if (fds[1].revents)
            return Outcome::kStop;
        if (!fds[0].revents)
            continue;
        char buffer[kMaxLine];
        const ssize_t got = recv(m_pipe, buffer, sizeof buffer, 0);
        if (got <= 0)
            return Outcome::kEnded;
        m_input.append(buffer, static_cast<size_t>(got));
    }
}

void VWebHost::SendLine(const std::string& line)
{
    const int pipe = m_pipe.load();
    if (pipe < 0)
        return;
    const std::string text = line + "\n";
    // Never blocks: a helper that stopped reading loses its commands.
    send(pipe, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void VWebHost::Report(int result, const char* text)
{
    std::lock_guard<std::recursive_mutex> guard(m_callback_lock);
    if (m_callback)
        m_callback(result, text, m_user);
}

// A page that loaded hidden was last drawn where nothing showed it: Apply
// draws it again.
void VWebHost::Show()
{
    std::lock_guard<std::mutex> guard(m_place_lock);
    m_loaded = true;
    Apply();
}

void VWebHost::Hide()
{
    std::lock_guard<std::mutex> guard(m_place_lock);
    m_loaded = false;
    m_outer.Unmap();
    m_shown = false;
}

void VWebHost::RequestStop()
{
    m_stopping = true;
    const uint64_t one = 1;
    if (m_wake >= 0 && write(m_wake, &one, sizeof one) < 0)
        return;
}
