// Row windows on the generated skins at 320 x 480, process CPU (llvmpipe
// renders on threads of its own), each beside its reference in the same run:
// - a frame while a 200-row window scrolls by inertia (a new flick whenever
//   the last one has run out), beside the same with a 10-row window; goal:
//   at most 1.25 times;
// - building a 100-row window of switches until its item callback, beside
//   200 plain windows painting a textured quad and 100 texts built and
//   drawn once; goal: at most twice.
//
//   xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
//       build/release/benchmarks/bench_lists
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/VSystem.h"
#include "bench/support/BenchInput.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/BenchWindow.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLWindowManager.h"
#include "model/ParseInterface.h"
#include "model/UIDataPoint.h"
#include "widgets/ZVElementKinds.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWList.h"
#include "widgets/skin/ZVWinSkin.h"
#include "widgets/list/ZVWindow.h"

namespace {

constexpr int kWidth = 320, kHeight = 480;
constexpr int kFrameMs = 15;

// The benchmark's clock: one frame period per frame drawn.
uint32_t g_now = 1000;
uint32_t BenchNow() { return g_now; }

std::string Description(int rows) {
  std::string text = "<uinterface><main iid='1'><icon iid='10' pid='1'>Room</icon>"
                     "<window iid='100' pid='10'>Room</window>";
  for (int i = 0; i < rows; ++i) {
    text += "<switch iid='" + std::to_string(1000 + i) + "' pid='100' sid='" + std::to_string(5000 + i) +
            "'>Light number " + std::to_string(i) + "</switch>";
  }
  return text + "</main></uinterface>";
}

void Ready(void* user) { *static_cast<bool*>(user) = true; }

// A window with one textured quad.
class QuadWindow : public GLWindow {
 public:
  explicit QuadWindow(GLuint texture) { m_tex.SetTexture(texture); }
  void OnCreate(GLWindow*, GLCamera*) override {
    const float a = GetAspect();
    const float quad[4][5] = {{0, 0, -a, -1, 0}, {0, 1, -a, 1, 0}, {1, 0, a, -1, 0}, {1, 1, a, 1, 0}};
    m_tex.SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
  }
  void OnPaint(GLWindow*, GLCamera*, int) override { m_tex.Draw(); }

 private:
  GLTex m_tex;
};

// A window drawing a caption as a row does: font opened and text measured
// when created, drawn every frame.
class TextWindow : public GLWindow {
 public:
  void OnCreate(GLWindow*, GLCamera*) override {
    m_text.SetFont(VSystem::DataFolder() + g_font_file, g_font_size);
    m_width = m_text.GetPixelWidth(u"Light number 42");
  }
  void OnPaint(GLWindow*, GLCamera*, int) override { m_text.Draw(u"Light number 42"); }

 private:
  GLText m_text;
  int m_width = 0;
};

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
    Clear();
    ZVReleaseFuncAtlas();
    ZVReleaseWinSkin();
    ReleaseAllFonts();
    g_demo_mode = 0;
  }
  void Clear() {
    g_window_manager.DestroyAll();
    g_window_manager.ProcessFrame();
    FreeInterface(tree);
    tree = nullptr;
  }
  UIWindowRecord* Tree(int rows) {
    FreeInterface(tree);
    tree = ParseInterface(Description(rows).c_str());
    return tree != nullptr && tree->m_icon_count > 0 ? tree->m_icons[0].m_window : nullptr;
  }
  void Frame() {
    g_now += kFrameMs;
    bench.env->Clear();
    bench.camera->Apply();
    g_window_manager.ProcessFrame();
    bench.env->SwapBuffers();
  }
};


void InertiaFrame(benchmark::State& state, int rows) {
  Scene scene;
  if (!scene.Open()) {
    state.SkipWithError("no main window or OpenGL context (run under xvfb-run)");
    return;
  }
  auto* window = new ZVWindow(scene.Tree(rows), kWidth, kHeight, 0, 0, nullptr, nullptr);
  for (int i = 0; i < 4; ++i) scene.Frame();
  ZVWList* list = window->GetList();
  if (list == nullptr) {
    state.SkipWithError("the window built no list");
    return;
  }
  list->SetClock(&BenchNow);
  benchinput::FlickWhileTiming(state, list, 40, [&] { scene.Frame(); });
  state.SetLabel(std::to_string(rows) + " rows");
}

void BuildWindow(benchmark::State& state) {
  Scene scene;
  if (!scene.Open()) {
    state.SkipWithError("no main window or OpenGL context (run under xvfb-run)");
    return;
  }
  UIWindowRecord* record = scene.Tree(100);
  for (auto _ : state) {
    bool ready = false;
    new ZVWindow(record, kWidth, kHeight, 0, 0, nullptr, nullptr, &Ready, &ready, nullptr, nullptr);
    while (!ready) scene.Frame();
    state.PauseTiming();
    g_window_manager.DestroyAll();
    g_window_manager.ProcessFrame();
    state.ResumeTiming();
  }
  state.SetLabel("100 rows of switches");
}

void BuildPlain(benchmark::State& state) {
  Scene scene;
  if (!scene.Open()) {
    state.SkipWithError("no main window or OpenGL context (run under xvfb-run)");
    return;
  }
  const GLuint texture = benchwindow::CreatePatternTexture(64);
  for (auto _ : state) {
    std::vector<GLWindow*> windows;
    for (int i = 0; i < 200; ++i) {
      auto* q = new QuadWindow(texture);
      q->Create(kWidth, 60, nullptr);
      q->SetPosition(0, (i % 8) * 60);
      windows.push_back(q);
    }
    for (int i = 0; i < 100; ++i) {
      auto* t = new TextWindow;
      t->Create(200, 60, nullptr);
      t->SetPosition(0, (i % 8) * 60);
    }
    scene.Frame();
    scene.Frame();
    state.PauseTiming();
    g_window_manager.DestroyAll();
    g_window_manager.ProcessFrame();
    state.ResumeTiming();
  }
  benchwindow::DeletePatternTexture(texture);
  state.SetLabel("200 quads, 100 texts");
}

void Options(benchmark::internal::Benchmark* b) {
  b->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
}

void Print(benchratio::Reporter& r) {
  r.PrintRatio("frame scrolling by inertia, 200 rows", "InertiaFrame/rows_200", "InertiaFrame/rows_10",
               benchratio::Measure::kCpuTime, 1.25);
  r.PrintRatio("a 100-row window until ready", "BuildWindow", "BuildPlain", benchratio::Measure::kCpuTime,
               2.0);
}

}  // namespace

BENCHMARK_CAPTURE(InertiaFrame, rows_10, 10)->Apply(Options);
BENCHMARK_CAPTURE(InertiaFrame, rows_200, 200)->Apply(Options);
BENCHMARK(BuildWindow)->Apply(Options);
BENCHMARK(BuildPlain)->Apply(Options);

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, &Print); }
