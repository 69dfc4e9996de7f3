// Device controls on the generated skins at 320 x 480, process CPU per frame
// (llvmpipe renders on threads of its own), each beside its reference in the
// same run:
// - a 32-row window holding four of each control (shutter, thermostat,
//   slider, tuner, seeker, lamp, state label, value label), idle, beside a
//   32-row window of switches; goal: at most 1.3 times;
// - the same with a new value for every point each frame (the server's
//   road, UIDataPoint::OnServerChange), beside the switches changing too;
//   goal: at most 1.6 times. An unchanged text is not rebuilt, so the idle
//   frames show what the texts cost when nothing changes.
//
//   xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
//       build/release/benchmarks/bench_device_controls
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/VSystem.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/BenchWindow.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLWindowManager.h"
#include "model/ParseInterface.h"
#include "model/UIDataPoint.h"
#include "widgets/ZVElementKinds.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/controls/ZVThermo.h"
#include "widgets/controls/ZVTuner.h"
#include "widgets/list/ZVWList.h"
#include "widgets/skin/ZVWinSkin.h"
#include "widgets/list/ZVWindow.h"

namespace {

constexpr int kWidth = 320, kHeight = 480;
constexpr int kRows = 32;
constexpr int kFirstSid = 5000;

// One row's element and the two values its point alternates between.
struct RowKind {
  const char* element;
  const char* extra;  // attributes and text after the sid
  std::string values[2];
};

std::string Float(float v) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &v, 4);
  return bytes;
}

const std::vector<RowKind>& ControlKinds() {
  static const std::vector<RowKind> kinds{
      {"shutter", ">Blinds</shutter>", {"\x01", "\x03"}},
      {"thermo", " step='0.5'><name>Heating</name></thermo>", {Float(20.5f), Float(21.0f)}},
      {"slider", ">Dimmer</slider>", {Float(0.3f), Float(0.6f)}},
      {"tuner", " step='1' decs='0'>Volume</tuner>", {Float(12.0f), Float(13.0f)}},
      {"seeker", ">Track</seeker>", {"", ""}},
      {"gfxinfo", " color0='00C853' color1='FF1744'>Door</gfxinfo>", {std::string(1, '\0'), "\x01"}},
      {"labelinfo", " color0='00C853' color1='FFAB00' text0='Closed' text1='Open'>Window</labelinfo>",
       {std::string(1, '\0'), "\x01"}},
      {"info", ">Power</info>", {"12.5 W", "13.0 W"}},
  };
  return kinds;
}

const std::vector<RowKind>& SwitchKinds() {
  static const std::vector<RowKind> kinds{{"switch", ">Light</switch>", {std::string(1, '\0'), "\x01"}}};
  return kinds;
}

std::string Description(const std::vector<RowKind>& kinds) {
  std::string text = "<uinterface><main iid='1'><icon iid='10' pid='1'>Room</icon>"
                     "<window iid='100' pid='10'>Room</window>";
  for (int i = 0; i < kRows; ++i) {
    const RowKind& k = kinds[i % kinds.size()];
    const std::string sid = std::to_string(kFirstSid + 2 * i);
    const std::string bind = std::string(k.element) == "seeker"
                                 ? "sid1='" + sid + "' sid2='" + std::to_string(kFirstSid + 2 * i + 1) + "'"
                                 : "sid='" + sid + "'";
    text += "<" + std::string(k.element) + " iid='" + std::to_string(1000 + i) + "' pid='100' " + bind + k.extra;
  }
  return text + "</main></uinterface>";
}

struct Scene {
  benchwindow::BenchWindow bench;
  UIMenuRecord* tree = nullptr;

  bool Open() {
    // The data folder is the build's, beside the programs.
    if (!VSystem::ChangeDir(std::string(ZV_DATA_DIR) + "/..")) return false;
    if (!bench.Open(kWidth, kHeight)) return false;
    ComputeLayout(kWidth, kHeight);
    ZVInstallElementKinds();
    g_demo_mode = 1;
    return true;
  }
  ~Scene() {
    g_window_manager.DestroyAll();
    g_window_manager.ProcessFrame();
    FreeInterface(tree);
    ZVReleaseFuncAtlas();
    ZVReleaseWinSkin();
    ZVThermo::ResetValueFontKeeper();
    ZVTuner::ResetValueFontKeeper();
    ReleaseAllFonts();
    g_demo_mode = 0;
  }
  void Frame() {
    bench.env->Clear();
    bench.camera->Apply();
    g_window_manager.ProcessFrame();
    bench.env->SwapBuffers();
  }
};

// Every point of the window gets value `which` of its row, as the receive
// thread delivers a server change.
void ChangeAll(const std::vector<RowKind>& kinds, int which) {
  for (int i = 0; i < kRows; ++i) {
    const std::string& value = kinds[i % kinds.size()].values[which];
    if (value.empty()) continue;
    const int sid = kFirstSid + 2 * i;
    UIDataPoint::OnServerChange(nullptr, &sid, value.data(), static_cast<int>(value.size()));
  }
}

void WindowFrame(benchmark::State& state, const std::vector<RowKind>& kinds, bool changing) {
  Scene scene;
  if (!scene.Open()) {
    state.SkipWithError("no main window or OpenGL context (run under xvfb-run)");
    return;
  }
  scene.tree = ParseInterface(Description(kinds).c_str());
  if (scene.tree == nullptr || scene.tree->m_icon_count < 1) {
    state.SkipWithError("the description did not parse");
    return;
  }
  auto* window = new ZVWindow(scene.tree->m_icons[0].m_window, kWidth, kHeight, 0, 0, nullptr, nullptr);
  ChangeAll(kinds, 0);
  // The driver builds its programs for a new context in the first frames.
  for (int i = 0; i < 60; ++i) scene.Frame();
  if (!GLIsWindow(window) || window->GetList() == nullptr || window->GetList()->GetRowCount() != kRows) {
    state.SkipWithError("the window did not build its rows");
    return;
  }
  int which = 0;
  for (auto _ : state) {
    if (changing) {
      which = 1 - which;
      ChangeAll(kinds, which);
    }
    scene.Frame();
  }
}

void Controls(benchmark::State& state) { WindowFrame(state, ControlKinds(), false); }
void Switches(benchmark::State& state) { WindowFrame(state, SwitchKinds(), false); }
void ControlsChanging(benchmark::State& state) { WindowFrame(state, ControlKinds(), true); }
void SwitchesChanging(benchmark::State& state) { WindowFrame(state, SwitchKinds(), true); }

void Options(benchmark::internal::Benchmark* b) {
  // The median of three runs: a shared machine disturbs single runs.
  b->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
}

void Print(benchratio::Reporter& r) {
  r.PrintRatio("32 device controls, idle frame", "Controls", "Switches", benchratio::Measure::kCpuTime, 1.3);
  r.PrintRatio("32 device controls, every value changing", "ControlsChanging", "SwitchesChanging",
               benchratio::Measure::kCpuTime, 1.6);
}

}  // namespace

BENCHMARK(Switches)->Apply(Options);
BENCHMARK(Controls)->Apply(Options);
BENCHMARK(SwitchesChanging)->Apply(Options);
BENCHMARK(ControlsChanging)->Apply(Options);

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, &Print); }
