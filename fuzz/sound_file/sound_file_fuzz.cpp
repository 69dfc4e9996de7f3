// Arbitrary bytes as a sound file: the WAVE reader and the MP3 decoder open
// it, read it to its end, rewind and read again, never past what the file
// holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/media/VMp3.h"
#include "framework/media/VWav.h"

namespace {

const std::string& InputPath()
{
    static const std::string path = "/tmp/zv_sound_fuzz_" + std::to_string(getpid());
    return path;
}

void Drain(VAudio& audio, size_t size)
{
    std::vector<uint8_t> buffer(VMp3::CHUNK_BYTES);
    // Each pass ends: a WAVE file holds at most its size, an MP3 gives
    // fewer PCM chunks than a bound of its input's size.
    const size_t most = size + 64;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t n = 0; n < most && audio.Read(buffer.data(), VMp3::CHUNK_BYTES) > 0; ++n) {
        }
        audio.Rewind();
    }
    int all = static_cast<int>(audio.GetDataSize());
    std::unique_ptr<uint8_t[]> data(audio.ReadAll(&all));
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
    VWav wav;
    if (wav.Open(InputPath().c_str()))
        Drain(wav, size);
    VMp3 mp3;
    if (mp3.Open(InputPath().c_str()))
        Drain(mp3, size);
    std::remove(InputPath().c_str());
    return 0;
}
