/*
 * Records what OpenAL mixes into a WAVE file and measures it in frames. InstallWaveConfig must run
 * before a WaveDevice is built, so that the default device writes to the path Finish later reads.
 * While sound plays, NoteClock narrows down when frame 0 was due; Finish then closes the device,
 * loads the file into a Played and hands over that time. WriteTone makes input whose loudness
 * Played's threshold scans can tell from silence.
 */
#include "tests/media/WaveDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/VClock.h"
#include "framework/media/VWav.h"
#include "tests/media/MediaFixtures.h"

namespace media_test {

namespace {

std::string OutputPath()
{
    return FixtureDir() + "/played.wav";
}

std::string Le16(unsigned v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)};
}

std::string Le32(uint32_t v)
{
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

}  // namespace

void InstallWaveConfig()
{
    const std::string conf = FixtureDir() + "/alsoft.conf";
    WriteFile(conf, "drivers = wave\nsample-type = int16\nchannels = stereo\n[wave]\nfile = " +
                        OutputPath() + "\n");
    // The final 1 replaces a value already in the environment.
    setenv("ALSOFT_CONF", conf.c_str(), 1);
}

// The frame must be below Frames(). Widening to int first lets -32768 have a magnitude, 32768.
int Played::Level(size_t frame) const
{
    int level = 0;
    for (int c = 0; c < channels; ++c)
        level = std::max(level, std::abs(static_cast<int>(samples[frame * channels + c])));
    return level;
}

size_t Played::LoudFrames(int threshold) const
{
    size_t n = 0;
    for (size_t f = 0; f < Frames(); ++f)
        n += Level(f) > threshold;
    return n;
}

// A result of 0 means either a loud first frame or none at all; EndLoud is 0 only for none.
size_t Played::FirstLoud(int threshold) const
{
    for (size_t f = 0; f < Frames(); ++f)
        if (Level(f) > threshold)
            return f;
    return 0;
}

size_t Played::EndLoud(int threshold) const
{
    // Counting one past the frame lets the unsigned index stop at 0 without wrapping.
    for (size_t f = Frames(); f > 0; --f)
        if (Level(f - 1) > threshold)
            return f;
    return 0;
}

size_t Played::LongestGap(int threshold) const
{
    size_t longest = 0;
    size_t run = 0;
    for (size_t f = FirstLoud(threshold); f < EndLoud(threshold); ++f) {
        run = Level(f) > threshold ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// On a failed context the device stays held, and Finish still closes it.
WaveDevice::WaveDevice()
{
    m_device = alcOpenDevice(nullptr);
    if (!m_device)
        return;
    m_context = alcCreateContext(m_device, nullptr);
    if (m_context)
        alcMakeContextCurrent(m_context);
}

// After an explicit Finish this does nothing, as m_device is null by then.
WaveDevice::~WaveDevice()
{
    Finish();
}

void WaveDevice::NoteClock()
{
    static const auto getInteger64 = reinterpret_cast<LPALCGETINTEGER64VSOFT>(
        alcGetProcAddress(nullptr, "alcGetInteger64vSOFT"));
    if (!m_device || !getInteger64 || !alcIsExtensionPresent(m_device, "ALC_SOFT_device_clock"))
        return;
    ALCint64SOFT clockNs = 0;
    // The device clock is read before the wall clock: a pause between the two can only raise the
    // difference, and the minimum discards that. With the wall at 5000000 us and the device at 2
    // s, frame 0 falls at 3000000.
    getInteger64(m_device, ALC_DEVICE_CLOCK_SOFT, 1, &clockNs);
    const int64_t now = static_cast<int64_t>(VClock::NowUs());
    m_startUs = std::min(m_startUs, now - clockNs / 1000);
}

Played WaveDevice::Finish()
{
    Played played;
    if (!m_device)
        return played;
    // The context has to be released before it is destroyed, and destroyed before its device
    // closes.
    alcMakeContextCurrent(nullptr);
    if (m_context)
        alcDestroyContext(m_context);
    const int64_t closedUs = static_cast<int64_t>(VClock::NowUs());
    alcCloseDevice(m_device);  // writes the file's sizes
    m_context = nullptr;
    m_device = nullptr;
    VWav wav;
    if (!wav.Open(OutputPath().c_str()) || wav.GetBitsPerSample() != 16)
        return played;
    played.channels = wav.GetChannels();
    played.rate = wav.GetSampleRate();
    int size = static_cast<int>(wav.GetDataSize());
    std::unique_ptr<uint8_t[]> data(wav.ReadAll(&size));
    if (!data)
        return played;
    played.samples.resize(static_cast<size_t>(size) / 2);
    std::memcpy(played.samples.data(), data.get(), played.samples.size() * 2);
    // Without a clock reading, the start is the closing time less the record's length: 88200
    // frames at 44100 Hz put it 2 s earlier.
    if (m_startUs != INT64_MAX)
        played.startUs = m_startUs;
    else if (played.rate)
        played.startUs = closedUs - static_cast<int64_t>(played.Frames() * 1e6 / played.rate);
    return played;
}

std::string WriteTone(const std::string& name, int channels, uint32_t rate, size_t frames, double hz,
                      int amplitude)
{
    std::string data;
    data.reserve(frames * channels * 2);
    for (size_t f = 0; f < frames; ++f) {
        // A square-ish tone: loud in every frame but the zero crossings.
        const double s = std::sin(2 * M_PI * hz * f / rate);
        // Only the sine's sign is used, so each sample has the full amplitude and LongestGap sees
        // no gaps inside the tone.
        const int v = static_cast<int>(amplitude * (s >= 0 ? 1 : -1));
        for (int c = 0; c < channels; ++c)
            data += Le16(static_cast<uint16_t>(v));
    }
    const unsigned align = channels * 2;
    const std::string fmt = Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(16);
    const std::string body = "WAVEfmt " + Le32(16) + fmt + "data" + Le32(static_cast<uint32_t>(data.size())) + data;
    const std::string path = FixtureDir() + "/" + name;
    WriteFile(path, "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body);
    return path;
}

}  // namespace media_test
