// The decoder's pure rules: which ring entry is due, the end state, frame
// rates, ring lengths, the geometry of converted pictures and the texels of
// the video texture that holds them.

#include <gtest/gtest.h>

#include <vector>

#include "framework/media/GLPixelFormat.h"
#include "framework/media/GLVideo.h"
#include "framework/media/VMediaDecoder.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {

// Tables of inputs and expected results are run through static functions of VMediaDecoder and
// GLVideo, so no clip is opened and no OpenGL context is needed. For the ring rules, RingOf turns
// short lists of times and flags into the slots the decoder works on. The tables are in
// milliseconds and the decoder counts in microseconds, so times are multiplied by 1000 on the way
// in and for the comparison. The last test reads the defaults of a decoder that was never opened.
struct SlotState {
    int64_t timeMs;
    bool valid;
};

std::vector<VFrameSlot> RingOf(const std::vector<SlotState>& slots)
{
    std::vector<VFrameSlot> ring(slots.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        ring[i].time = slots[i].timeMs * 1000;
        ring[i].valid = slots[i].valid;
    }
    return ring;
}

// One lookup in a ring: atMs is the clock's time, and validAfter has one entry per slot telling
// whether it still holds a picture afterwards.
struct TakeCase {
    const char* what;
    std::vector<SlotState> slots;
    int64_t atMs;
    int expected;  // index of the slot handed out, -1 = none
    std::vector<bool> validAfter;
};

TEST(VMediaDecoderRules, TakeFrameAtHandsOutTheNewestDueSlotAndFreesEveryDueOne)
{
    // At 150 ms the slots of 100 and 140 are due: 140 is handed out, 100 is dropped unseen, both
    // become free and 180 stays. A slot with a negative time is neither handed out nor freed.
    const std::vector<TakeCase> cases = {
        {"newest due of three", {{100, true}, {140, true}, {180, true}}, 150, 1, {false, false, true}},
        {"nothing due yet", {{100, true}, {140, true}}, 50, -1, {true, true}},
        {"equal times: the later slot", {{100, true}, {100, true}}, 100, 1, {false, false}},
        {"negative time is never due", {{-5, true}, {100, true}}, 200, 1, {true, false}},
        {"free slots are skipped", {{100, false}, {50, true}}, 200, 1, {false, false}},
        {"out of index order", {{180, true}, {100, true}, {140, true}}, 500, 0, {false, false, false}},
    };
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<VFrameSlot> ring = RingOf(c.slots);
        VFrameSlot* taken = VMediaDecoder::TakeFrameAt(ring.data(), static_cast<int>(ring.size()), c.atMs * 1000);
        // The result points into the ring, so the difference from its start is the slot's index.
        // The slot handed out is itself already marked free.
        EXPECT_EQ(taken ? taken - ring.data() : -1, c.expected);
        for (size_t i = 0; i < ring.size(); ++i)
            EXPECT_EQ(ring[i].valid != 0, c.validAfter[i]) << "slot " << i;
    }
    EXPECT_EQ(VMediaDecoder::TakeFrameAt(nullptr, 3, 1000), nullptr);
}

