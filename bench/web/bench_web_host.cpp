// From starting a page to its first painted pixel, over loopback: a web host
// (VWebHost::Create until the rectangle shows the page's colour) beside the
// plainest WebKitGTK program started and watched the same way. WebKit's start
// dominates and varies, so the two run alternately, 7 times each, and each
// benchmark reports its median (as its one manual-time iteration).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "framework/web/VWebHost.h"
#include "platform/MainWindow.h"
#include "tests/support/LoopbackHttpServer.h"

// Times page starts by polling one screen pixel until it turns the page's colour. The two
// benchmarks share one static set of samples: whichever runs first makes Measure do the whole
// alternating series, and the other only reads the result. HostRun and BareRun each hand their
// start step to TimeToPaint and tear down after the clock has stopped. A run that times out yields
// -1, which ends the series and makes both benchmarks report an error instead of a time.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr double kGoal = 1.2;
constexpr int kGiveUpMs = 30000;
// The page's colour, as X gives it in a 24-bit pixel.
constexpr unsigned long kPagePixel = 0x3366cc;
// HostRun probes the centre of this rectangle, (160, 200), in root window coordinates.
const VWebRect kRect = {40, 100, 280, 300};
// The bare program's window, beside the main window.
constexpr int kBareX = 400, kBareY = 100;

struct Samples {
    bool measured = false;
    bool failed = false;
    std::vector<double> host, bare;  // seconds
};

bool PixelIs(Display* dpy, int x, int y)
{
    // Reading from the root window picks up what is visible on screen, whichever process drew it,
    // so one probe serves both programs. A failed read counts as not painted yet.
    XImage* shot = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!shot)
        return false;
    const bool same = (XGetPixel(shot, 0, 0) & 0xffffff) == kPagePixel;
    XDestroyImage(shot);
    return same;
}

// Seconds from start() until (x, y) of the screen shows the page; -1 when it
// never does.
template <typename Start>
double TimeToPaint(Display* dpy, int x, int y, Start start)
{
    // The clock starts before start(), so creating the host or spawning the program is part of the
    // time.
    const auto begin = Clock::now();
    start();
    while (!PixelIs(dpy, x, y)) {
        if (Clock::now() - begin > std::chrono::milliseconds(kGiveUpMs))
            return -1;
        // The pause limits the resolution: a paint just after a look is noticed about 2 ms late,
        // equally for both sides.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

double HostRun(Display* dpy, const MainWindow& window, const std::string& url)
{
    VWebHost* host = nullptr;
    const double seconds = TimeToPaint(dpy, (kRect.left + kRect.right) / 2, (kRect.top + kRect.bottom) / 2, [&] {
        host = VWebHost::Create(window.NativeWindow(), &kRect, 0, 0, url.c_str(), nullptr, nullptr);
    });
    VWebHost::Destroy(host);
    VWebHost::Shutdown();
    return seconds;
}

double BareRun(Display* dpy, const std::string& url)
{
    const std::string program = ZV_BARE_WEBKIT;
    const std::string x = std::to_string(kBareX), y = std::to_string(kBareY);
    const std::string w = std::to_string(kRect.Width()), h = std::to_string(kRect.Height());
    const char* argv[] = {program.c_str(), x.c_str(), y.c_str(), w.c_str(), h.c_str(), url.c_str(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 makes the child leader of a new process group whose id is its pid, so the kill below
    // also reaches helpers that stayed in that group.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const double seconds = TimeToPaint(dpy, kBareX + kRect.Width() / 2, kBareY + kRect.Height() / 2, [&] {
        // posix_spawn returns an error number on failure. A pid of 0 then skips the cleanup, where
        // kill(-pid) would signal this program's own group.
        if (posix_spawn(&pid, program.c_str(), nullptr, &attributes, const_cast<char**>(argv), environ) != 0)
            pid = 0;
    });
    posix_spawnattr_destroy(&attributes);
    if (pid > 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value. With seven, index 3 is the fourth smallest; an even count would
    // give the upper of the middle two.
    return values[values.size() / 2];
}

const Samples& Measure()
{
    static Samples samples;
    if (samples.measured)
        return samples;
    // Set before the work, so a failed setup is remembered and not tried again by the second
    // benchmark.
    samples.measured = true;
    zvtest::LoopbackHttpServer server;
    zvtest::HttpPage page;
    page.body = "<html><body style='margin:0;background:#3366cc'></body></html>";
    server.SetPage("/page", page);
    MainWindowConfig config;
    config.title = "web bench";
    config.windowClass = "zvclient";
    MainWindow window;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy || !window.Create(config)) {
        samples.failed = true;
        return samples;
    }
    VWebHost::SetHelperPath(ZV_BIN_DIR "/zvweb");
    VWebHost::SetDataFolder(ZV_DATA_DIR "/");
    const std::string url = server.Url("/page");
    for (int run = 0; run < kRuns && !samples.failed; ++run) {
        const double host = HostRun(dpy, window, url);
        const double bare = BareRun(dpy, url);
        // The -1 is still stored below, but Report checks failed before it reads the vectors.
        samples.failed = host < 0 || bare < 0;
        samples.host.push_back(host);
        samples.bare.push_back(bare);
    }
    window.Destroy();
    XCloseDisplay(dpy);
    return samples;
}

void Report(benchmark::State& state, bool host)
{
    const Samples& samples = Measure();
    if (samples.failed) {
        state.SkipWithError("a page never showed");
        return;
    }
    const std::vector<double>& mine = host ? samples.host : samples.bare;
    for (auto _ : state)
        state.SetIterationTime(Median(mine));
    state.counters["fastest_ms"] = *std::min_element(mine.begin(), mine.end()) * 1000;
    state.counters["slowest_ms"] = *std::max_element(mine.begin(), mine.end()) * 1000;
}

void BM_HostFirstPaint(benchmark::State& state) { Report(state, true); }
void BM_BareWebKitFirstPaint(benchmark::State& state) { Report(state, false); }

BENCHMARK(BM_HostFirstPaint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWebKitFirstPaint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintRatios(benchratio::Reporter& reporter)
{
    // Manual time is reported as real time, hence kRealTime. Medians of 0.55 s and 0.50 s give
    // 1.100, which meets the goal; 0.65 s gives 1.300 and misses it.
    reporter.PrintRatio("page start to first paint: host / bare WebKitGTK", "BM_HostFirstPaint",
                        "BM_BareWebKitFirstPaint", benchratio::Measure::kRealTime, kGoal);
}

}  // namespace

int main(int argc, char** argv)
{
    // A missed goal shows only in the printed line; the exit code stays 0.
    return benchratio::RunAndPrint(argc, argv, PrintRatios);
}
