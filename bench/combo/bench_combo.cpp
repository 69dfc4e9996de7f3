// The combo pop-up on the generated skin at 320 x 480, process CPU
// (llvmpipe renders on threads of its own): a frame while a 256-entry pop-up
// is open and scrolls by inertia (a new flick whenever the last one has run
// out), beside the same with a 14-entry pop-up, in the same run; goal: at
// most 1.3 times, since only the rows in view are drawn.
//
//   xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
//       build/release/benchmarks/bench_combo
#include <benchmark/benchmark.h>

#include <string>

#include "base/VSystem.h"
#include "bench/support/BenchInput.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/BenchWindow.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/text/ZVComboBox.h"
#include "widgets/text/ZVComboScroll.h"
#include "widgets/text/ZVComboWin.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVWinSkin.h"

namespace {

constexpr int kWidth = 320, kHeight = 480;
constexpr int kFrameMs = 15;

// The benchmark's clock: one frame period per frame drawn.
uint32_t g_now = 1000;
uint32_t BenchNow() { return g_now; }

struct Scene {
  benchwindow::BenchWindow bench;

  bool Open() {
    // The data folder is the build's, beside the programs.
    if (!VSystem::ChangeDir(std::string(ZV_DATA_DIR) + "/..")) return false;
    if (!bench.Open(kWidth, kHeight)) return false;
    ComputeLayout(kWidth, kHeight);
    return ZVLoadWinSkin();
  }
  ~Scene() {
    g_window_manager.DestroyAll();
    g_window_manager.ProcessFrame();
    ZVReleaseWinSkin();
    ReleaseAllFonts();
  }
  void Frame() {
    g_now += kFrameMs;
    bench.env->Clear();
    bench.camera->Apply();
    g_window_manager.ProcessFrame();
    bench.env->SwapBuffers();
  }
};

void Tap(int x, int y) {
  GLPoint p{x, y};
  g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0);
  g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &p, 0);
}


void PopupFrame(benchmark::State& state, int entries) {
  Scene scene;
  if (!scene.Open()) {
    state.SkipWithError("no main window, OpenGL context or window skin (run under xvfb-run)");
    return;
  }
  auto* box = new ZVComboBox(200, g_dropdown_height, 20, 40, VSystem::DataFolder() + g_font_file,
                             g_font_size, nullptr);
  for (int i = 0; i < entries; ++i) box->AddItem("Station number " + std::to_string(i));
  box->SetClock(&BenchNow);
  scene.Frame();
  Tap(30, 50);
  for (int i = 0; i < 30; ++i) scene.Frame();
  ZVComboWin* popup = box->GetPopup();
  if (popup == nullptr || popup->GetScroll() == nullptr) {
    state.SkipWithError("the box opened no pop-up");
    return;
  }
  ZVComboScroll* list = popup->GetScroll();
  benchinput::FlickWhileTiming(state, list, 20, [&] { scene.Frame(); });
  state.SetLabel(std::to_string(entries) + " entries");
}

void Options(benchmark::internal::Benchmark* b) {
  b->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
}

void Print(benchratio::Reporter& r) {
  r.PrintRatio("frame of a scrolling 256-entry pop-up", "PopupFrame/entries_256", "PopupFrame/entries_14",
               benchratio::Measure::kCpuTime, 1.3);
}

}  // namespace

BENCHMARK_CAPTURE(PopupFrame, entries_14, 14)->Apply(Options);
BENCHMARK_CAPTURE(PopupFrame, entries_256, 256)->Apply(Options);

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, &Print); }
