// The playback clock: play, pause and seek on a real clip.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "tests/media/MediaFixtures.h"

using namespace media_test;

namespace {

constexpr int64_t MS = 1000;
// Generous: CI machines may have two busy cores.
constexpr int64_t SLACK_US = 100 * MS;

std::unique_ptr<VMediaDecoder> OpenLongClip()
{
    // Four seconds with a key frame every 0.4 s.
    const std::string path = MakeFixture(
        "long.mkv", "-f lavfi -i testsrc2=s=160x120:r=25 -t 4 -c:v libx264 -preset ultrafast -g 10");
    auto decoder = std::make_unique<VMediaDecoder>();
    decoder->m_timeoutMs = 5000;
    EXPECT_TRUE(decoder->Open(path.c_str()));
    return decoder;
}

int64_t MediaTime(const VMediaDecoder& decoder)
{
    return static_cast<int64_t>(VClock::NowUs()) - decoder.GetClockStart();
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits for the next picture due and gives its time (-1 when none came).
int64_t NextPictureTime(VMediaDecoder& decoder)
{
    int64_t time = -1;
    WaitFor(
        [&] {
            uint32_t size = 0;
            const int64_t now = MediaTime(decoder);
            if (decoder.GetVideoNow(&size))
                time = now;
            return time >= 0;
        },
        3000);
    return time;
}

TEST(VMediaDecoderClock, PauseHoldsTheClockAndPlayResumesIt)
{
    auto decoder = OpenLongClip();
    // A Pause before the first Play holds nothing: the clock starts at the
    // first timestamp.
    ASSERT_TRUE(decoder->Pause());
    Sleep(100);
    ASSERT_TRUE(decoder->Play());
    EXPECT_NEAR(MediaTime(*decoder), decoder->GetVideoStart(), SLACK_US);
    Sleep(300);
    const int64_t atPause = MediaTime(*decoder);
    ASSERT_TRUE(decoder->Pause());
    Sleep(300);
    ASSERT_TRUE(decoder->Pause());  // a second Pause keeps the first one's time
    Sleep(300);
    ASSERT_TRUE(decoder->Play());
    EXPECT_NEAR(MediaTime(*decoder), atPause, SLACK_US);
    EXPECT_GE(NextPictureTime(*decoder), atPause - SLACK_US);
}

TEST(VMediaDecoderClock, SeekForwardAndBackRebasesOnTheKeyFrame)
{
    auto decoder = OpenLongClip();
    ASSERT_TRUE(decoder->Play());
    Sleep(200);
    struct Case {
        int64_t target;
    };
    for (const Case c : {Case{2500 * MS}, Case{500 * MS}, Case{3000 * MS}}) {
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(decoder->Seek(c.target));
        // The clock continues from the key frame at or before the target.
        const int64_t seekTime = decoder->GetSeekTime();
        EXPECT_LE(seekTime, c.target);
        EXPECT_GE(seekTime, c.target - 400 * MS - SLACK_US);
        EXPECT_NEAR(MediaTime(*decoder), seekTime, SLACK_US);
        const int64_t picture = NextPictureTime(*decoder);
        EXPECT_GE(picture, seekTime);
        EXPECT_LT(picture, seekTime + 1000 * MS);
    }
}

TEST(VMediaDecoderClock, SeekBeforePlayStartsTheClockThere)
{
    auto decoder = OpenLongClip();
    ASSERT_TRUE(decoder->Seek(2000 * MS));
    uint32_t size = 0;
    EXPECT_EQ(decoder->GetVideoNow(&size), nullptr);  // still not started
    Sleep(200);
    ASSERT_TRUE(decoder->Play());
    EXPECT_NEAR(MediaTime(*decoder), decoder->GetSeekTime(), SLACK_US);
    EXPECT_GE(NextPictureTime(*decoder), decoder->GetSeekTime());
}

TEST(VMediaDecoderClock, SeekWhilePausedStaysPaused)
{
    auto decoder = OpenLongClip();
    ASSERT_TRUE(decoder->Play());
    Sleep(100);
    ASSERT_TRUE(decoder->Pause());
    ASSERT_TRUE(decoder->Seek(1000 * MS));
    const int64_t seekTime = decoder->GetSeekTime();
    Sleep(300);
    ASSERT_TRUE(decoder->Play());
    EXPECT_NEAR(MediaTime(*decoder), seekTime, SLACK_US);
}

TEST(VMediaDecoderClock, FailedSeekKeepsPlayingOrPaused)
{
    // Raw H.264 has no index and no timestamps to seek by.
    const std::string path = MakeFixture(
        "seekless.h264", "-f lavfi -i testsrc2=s=160x120:r=25 -t 3 -c:v libx264 -preset ultrafast -f h264");
    VMediaDecoder decoder;
    ASSERT_TRUE(decoder.Open(path.c_str()));
    ASSERT_TRUE(decoder.Play());
    EXPECT_FALSE(decoder.Seek(500 * MS));
    EXPECT_GE(NextPictureTime(decoder), 0);  // still playing
    ASSERT_TRUE(decoder.Pause());
    const int64_t atPause = MediaTime(decoder);
    EXPECT_FALSE(decoder.Seek(500 * MS));
    Sleep(300);
    ASSERT_TRUE(decoder.Play());  // still paused until now
    EXPECT_NEAR(MediaTime(decoder), atPause, SLACK_US);
}

TEST(VMediaDecoderClock, RefusedCalls)
{
    VMediaDecoder unopened;
    EXPECT_FALSE(unopened.Play());
    EXPECT_FALSE(unopened.Pause());
    EXPECT_FALSE(unopened.Seek(0));
    auto decoder = OpenLongClip();
    EXPECT_FALSE(decoder->Seek(-1));
    EXPECT_FALSE(decoder->Open("anything"));  // one open per decoder
    decoder->Stop();
    EXPECT_TRUE(decoder->IsReaderDone());
    EXPECT_FALSE(decoder->Play());
    EXPECT_FALSE(decoder->Seek(0));
}

}  // namespace
