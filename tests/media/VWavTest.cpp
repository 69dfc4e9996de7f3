// The WAVE reader on bytes written by the test: the standard layouts, the
// spellings it accepts, files whose fields lie, and the stream's read size
// that a header's format decides.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/media/ALObj.h"
#include "framework/media/ALStream.h"
#include "framework/media/VWav.h"
#include "tests/media/MediaFixtures.h"

using namespace media_test;

namespace {

// Low byte first, as WAVE fields are stored: 44100 is 0xAC44 and becomes the bytes 44 AC. Bits
// above the lowest 16 are dropped.
std::string Le16(unsigned v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)};
}

std::string Le32(uint32_t v)
{
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// The size field is the caller's word and is not checked against the body, which lets a case claim
// more samples than it stores. Padding follows the body's real length: "abc" gives 4 + 4 + 3 + 1 =
// 12 bytes.
std::string Chunk(const std::string& id, const std::string& body, uint32_t size)
{
    std::string chunk = id + Le32(size) + body;
    if (body.size() % 2)
        chunk += '\0';
    return chunk;
}

// The honest form: the size counts the body alone, so an odd body's pad byte stays out of it.
std::string Chunk(const std::string& id, const std::string& body)
{
    return Chunk(id, body, static_cast<uint32_t>(body.size()));
}

// PCM fmt body; the stored block align and byte rate are given apart.
std::string PcmFmt(unsigned tag, unsigned channels, uint32_t rate, unsigned bits, unsigned align,
                   uint32_t byteRate)
{
    // On disk the byte rate comes before the block align, the reverse of the parameter order.
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(byteRate) + Le16(align) + Le16(bits);
}

std::string Pcm(unsigned channels, uint32_t rate, unsigned bits)
{
    const unsigned align = channels * bits / 8;
    return PcmFmt(1, channels, rate, bits, align, align * rate);
}

// The length is given because the text starts with zero bytes, at which a plain C string would
// end.
const std::string PCM_GUID_TAIL("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);

std::string Extensible(unsigned channels, unsigned bits, uint32_t mask, unsigned subFormat)
{
    // The 22 written below counts what follows it: 2 bytes of bits, 4 of mask, 2 of sub-format and
    // the 14 of the tail. With the 16 of the PCM part and the count's own 2, the body is 40 bytes.
    const unsigned align = channels * bits / 8;
    return PcmFmt(0xFFFE, channels, 44100, bits, align, align * 44100) + Le16(22) + Le16(bits) +
           Le32(mask) + Le16(subFormat) + PCM_GUID_TAIL;
}

// The RIFF size leaves out the file's first 8 bytes but counts the 4 of the wave id. For the
// stereo16 case that is 4 + 24 + 16 = 44 in a file of 52.
std::string Riff(const std::string& chunks, const char* riff = "RIFF", const char* wave = "WAVE")
{
    return std::string(riff) + Le32(static_cast<uint32_t>(4 + chunks.size())) + wave + chunks;
}

// Even in length, so its chunk needs no pad byte, and unlike the header bytes before it, so
// CasesTable can find the samples by searching the file.
const std::string SAMPLES("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

// One file and what VWav must report of it. A format the reader turns down still opens, with its
// fields zero and its samples readable; a missing data chunk or a wrong wave id makes Open fail. A
// null formatName means that no OpenAL format is expected.
struct WavCase {
    const char* name;
    std::string bytes;
    bool opens;
    unsigned channels, bits;
    uint32_t rate;
    unsigned blockAlign;
    uint32_t byteRate, mask, dataSize;
    std::string samples;     // what reading to the end gives
    const char* formatName;  // ALObj::WaveFormatName of the fields
};

// The numbers after opens are positional: channels, bits, rate, block align, byte rate, mask, data
// size. Where the header stores 0 for align and byte rate, the expected values are derived: 2 * 16
// / 8 = 4 bytes a frame, and 4 * 22050 = 88200 a second.
std::vector<WavCase> Cases()
{
    const std::string fmt16 = Chunk("fmt ", Pcm(2, 44100, 16));
    return {
        {"stereo16", Riff(fmt16 + Chunk("data", SAMPLES)), true, 2, 16, 44100, 4, 176400, 0, 8,
         SAMPLES, "AL_FORMAT_STEREO16"},
        {"lower and upper ids", Riff(Chunk("FMT ", Pcm(1, 8000, 8)) + Chunk("DATA", SAMPLES), "riff", "wave"),
         true, 1, 8, 8000, 1, 8000, 0, 8, SAMPLES, "AL_FORMAT_MONO8"},
        {"fmt above 40 bytes skipped", Riff(Chunk("fmt ", Pcm(2, 44100, 16) + std::string(34, '\0')) +
                                            Chunk("data", SAMPLES)),
         true, 0, 0, 0, 0, 0, 0, 8, SAMPLES, nullptr},
        {"odd chunk padded", Riff(Chunk("junk", "abc") + fmt16 + Chunk("data", SAMPLES)), true, 2, 16,
         44100, 4, 176400, 0, 8, SAMPLES, "AL_FORMAT_STEREO16"},
        {"no data chunk", Riff(fmt16 + Chunk("LIST", "INFO")), false, 0, 0, 0, 0, 0, 0, 0, "", nullptr},
        {"not wave", Riff(fmt16 + Chunk("data", SAMPLES), "RIFF", "AVI "), false, 0, 0, 0, 0, 0, 0, 0, "",
         nullptr},
        {"extensible mask 3", Riff(Chunk("fmt ", Extensible(2, 16, 3, 1)) + Chunk("data", SAMPLES)), true, 2,
         16, 44100, 4, 176400, 3, 8, SAMPLES, "AL_FORMAT_STEREO16"},
        {"extensible rear", Riff(Chunk("fmt ", Extensible(2, 16, 48, 1)) + Chunk("data", SAMPLES)), true, 2,
         16, 44100, 4, 176400, 48, 8, SAMPLES, "AL_FORMAT_REAR16"},
        // The faults: fields the chunk does not hold, samples that are not.
        {"2-byte fmt", Riff(Chunk("fmt ", Le16(1)) + Chunk("data", SAMPLES)), true, 0, 0, 0, 0, 0, 0, 8,
         SAMPLES, nullptr},
        {"LIST after data", Riff(fmt16 + Chunk("data", SAMPLES) + Chunk("LIST", "INFOtext")), true, 2, 16,
         44100, 4, 176400, 0, 8, SAMPLES, "AL_FORMAT_STEREO16"},
        {"data past the end", Riff(fmt16 + Chunk("data", SAMPLES, 1000000)), true, 2, 16, 44100, 4, 176400,
         0, 8, SAMPLES, "AL_FORMAT_STEREO16"},
        {"block align and byte rate 0",
         Riff(Chunk("fmt ", PcmFmt(1, 2, 22050, 16, 0, 0)) + Chunk("data", SAMPLES)), true, 2, 16, 22050, 4,
         88200, 0, 8, SAMPLES, "AL_FORMAT_STEREO16"},
        {"no channels", Riff(Chunk("fmt ", PcmFmt(1, 0, 22050, 16, 0, 0)) + Chunk("data", SAMPLES)), true, 0,
         0, 0, 0, 0, 0, 8, SAMPLES, nullptr},
        {"24-bit", Riff(Chunk("fmt ", Pcm(2, 44100, 24)) + Chunk("data", SAMPLES)), true, 2, 24, 44100, 6,
         264600, 0, 8, SAMPLES, nullptr},
        {"float sub-format", Riff(Chunk("fmt ", Extensible(2, 32, 3, 3)) + Chunk("data", SAMPLES)), true, 0,
         0, 0, 0, 0, 0, 8, SAMPLES, nullptr},
        {"float tag", Riff(Chunk("fmt ", PcmFmt(3, 2, 44100, 32, 8, 352800)) + Chunk("data", SAMPLES)), true,
         0, 0, 0, 0, 0, 0, 8, SAMPLES, nullptr},
        {"fastest rate", Riff(Chunk("fmt ", Pcm(2, VAudio::MAX_SAMPLE_RATE, 16)) + Chunk("data", SAMPLES)),
         true, 2, 16, VAudio::MAX_SAMPLE_RATE, 4, 4 * VAudio::MAX_SAMPLE_RATE, 0, 8, SAMPLES,
         "AL_FORMAT_STEREO16"},
        {"rate above any that plays",
         Riff(Chunk("fmt ", Pcm(2, VAudio::MAX_SAMPLE_RATE + 1, 16)) + Chunk("data", SAMPLES)), true, 0, 0, 0,
         0, 0, 0, 8, SAMPLES, nullptr},
    };
}

std::string ReadToEnd(VWav& wav)
{
    std::string out;
    char buffer[3];  // small reads cross the end of the data
    int n = 0;
    // Eight bytes arrive as 3, 3 and 2, so the last read must be cut short at the data's end; a
    // reader that missed it would return bytes of a following LIST chunk too.
    while ((n = wav.Read(buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

}  // namespace

TEST(VWav, CasesTable)
{
    int index = 0;
    for (const WavCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = FixtureDir() + "/case" + std::to_string(index++) + ".wav";
        WriteFile(path, c.bytes);
        VWav wav;
        ASSERT_EQ(wav.Open(path.c_str()), c.opens);
        EXPECT_EQ(wav.GetChannels(), c.channels);
        EXPECT_EQ(wav.GetBitsPerSample(), c.bits);
        EXPECT_EQ(wav.GetSampleRate(), c.rate);
        EXPECT_EQ(wav.GetBlockAlign(), c.blockAlign);
        EXPECT_EQ(wav.GetByteRate(), c.byteRate);
        EXPECT_EQ(wav.GetChannelMask(), c.mask);
        EXPECT_EQ(wav.GetDataSize(), c.dataSize);
        const char* name = ALObj::WaveFormatName(wav.GetFormatTag(), wav.GetChannels(),
                                                 wav.GetBitsPerSample(), wav.GetChannelMask());
        // EXPECT_STREQ takes null on either side: two nulls match, null and a name do not.
        EXPECT_STREQ(name, c.formatName);
        if (!c.opens) {
            int size = 8;
            EXPECT_EQ(wav.ReadAll(&size), nullptr);  // no file left open
            continue;
        }
        // Ties offset and size to where the samples really lie in the file: 44 + 8 = 52 for
        // stereo16.
        EXPECT_EQ(wav.GetDataOffset() + c.dataSize, c.bytes.find(SAMPLES) + SAMPLES.size());
        EXPECT_EQ(ReadToEnd(wav), c.samples);
        wav.Rewind();
        EXPECT_EQ(ReadToEnd(wav), c.samples);
    }
}

TEST(VWav, ReadAllStopsAtTheDataAndCloseClears)
{
    const std::string path = FixtureDir() + "/readall.wav";
    // The 8 sample bytes and the 8 letters of "trailing" are all that stands behind the claim of
    // 100.
    WriteFile(path, Riff(Chunk("fmt ", Pcm(1, 8000, 16)) + Chunk("data", SAMPLES, 100) + "trailing"));
    VWav wav;
    ASSERT_TRUE(wav.Open(path.c_str()));
    // The data chunk claims 100 bytes; the file holds 16 after its header.
    EXPECT_EQ(wav.GetDataSize(), 16u);
    int size = 1 << 30;  // far more than there is: the array is the data's size
    std::unique_ptr<uint8_t[]> data(wav.ReadAll(&size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(std::memcmp(data.get(), SAMPLES.data(), 8), 0);
    wav.Close();
    EXPECT_EQ(wav.GetChannels(), 0);
    EXPECT_EQ(wav.GetFormatTag(), 0);
    EXPECT_EQ(wav.GetDataSize(), 0u);
    // The array outlives Close, since data owns it, so it can serve as the buffer here.
    EXPECT_EQ(wav.Read(data.get(), 16), 0);
    EXPECT_FALSE(wav.Open(nullptr));
    EXPECT_FALSE(wav.Open((FixtureDir() + "/missing.wav").c_str()));
}

TEST(VWav, TheHeaderCannotSizeTheStreamsBlockPastItsBound)
{
    struct Case {
        const char* name;
        std::string fmt;
        unsigned block;
    };
    // The block is a quarter of the byte rate, held to whole frames and a maximum: 176400 / 4 =
    // 44100. A frame of 32767 channels takes 65534 bytes, so there the maximum is rounded down to
    // a multiple of that. The rate of 4294967295 Hz is above what the reader accepts, which leaves
    // no format and a block of 0.
    const Case cases[] = {
        {"44.1 kHz stereo: a quarter second", Pcm(2, 44100, 16), 44100},
        {"8 kHz mono 8-bit", Pcm(1, 8000, 8), 2000},
        {"a rate of 4294967295 Hz", PcmFmt(1, 1, 0xFFFFFFFFu, 8, 1, 0xFFFFFFFFu), 0},
        // 32767 channels make a byte rate of 3 GB a second at 48 kHz.
        {"32767 channels", PcmFmt(1, 32767, 48000, 16, 65534, 0), ALStream::MAX_BLOCK_BYTES / 65534 * 65534},
        {"7.1 at the fastest rate", Pcm(8, VAudio::MAX_SAMPLE_RATE, 16), ALStream::MAX_BLOCK_BYTES},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = FixtureDir() + "/block" + std::to_string(index++) + ".wav";
        WriteFile(path, Riff(Chunk("fmt ", c.fmt) + Chunk("data", SAMPLES)));
        VWav wav;
        ASSERT_TRUE(wav.Open(path.c_str()));
        EXPECT_EQ(ALStream::BlockSize(wav), c.block);
    }
}
