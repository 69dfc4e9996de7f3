// Process CPU per frame of a full-screen message box (title, 10 lines, OK
// button) on the generated skin, also with SetText of the same text every
// frame (an unchanged text must rebuild nothing) and with a new text every
// frame, beside a full-screen textured quad in the same run. Process CPU,
// because llvmpipe renders on threads of its own. Goal: the box at most
// twice the quad.
// Also the frame that opens a box of a 16 MiB server message beside one
// that opens a box of a 1 kB message of the same words (both fill the box):
// the text is cut only as far as the box shows it. Goal: at most 1.2 times.
// As in the program, a thread of the box's owner copies the text and makes
// the box, and the render loop draws a frame before the one that shows it:
// with the copy made on the frame's own thread and timed straight after the
// copy and after the last box's 32 MiB went, the TLB and cache refills cost
// the frame 1-2 ms more, though it ran as many instructions for either
// message.
//
//   xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
//       build/release/benchmarks/bench_message_box
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <thread>
#include <utility>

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

constexpr size_t kHugeMessageUnits = size_t(16) << 20, kSmallMessageUnits = 1024;

// A server message of that many units: sentences, three to a paragraph.
std::u16string Message(size_t units) {
    const std::u16string sentence =
        u"Sensor 12 of the garden reports a fault, check its battery and wiring. ";
    std::u16string text;
    text.reserve(units + 3 * sentence.size());
    for (int i = 1; text.size() < units; ++i) text += sentence + (i % 3 ? u"" : u"\n");
    text.resize(units);
    return text;
}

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

// A box of text made as the application's owners make one: the text copied,
// then the box made under GLWindowLock, on a thread of their own.
ZVMessageBox* MakeOnOwnerThread(const std::u16string& text) {
    ZVMessageBox* box = nullptr;
    std::thread owner([&] {
        std::u16string copy = text;
        GLWindowLock hold;
        box = new ZVMessageBox(kWidth, kHeight, 0, 0, u"Server message", std::move(copy),
                               ZVMessageBox::MODE_OK);
    });
    owner.join();
    return box;
}

// Each iteration opens a box of the message and draws its first frame; the
// box is made (its owner's thread copies the text) and closed untimed, and
// the frame before its first one is drawn without it, as the render loop
// goes on drawing while an owner copies a text.
void OpenCost(benchmark::State& state, size_t units) {
    Scene scene;
    if (!scene.Open(Frame::kQuad)) {
        state.SkipWithError("no main window, OpenGL context or data folder (run under xvfb-run)");
        return;
    }
    const std::u16string text = Message(units);
    for (auto _ : state) {
        state.PauseTiming();
        ZVMessageBox* box = MakeOnOwnerThread(text);
        scene.Draw(Frame::kQuad);
        state.ResumeTiming();
        scene.Draw(Frame::kBox);
        state.PauseTiming();
        box->Destroy();
        g_window_manager.ProcessFrame();
        state.ResumeTiming();
    }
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
    reporter.PrintRatio("frame opening a box of a 16 MiB message", "OpenCost/message_16_mib",
                        "OpenCost/message_1_kb", Measure::kCpuTime, 1.2);
}

}  // namespace

BENCHMARK_CAPTURE(FrameCost, textured_quad, Frame::kQuad)->Apply(Setup);
BENCHMARK_CAPTURE(FrameCost, message_box, Frame::kBox)->Apply(Setup);
BENCHMARK_CAPTURE(FrameCost, message_box_same_text, Frame::kBoxSameText)->Apply(Setup);
BENCHMARK_CAPTURE(FrameCost, message_box_new_text, Frame::kBoxNewText)->Apply(Setup);
BENCHMARK_CAPTURE(OpenCost, message_1_kb, kSmallMessageUnits)->Apply(Setup);
BENCHMARK_CAPTURE(OpenCost, message_16_mib, kHugeMessageUnits)->Apply(Setup);

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, Print); }
