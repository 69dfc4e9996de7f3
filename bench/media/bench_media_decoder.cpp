// Decoding and converting 640 x 480 clips to RGB through VMediaDecoder (every
// picture drained with a request past the end), beside libavcodec decoding
// plus sws_scale of the same clip in a bare loop with the same codec thread
// count. Process CPU time per clip, the median of several repetitions of at
// least a few seconds each, so that the ratio holds from run to run; the
// ratios are printed after the run (goal: at most 1.3) with how often each
// side ran. The clips are made with Debian's ffmpeg at start.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "framework/media/VMediaDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr double GOAL = 1.3;
constexpr int REPETITIONS = 5;
constexpr double SECONDS_PER_REPETITION = 2.0;

struct Clips {
    std::string dir;
    std::map<std::string, std::string> paths;
    Clips()
    {
        char pattern[] = "/tmp/zv_media_bench_XXXXXX";
        dir = mkdtemp(pattern) ? pattern : "/tmp";
        const std::string source = "-f lavfi -i testsrc2=s=640x480:r=25 -frames:v 200 ";
        Make("h264", source + "-c:v libx264 -preset veryfast -g 25");
        Make("mjpeg", source + "-c:v mjpeg -q:v 4");
    }
    ~Clips()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void Make(const std::string& name, const std::string& args)
    {
        const std::string path = dir + "/" + name + ".mkv";
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " " + path;
        if (std::system(command.c_str()) == 0)
            paths[name] = path;
    }
};

const Clips& TheClips()
{
    static Clips clips;
    return clips;
}

// Every picture of the clip through the decoder, polled every millisecond
// like a consumer that has nothing else to do; gives the pictures decoded.
int64_t ThroughDecoder(const std::string& path)
{
    VMediaDecoder decoder;
    if (!decoder.Open(path.c_str()) || !decoder.Play())
        return 0;
    while (!decoder.IsReaderDone()) {
        uint32_t size = 0;
        if (!decoder.GetVideoAt(INT64_MAX, &size))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return decoder.GetVideoDecoded();
}

// The same work in a plain loop: read, decode, convert with the same scaler.
int64_t BareLoop(const std::string& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return 0;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, format->streams[index]->codecpar);
    avcodec_open2(ctx, codec, nullptr);
    std::vector<uint8_t> rgb(av_image_get_buffer_size(AV_PIX_FMT_RGB24, ctx->width, ctx->height, 1));
    uint8_t* data[4];
    int linesize[4];
    av_image_fill_arrays(data, linesize, rgb.data(), AV_PIX_FMT_RGB24, ctx->width, ctx->height, 1);
    SwsContext* scaler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t pictures = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          ctx->width, ctx->height, AV_PIX_FMT_RGB24, SWS_FAST_BILINEAR,
                                          nullptr, nullptr, nullptr);
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, data, linesize);
            ++pictures;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(ctx, packet) >= 0)
            receive();
        av_packet_unref(packet);
    }
    avcodec_send_packet(ctx, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    avcodec_free_context(&ctx);
    avformat_close_input(&format);
    return pictures;
}

void Clip(benchmark::State& state, int64_t (*run)(const std::string&), const char* name)
{
    const auto it = TheClips().paths.find(name);
    if (it == TheClips().paths.end()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    int64_t pictures = 0;
    for (auto _ : state)
        pictures += run(it->second);
    state.counters["pictures"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kAvgIterations);
}

void PrintRatios(benchratio::Reporter& reporter)
{
    for (const char* clip : {"h264", "mjpeg"}) {
        const std::string decoder = std::string("Decoder/") + clip, bare = std::string("Bare/") + clip;
        reporter.PrintRatio(std::string(clip) + ": VMediaDecoder / bare libavcodec loop", decoder, bare,
                            benchratio::Measure::kCpuTime, GOAL);
        std::printf("  (%s: median of %d runs of %lld clips each; %s: %d runs of %lld)\n", decoder.c_str(),
                    reporter.Runs(decoder), static_cast<long long>(reporter.Iterations(decoder)), bare.c_str(),
                    reporter.Runs(bare), static_cast<long long>(reporter.Iterations(bare)));
    }
}

void Stable(benchmark::internal::Benchmark* b)
{
    b->MinTime(SECONDS_PER_REPETITION)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv)
{
    for (const char* clip : {"h264", "mjpeg"}) {
        benchmark::RegisterBenchmark((std::string("Decoder/") + clip).c_str(), Clip, ThroughDecoder, clip)
            ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Apply(Stable);
        benchmark::RegisterBenchmark((std::string("Bare/") + clip).c_str(), Clip, BareLoop, clip)
            ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Apply(Stable);
    }
    return benchratio::RunAndPrint(argc, argv, PrintRatios);
}
