#pragma once
// OpenAL Soft on its "wave" driver, for sound tests: InstallWaveConfig (called
// before the first OpenAL call of the process) points ALSOFT_CONF at a
// test-made configuration that mixes 16-bit samples into a WAVE file in real
// time. A WaveDevice opens the device and makes its context current; Finish
// closes them and reads the file back with VWav.

#include <AL/alc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace media_test {

void InstallWaveConfig();

// What the device played: interleaved 16-bit frames.
struct Played {
    int channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
    // VClock::NowUs at which frame 0 was due. The mixer keeps to the wall
    // clock in the long run, so frame f was due at startUs + f / rate, but a
    // starved mixer writes late frames in bulk: f was mixed at that time or
    // later.
    int64_t startUs = 0;
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
    // Largest magnitude of any channel in a frame.
    int Level(size_t frame) const;
    // Frames louder than threshold.
    size_t LoudFrames(int threshold = 1000) const;
    // First and one past the last loud frame (0, 0 when none).
    size_t FirstLoud(int threshold = 1000) const;
    size_t EndLoud(int threshold = 1000) const;
    // The longest run of frames quieter than threshold between the first and
    // the last loud frame.
    size_t LongestGap(int threshold = 1000) const;
};

class WaveDevice {
public:
    WaveDevice();
    ~WaveDevice();
    bool IsOpen() const { return m_context != nullptr; }
    // Reads the device's clock (the frames it has mixed) against the wall
    // clock; the least lag seen places the record's frame 0 (a starved mixer
    // at Finish would otherwise shift the whole record). Call it often while
    // playing, from the thread that owns the device.
    void NoteClock();
    Played Finish();

private:
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    int64_t m_startUs = INT64_MAX;  // least NowUs minus the device clock
};

// A WAVE file of a sine tone (16-bit), written by the test.
std::string WriteTone(const std::string& name, int channels, uint32_t rate, size_t frames,
                      double hz = 440.0, int amplitude = 16000);

}  // namespace media_test
