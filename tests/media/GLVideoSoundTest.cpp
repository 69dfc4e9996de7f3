// The video's sound on OpenAL Soft's wave driver: a clip that flashes white
// with a tone burst each second plays its bursts within 100 ms of the times
// their flashes were due, through a pause, a resume and a seek; a sound track
// that brings nothing leaves the sound off, one that ends inside the
// prebuffer plays what it has, and Abort ends an Open or a Seek that waits
// for one.

#include <gtest/gtest.h>

#include <AL/al.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/VClock.h"
#include "framework/media/GLVideo.h"
#include "tests/media/MediaFixtures.h"
#include "tests/media/WaveDevice.h"
#include "tests/support/GLTestContext.h"

using namespace media_test;

namespace {

const bool g_config = (InstallWaveConfig(), true);

constexpr int64_t MAX_OFFSET_US = 100000;

// A short clip whose sound stream has no packets: no chunk to prebuffer.
std::string SilentTrackClip()
{
    return MakeFixture("silent_track.mkv",
                       "-f lavfi -i color=c=red:s=64x48:r=25 -f lavfi -i anullsrc=r=44100:cl=stereo "
                       "-map 0:v -map 1:a -frames:a 0 -t 2 -c:v libx264 -preset ultrafast -c:a pcm_s16le");
}

// Sound from 9 s on in a 20 s clip: the decoder prebuffers its first chunks,
// but none is due at the stream's start, so the audio thread's prebuffer
// finds nothing until it gives up (8000 polls, 8 s or more).
std::string LateSoundClip()
{
    return MakeFixture("late_sound.mkv",
                       "-f lavfi -i color=c=red:s=64x48:r=25 -itsoffset 9 -f lavfi -i sine=r=44100 "
                       "-map 0:v -map 1:a -t 20 -c:v libx264 -preset ultrafast -c:a pcm_s16le");
}

// 50 ms of tone at the start of a 20 s clip: fewer chunks than the decoder's
// sound ring, and no more to come.
std::string EarlyToneClip()
{
    return MakeFixture("early_tone.mkv",
                       "-f lavfi -i color=c=red:s=64x48:r=25 -f lavfi -i sine=f=1000:r=44100:d=0.05 "
                       "-t 20 -c:v mjpeg -c:a pcm_s16le");
}

std::string FlashClip()
{
    return MakeFixture(
        "flash.mkv",
        "-f lavfi -i \"color=c=black:s=64x48:r=25,drawbox=x=0:y=0:w=64:h=48:color=white:t=fill:"
        "enable='lt(mod(t\\,1)\\,0.04)'\" -f lavfi -i \"aevalsrc='if(lt(mod(t\\,1)\\,0.05)\\,"
        "0.8*sin(2*PI*1000*t)\\,0)':s=44100\" -ac 2 -t 10 -c:v libx264 -preset ultrafast -g 25 "
        "-pix_fmt yuv444p -c:a pcm_s16le");
}

// A square tone whose loudness rises steadily over its 10 s: how loud a
// played frame is tells which moment of the sound it came from.
std::string RampClip()
{
    return MakeFixture("ramp.mkv",
                       "-f lavfi -i color=c=black:s=64x48:r=25 -f lavfi -i \"aevalsrc='(0.1+0.08*t)*"
                       "if(lt(mod(t*500\\,1)\\,0.5)\\,1\\,-1)':s=44100\" -ac 2 -t 10 -c:v libx264 "
                       "-preset ultrafast -c:a pcm_s16le");
}

// The loudest frame of each 10 ms of the record.
std::vector<int> WindowLevels(const Played& played)
{
    const size_t window = played.rate / 100;
    std::vector<int> levels;
    for (size_t start = 0; window && start + window <= played.Frames(); start += window) {
        int level = 0;
        for (size_t f = start; f < start + window; ++f)
            level = std::max(level, played.Level(f));
        levels.push_back(level);
    }
    return levels;
}

// The rise of the ramp's level from one 10 ms window to the next while it
// plays on unbroken: the median over the loud windows before end, so a skip
// or two on a loaded machine does not move it.
int TypicalRise(const std::vector<int>& levels, size_t end, int quiet)
{
    std::vector<int> rises;
    for (size_t w = 1; w < end && w < levels.size(); ++w)
        if (levels[w - 1] > quiet && levels[w] > quiet)
            rises.push_back(levels[w] - levels[w - 1]);
    if (rises.empty())
        return 0;
    std::nth_element(rises.begin(), rises.begin() + rises.size() / 2, rises.end());
    return rises[rises.size() / 2];
}

// Whether each 10 ms of the record holds sound throughout: a square tone is
// loud in every frame but a few at its edges, so a longer quiet stretch is a
// source that ran dry.
std::vector<bool> UnbrokenWindows(const Played& played)
{
    constexpr int QUIET = 1000;
    constexpr size_t EDGE_FRAMES = 10;
    const size_t window = played.rate / 100;
    std::vector<bool> unbroken;
    for (size_t start = 0; window && start + window <= played.Frames(); start += window) {
        size_t quiet = 0;
        for (size_t f = start; f < start + window; ++f)
            quiet += played.Level(f) <= QUIET;
        unbroken.push_back(quiet < EDGE_FRAMES);
    }
    return unbroken;
}

class GLVideoSoundTest : public zvtest::GLTest {
protected:
    static void OpenWithSound(GLVideo& video, const std::string& clip)
    {
        ASSERT_TRUE(video.Open(clip));
        ASSERT_TRUE(video.IsAudioEnabled());
    }

