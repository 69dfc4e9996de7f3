// Process CPU per frame of a full-screen message box (title, 10 lines, OK
// button) on the generated skin, also with SetText of the same text every
// frame (an unchanged text must rebuild nothing) and with a new text every
// frame, beside a full-screen textured quad in the same run. Process CPU,
// because llvmpipe renders on threads of its own. Goal: the box at most
// twice the quad.
//
//   xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
//       build/release/benchmarks/bench_message_box
#include <benchmark/benchmark.h>

#include <string>

#include "base/VSystem.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/BenchWindow.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVMessageBox.h"
#include "widgets/skin/ZVWinSkin.h"

namespace {

constexpr int kWidth = 320, kHeight = 480;

enum class Frame { kQuad, kBox, kBoxSameText, kBoxNewText };

const std::u16string kText =
    u"Line one of the notice\nLine two\nLine three\nLine four\nLine five\nLine six\n"
    u"Line seven\nLine eight\nLine nine\nLine ten";

struct Scene {
    benchwindow::BenchWindow bench;
    GLuint texture = 0;
    ZVMessageBox* box = nullptr;
    unsigned frames = 0;

    bool Open(Frame frame) {
        // The data folder is the build's, beside the programs.
        if (!VSystem::ChangeDir(std::string(ZV_DATA_DIR) + "/..")) return false;
        if (!bench.Open(kWidth, kHeight)) return false;
        ComputeLayout(kWidth, kHeight);
        texture = benchwindow::CreatePatternTexture(512);
        if (frame != Frame::kQuad) {
            box = new ZVMessageBox(kWidth, kHeight, 0, 0, u"Server message", kText.c_str());
            g_window_manager.ProcessFrame();
        }
        return true;
    }

    ~Scene() {
        g_window_manager.DestroyAll();
        g_window_manager.ProcessFrame();
        ZVReleaseWinSkin();
        ReleaseAllFonts();
        benchwindow::DeletePatternTexture(texture);
    }

    void Draw(Frame frame) {
        bench.env->Clear();
        bench.camera->Apply();
        if (frame == Frame::kQuad) {
            DrawQuad();
        } else {
            if (frame == Frame::kBoxSameText) box->SetText(kText);
            if (frame == Frame::kBoxNewText) box->SetText(kText + (++frames % 2 ? u"!" : u"?"));
            g_window_manager.ProcessFrame();
        }
        bench.env->SwapBuffers();
    }

    void DrawQuad() {
        const float a = float(kWidth) / kHeight;
        GLEnableTexture2D();
        GLBindTexture2D(texture);
        glColor4ub(255, 255, 255, 255);
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2f(0, 0);
        glVertex3f(-a, -1, 0);
        glTexCoord2f(0, 1);
        glVertex3f(-a, 1, 0);
        glTexCoord2f(1, 0);
        glVertex3f(a, -1, 0);
        glTexCoord2f(1, 1);
        glVertex3f(a, 1, 0);
        glEnd();
    }
};

void FrameCost(benchmark::State& state, Frame frame) {
    Scene scene;
    if (!scene.Open(frame)) {
        state.SkipWithError("no main window, OpenGL context or data folder (run under xvfb-run)");
        return;
    }
    for (auto _ : state) scene.Draw(frame);
}

void Setup(benchmark::internal::Benchmark* b) {
    b->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
}

void Print(benchratio::Reporter& reporter) {
    using benchratio::Measure;
    reporter.PrintRatio("message box frame", "FrameCost/message_box", "FrameCost/textured_quad",
                        Measure::kCpuTime, 2.0);
    reporter.PrintRatio("message box, same SetText every frame", "FrameCost/message_box_same_text",
                        "FrameCost/textured_quad", Measure::kCpuTime, 2.0);
    reporter.PrintRatio("message box, new text every frame", "FrameCost/message_box_new_text",
                        "FrameCost/textured_quad", Measure::kCpuTime, 0);
}

}  // namespace

BENCHMARK_CAPTURE(FrameCost, textured_quad, Frame::kQuad)->Apply(Setup);
BENCHMARK_CAPTURE(FrameCost, message_box, Frame::kBox)->Apply(Setup);
BENCHMARK_CAPTURE(FrameCost, message_box_same_text, Frame::kBoxSameText)->Apply(Setup);
BENCHMARK_CAPTURE(FrameCost, message_box_new_text, Frame::kBoxNewText)->Apply(Setup);

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, Print); }
