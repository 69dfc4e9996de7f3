// Process CPU time per frame of the client at 320 x 480 (llvmpipe renders on
// threads of its own, so process time counts them): the idle main screen of
// the demo (background, menu, settings button) and the same screen while the
// menu is flicked, each beside frames of the background alone, in one run.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env LIBGL_ALWAYS_SOFTWARE=1
//       LP_NUM_THREADS=2 build/release/benchmarks/bench_app
#include "app/AppFolders.h"
#include "app/AppScreens.h"
#include "app/AppStartup.h"
#include "app/LoginFlow.h"
#include "app/ZVMenu.h"
#include "base/VTagDocument.h"
#include "bench/support/BenchRatio.h"
#include "framework/gl/GLWindowManager.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

constexpr int kMeasureMs = 2000;

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The program as ClientMain starts it, with no welcome screen and an empty
// login screen, so that only the background is drawn until the demo starts.
class Client {
 public:
  Client() {
    const std::string home = std::filesystem::temp_directory_path().string() + "/zv_bench_app";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/uvoremote");
    VTagDocument inner;
    inner.AddElement("show_login", "true");
    inner.AddElement("show_welcome", "false");
    VTagDocument settings;
    settings.AddElement("settings", inner.GetText());
    settings.SaveEncoded(home + "/uvoremote/settings.xml");
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    if (chdir(std::filesystem::path(ZV_DATA_DIR).parent_path().c_str()) != 0) return;
    SetFolderPaths();
    if (!CreateMainWindow(PrepareMainWindow())) return;
    m_loop.SetFps(kRenderFps);
    m_loop.SetFrameCallback(OnRenderFrame, nullptr);
    m_loop.SetStartCallback(OnRenderStart, nullptr);
    m_loop.SetEndCallback(OnRenderEnd, nullptr);
    m_ok = m_loop.Start() && g_main_env.WaitReady();
    if (m_ok) AppStart(&m_loop);
  }
  // The program's own shutdown, which main calls before it returns: run from
  // the exit handlers, it met a render thread still drawing the "Shutting
  // down..." box while statics and the GL driver went. False when a worker
  // still runs after shutdown's bound; the process must then end at once.
  bool Shutdown() {
    if (m_ok && !AppShutdown()) return false;
    g_main_window.Destroy();
    return true;
  }
  bool Ok() const { return m_ok; }
  bool StartDemo() {
    if (g_main_menu.load()) return true;
    RequestConnect("bench", "bench", "demo");
    for (int i = 0; i < 1000 && !g_main_menu.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the menu is made and drawn
    return g_main_menu.load() != nullptr;
  }

 private:
  GLRenderLoop m_loop;
  bool m_ok = false;
};

// Made by the first benchmark that needs it, shut down by main.
std::unique_ptr<Client> g_bench_client;

Client& TheClient() {
  if (!g_bench_client) g_bench_client = std::make_unique<Client>();
  return *g_bench_client;
}

// CPU seconds per frame over the measuring time, doing work meanwhile.
template <typename Work>
double CpuPerFrame(Work work) {
  const double cpu0 = ProcessSeconds();
  const unsigned frames0 = RenderedFrames();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMeasureMs);
  while (std::chrono::steady_clock::now() < end) work();
  const unsigned frames = RenderedFrames() - frames0;
  return frames ? (ProcessSeconds() - cpu0) / frames : 0;
}

void Idle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// A flick up the menu and one back down, as a finger would give them.
void Flick() {
  for (int from : {400, 80}) {
    const int step = from > 240 ? -12 : 12;
    GLPoint p{160, from};
    g_window_manager.DispatchMouseDown(1, &p, 0);
    for (int i = 0; i < 20; ++i) {
      p.y += step;
      g_window_manager.DispatchMouseMove(&p, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    g_window_manager.DispatchMouseUp(1, &p, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
}

void BM_BackgroundOnly(benchmark::State& state) {
  if (!TheClient().Ok()) return state.SkipWithError("no OpenGL window");
  for (auto _ : state) state.SetIterationTime(CpuPerFrame(Idle));
}
void BM_IdleMainScreen(benchmark::State& state) {
  if (!TheClient().Ok() || !TheClient().StartDemo()) return state.SkipWithError("no demo menu");
  for (auto _ : state) state.SetIterationTime(CpuPerFrame(Idle));
}
void BM_Flick(benchmark::State& state) {
  if (!TheClient().Ok() || !TheClient().StartDemo()) return state.SkipWithError("no demo menu");
  for (auto _ : state) state.SetIterationTime(CpuPerFrame(Flick));
}
// Background first: the demo's windows stay once they are made.
BENCHMARK(BM_BackgroundOnly)->UseManualTime()->Iterations(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleMainScreen)->UseManualTime()->Iterations(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Flick)->UseManualTime()->Iterations(2)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
  const int code = benchratio::RunAndPrint(argc, argv, [](benchratio::Reporter& r) {
    r.PrintRatio("CPU a frame, idle main screen", "BM_IdleMainScreen", "BM_BackgroundOnly",
                 benchratio::Measure::kRealTime, 2.0);
    r.PrintRatio("CPU a frame, menu flicked", "BM_Flick", "BM_BackgroundOnly",
                 benchratio::Measure::kRealTime, 2.0);
  });
  if (g_bench_client && !g_bench_client->Shutdown()) {
    // As ClientMain: with a worker still running nothing may be destroyed.
    std::fflush(nullptr);
    _exit(code);
  }
  g_bench_client.reset();
  return code;
}
