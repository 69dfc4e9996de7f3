// The cost of a frame with 200 windows on a 320 x 480 screen, beside the bare
// clear + swap floor of the OpenGL environment, in the same run: direct
// windows each painting a textured quad; the same windows buffered with
// nothing invalidated (each drawn as its quad); the same buffered windows all
// invalidated every frame (every surface re-rendered). Process CPU time,
// because llvmpipe renders on threads of its own.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" env LIBGL_ALWAYS_SOFTWARE=1
//       LP_NUM_THREADS=2 build/release/benchmarks/bench_windows
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchRatio.h"
#include "bench/support/BenchWindow.h"
#include "framework/gl/GLTex.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"

namespace {

constexpr int kWidth = 320, kHeight = 480;
constexpr int kColumns = 10, kRows = 20;  // 200 windows of 32 x 24

enum class Mode { kFloor, kDirect, kBuffered, kBufferedInvalidated };

// Paints one textured quad over its whole view.
class QuadWindow : public GLWindow {
public:
    explicit QuadWindow(GLuint texture) { m_tex.SetTexture(texture); }
    void OnPaint(GLWindow*, GLCamera*, int) override {
        if (!m_built) {
            float a = GetAspect();
            const float quad[4][5] = {
                {0, 0, -a, -1, 0}, {0, 1, -a, 1, 0}, {1, 0, a, -1, 0}, {1, 1, a, 1, 0}};
            m_tex.SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
            m_built = true;
        }
        m_tex.Draw();
    }

private:
    GLTex m_tex;
    bool m_built = false;
};

struct Scene {
    benchwindow::BenchWindow bench;
    GLuint texture = 0;
    std::vector<QuadWindow*> windows;

    bool Open(Mode mode) {
        if (!bench.Open(kWidth, kHeight)) return false;
        texture = benchwindow::CreatePatternTexture(32);
        if (mode == Mode::kFloor) return true;
        const int w = kWidth / kColumns, h = kHeight / kRows;
        for (int i = 0; i < kColumns * kRows; ++i) {
            QuadWindow* q = new QuadWindow(texture);
            q->SetBuffered(mode != Mode::kDirect);
            q->Create(w, h, nullptr);
            q->SetPosition((i % kColumns) * w, (i / kColumns) * h);
            windows.push_back(q);
        }
        Frame(Mode::kDirect);  // carries out the creations
        return true;
    }

    ~Scene() {
        g_window_manager.DestroyAll();
        g_window_manager.ProcessFrame();
        benchwindow::DeletePatternTexture(texture);
    }

    void Frame(Mode mode) {
        if (mode == Mode::kBufferedInvalidated) {
            for (QuadWindow* q : windows) q->Invalidate();
        }
        bench.env->Clear();
        bench.camera->Apply();
        if (mode != Mode::kFloor) g_window_manager.ProcessFrame();
        bench.env->SwapBuffers();
    }
};

void FrameCost(benchmark::State& state, Mode mode) {
    Scene scene;
    if (!scene.Open(mode)) {
        state.SkipWithError("no main window or OpenGL context (run under xvfb-run)");
        return;
    }
    for (auto _ : state) scene.Frame(mode);
    state.SetLabel(mode == Mode::kFloor ? "320x480, no windows" : "320x480, 200 windows");
}

void Options(benchmark::internal::Benchmark* b) {
    b->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK_CAPTURE(FrameCost, clear_swap_floor, Mode::kFloor)->Apply(Options);
BENCHMARK_CAPTURE(FrameCost, direct_quads, Mode::kDirect)->Apply(Options);
BENCHMARK_CAPTURE(FrameCost, buffered_idle, Mode::kBuffered)->Apply(Options);
BENCHMARK_CAPTURE(FrameCost, buffered_invalidated, Mode::kBufferedInvalidated)->Apply(Options);

namespace {

void PrintRatios(benchratio::Reporter& reporter) {
    using benchratio::Measure;
    reporter.PrintRatio("200 direct windows", "FrameCost/direct_quads", "FrameCost/clear_swap_floor",
                        Measure::kCpuTime, 0);
    // An idle buffered window draws its surface as one quad: no dearer than a direct one.
    reporter.PrintRatio("200 buffered idle windows", "FrameCost/buffered_idle", "FrameCost/direct_quads",
                        Measure::kCpuTime, 1.2);
    reporter.PrintRatio("200 buffered windows, all invalidated", "FrameCost/buffered_invalidated",
                        "FrameCost/direct_quads", Measure::kCpuTime, 0);
}

}  // namespace

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, PrintRatios); }
