// The MP3 decoder on files made by ffmpeg: the whole sound comes out (its
// last, short chunk too), an ID3v2 tag with a picture in it is skipped.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "framework/media/VMp3.h"
#include "tests/media/MediaFixtures.h"

using namespace media_test;

namespace {

// One MPEG-1 layer III frame.
constexpr size_t FRAME_SAMPLES = 1152;

// Sample frames ffmpeg decodes from the file (s16, the file's channels).
size_t FfmpegFrames(const std::string& mp3, int channels)
{
    const std::string pcm = mp3 + ".s16";
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + mp3 +
                                "' -map 0:a -f s16le -acodec pcm_s16le '" + pcm + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return 0;
    return ReadFile(pcm).size() / (2 * channels);
}

size_t DecodedFrames(VMp3& mp3, std::vector<int>* chunkSizes = nullptr)
{
    std::vector<uint8_t> chunk(VMp3::CHUNK_BYTES * 2);
    size_t bytes = 0;
    int n = 0;
    while ((n = mp3.Read(chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
        bytes += static_cast<size_t>(n);
        if (chunkSizes)
            chunkSizes->push_back(n);
    }
    return bytes / mp3.GetBlockAlign();
}

// No Xing frame: ffmpeg then trims nothing and both decoders see the same frames.
std::string Mp3(const std::string& name, const std::string& source)
{
    return MakeFixture(name, source + " -c:a libmp3lame -b:a 64k -write_xing 0");
}

}  // namespace

TEST(VMp3, DecodesEverySampleWithTheShortLastChunk)
{
    struct Case {
        const char* name;
        std::string source;
        int channels;
    } cases[] = {
        {"stereo.mp3", "-f lavfi -i sine=f=440:r=44100:d=1.3 -ac 2", 2},
        {"mono.mp3", "-f lavfi -i sine=f=440:r=22050:d=0.9 -ac 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Mp3(c.name, c.source);
        ASSERT_FALSE(path.empty());
        VMp3 mp3;
        ASSERT_TRUE(mp3.Open(path.c_str()));
        EXPECT_EQ(mp3.GetChannels(), c.channels);
        EXPECT_EQ(mp3.GetBitsPerSample(), 16);
        EXPECT_EQ(mp3.GetBlockAlign(), 2 * c.channels);
        EXPECT_EQ(mp3.GetByteRate(), mp3.GetBlockAlign() * mp3.GetSampleRate());
        std::vector<int> sizes;
        const size_t frames = DecodedFrames(mp3, &sizes);
        EXPECT_NEAR(static_cast<double>(frames), FfmpegFrames(path, c.channels), FRAME_SAMPLES);
        ASSERT_FALSE(sizes.empty());
        for (size_t i = 0; i + 1 < sizes.size(); ++i)
            EXPECT_EQ(sizes[i], static_cast<int>(VMp3::CHUNK_BYTES));
        EXPECT_LT(sizes.back(), static_cast<int>(VMp3::CHUNK_BYTES));
        EXPECT_EQ(sizes.back() % mp3.GetBlockAlign(), 0);
        // Rewound, it plays the same length again.
        mp3.Rewind();
        EXPECT_EQ(DecodedFrames(mp3), frames);
    }
}

TEST(VMp3, SkipsAnId3TagHoldingAPicture)
{
    const std::string jpeg = MakeFixture("cover.jpg", "-f lavfi -i testsrc2=s=640x480 -frames:v 1 -q:v 2");
    ASSERT_FALSE(jpeg.empty());
    const std::string path = MakeFixture(
        "tagged.mp3", "-f lavfi -i sine=f=440:r=44100:d=1 -i '" + jpeg +
                          "' -map 0:a -map 1:v -c:a libmp3lame -b:a 64k -write_xing 0 -c:v copy "
                          "-id3v2_version 3 -metadata:s:v title=cover -metadata:s:v comment='Cover (front)'");
    ASSERT_FALSE(path.empty());
    const std::string head = ReadFile(path).substr(0, 10);
    ASSERT_EQ(head.substr(0, 3), "ID3");
    const uint32_t tag = VMp3::Id3v2Size(reinterpret_cast<const uint8_t*>(head.data()), head.size());
    EXPECT_GT(tag, ReadFile(jpeg).size());
    VMp3 mp3;
    ASSERT_TRUE(mp3.Open(path.c_str()));
    EXPECT_EQ(mp3.GetDataOffset(), tag);
    EXPECT_EQ(mp3.GetSampleRate(), 44100u);
    const size_t frames = DecodedFrames(mp3);
    EXPECT_NEAR(static_cast<double>(frames), FfmpegFrames(path, mp3.GetChannels()), FRAME_SAMPLES);
    mp3.Rewind();  // back past the tag, not into it
    EXPECT_EQ(DecodedFrames(mp3), frames);
}

TEST(VMp3, ASoundUnderFourBlocksPlays)
{
    const std::string path = Mp3("tiny.mp3", "-f lavfi -i sine=f=440:r=44100:d=0.05 -ac 1");
    ASSERT_FALSE(path.empty());
    VMp3 mp3;
    ASSERT_TRUE(mp3.Open(path.c_str()));
    std::vector<uint8_t> buffer(VMp3::CHUNK_BYTES * 2);
    EXPECT_EQ(mp3.Read(buffer.data(), VMp3::CHUNK_BYTES / 2), 0);  // below one chunk: nothing
    const int n = mp3.Read(buffer.data(), static_cast<unsigned>(buffer.size()));
    EXPECT_GT(n, 0);
    EXPECT_LT(n, static_cast<int>(VMp3::BLOCK_BYTES * 4));
    EXPECT_EQ(mp3.Read(buffer.data(), static_cast<unsigned>(buffer.size())), 0);
    int size = 0;
    std::unique_ptr<uint8_t[]> rest(mp3.ReadAll(&size));
    EXPECT_EQ(size, 0);
    mp3.Close();
    EXPECT_EQ(mp3.GetBitsPerSample(), 0);
    EXPECT_EQ(mp3.GetFormatTag(), 0);
    // Opened again, it has its format back.
    ASSERT_TRUE(mp3.Open(path.c_str()));
    EXPECT_EQ(mp3.GetBitsPerSample(), 16);
    EXPECT_FALSE(mp3.Open((FixtureDir() + "/missing.mp3").c_str()));
}

TEST(VMp3, DitherRoundsAndClips)
{
    uint32_t state = 0;
    // From a zero state the dither adds 1013904223 & 0x1FFF = 7519 to the
    // rounding's 4096: together more than one step of 8192.
    EXPECT_EQ(VMp3::Dither(0, &state), 1);
    EXPECT_EQ(state, 1013904223u);
    uint32_t s = 1;
    EXPECT_EQ(VMp3::Dither(0x7FFFFFFF, &s), 32767);
    s = 1;
    EXPECT_EQ(VMp3::Dither(-0x7FFFFFFF, &s), -32768);
    s = 0;
    EXPECT_EQ(VMp3::Dither(0x08000000, &s), 16385);  // one half, plus the dither's step
}
