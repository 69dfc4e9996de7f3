#pragma once
// Shows a web page over a rectangle of the main window. A host owns two X
// child windows of the main window (the outer one covers the visible part of
// the rectangle, less the parts that other windows cover, the inner one
// inside it the whole rectangle) and one helper
// process, `zvweb`, which runs WebKitGTK (GTK never runs in this process): the
// helper's window is reparented into the inner window, and a socket pair
// carries the commands ("load URL", "size W H", "redraw", "quit") and the results
// ("loaded STATUS", "failed REASON"). The host thread (m_thread) starts the
// helper, waits for the first outcome and reports it through the callback:
// (1, null) once the page has loaded and shows, (-1, text) on failure, text
// being the HTTP status ("404"), a reason ("connection refused", "host not
// found", "certificate refused", "address refused", "page crashed", "timed
// out", "browser ended", "Invalid URL") or null (stopped or cancelled).
//
// Threads: Create, Destroy, SetGlobalCallback, Shutdown and Place may be
// called from any thread; the callback runs on the host thread and must not
// block. Locks, taken in this order: g_web_host_lock (the host lists, the
// global callback), a host's m_place_lock (rectangles, showing), its
// m_callback_lock (callback and user, held while the callback runs, so that
// Destroy returns only when no call is running any more).
//
// Destroy hides the page and returns at once; the host thread then ends the
// helper (SIGTERM, at most 1 s, SIGKILL for its whole process group) and
// deletes the host. At most kMaxWebHosts hosts (live or still ending) exist.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/VThread.h"
#include "platform/XChildWindow.h"

typedef void (*VWebHostCallback)(int result, const char* text, void* user);

// Left, top, right and bottom in the parent's pixels.
struct VWebRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const VWebRect& other) const;
    bool operator!=(const VWebRect& other) const { return !(*this == other); }
};

// One helper with its WebKit processes takes some 250 MB.
constexpr int kMaxWebHosts = 4;
// A page that gives no outcome in this time has failed ("timed out").
constexpr int kWebLoadTimeoutMs = 60000;

class VWebHost {
public:
    // Null when kMaxWebHosts hosts exist. parent is the main window's X id
    // (GLEnv::GetWindow()->NativeWindow()); size_to_fit and rotate are
    // accepted and unused. Without a parent, a non-empty rectangle or a
    // non-empty URL the host stays idle (no thread, no helper, never a
    // result) and still counts until destroyed. The first form takes the
    // global callback, the second its own; either is set before the thread
    // starts.
    static VWebHost* Create(unsigned long parent, const VWebRect* rect, unsigned char size_to_fit,
                            unsigned char rotate, const char* url);
    static VWebHost* Create(unsigned long parent, const VWebRect* rect, unsigned char size_to_fit,
                            unsigned char rotate, const char* url, VWebHostCallback fn, void* user);
    // Clears the callback (waiting for a running call), hides the page and
    // returns; nothing for a host that is not live.
    static void Destroy(VWebHost* host);
    // The callback given to hosts created later by the first Create form.
    static void SetGlobalCallback(VWebHostCallback fn, void* user);
    // Hooks for application start and rotation; nothing to do on X.
    static void Init();
    static void SetRotation(VWebHost* host, int degrees);
    // Destroys every host and waits (at most 3 s) until their helpers ended.
    static void Shutdown();
    // Hosts that exist (live or still ending their helper).
    static int Count();
    // The page shown in demo mode: "web/demo.html" of the data folder, as a
    // file: address.
    static std::string DemoAddress();

    // For tests: the helper program (default "zvweb" beside the running
    // program), the data folder that file: pages must lie in (default
    // VSystem::DataFolder()) and the load time-out.
    static void SetHelperPath(const std::string& path);
    static void SetDataFolder(const std::string& folder);
    static void SetLoadTimeout(int ms);

    void SetCallback(VWebHostCallback fn, void* user);
    // The whole page rectangle, its visible part and the parts of that which
    // other windows cover, all in the parent's pixels. The covered parts are
    // cut out of the page's window: there the parent shows and takes the
    // presses. A visible part that is empty or all covered hides the page.
    // Applied at once; the helper follows a new size, and a shown page is
    // drawn again.
    void Place(const VWebRect& full, const VWebRect& visible,
               const std::vector<VWebRect>& covered = {});
    // The helper's process id while it runs, else 0.
    int HelperPid() const { return m_pid.load(); }
    // The page's window is mapped.
    bool IsShown() const { return m_shown.load(); }

private:
    enum class Outcome { kLine, kStop, kEnded, kTimeout };

    VWebHost(unsigned long parent, const VWebRect* rect, const char* url);
    ~VWebHost();

    static void ThreadMain(VThread* thread, void* user);
    static void ReapEnded();
    void Run();
    bool MakeWindows();
    bool StartHelper();
    void EndHelper();
    bool AwaitLoad();
    void WaitWhileShown();
    Outcome ReadLine(std::string* line, int timeout_ms);
    void SendLine(const std::string& line);
    void Report(int result, const char* text);
    void Apply();
    void Show();
    void Hide();
    void RequestStop();

    VThread m_thread;
    unsigned long m_parent = 0;
    VWebRect m_rect;   // guarded by m_place_lock
    std::string m_url;  // UTF-8
    VWebHostCallback m_callback = nullptr;  // guarded by m_callback_lock
    void* m_user = nullptr;                 // guarded by m_callback_lock

    std::recursive_mutex m_callback_lock;
    std::mutex m_place_lock;
    VWebRect m_visible;       // guarded by m_place_lock
    std::vector<VWebRect> m_parts;  // the uncovered parts of m_visible; m_place_lock
    bool m_loaded = false;    // guarded by m_place_lock
    XChildWindow m_outer;
    XChildWindow m_inner;
    std::atomic<bool> m_shown{false};
    std::atomic<bool> m_stopping{false};
    bool m_ended = false;     // guarded by g_web_host_lock
    std::atomic<int> m_pid{0};
    std::atomic<int> m_pipe{-1};  // the host's end of the socket pair
    int m_wake = -1;           // eventfd: Destroy wakes the host thread
    std::string m_input;       // unread result bytes (host thread)
    bool m_skipping = false;   // inside an over-long line (host thread)
};

// Hosts constructed with valid arguments so far.
extern std::atomic<int> g_web_host_count;
