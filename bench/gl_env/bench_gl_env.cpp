// The cost of a frame at the client's window sizes: clear + swap alone (the
// floor), beside clear + one full-screen textured quad + swap, beside the same
// plus one 256 x 256 surface rendered and drawn. Process CPU time, because
// llvmpipe renders on threads of its own.
//
// Run under Xvfb with a screen tall enough for 800 x 1280:
//   xvfb-run -a -s "-screen 0 1280x1400x24 +extension GLX" env LIBGL_ALWAYS_SOFTWARE=1
//       LP_NUM_THREADS=2 build/release/benchmarks/bench_gl_env
#include "bench/support/BenchRatio.h"
#include "bench/support/BenchWindow.h"
#include "framework/gl/GLOffScreen.h"
#include "framework/gl/GLState.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

enum class Frame { kClearSwap, kQuad, kQuadAndSurface };

struct Scene {
  benchwindow::BenchWindow bench;
  GLuint texture = 0;
  GLOffScreen surface;
  float aspect = 1;

  bool Open(int width, int height) {
    if (!bench.Open(width, height)) return false;
    aspect = float(width) / float(height);
    texture = benchwindow::CreatePatternTexture(512);
    return surface.Setup(256, 256);
  }

  ~Scene() {
    benchwindow::DeletePatternTexture(texture);
    surface.Release();
  }

  static void Quad(float left, float bottom, float right, float top) {
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex3f(left, bottom, 0);
    glTexCoord2f(0, 1);
    glVertex3f(left, top, 0);
    glTexCoord2f(1, 0);
    glVertex3f(right, bottom, 0);
    glTexCoord2f(1, 1);
    glVertex3f(right, top, 0);
    glEnd();
  }

  void Draw(Frame frame) {
    bench.env->Clear();
    if (frame != Frame::kClearSwap) {
      bench.camera->Apply();
      GLEnableTexture2D();
      GLBindTexture2D(texture);
      Quad(-aspect, -1, aspect, 1);
    }
    if (frame == Frame::kQuadAndSurface) {
      if (surface.Begin()) {
        glClear(GL_COLOR_BUFFER_BIT);
        GLBindTexture2D(texture);
        Quad(-1, -1, 1, 1);
        surface.End();
      }
      GLBindTexture2D(surface.GetTexture());
      Quad(-0.5f, -0.5f, 0.5f, 0.5f);
    }
    bench.env->SwapBuffers();
  }
};

void FrameCost(benchmark::State& state, Frame frame) {
  Scene scene;
  if (!scene.Open(int(state.range(0)), int(state.range(1)))) {
    state.SkipWithError("no main window or OpenGL context (run under xvfb-run)");
    return;
  }
  for (auto _ : state) scene.Draw(frame);
  state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({320, 480})->Args({800, 1280})->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace

// The floor every later frame is measured against, then what one quad and one
// surface add to it.
BENCHMARK_CAPTURE(FrameCost, clear_swap_floor, Frame::kClearSwap)->Apply(Sizes);
BENCHMARK_CAPTURE(FrameCost, clear_quad_swap, Frame::kQuad)->Apply(Sizes);
BENCHMARK_CAPTURE(FrameCost, clear_quad_surface_swap, Frame::kQuadAndSurface)->Apply(Sizes);

namespace {

void PrintRatios(benchratio::Reporter& reporter) {
  for (const char* size : {"320/480", "800/1280"}) {
    const std::string floor = std::string("FrameCost/clear_swap_floor/") + size;
    reporter.PrintRatio("one full-screen quad, " + std::string(size), std::string("FrameCost/clear_quad_swap/") + size,
                        floor, benchratio::Measure::kCpuTime, 0);
    reporter.PrintRatio("quad and a 256x256 surface, " + std::string(size),
                        std::string("FrameCost/clear_quad_surface_swap/") + size, floor, benchratio::Measure::kCpuTime,
                        0);
  }
}

}  // namespace

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, PrintRatios); }