TEST(VMediaDecoderRules, EarliestDueTimeIsThatOfTheNextPictureToComeDue)
{
    // No clock time is passed in: the earliest waiting time is given whether it has come or not,
    // and the caller compares it with the clock.
    struct Case {
        const char* what;
        std::vector<SlotState> slots;
        int64_t expectedMs;
    };
    const std::vector<Case> cases = {
        {"out of index order", {{180, true}, {100, true}, {140, true}}, 100},
        {"free slots are skipped", {{50, false}, {120, true}}, 120},
        {"negative time is never due", {{-5, true}, {100, true}}, 100},
        {"nothing waits", {{100, false}, {-5, true}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<VFrameSlot> ring = RingOf(c.slots);
        const int64_t earliest = VMediaDecoder::EarliestDueTime(ring.data(), static_cast<int>(ring.size()));
        // The -1 for an empty ring is a marker, not a time, and must not be multiplied by 1000.
        EXPECT_EQ(earliest, c.expectedMs < 0 ? -1 : c.expectedMs * 1000);
    }
    EXPECT_EQ(VMediaDecoder::EarliestDueTime(nullptr, 3), -1);
}

TEST(VMediaDecoderRules, FindFreeSlotGivesTheFirstFreeOne)
{
    // Fresh slots are free, so only the first has to be marked as taken for the second to be
    // found.
    std::vector<VFrameSlot> ring(3);
    ring[0].valid = 1;
    EXPECT_EQ(VMediaDecoder::FindFreeSlot(ring.data(), 3), &ring[1]);
    ring[1].valid = ring[2].valid = 1;
    EXPECT_EQ(VMediaDecoder::FindFreeSlot(ring.data(), 3), nullptr);
    EXPECT_EQ(VMediaDecoder::FindFreeSlot(nullptr, 3), nullptr);
}

TEST(VMediaDecoderRules, EndStateFollowsTheFirstMatchingRule)
{
    struct Case {
        bool input, video, audio;
        int expected;
    };
    // All eight combinations are listed because the numbers are no bit mask: input alone gives 3,
    // audio alone 2 and video alone 1, yet video and audio without input give 4.
    const Case cases[] = {
        {true, true, true, 7}, {true, true, false, 6}, {true, false, true, 5}, {false, true, true, 4},
        {true, false, false, 3}, {false, false, true, 2}, {false, true, false, 1}, {false, false, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VMediaDecoder::EndStateOf(c.input, c.video, c.audio), c.expected)
            << c.input << c.video << c.audio;
}

TEST(VMediaDecoderRules, FrameRateFallsBackWhenMissingOrImplausible)
{
    struct Case {
        int num, den, avgNum, avgDen;
        float expected;
    };
    // A nominal rate above 120 gives way to the average, so 1000 beside an average of 1 comes out
    // as 1. If the average is above 120 too, as with 240 and 240, the result is 30. A zero
    // numerator counts as missing, and with both rates missing the result is 25.
    const Case cases[] = {
        {25, 1, 0, 0, 25.0f},
        {0, 0, 30000, 1001, 29.97003f},  // no nominal rate: the average
        {0, 0, 0, 0, 25.0f},             // none at all
        {0, 1, 0, 1, 25.0f},
        {240, 1, 240, 1, 30.0f},         // above 120: taken as 30
        {1000, 1, 1, 1, 1.0f},           // an implausible guess beside a real average
        {1, 1, 1, 1, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VMediaDecoder::StreamFps(c.num, c.den, c.avgNum, c.avgDen), c.expected)
            << c.num << "/" << c.den;
}

TEST(VMediaDecoderRules, RingSizesFollowFrameRateAndPrebuffer)
{
    struct Case {
        float fps, prebuffer;
        bool video, audio;
        int videoRing, audioRing;
    };
    // The length is rate times prebuffer, rounded down: 25 * 0.25 = 6.25 gives 6, and 30 * 0.25 =
    // 7.5 gives 7. At 10 pictures a second the product 2.5 gives 2 for sound, while video is
    // raised to 5. A product of zero gives sound 20 entries, a missing stream gets none, and 25 *
    // 1000 is cut to DECODER_MAX_RING.
    const Case cases[] = {
        {25, 0.25f, true, true, 6, 6},
        {10, 0.25f, true, true, 5, 2},    // the video ring's floor is not the audio ring's
        {0, 0.25f, false, true, 0, 20},   // audio only
        {30, 0.25f, true, false, 7, 0},
        {25, 0.0f, true, true, 5, 20},
        {25, 1000.0f, true, true, DECODER_MAX_RING, DECODER_MAX_RING},
    };
    for (const Case& c : cases) {
        // Starting from -1, which no case expects, makes an output that was never written show up
        // as a failure.
        int videoRing = -1, audioRing = -1;
        VMediaDecoder::RingSizes(c.fps, c.prebuffer, c.video, c.audio, &videoRing, &audioRing);
        EXPECT_EQ(videoRing, c.videoRing) << c.fps << " fps, " << c.prebuffer << " s";
        EXPECT_EQ(audioRing, c.audioRing) << c.fps << " fps, " << c.prebuffer << " s";
    }
}

TEST(VMediaDecoderRules, ConvertedGeometry)
{
    // Widths go to the nearest multiple of four, and the tie at 322 goes up: 321 is one above 320,
    // while 323 is one below 324.
    EXPECT_EQ(VMediaDecoder::PaddedWidth(322), 324);
    EXPECT_EQ(VMediaDecoder::PaddedWidth(321), 320);
    EXPECT_EQ(VMediaDecoder::PaddedWidth(323), 324);
    EXPECT_EQ(VMediaDecoder::PaddedWidth(320), 320);
    struct Case {
        int format, bits, rowsOf240;
    };
    // The 4:2:0 formats count 8 bits over one and a half times the rows: 240 of luma and 120 rows'
    // worth of chroma make 360. Packed formats keep their 240 rows and put the whole pixel into
    // the bits, 16 for BGR444 although its colours fill only 12.
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, 8, 360}, {AV_PIX_FMT_NV12, 8, 360},     {AV_PIX_FMT_RGBA, 32, 240},
        {AV_PIX_FMT_BGRA, 32, 240},   {AV_PIX_FMT_RGB565LE, 16, 240}, {AV_PIX_FMT_BGR444BE, 16, 240},
        {AV_PIX_FMT_RGB24, 24, 240},  {AV_PIX_FMT_BGR24, 24, 240},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VMediaDecoder::FrameBitsFor(c.format), c.bits) << c.format;
        EXPECT_EQ(VMediaDecoder::FrameRowsFor(c.format, 240), c.rowsOf240) << c.format;
    }
}

TEST(VMediaDecoderRules, TexelBytesFollowThePixelFormat)
{
    struct Case {
        int format, bytes;
    };
    // The 16-bit formats were once counted by a numbering that names other
    // formats here: RGB565LE came out 4 bytes, and RGB48 2 (a zero buffer a
    // third the size OpenGL reads).
    const Case cases[] = {
        {AV_PIX_FMT_RGB565LE, 2}, {AV_PIX_FMT_RGB444LE, 2}, {AV_PIX_FMT_BGR555BE, 2},
        {AV_PIX_FMT_RGBA, 4},     {AV_PIX_FMT_BGRA, 4},     {AV_PIX_FMT_RGB24, 3},
        {AV_PIX_FMT_BGR24, 3},    {AV_PIX_FMT_RGB48LE, 6},  {AV_PIX_FMT_RGBA64BE, 8},
        {AV_PIX_FMT_GRAY8, 1},    {AV_PIX_FMT_YUV420P, 1},  {AV_PIX_FMT_NV12, 1},
        {AV_PIX_FMT_NONE, 0},     {AV_PIX_FMT_VAAPI, 0},    {100000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GLVideo::BytesPerTexel(c.format), c.bytes) << c.format;
    // The decoder's frame of a packed RGB format is the texture's texel.
    for (int format : {AV_PIX_FMT_RGB565BE, AV_PIX_FMT_BGR444BE, AV_PIX_FMT_ARGB, AV_PIX_FMT_RGB24})
        EXPECT_EQ(GLVideo::BytesPerTexel(format) * 8, VMediaDecoder::FrameBitsFor(format)) << format;
}

TEST(VMediaDecoderRules, TheTexturesDefaultFormatIsTheDecodersDefaultOutput)
{
    // A decoder whose owner sets no format gives 24-bit RGB pictures, which a
    // GLPixelFormat left as it is uploads as GL_RGB bytes. (The video texture
    // asks for RGBA; GLVideoTest checks its pictures.)
    const GLPixelFormat format;
    VMediaDecoder decoder;
    // -1 stands for a format nobody has set; the picture size in bits has its default all the
    // same.
    EXPECT_EQ(decoder.GetOutputPixelFormat(), -1);
    EXPECT_EQ(decoder.m_outputBits, 24);
    EXPECT_EQ(format.pixelFormat, AV_PIX_FMT_RGB24);
    EXPECT_EQ(VMediaDecoder::FrameBitsFor(format.pixelFormat), 24);
    // These three values tell OpenGL to read three bytes per texel, just what a 24-bit picture
    // holds. With GL_RGBA as the format it would read four and run past the end of the picture.
    EXPECT_EQ(format.internalFormat, GL_RGB);
    EXPECT_EQ(format.format, GL_RGB);
    EXPECT_EQ(format.type, GL_UNSIGNED_BYTE);
}

}  // namespace
