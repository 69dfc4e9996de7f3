// The video audio track's pure parts: the OpenAL format choice over lookups
// that lack formats, and the downmix and 16-bit conversion.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/media/GLVideo.h"

namespace {

// Fake OpenAL formats: channels * 10 + type, for the channels and types kept
// (OpenAL has no 3- or 5-channel layout).
ALenum Everything(int channels, int type) { return channels == 3 || channels == 5 ? 0 : channels * 10 + type; }
// s32 and float (types 2 and 3) are missing together, so neither can stand in for the other and
// s16 is what remains. Six channels in s16 are still offered, as 61.
ALenum NoFloat(int channels, int type) { return type == 3 || type == 2 ? 0 : Everything(channels, type); }
ALenum No51(int channels, int type) { return channels == 6 || type == 2 ? 0 : Everything(channels, type); }
// For 7.1 float this refuses 83 and 81 for their channels and 23 for its type, which leaves 21:
// the row that needs both the fold and the conversion.
ALenum NoFloatNo51(int channels, int type)
{
    return channels == 6 || channels == 8 || type >= 2 ? 0 : Everything(channels, type);
}
ALenum Nothing(int, int) { return 0; }

// The converters work in place on raw bytes whatever the sample type, so typed samples are copied
// into a byte buffer first.
template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T>& samples)
{
    std::vector<uint8_t> bytes(samples.size() * sizeof(T));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// size is the byte count the converter left behind, not the buffer's length: the vector keeps its
// old size, and what lies past size is no longer part of the result.
template <typename T>
std::vector<T> Samples(const std::vector<uint8_t>& bytes, uint32_t size)
{
    std::vector<T> samples(size / sizeof(T));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
    return samples;
}

}  // namespace

