// Process CPU per frame at 320 x 480 on the generated skin, each pair in one
// run: the weekly program's hour panel kept in inertia beside a 24-row switch
// list kept in inertia (goal 1.3x); the RGB control with a spectrum drag step
// every frame beside the control at rest (goal 1.2x); the weekly program with
// a server week every frame (one hour changed) beside none (goal 1.5x; an
// unchanged hour rebuilds nothing). Process CPU, because llvmpipe renders on
// threads of its own.
//
//   xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
//       build/release/benchmarks/bench_rgb_program
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/VSystem.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/BenchWindow.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLWindowManager.h"
#include "model/ParseInterface.h"
#include "model/UIDataPoint.h"
#include "widgets/program/ZVChrThermo.h"
#include "widgets/ZVElementKinds.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/colour/ZVRGB.h"
#include "widgets/skin/ZVRGBSkin.h"
#include "widgets/colour/ZVRGBSpectrum.h"
#include "widgets/list/ZVScrollPanel.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/list/ZVWList.h"
#include "widgets/skin/ZVWinSkin.h"
#include "widgets/list/ZVWindow.h"

namespace {

constexpr int kWidth = 320, kHeight = 480;
// One simulated frame, about 60 a second. The clock moves by this step and not by real time, so
// inertia runs the same course however slow the renderer is.
constexpr uint32_t kFrameMs = 16;

// The simulated clock, in milliseconds. It is not reset between runs, so a later scene carries on
// from where the last one stopped.
uint32_t g_now = 1000;
uint32_t Now() { return g_now; }

// Both RGB scenes show the same control, and both kProgram scenes start from the same served week.
// kPanel shows the same program as those two, but is flicked and gets no week.
enum class Scene { kList, kPanel, kRGBRest, kRGBDrag, kProgramRest, kProgramWeek };

// The markup of the window's content. Every pid here is 100, the iid of the window that Open wraps
// around it.
std::string Widgets(Scene scene) {
  switch (scene) {
    case Scene::kList: {
      std::string rows;
      for (int i = 0; i < 24; ++i) {
        rows += "<switch iid='" + std::to_string(101 + i) + "' pid='100' sid='" +
                std::to_string(20 + i) + "'>Light</switch>";
      }
      return rows;
    }
    case Scene::kRGBRest:
    case Scene::kRGBDrag:
      return "<rgb iid='101' pid='100' sid='112'>Strip</rgb>";
    default:
      return "<chrthermo iid='101' pid='100' sid='170'>Weekly</chrthermo>";
  }
}

// A served week: one leading byte, then 168 hourly floats from offset 1, so the last one ends at
// byte 673 and VALUE_SIZE must be at least that. Hours climb from 18.0 to 23.75 within each day,
// for example i = 25 gives 18.25; only hour 0 comes from the caller.
std::string Week(float hour0) {
  std::string week(ZVChrThermo::VALUE_SIZE, '\0');
  week[0] = 1;
  for (int i = 0; i < 168; ++i) {
    const float v = i == 0 ? hour0 : 18.0f + (i % 24) / 4.0f;
    // The floats start at an odd offset, so they are copied bytewise and not stored through a
    // float pointer.
    std::memcpy(&week[1 + 4 * i], &v, 4);
  }
  return week;
}

struct Bench {
  benchwindow::BenchWindow bench;
  UIMenuRecord* tree = nullptr;
  ZVWindow* window = nullptr;
  GLWindow* flicked = nullptr;  // what a flick drags: the list or the panel
  ZVRGB* rgb = nullptr;
  int frames = 0;
  GLPoint drag{0, 0};

  // Returns false at the first step that fails. The destructor still runs then, so it has to cope
  // with a half-built scene.
  bool Open(Scene scene) {
    // The data folder is the build's, beside the programs.
    if (!VSystem::ChangeDir(std::string(ZV_DATA_DIR) + "/..")) return false;
    if (!bench.Open(kWidth, kHeight)) return false;
    ComputeLayout(kWidth, kHeight);
    ZVInstallElementKinds();
    g_demo_mode = 1;
    const std::string text =
        "<uinterface><main iid='1'><icon iid='10' pid='1' index='0'>Room</icon>"
        "<window iid='100' pid='10'>Room</window>" + Widgets(scene) + "</main></uinterface>";
    tree = ParseInterface(text.c_str());
    if (tree == nullptr || tree->m_icon_count < 1) return false;
    if (scene == Scene::kProgramRest || scene == Scene::kProgramWeek) Serve(Week(20));
    window = new ZVWindow(tree->m_icons[0].m_window, kWidth, kHeight, 0, 0, nullptr, nullptr);
    // The list and its rows are asked for only after these frames have been processed.
    for (int i = 0; i < 4; ++i) g_window_manager.ProcessFrame();
    if (window->GetList() == nullptr) return false;
    window->GetList()->SetClock(&Now);
    ZVWListElement* control = window->GetList()->GetRow(0)->GetControl();
    if (scene == Scene::kList) flicked = window->GetList();
    // A switch row matches neither this cast nor the one to ZVRGB, so the list scene leaves rgb
    // null.
    if (auto* program = dynamic_cast<ZVChrThermo*>(control)) {
      program->GetPanel()->SetClock(&Now);
      if (scene == Scene::kPanel) flicked = program->GetPanel();
    }
    rgb = dynamic_cast<ZVRGB*>(control);
    if (scene == Scene::kRGBDrag) {
      if (rgb == nullptr || rgb->GetSpectrum() == nullptr) return false;
      const GLRect s = rgb->GetSpectrum()->GetAbsoluteRect();
      drag = GLPoint{s.left + 10, (s.top + s.bottom) / 2};
      // The button is never released, so every later mouse move in Draw is a step of this same
      // drag.
      g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &drag, 0);
    }
    return true;
  }

