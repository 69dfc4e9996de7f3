// Arbitrary bytes as a local media file: the decoder opens it, plays it with
// every picture and chunk drained at once, and is deleted. Sizes, formats and
// timestamps all come from the bytes (through FFmpeg's demuxers and decoders).
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "framework/media/VMediaDecoder.h"

namespace {

const std::string& InputPath()
{
    static const std::string path = "/tmp/zv_media_fuzz_" + std::to_string(getpid());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file)
        return 0;
    // An empty input may come with a null pointer, which fwrite must never see.
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        VMediaDecoder decoder;
        decoder.m_timeoutMs = 1000;
        if (decoder.Open(InputPath().c_str()) && decoder.Play()) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!decoder.IsReaderDone() && std::chrono::steady_clock::now() < until) {
                uint32_t bytes = 0;
                const bool picture = decoder.GetVideoAt(INT64_MAX, &bytes) != nullptr;
                const bool chunk = decoder.GetAudioAt(INT64_MAX, &bytes) != nullptr;
                if (!picture && !chunk)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            decoder.Seek(0);
        }
    }
    std::remove(InputPath().c_str());
    return 0;
}