    // Opens the clip with its sound on the device and plays its first second.
    void StartPlaying(WaveDevice& device, GLVideo& video, const std::string& clip)
    {
        ASSERT_TRUE(device.IsOpen());
        ASSERT_NO_FATAL_FAILURE(OpenWithSound(video, clip));
        ASSERT_TRUE(video.Play());
        PlayFor(video, device, 1000);
    }

    // Fetches pictures until done() or the time is up; gives done().
    template <typename Done>
    bool PlayUntil(GLVideo& video, Done done, int ms)
    {
        const uint64_t until = VClock::NowUs() + static_cast<uint64_t>(ms) * 1000;
        while (!done() && VClock::NowUs() < until) {
            if (!video.FetchFrame())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Fetches pictures for ms milliseconds, noting when each white one (the
    // first of its run) was due: the clip flashes on each whole second, and
    // the clock tells that second's wall time, however late this thread ran.
    void PlayFor(GLVideo& video, WaveDevice& device, int ms)
    {
        const uint64_t until = VClock::NowUs() + static_cast<uint64_t>(ms) * 1000;
        while (VClock::NowUs() < until) {
            device.NoteClock();
            if (!video.FetchFrame()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const int64_t now = static_cast<int64_t>(VClock::NowUs());
            const int64_t position = video.GetPosition();
            const bool white = zvtest::ReadTexture(video.GetTexture()).At(8, 8).r > 128;
            if (white && !m_white)
                m_flashes.push_back(now - position + (position + 500000) / 1000000 * 1000000);
            m_white = white;
        }
    }

    // Plays the ramp with its refill held until half the queue has played;
    // shown tells whether the run can show a late refill: the queue was long
    // enough to hold one, and the source never ran dry.
    void PlayLateRefill(const std::string& clip, Played* played, bool* shown)
    {
        WaveDevice device;
        GLVideo video;
        ASSERT_NO_FATAL_FAILURE(StartPlaying(device, video, clip));
        // A prebuffer or underrun on a loaded machine can leave a short
        // queue, which leaves no room for a late refill that is not an
        // underrun.
        const int queued = video.GetQueuedCount();
        *shown = false;
        if (queued < 4)
            return;
        video.SetAudioRefillHeld(true);
        // Half the queue played: sound a skip would leave out, and half the
        // queue still to play while the release lands.
        const bool late = PlayUntil(video, [&] { return video.GetProcessedCount() >= queued / 2; }, 20000);
        video.SetAudioRefillHeld(false);
        ASSERT_TRUE(late);
        PlayFor(video, device, 1000);
        *shown = video.GetAudioResyncCount() == 0;
        ASSERT_TRUE(video.Stop());
        *played = device.Finish();
    }

    std::vector<int64_t> m_flashes;
    bool m_white = false;
};

// Wall times at which the device began each burst (after at least half a
// second of quiet).
std::vector<int64_t> Bursts(const Played& played)
{
    std::vector<int64_t> bursts;
    size_t quiet = played.rate;
    for (size_t f = 0; f < played.Frames(); ++f) {
        if (played.Level(f) > 2000) {
            if (quiet >= played.rate / 2)
                bursts.push_back(played.startUs + static_cast<int64_t>(f * 1e6 / played.rate));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return bursts;
}

}  // namespace

TEST_F(GLVideoSoundTest, BurstsMeetTheirFlashesThroughPauseAndSeek)
{
    const std::string clip = FlashClip();
    ASSERT_FALSE(clip.empty());
    WaveDevice device;
    ASSERT_TRUE(device.IsOpen());
    GLVideo video;
    ASSERT_NO_FATAL_FAILURE(OpenWithSound(video, clip));
    EXPECT_EQ(video.GetSampleRate(), 44100);
    ASSERT_TRUE(video.Play());
    PlayFor(video, device, 3200);
    ASSERT_TRUE(video.Pause());
    // Held, or stopped when a starved audio thread let it run dry just
    // before: either way silent until Play.
    EXPECT_TRUE(WaitFor([&] { return !video.IsSourcePlaying(); }, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(video.IsSourcePlaying()) << "state " << video.GetSourceState();
    ASSERT_TRUE(video.Play());
    EXPECT_TRUE(WaitFor([&] { return video.IsSourcePlaying(); }, 2000));
    PlayFor(video, device, 1500);
    ASSERT_TRUE(video.Seek(7000000));
    EXPECT_TRUE(video.IsSourcePlaying());
    PlayFor(video, device, 2700);
    EXPECT_GE(video.GetPosition(), 8000000);
    ASSERT_TRUE(video.Stop());
    const Played played = device.Finish();
    const std::vector<int64_t> bursts = Bursts(played);
    // Three before the pause, one or two after it, two after the seek.
    EXPECT_GE(m_flashes.size(), 6u);
    auto nearest = [](int64_t t, const std::vector<int64_t>& others) {
        int64_t best = INT64_MAX;
        for (int64_t other : others)
            best = std::min(best, std::abs(other - t));
        return best;
    };
    // Every burst is heard with its flash. A starved machine may let the
    // sound run dry, and the sound then skips what it could not play to meet
    // the pictures again, or keep the test's thread away for a flash's whole
    // picture: one flash may go without its burst, and one burst without its
    // flash. A sound out of step misses on both sides, burst after burst.
    auto unmatched = [&](const std::vector<int64_t>& times, const std::vector<int64_t>& others) {
        return std::count_if(times.begin(), times.end(),
                             [&](int64_t t) { return nearest(t, others) >= MAX_OFFSET_US; });
    };
    EXPECT_LE(unmatched(m_flashes, bursts), 1);
    EXPECT_LE(unmatched(bursts, m_flashes), 1);
    if (HasFailure()) {
        std::printf("flashes (ms):");
        for (int64_t flash : m_flashes)
            std::printf(" %lld", static_cast<long long>((flash - played.startUs) / 1000));
        std::printf("\nbursts (ms):");
        for (int64_t burst : bursts)
            std::printf(" %lld", static_cast<long long>((burst - played.startUs) / 1000));
        std::printf("\n");
    }
}

// The audio thread is held until the source has run dry, with and without a
// pause inside the underrun. Played sound must only ever get louder (a
// repeated buffer would be quieter than the one before it), the source must
// play again after the release, and without a pause it must come back at the
// sound the clock has reached: the decoder's sound from before the underrun
// is long past by then.
TEST_F(GLVideoSoundTest, AnUnderrunPlaysNothingTwiceAndPlaysOn)
{
    const std::string clip = RampClip();
    ASSERT_FALSE(clip.empty());
    for (bool pauseInside : {false, true}) {
        SCOPED_TRACE(pauseInside ? "paused inside the underrun" : "plain underrun");
        WaveDevice device;
        GLVideo video;
        ASSERT_NO_FATAL_FAILURE(StartPlaying(device, video, clip));
        video.SetAudioRefillHeld(true);
        const auto dry = [&] { return video.GetSourceState() == AL_STOPPED; };
        ASSERT_TRUE(PlayUntil(video, dry, 20000));
        if (pauseInside) {
            ASSERT_TRUE(video.Pause());
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(video.IsSourcePlaying());
            ASSERT_TRUE(video.Play());
        }
        PlayFor(video, device, 700);
        video.SetAudioRefillHeld(false);
        EXPECT_TRUE(PlayUntil(video, [&] { return video.IsSourcePlaying(); }, 20000));
        PlayFor(video, device, 1000);
        ASSERT_TRUE(video.Stop());
        const std::vector<int> levels = WindowLevels(device.Finish());
        // 10 ms of the ramp rises by about 26 levels times the mixer's gain; a
        // repeat of even one chunk drops by more than the allowance.
        constexpr int QUIET = 1000;
        constexpr int ALLOWANCE = 15;
        int last = 0;
        size_t gapStart = 0;
        size_t gapEnd = 0;
        for (size_t w = 0, quietFrom = 0; w < levels.size(); ++w) {
            if (levels[w] <= QUIET) {
                quietFrom = quietFrom ? quietFrom : w + 1;
                continue;
            }
            if (quietFrom && w + 1 - quietFrom > gapEnd - gapStart) {
                gapStart = quietFrom - 1;
                gapEnd = w;
            }
            quietFrom = 0;
            EXPECT_GE(levels[w], last - ALLOWANCE) << "window " << w;
            last = std::max(last, levels[w]);
        }
        ASSERT_GT(gapEnd, 0u) << "no sound after the underrun";
        EXPECT_GT(levels.size() - gapEnd, 50u) << "too little sound after the underrun";
        if (pauseInside || gapStart == 0)
            continue;  // the paused clock held the sound back for a while unknown here
        // The sound skipped what the clock passed during the gap; playing the
        // old chunks the decoder still held would rise by a fraction of it.
        // The allowance is a chunk and a mixing period either side.
        const int rise = TypicalRise(levels, gapStart, QUIET);
        const int expected = rise * static_cast<int>(gapEnd - gapStart + 1);
        EXPECT_GE(levels[gapEnd] - levels[gapStart - 1], expected - 10 * rise)
            << "windows " << gapStart << " to " << gapEnd << ", a window's rise " << rise;
    }
}

// The refill is held while a few buffers play out, as a busy machine delays
// the audio thread, but released before the source runs dry. The sound must
// go on from where the queue ended: a refill that jumps to a later chunk
// makes the ramp step up (and the sound run ahead of the pictures).
TEST_F(GLVideoSoundTest, ALateRefillSkipsNoSound)
{
    const std::string clip = RampClip();
    ASSERT_FALSE(clip.empty());
    // A loaded machine may let the source run dry all the same (the release
    // came too late, the mixer stalled): the sound then starts over from the
    // clock, by design with a step that may show no quiet window, so such a
    // run shows nothing of the late refill and is played again.
    constexpr int ATTEMPTS = 4;
    Played played;
    bool shown = false;
    for (int attempt = 0; attempt < ATTEMPTS && !shown; ++attempt)
        ASSERT_NO_FATAL_FAILURE(PlayLateRefill(clip, &played, &shown));
    if (!shown)
        GTEST_SKIP() << "the source ran dry or had a short queue in every run";
    const std::vector<int> levels = WindowLevels(played);
    const std::vector<bool> unbroken = UnbrokenWindows(played);
    // 10 ms of the ramp rises by about 26 levels times the mixer's gain; a
    // skipped chunk (23 ms) alone adds about 60. The windows where the sound
    // starts and stops are not compared.
    constexpr int MAX_RISE = 50;
    size_t compared = 0;
    for (size_t w = 1; w < levels.size(); ++w) {
        if (!unbroken[w - 1] || !unbroken[w])
            continue;
        ++compared;
        EXPECT_LE(levels[w] - levels[w - 1], MAX_RISE) << "window " << w;
    }
    EXPECT_GT(compared, 150u) << "too little sound";
}

TEST_F(GLVideoSoundTest, ASoundTrackWithoutChunksLeavesTheSoundOff)
{
    const std::string clip = SilentTrackClip();
    ASSERT_FALSE(clip.empty());
    WaveDevice device;
    ASSERT_TRUE(device.IsOpen());
    GLVideo video;
    // The audio thread ends at once: it must not be reported as running.
    ASSERT_TRUE(video.Open(clip));
    EXPECT_FALSE(video.IsAudioEnabled());
    EXPECT_TRUE(video.IsVideoEnabled());
    ASSERT_TRUE(video.Play());
    bool fetched = false;
    EXPECT_TRUE(WaitFor([&] { return fetched = fetched || video.FetchFrame(); }, 10000));
}

TEST_F(GLVideoSoundTest, SoundShorterThanThePrebufferOpensAndPlays)
{
    const std::string clip = EarlyToneClip();
    ASSERT_FALSE(clip.empty());
    WaveDevice device;
    ASSERT_TRUE(device.IsOpen());
    GLVideo video;
    const uint64_t started = VClock::NowUs();
    ASSERT_TRUE(video.Open(clip));
    // A prebuffer waiting for the rest of the sound ring took 15 s and failed.
    EXPECT_LT(VClock::NowUs() - started, 5000000u);
    EXPECT_TRUE(video.IsAudioEnabled());
    ASSERT_TRUE(video.Play());
    int fetched = 0;
    EXPECT_TRUE(WaitFor([&] { return (fetched += video.FetchFrame()) >= 10; }, 10000));
    ASSERT_TRUE(video.Stop());
    // The tone's 2205 samples, give or take the mixer's edges.
    EXPECT_GT(device.Finish().LoudFrames(), 1500u);
}

TEST_F(GLVideoSoundTest, AbortEndsAnOpenWaitingForTheSoundsPrebuffer)
{
    const std::string clip = LateSoundClip();
    ASSERT_FALSE(clip.empty());
    WaveDevice device;
    ASSERT_TRUE(device.IsOpen());
    GLVideo video;
    std::atomic<int64_t> ended{0};
    bool opened = true;
    const int64_t started = static_cast<int64_t>(VClock::NowUs());
    std::thread worker([&] {
        opened = video.Open(clip);
        ended = static_cast<int64_t>(VClock::NowUs());
    });
    // The decoder prebuffers in well under a second; by then Open waits for
    // the audio thread. (An abort that lands earlier ends Open as fast.)
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int64_t aborted = static_cast<int64_t>(VClock::NowUs());
    video.Abort();
    worker.join();
    EXPECT_FALSE(opened);
    // The audio thread alone would give up 8 s or more after it started.
    EXPECT_LT(ended - aborted, 3000000) << "Open took " << (ended - started) / 1000 << " ms";
}

TEST_F(GLVideoSoundTest, AbortEndsASeekWaitingForTheSoundsPrebuffer)
{
    const std::string clip = EarlyToneClip();
    ASSERT_FALSE(clip.empty());
    WaveDevice device;
    ASSERT_TRUE(device.IsOpen());
    GLVideo video;
    ASSERT_NO_FATAL_FAILURE(OpenWithSound(video, clip));
    ASSERT_TRUE(video.Play());
    std::atomic<int64_t> ended{0};
    bool sought = true;
    std::thread worker([&] {
        sought = video.Seek(10000000);
        ended = static_cast<int64_t>(VClock::NowUs());
    });
    // No sound lies past the tone: the audio thread's new prebuffer finds
    // nothing until it gives up (8000 polls, 8 s or more), and Seek waits for
    // it. (An abort that lands before the wait ends Seek as fast.)
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int64_t aborted = static_cast<int64_t>(VClock::NowUs());
    video.Abort();
    worker.join();
    EXPECT_FALSE(sought);
    EXPECT_LT(ended - aborted, 3000000) << "Seek ended " << (ended - aborted) / 1000 << " ms after the abort";
}
