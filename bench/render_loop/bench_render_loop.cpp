// Frame pacing of the render loop at 320 x 480 over 10 seconds: the median and
// 99th percentile of the interval between frames beside the 15 ms period of 63
// frames a second, and the process CPU time per frame (llvmpipe renders on
// threads of its own) with 50 buffered windows that nothing invalidates and
// the same 50 invalidated every frame, each beside the loop's clear + swap
// floor with no windows.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" env LIBGL_ALWAYS_SOFTWARE=1
//       LP_NUM_THREADS=2 build/release/benchmarks/bench_render_loop
#include "base/VClock.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/BenchWindow.h"
#include "framework/gl/GLRenderLoop.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 480;
constexpr int kWindows = 50;
constexpr int kSeconds = 10;
constexpr float kFps = 63;

// A window that reports its own creation through a counter polled by the benchmark thread, which
// therefore knows when every tile exists before it places and measures them. Buffering is switched
// on in the constructor, so it is already set when Create runs.
class Tile : public GLWindow {
 public:
  explicit Tile(std::atomic<int>* count) : m_count(count) { SetBuffered(true); }
  void OnCreate(GLWindow*, GLCamera*) override { ++*m_count; }
  // Draws one flat quad over x from -a to a and y from -1 to 1. The strip order matters: left
  // bottom, left top, right bottom, right top gives two triangles that share a diagonal.
  void OnPaint(GLWindow*, GLCamera*, int) override {
    const float a = GetAspect();
    glColor3f(0.3f, 0.6f, 0.9f);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(-a, -1, 0);
    glVertex3f(-a, 1, 0);
    glVertex3f(a, -1, 0);
    glVertex3f(a, 1, 0);
    glEnd();
  }

 private:
  std::atomic<int>* m_count;
};

// State shared by the benchmark thread and the loop's callbacks, which receive it as their user
// pointer. No lock is needed for tiles: the benchmark thread fills it before it sets measuring,
// and OnFrame reads it only after seeing measuring set.
struct Pacing {
  MainWindow* window = nullptr;
  GLEnv* env = nullptr;
  GLCamera* camera = nullptr;
  bool invalidate = false;
  std::vector<Tile*> tiles;
  std::vector<uint64_t> frameStartsUs;  // render thread until Stop
  std::atomic<bool> measuring{false};
  // Counts frames outside the measured span too, because FramePacing uses it to learn that the
  // loop has begun to run.
  std::atomic<int> frames{0};
};

// Sums the time of all threads in the process, so the sleeping benchmark thread adds almost
// nothing. 2 s and 500000000 ns give 2.5.
double ProcessCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void OnStart(void* user) {
  auto* p = static_cast<Pacing*>(user);
  if (!benchwindow::AttachEnv(p->env, p->window)) return;
  p->camera->Apply();
}

// The start time is taken before the tiles are invalidated, so the cost of the Invalidate calls
// falls inside the interval that begins with this frame.
void OnFrame(void* user, int) {
  auto* p = static_cast<Pacing*>(user);
  ++p->frames;
  if (!p->measuring.load()) return;
  p->frameStartsUs.push_back(VClock::NowUs());
  if (p->invalidate)
    for (Tile* tile : p->tiles) tile->Invalidate();
}

void OnEnd(void* user) { static_cast<Pacing*>(user)->env->Create(nullptr); }

// Nearest rank without interpolation, on a copy so that the caller's order stays. With 630 values
// and q 0.99 the index is 622.71 + 0.5, cut to 623; with four values the median is index 2, the
// upper of the middle pair.
double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

void FramePacing(benchmark::State& state, int windows, bool invalidate) {
  MainWindow window;
  if (!benchwindow::OpenMainWindow(&window, kWidth, kHeight)) {
    state.SkipWithError("no main window (run under xvfb-run)");
    return;
  }
  GLEnv env;
  GLCamera camera;
  Pacing pacing;
  pacing.window = &window;
  pacing.env = &env;
  pacing.camera = &camera;
  pacing.invalidate = invalidate;
  // Declared after the window, env, camera and pacing, so that an early return destroys the loop
  // before the objects its callbacks point to.
  GLRenderLoop loop;
  loop.SetFps(kFps);
  loop.SetFrameCallback(OnFrame, &pacing);
  loop.SetStartCallback(OnStart, &pacing);
  loop.SetEndCallback(OnEnd, &pacing);
  if (!loop.Start() || !env.WaitReady()) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  // A previous run's DestroyAll refuses creations until the next frame pass.
  while (pacing.frames.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::atomic<int> created{0};
  for (int i = 0; i < windows; ++i) {
    auto* tile = new Tile(&created);
    tile->Create(40, 40, nullptr);
    pacing.tiles.push_back(tile);
  }
  while (created.load() < windows) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Seven columns at a pitch of 44, a 40 wide tile and a gap of 4. The last column ends at 4 + 6 *
  // 44 + 40 = 308 and tile 49, in row 7, ends at 352, so all tiles fit in 320 x 480 without
  // overlap.
  for (int i = 0; i < windows; ++i) pacing.tiles[i]->SetPosition(4 + (i % 7) * 44, 4 + (i / 7) * 44);

  // The body stops the loop and does not clear the frame starts, so it serves for a single pass;
  // the registrations hold it to that with Iterations(1).
  for (auto _ : state) {
    const double cpuStart = ProcessCpuSeconds();
    pacing.measuring.store(true);
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    pacing.measuring.store(false);
    const double cpu = ProcessCpuSeconds() - cpuStart;
    loop.Stop();  // the frame starts are safe to read once the thread has ended
    std::vector<double> intervalsMs;
    // Begins at 1 because n frame starts give n - 1 intervals. With fewer than two frames the list
    // stays empty and Percentile returns 0.
    for (size_t i = 1; i < pacing.frameStartsUs.size(); ++i)
      intervalsMs.push_back(double(pacing.frameStartsUs[i] - pacing.frameStartsUs[i - 1]) / 1000);
    const double frames = double(pacing.frameStartsUs.size());
    state.counters["period_ms"] = GLRenderLoop::PeriodMs(kFps);
    state.counters["median_ms"] = Percentile(intervalsMs, 0.5);
    state.counters["p99_ms"] = Percentile(intervalsMs, 0.99);
    state.counters["frames"] = frames;
    state.counters["cpu_ms_per_frame"] = frames > 0 ? cpu * 1000 / frames : 0;
  }
}

}  // namespace

// The benchmark thread sleeps while the render thread works, so CPU time is measured for the whole
// process.
BENCHMARK_CAPTURE(FramePacing, clear_swap_floor, 0, false)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(FramePacing, windows_50_idle, kWindows, false)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(FramePacing, windows_50_invalidated, kWindows, true)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond);

namespace {

// CPU per frame is set against the run without windows, but the intervals against the period_ms
// counter of the same run.
void PrintRatios(benchratio::Reporter& reporter) {
  const std::string floor = "FramePacing/clear_swap_floor";
  for (const char* name : {"windows_50_idle", "windows_50_invalidated"}) {
    const std::string run = std::string("FramePacing/") + name;
    reporter.PrintCounterRatio(std::string(name) + ", CPU per frame", run, "cpu_ms_per_frame", floor,
                               "cpu_ms_per_frame", "ms", 0);
    reporter.PrintCounterRatio(std::string(name) + ", median interval", run, "median_ms", run, "period_ms", "ms", 0);
    reporter.PrintCounterRatio(std::string(name) + ", p99 interval", run, "p99_ms", run, "period_ms", "ms", 0);
  }
}

}  // namespace

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, PrintRatios); }
