// Real time from a camera view's construction to its first picture drawn,
// over loopback multipart MJPEG, beside VMediaDecoder::Open, Play and its
// first picture on the same stream plus one frame period. The view opens a
// decoder of the same settings on a worker while the loop draws its spinner;
// a picture ready between two passes waits for the next one (up to one
// period of the client's fixed-rate loop) and is drawn in that pass. Goal:
// at most 1.2 times the decoder's time plus that period, the rest for the
// pass that uploads and draws the picture and the loop's share of the CPU
// during the open. The server sends the file at loopback speed, so the
// prebuffer (the ring's five pictures, half a second of this stream) fills
// in milliseconds. The stream (a flat red 640x480 picture ten times a
// second) is made with Debian's ffmpeg at start; the view's teardown and the
// decoder's deletion are not counted. Each figure is the median of five runs
// of five opens (one disturbed run does not count).
//
//   xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
//       build/release/benchmarks/bench_camera_open
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "base/VSystem.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/BenchWindow.h"
#include "framework/gl/GLWindowManager.h"
#include "framework/media/VMediaDecoder.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "tests/support/LoopbackHttpServer.h"
#include "widgets/views/ZVCamera.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"

namespace {

constexpr int kWidth = 320, kHeight = 480;
constexpr int kGiveUpMs = 20000;
constexpr int kFramePeriodMs = 15;  // the client's render loop at 63 frames a second

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string dir = "/tmp/zv_bench_camera_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=640x480:r=10 -t 30 "
        "-q:v 5 -f mpjpeg " + dir + "/red.mjpeg";
    return std::system(command.c_str()) == 0 ? dir : std::string();
  }();
  return folder;
}

bool CentreIsRed() {
  unsigned char pixel[4] = {};
  glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  return pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60;
}

// A camera view drawn frame after frame, at the client's frame period,
// until its picture is in the middle of the window.
ZVCamera* OpenCamera(benchwindow::BenchWindow& bench, UIBinding& binding) {
  auto* camera = new ZVCamera(nullptr, &binding);
  camera->SetPosition((kWidth - 120) / 2, (kHeight - 120) / 2);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGiveUpMs);
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < until) {
    const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFramePeriodMs);
    bench.env->Clear();
    bench.camera->Apply();
    g_window_manager.ProcessFrame();
    shown = CentreIsRed();
    bench.env->SwapBuffers();
    if (!shown) std::this_thread::sleep_until(next);
  }
  return camera;
}

void CloseCamera(ZVCamera* camera) {
  camera->Destroy();
  g_window_manager.ProcessFrame();
  ZVCamera::WaitAllClosed();
}

void BM_CameraOpenToFirstPicture(benchmark::State& state) {
  if (!VSystem::ChangeDir(std::string(ZV_DATA_DIR) + "/..") || Folder().empty()) {
    state.SkipWithError("no data folder or no ffmpeg");
    return;
  }
  benchwindow::BenchWindow bench;
  if (!bench.Open(kWidth, kHeight)) {
    state.SkipWithError("no main window (run under xvfb-run)");
    return;
  }
  ComputeLayout(kWidth, kHeight);
  zvtest::LoopbackHttpServer server;
  server.ServeFolder(Folder());
  const std::string value = "<url>" + server.Url("/red.mjpeg") + "</url>\n<format>auto</format>";
  UIDataPoint point(KIND_CAMERA, 1);
  UIDataPoint::Lock();
  point.StoreValue(value.data(), static_cast<int>(value.size()));
  UIDataPoint::Unlock();
  UIDataPoint* points[1] = {&point};
  UIBinding binding{};
  binding.m_kind = KIND_CAMERA;
  binding.m_points = points;
  binding.m_point_count = 1;
  // Once untimed: the first view loads the atlas and the font.
  ZVCamera* camera = OpenCamera(bench, binding);
  CloseCamera(camera);
  for (auto _ : state) {
    camera = OpenCamera(bench, binding);
    state.PauseTiming();
    const bool shown = camera->GetState() == CAMERA_PLAYING;
    if (!shown) state.SkipWithError("the camera showed no picture");
    CloseCamera(camera);
    state.ResumeTiming();
    if (!shown) break;
  }
  ZVReleaseFuncAtlas();
}

// The decoder with the view's settings, open and playing with a picture
// handed out; null when it did not open.
VMediaDecoder* OpenDecoder(const std::string& url) {
  auto* decoder = new VMediaDecoder;
  decoder->m_useAudio = false;
  decoder->m_generatedTimestamps = true;
  decoder->m_prebufferSeconds = 0.25f;
  decoder->m_timeoutMs = kGiveUpMs;
  if (!decoder->Open(url.c_str()) || !decoder->Play()) {
    delete decoder;
    return nullptr;
  }
  uint32_t size = 0;
  while (decoder->GetVideoNow(&size) == nullptr) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return decoder;
}

void BM_DecoderOpenToFirstPicture(benchmark::State& state) {
  if (Folder().empty()) {
    state.SkipWithError("no ffmpeg");
    return;
  }
  zvtest::LoopbackHttpServer server;
  server.ServeFolder(Folder());
  const std::string url = server.Url("/red.mjpeg");
  delete OpenDecoder(url);  // once untimed, as the view
  for (auto _ : state) {
    VMediaDecoder* decoder = OpenDecoder(url);
    const bool shown = decoder != nullptr;
    state.PauseTiming();
    if (!shown) state.SkipWithError("the decoder did not open");
    delete decoder;
    state.ResumeTiming();
    if (!shown) break;
  }
}

BENCHMARK(BM_CameraOpenToFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_DecoderOpenToFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void PrintRatios(benchratio::Reporter& reporter) {
  reporter.PrintRatioPlus("camera view open to first picture drawn / decoder open to first picture + a frame period",
                          "BM_CameraOpenToFirstPicture", "BM_DecoderOpenToFirstPicture", kFramePeriodMs / 1000.0,
                          "one frame period", 1.2);
}

}  // namespace

int main(int argc, char** argv) {
  const int result = benchratio::RunAndPrint(argc, argv, PrintRatios);
  std::error_code ignored;
  if (!Folder().empty()) std::filesystem::remove_all(Folder(), ignored);
  return result;
}