// A result reads as channels then type: 21 is stereo s16, 23 stereo float. A missing layout alone
// keeps the sample type (63 becomes 23), but 5.1 s32 under NoFloat is expected as 21 although 61
// exists: a multichannel track that must go to 16 bits is folded as well.
TEST(GLVideoAudio, FormatChoice)
{
    struct Case {
        const char* name;
        GLVideo::FormatLookup lookup;
        int channels, sampleFormat;
        // 0 means that no format fits, and both flags then stay false.
        ALenum format;
        bool downmix, to16;
    } cases[] = {
        {"as it is", Everything, 6, 1, 61, false, false},
        {"5.1 s16 without 5.1", No51, 6, 1, 21, true, false},
        {"5.1 float without 5.1", No51, 6, 3, 23, true, false},
        {"stereo float without float", NoFloat, 2, 3, 21, false, true},
        {"mono float without float", NoFloat, 1, 3, 11, false, true},
        {"7.1 float without float or 7.1", NoFloatNo51, 8, 3, 21, true, true},
        {"3 channels s16", No51, 3, 1, 21, true, false},
        {"s32 anywhere", Everything, 2, 2, 22, false, false},
        {"s32 without s32", NoFloat, 6, 2, 21, true, true},
        {"u8 without its format", Nothing, 2, 0, 0, false, false},
        {"nothing at all", Nothing, 2, 1, 0, false, false},
        {"no channels", Everything, 0, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLVideo::AudioFormat choice = GLVideo::ChooseAudioFormat(c.channels, c.sampleFormat, c.lookup);
        EXPECT_EQ(choice.format, c.format);
        EXPECT_EQ(choice.downmix, c.downmix);
        EXPECT_EQ(choice.to16, c.to16);
    }
}

TEST(GLVideoAudio, DownmixFoldsEachLayoutToStereo)
{
    // One frame per case: channel i holds (i + 1) * 600.
    struct Case {
        int channels;
        // Each side is the average of the channels folded into it, so a fold cannot overflow.
        // Channel 3 (2400) counts on neither side with 6 or 8 channels, but goes left with 5 or 7.
        int16_t left, right;
    } cases[] = {
        {4, (600 + 1800) / 2, (1200 + 2400) / 2},
        {6, (600 + 1800 + 3000) / 3, (1200 + 1800 + 3600) / 3},            // FL+FC+BL, FR+FC+BR
        {8, (600 + 1800 + 3000 + 4200) / 4, (1200 + 1800 + 3600 + 4800) / 4},
        {3, (600 + 1800) / 2, (1200 + 1800) / 2},                          // centre into both
        {5, (600 + 1800 + 2400) / 3, (1200 + 1800 + 3000) / 3},            // the rest alternating
        {7, (600 + 1800 + 2400 + 3600) / 4, (1200 + 1800 + 3000 + 4200) / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        std::vector<int16_t> frames;
        // The middle frame is negated, so a fold that steps by the wrong frame length or
        // overwrites samples it has yet to read gives wrong values in out[2] to out[4].
        for (int f = 0; f < 3; ++f)
            for (int i = 0; i < c.channels; ++i)
                frames.push_back(static_cast<int16_t>((i + 1) * 600 * (f == 1 ? -1 : 1)));
        std::vector<uint8_t> bytes = Bytes(frames);
        uint32_t size = static_cast<uint32_t>(bytes.size());
        GLVideo::ConvertAudio(bytes.data(), &size, 1, c.channels, false);
        // Three frames of two 2-byte samples, 12 bytes, whatever the channel count was.
        ASSERT_EQ(size, 3u * 2 * 2);
        const std::vector<int16_t> out = Samples<int16_t>(bytes, size);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
        EXPECT_EQ(out[2], -c.left);  // truncated toward zero
        EXPECT_EQ(out[3], -c.right);
        EXPECT_EQ(out[4], c.left);
    }
}

TEST(GLVideoAudio, ChunkSizesOfTheFoldAndConversion)
{
    // 5.1 s16: 6144 bytes become 2048.
    std::vector<uint8_t> s16(6144, 0);
    // 6144 bytes are 512 frames of 12 bytes; in stereo a frame takes 4.
    uint32_t size = 6144;
    GLVideo::ConvertAudio(s16.data(), &size, 1, 6, false);
    EXPECT_EQ(size, 2048u);
    // 7.1 float: 8192 bytes fold to 2048 of stereo float, then 1024 of s16.
    std::vector<float> floats(2048, 0.0f);
    floats[0] = floats[2] = floats[4] = floats[6] = 0.5f;  // left of frame 0: 0.5
    floats[1] = floats[5] = floats[7] = -1.0f;             // right: (-1 + 0.5 - 1 - 1) / 4
    std::vector<uint8_t> bytes = Bytes(floats);
    size = 8192;
    uint32_t folded = size;
    // The fold overwrites its input, and ConvertAudio below needs the eight channels still
    // unfolded.
    std::vector<uint8_t> copy = bytes;
    GLVideo::DownmixFloat(copy.data(), &folded, 8);
    EXPECT_EQ(folded, 2048u);
    GLVideo::ConvertAudio(bytes.data(), &size, 3, 8, true);
    ASSERT_EQ(size, 1024u);
    const std::vector<int16_t> out = Samples<int16_t>(bytes, size);
    EXPECT_EQ(out[0], 16384);
    // -0.625 * 32768 is -20480, a whole number, so rounding plays no part.
    EXPECT_EQ(out[1], static_cast<int16_t>(-0.625 * 32768));
    // Full scale clips instead of wrapping; s32 keeps its top 16 bits.
    std::vector<uint8_t> loud = Bytes(std::vector<float>{1.0f, -1.0f});
    // One stereo frame, which needs no fold. 1.0 scales to 32768, one more than int16_t holds,
    // while -1.0 lands exactly on -32768.
    size = 8;
    GLVideo::ConvertAudio(loud.data(), &size, 3, 2, true);
    EXPECT_EQ(Samples<int16_t>(loud, size), (std::vector<int16_t>{32767, -32768}));
    // The second value is the lowest int32_t, written as a difference because 2147483648 does not
    // fit an int. Shifted down by 16 bits, the two give 16384 and -32768.
    std::vector<uint8_t> s32 = Bytes(std::vector<int32_t>{0x40000000, -0x7FFFFFFF - 1});
    size = 8;
    GLVideo::ConvertAudio(s32.data(), &size, 2, 2, true);
    EXPECT_EQ(Samples<int16_t>(s32, size), (std::vector<int16_t>{16384, -32768}));
    // Unknown sample formats are left alone.
    size = 8;
    // The size was set back to 8 because the call before cut it to 4. Six channels and to16 ask
    // for both steps, yet type 7 must get neither.
    GLVideo::ConvertAudio(s32.data(), &size, 7, 6, true);
    EXPECT_EQ(size, 8u);
}
