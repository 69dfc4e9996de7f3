// The OpenAL sound objects on OpenAL Soft's wave driver (what the device
// mixed is read back from its file), and without any device.

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alext.h>

#include <chrono>
#include <thread>

#include "framework/media/ALSound.h"
#include "framework/media/ALStream.h"
#include "tests/media/MediaFixtures.h"
#include "tests/media/WaveDevice.h"

using namespace media_test;

namespace {

constexpr uint32_t RATE = 44100;
// A quarter second of 16-bit mono: one stream block.
constexpr size_t BLOCK_FRAMES = RATE / 4;
// Mixing and resampling smear edges over a few milliseconds.
constexpr size_t EDGE_FRAMES = RATE / 50;

const bool g_config = (InstallWaveConfig(), true);

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool WaitStopped(ALObj& sound, int ms)
{
    return WaitFor([&] { return !sound.IsSourcePlaying() && sound.GetSourceState() != AL_PAUSED; }, ms);
}

}  // namespace

TEST(ALObj, FormatsOfThisOpenAL)
{
    WaveDevice device;
    ASSERT_TRUE(device.IsOpen());
    struct Case {
        int channels, type;
        ALenum format;
    } cases[] = {
        {1, 0, AL_FORMAT_MONO8}, {2, 1, AL_FORMAT_STEREO16}, {1, 3, AL_FORMAT_MONO_FLOAT32},
        {2, 3, AL_FORMAT_STEREO_FLOAT32}, {4, 1, AL_FORMAT_QUAD16}, {6, 1, AL_FORMAT_51CHN16},
        {8, 0, AL_FORMAT_71CHN8},
        // The multichannel "32" formats are float ones; there is no signed 32-bit.
        {4, 3, AL_FORMAT_QUAD32}, {6, 3, AL_FORMAT_51CHN32}, {7, 3, AL_FORMAT_61CHN32},
        {8, 3, AL_FORMAT_71CHN32}, {1, 2, 0}, {2, 2, 0}, {6, 2, 0},
        {3, 1, 0}, {5, 1, 0}, {2, -1, 0}, {2, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, type " + std::to_string(c.type));
        // An error left by an earlier call does not spoil the lookup.
        alSourcePlay(0xDEAD);
        EXPECT_EQ(ALObj::GetFormat(c.channels, c.type), c.format);
    }
    EXPECT_EQ(ALObj::GetWaveFormat(1, 2, 24, 0), 0);
    EXPECT_EQ(ALObj::GetWaveFormat(0xFFFE, 2, 16, 3), AL_FORMAT_STEREO16);
    EXPECT_EQ(ALObj::GetWaveFormat(0xFFFE, 6, 16, 63), AL_FORMAT_51CHN16);
    EXPECT_EQ(ALObj::GetWaveFormat(0xFFFE, 6, 16, 3), 0);
}

TEST(ALObj, BuffersAreReplacedAndQueued)
{
    WaveDevice device;
    ALObj obj;
    ASSERT_NE(obj.GetSource(), 0u);
    ASSERT_TRUE(obj.GenBuffers(3));
    const ALuint old[3] = {obj.GetBufferName(0), obj.GetBufferName(1), obj.GetBufferName(2)};
    // New buffers delete the old ones (whose names OpenAL may hand out again).
    ASSERT_TRUE(obj.GenBuffers(2));
    EXPECT_EQ(obj.GetBufferCount(), 2u);
    for (ALuint name : old)
        EXPECT_TRUE(!alIsBuffer(name) || name == obj.GetBufferName(0) || name == obj.GetBufferName(1));
    EXPECT_EQ(obj.GetBufferName(2), 0u);
    const int16_t samples[64] = {};
    EXPECT_FALSE(obj.BufferData(obj.GetBufferName(0), AL_FORMAT_MONO16, RATE, nullptr, 64));
    ASSERT_TRUE(obj.BufferData(obj.GetBufferName(0), AL_FORMAT_MONO16, RATE, samples, sizeof samples));
    ASSERT_TRUE(obj.BufferDataAuto(obj.GetBufferName(1), 1, 1, RATE, samples, sizeof samples));
    ASSERT_TRUE(obj.QueueBuffers(obj.GetBuffers(), 2));
    EXPECT_EQ(obj.GetQueuedCount(), 2);
    // Only played buffers come off the queue.
    ASSERT_TRUE(obj.Play());
    ASSERT_TRUE(WaitStopped(obj, 2000));
    EXPECT_EQ(obj.GetProcessedCount(), 2);
    ALuint names[3];
    EXPECT_FALSE(obj.UnqueueBuffers(names, 3));  // more than the array holds
    ASSERT_TRUE(obj.UnqueueBuffers(names, 2));
    EXPECT_EQ(obj.GetQueuedCount(), 0);
    EXPECT_EQ(obj.SetGain(0.5f), AL_NO_ERROR);
    EXPECT_FLOAT_EQ(obj.GetGain(), 0.5f);
    obj.SetPitch(-1.0f);
    EXPECT_FLOAT_EQ(obj.GetPitch(), 1.0f);
    EXPECT_EQ(obj.SetPosition(1, 2, 3), AL_NO_ERROR);
    float x, y, z;
    obj.GetPosition(&x, &y, &z);
    EXPECT_FLOAT_EQ(y, 2.0f);
    obj.Release();
    EXPECT_EQ(obj.GetSource(), 0u);
    EXPECT_EQ(obj.GetBufferCount(), 0u);
}

TEST(ALObj, WithoutAContextNothingPlaysAndNothingBreaks)
{
    ALObj obj;
    EXPECT_EQ(obj.GetSource(), 0u);
    EXPECT_FALSE(obj.Play());
    EXPECT_FALSE(obj.IsPlaying());
    EXPECT_EQ(ALObj::GetFormat(2, 1), 0);
    ALSound sound;
    EXPECT_FALSE(sound.Open(WriteTone("nodevice.wav", 1, RATE, 1000).c_str()));
    ALStream stream;
    EXPECT_FALSE(stream.Open(WriteTone("nodevice.wav", 1, RATE, 1000).c_str()));
    EXPECT_FALSE(stream.Play());
}

TEST(ALSound, PlaysAWholeToneAndReopens)
{
    WaveDevice device;
    ALSound sound;
    ASSERT_TRUE(sound.Open(WriteTone("short.wav", 1, RATE, RATE / 10, 880.0).c_str()));
    // A second file replaces the first (its buffer is detached to be freed).
    ASSERT_TRUE(sound.Open(WriteTone("tone.wav", 2, RATE, RATE * 3 / 10).c_str()));
    ASSERT_TRUE(sound.Play());
    ASSERT_TRUE(WaitStopped(sound, 5000));
    const Played played = device.Finish();
    ASSERT_EQ(played.rate, RATE);
    EXPECT_NEAR(static_cast<double>(played.EndLoud() - played.FirstLoud()), RATE * 3 / 10, EDGE_FRAMES);
    EXPECT_LT(played.LongestGap(), EDGE_FRAMES);
}

TEST(ALStream, PlaysAToneToItsEnd)
{
    struct Case {
        const char* name;
        size_t frames;
    } cases[] = {
        {"long.wav", BLOCK_FRAMES * 6 + 1000},
        {"under one block.wav", BLOCK_FRAMES / 3},  // primes one buffer only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveDevice device;
        ALStream stream;
        ASSERT_TRUE(stream.Open(WriteTone(c.name, 1, RATE, c.frames).c_str()));
        ASSERT_TRUE(stream.Play());
        ASSERT_TRUE(WaitFor([&] { return stream.IsSourcePlaying(); }, 2000));
        ASSERT_TRUE(WaitStopped(stream, 10000));
        const Played played = device.Finish();
        EXPECT_NEAR(static_cast<double>(played.EndLoud() - played.FirstLoud()), c.frames, EDGE_FRAMES);
        EXPECT_LT(played.LongestGap(), EDGE_FRAMES);
    }
}

TEST(ALStream, LoopsAFileEndingAtABlockBorder)
{
    WaveDevice device;
    ALStream stream;
    ASSERT_TRUE(stream.Open(WriteTone("block.wav", 1, RATE, BLOCK_FRAMES).c_str()));
    stream.SetLooping(true);
    EXPECT_TRUE(stream.GetLooping());
    ASSERT_TRUE(stream.Play());
    ASSERT_TRUE(WaitFor([&] { return stream.IsSourcePlaying(); }, 2000));
    // Six loops and more; a stream dropping a buffer per loop is silent after four.
    Sleep(1700);
    EXPECT_TRUE(stream.IsSourcePlaying());
    ASSERT_TRUE(stream.Stop());
    const Played played = device.Finish();
    EXPECT_GT(played.EndLoud() - played.FirstLoud(), BLOCK_FRAMES * 6);
    EXPECT_LT(played.LongestGap(), EDGE_FRAMES);
}

// The thread is held until the source has run dry, the stream is paused
// inside that underrun and the thread let go: the pause holds until Play,
// which plays on with the blocks that follow.
TEST(ALStream, APauseInsideAnUnderrunHoldsAndPlayPlaysOn)
{
    WaveDevice device;
    ALStream stream;
    ASSERT_TRUE(stream.Open(WriteTone("underrun.wav", 1, RATE, RATE * 3).c_str()));
    ASSERT_TRUE(stream.Play());
    ASSERT_TRUE(WaitFor([&] { return stream.IsSourcePlaying(); }, 2000));
    stream.SetRefillHeld(true);
    ASSERT_TRUE(WaitStopped(stream, 20000));
    ASSERT_TRUE(stream.Pause());
    stream.SetRefillHeld(false);
    Sleep(300);
    EXPECT_FALSE(stream.IsSourcePlaying());
    ASSERT_TRUE(stream.Play());
    EXPECT_TRUE(WaitFor([&] { return stream.IsSourcePlaying(); }, 20000));
    EXPECT_TRUE(WaitStopped(stream, 20000));
    const Played played = device.Finish();
    // Every block once: the four primed, the four after the underrun, and
    // the rest (three seconds in all).
    EXPECT_GT(played.LoudFrames(), RATE * 3 - EDGE_FRAMES * 4);
    EXPECT_LT(played.LoudFrames(), RATE * 3 + EDGE_FRAMES);
}

TEST(ALStream, PauseHoldsAndStopActsOnAPausedStream)
{
    WaveDevice device;
    ALStream stream;
    ASSERT_TRUE(stream.Open(WriteTone("pause.wav", 1, RATE, RATE * 4).c_str()));
    ASSERT_TRUE(stream.Play());
    ASSERT_TRUE(WaitFor([&] { return stream.IsSourcePlaying(); }, 2000));
    Sleep(200);
    ASSERT_TRUE(stream.Pause());
    // The offset counts from the queue's head: read it once the thread has
    // taken the buffers played before the pause off.
    EXPECT_TRUE(WaitFor([&] { return stream.GetProcessedCount() == 0; }, 20000));
    const int pausedAt = stream.GetSampleOffset();
    Sleep(300);
    // The stream thread polls every 30 ms: it must not have undone the pause.
    // (The file cannot show the pause: a starved mixer catches up in bulk
    // after it, but the source's own position holds.)
    EXPECT_EQ(stream.GetSourceState(), AL_PAUSED);
    EXPECT_EQ(stream.GetSampleOffset(), pausedAt);
    ASSERT_TRUE(stream.Play());
    EXPECT_TRUE(stream.IsSourcePlaying());
    Sleep(200);
    ASSERT_TRUE(stream.Pause());
    ASSERT_TRUE(stream.Stop());  // a paused stream stops and rewinds
    EXPECT_NE(stream.GetSourceState(), AL_PAUSED);
    EXPECT_EQ(stream.GetQueuedCount(), 0);
    const Played played = device.Finish();
    EXPECT_LT(played.EndLoud() - played.FirstLoud(), RATE * 3);
}
