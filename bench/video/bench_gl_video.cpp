// CPU per frame of GLVideo::Draw when every draw brings a new 640 x 480
// picture, beside a bare glTexSubImage2D of such a picture into one texture
// (goal: at most 1.2). Both wait for the upload with glFinish. The clip (100
// pictures a second) is made with Debian's ffmpeg at start; the time spent
// waiting for the next picture to fall due is not counted.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "bench/support/BenchWindow.h"
#include "framework/media/GLVideo.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

struct TexVertex {
    float u, v, x, y, z;
};

const std::string& Clip()
{
    static const std::string path = [] {
        const std::string file = "/tmp/zv_bench_video_" + std::to_string(getpid()) + ".mkv";
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=640x480:r=100 -t 10 "
            "-c:v libx264 -preset ultrafast -g 50 " + file;
        return std::system(command.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

void SetFullQuad(GLVideo& video)
{
    const float u = video.GetUsedU(), v = video.GetUsedV();
    const TexVertex quad[4] = {{0, 0, -1, -1, 0}, {u, 0, 1, -1, 0}, {0, v, -1, 1, 0}, {u, v, 1, 1, 0}};
    video.SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
}

void BM_GLVideoDraw(benchmark::State& state)
{
    benchwindow::BenchWindow window;
    if (!window.Open(320, 240)) {
        state.SkipWithError("no main window (run under xvfb-run)");
        return;
    }
    if (Clip().empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    {
        GLVideo video;
        video.SetAudioEnabled(false);
        video.SetPrebufferTime(1.0f);
        if (!video.Open(Clip()) || !video.Play()) {
            state.SkipWithError("the clip did not open");
            return;
        }
        SetFullQuad(video);
        int64_t misses = 0;
        for (auto _ : state) {
            while (!video.FetchFrame()) {
                state.PauseTiming();
                ++misses;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                state.ResumeTiming();
            }
            video.Draw();
            glFinish();
        }
        state.counters["waits"] = benchmark::Counter(static_cast<double>(misses), benchmark::Counter::kAvgIterations);
    }
}

void BM_BareTexSubImage(benchmark::State& state)
{
    benchwindow::BenchWindow window;
    if (!window.Open(320, 240)) {
        state.SkipWithError("no main window (run under xvfb-run)");
        return;
    }
    std::vector<uint8_t> picture(size_t(WIDTH) * HEIGHT * 3);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLBindTexture2D(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1024, 512, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    unsigned char shade = 0;
    for (auto _ : state) {
        picture[0] = shade++;  // a new picture each frame, as far as the driver knows
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, picture.data());
        glFinish();
    }
    benchwindow::DeletePatternTexture(texture);
}

BENCHMARK(BM_GLVideoDraw)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_BareTexSubImage)->Unit(benchmark::kMicrosecond)->Iterations(300);

void PrintRatios(benchratio::Reporter& reporter)
{
    reporter.PrintRatio("GLVideo::Draw, new 640x480 picture / bare upload", "BM_GLVideoDraw",
                        "BM_BareTexSubImage", benchratio::Measure::kCpuTime, 1.2);
}

}  // namespace

int main(int argc, char** argv)
{
    const int result = benchratio::RunAndPrint(argc, argv, PrintRatios);
    if (!Clip().empty())
        std::remove(Clip().c_str());
    return result;
}