  ~Bench() {
    // The windows go first, since they were built from the tree's records and use the skins
    // released below. The bench member outlives this body, so the OpenGL window is still there for
    // the releases.
    g_window_manager.DestroyAll();
    g_window_manager.ProcessFrame();
    if (tree != nullptr) FreeInterface(tree);
    ZVReleaseWinSkin();
    ZVReleaseFuncAtlas();
    ZVReleaseRGBSkin();
    ZVReleaseSpectrum();
    ReleaseAllFonts();
    g_demo_mode = 0;
  }

  void Serve(const std::string& value) {
    // Must equal the sid that Widgets gives the chrthermo.
    const int sid = 170;
    UIDataPoint::OnServerChange(nullptr, &sid, value.data(), static_cast<int>(value.size()));
  }

  // A quick upward drag through the window manager, so inertia follows.
  void Flick() {
    const GLRect r = flicked->GetAbsoluteRect();
    const int x = r.left + 20, y0 = r.top + (r.bottom - r.top) * 3 / 4;
    GLPoint p{x, y0};
    g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0);
    // Four steps of 30 pixels in 64 ms: from y0 = 360 the pointer ends at 240. The release follows
    // with no further clock step, so the movement has not paused before it.
    for (int step = 1; step <= 4; ++step) {
      g_now += kFrameMs;
      p.y = y0 - 30 * step;
      g_window_manager.DispatchMouseMove(&p, 0);
      g_window_manager.ProcessFrame();
    }
    g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &p, 0);
  }

  void Draw(Scene scene) {
    g_now += kFrameMs;
    ++frames;
    // Flicks on frames 1, 51, 101 and so on, to renew the inertia. The four frames inside Flick
    // are part of the timed cost, for the list and the panel alike.
    if (flicked != nullptr && frames % 50 == 1) Flick();
    if (scene == Scene::kRGBDrag) {
      // Alternates between two places, so no step repeats the position before it.
      drag.x = drag.x == 60 ? 200 : 60;
      g_window_manager.DispatchMouseMove(&drag, 0);
    }
    // Odd frames send 21 and even ones 22; with the 20 served in Open, even the first frame
    // changes hour 0.
    if (scene == Scene::kProgramWeek) Serve(Week(frames % 2 ? 21.0f : 22.0f));
    bench.env->Clear();
    bench.camera->Apply();
    g_window_manager.ProcessFrame();
    bench.env->SwapBuffers();
  }
};

void FrameCost(benchmark::State& state, Scene scene) {
  Bench bench;
  if (!bench.Open(scene)) {
    state.SkipWithError("no main window, OpenGL context or data folder (run under xvfb-run)");
    return;
  }
  for (auto _ : state) bench.Draw(scene);
}

void Setup(benchmark::internal::Benchmark* b) {
  b->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
}

void Print(benchratio::Reporter& reporter) {
  using benchratio::Measure;
  // The names are the function and the case name of the BENCHMARK_CAPTURE lines below, so a case
  // renamed there must be renamed here too.
  reporter.PrintRatio("program panel in inertia", "FrameCost/panel_inertia",
                      "FrameCost/list_inertia", Measure::kCpuTime, 1.3);
  reporter.PrintRatio("spectrum drag step every frame", "FrameCost/rgb_spectrum_drag",
                      "FrameCost/rgb_at_rest", Measure::kCpuTime, 1.2);
  reporter.PrintRatio("server week every frame", "FrameCost/program_server_week",
                      "FrameCost/program_at_rest", Measure::kCpuTime, 1.5);
}

}  // namespace

BENCHMARK_CAPTURE(FrameCost, list_inertia, Scene::kList)->Apply(Setup);
BENCHMARK_CAPTURE(FrameCost, panel_inertia, Scene::kPanel)->Apply(Setup);
BENCHMARK_CAPTURE(FrameCost, rgb_at_rest, Scene::kRGBRest)->Apply(Setup);
BENCHMARK_CAPTURE(FrameCost, rgb_spectrum_drag, Scene::kRGBDrag)->Apply(Setup);
BENCHMARK_CAPTURE(FrameCost, program_at_rest, Scene::kProgramRest)->Apply(Setup);
BENCHMARK_CAPTURE(FrameCost, program_server_week, Scene::kProgramWeek)->Apply(Setup);

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, Print); }
