// Inputs over HTTP from a loopback server: a clip played to its end, a server
// that never answers, and playlists that name inputs a camera address must not
// reach.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "tests/media/MediaFixtures.h"

using namespace media_test;

namespace {

using Clock = std::chrono::steady_clock;

// Decoders open addresses on a loopback server that serves the fixture folder, and the tests look
// at whether Open succeeds and how long it or a deletion takes. Segments has ffmpeg cut a clip
// into a playlist with segment files, and Playlist writes a playlist with a single entry by hand.
// Files can be added while the server runs, but Segments must come before a test that names
// seg0.ts. The timeout is set before Open, which it limits.
const std::string& Segments()
{
    static const std::string playlist = MakeFixture(
        "good.m3u8", "-f lavfi -i testsrc2=s=160x120:r=25 -t 2 -c:v libx264 -preset ultrafast -g 10 "
                     "-f hls -hls_time 1 -hls_list_size 0 -hls_segment_filename " +
                         FixtureDir() + "/seg%d.ts");
    return playlist;
}

std::string Playlist(const std::string& entry)
{
    // The end mark tells the reader that the list is complete, so it does not fetch it again in
    // search of new segments.
    return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + entry +
           "\n#EXT-X-ENDLIST\n";
}

TEST(VMediaDecoderNetwork, HttpClipPlaysToItsEnd)
{
    MakeFixture("served.mkv", "-f lavfi -i testsrc2=s=160x120:r=25 -t 1 -c:v libx264 -preset ultrafast -g 10");
    LoopbackHttpServer server;
    VMediaDecoder decoder;
    decoder.m_timeoutMs = 5000;
    ASSERT_TRUE(decoder.Open(server.Url("served.mkv").c_str()));
    EXPECT_EQ(decoder.GetDuration(), 1000000);
    const std::vector<Taken> frames = PlayToEnd(decoder, 30000);
    EXPECT_GT(frames.size(), 10u);
    EXPECT_TRUE(decoder.IsReaderDone());
    // 3 is the value EndStateOf gives when its input flag is set and those for video and audio are
    // not.
    EXPECT_EQ(decoder.GetEndState(), 3);
}

TEST(VMediaDecoderNetwork, SilentServerTimesOut)
{
    LoopbackHttpServer silent(true);
    VMediaDecoder decoder;
    decoder.m_timeoutMs = 500;
    const auto start = Clock::now();
    EXPECT_FALSE(decoder.Open(silent.Url("clip.mkv").c_str()));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST(VMediaDecoderNetwork, DeletingTheDecoderDuringOpenReturnsPromptly)
{
    LoopbackHttpServer silent(true);
    auto* decoder = new VMediaDecoder;
    // A timeout of a minute cannot be what ends Open here: within 3 s only the deletion can.
    decoder->m_timeoutMs = 60000;
    const std::string url = silent.Url("clip.mkv");
    std::future<bool> opened = std::async(std::launch::async, [decoder, url] { return decoder->Open(url.c_str()); });
    // The pause gives the other thread time to get into Open and wait for the silent server.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    delete decoder;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(opened.get());
}

TEST(VMediaDecoderNetwork, PlaylistsMayNameOnlyNetworkInputs)
{
    const std::string good = Segments();
    ASSERT_FALSE(good.empty());
    // The entries name a segment that exists and plays, so a refusal is not due to a missing file.
    const std::string segment = FixtureDir() + "/seg0.ts";
    LoopbackHttpServer server;
    WriteFile(FixtureDir() + "/local.m3u8", Playlist("file://" + segment));
    WriteFile(FixtureDir() + "/joined.m3u8", Playlist("concat:" + segment + "|" + segment));
    WriteFile(FixtureDir() + "/remote.ffconcat", "ffconcat version 1.0\nfile " + server.Url("seg0.ts") + "\n");
    // The first two lead to local files, by a file address and by the concat protocol. The third
    // names the served segment over HTTP and is expected to be refused all the same.
    for (const char* name : {"local.m3u8", "joined.m3u8", "remote.ffconcat"}) {
        VMediaDecoder decoder;
        decoder.m_timeoutMs = 2000;
        EXPECT_FALSE(decoder.Open(server.Url(name).c_str())) << name;
    }
    // The same playlists open when the address itself is local, and the
    // served one with network entries opens too.
    for (const std::string& address : {FixtureDir() + "/local.m3u8", server.Url("good.m3u8")}) {
        VMediaDecoder decoder;
        decoder.m_timeoutMs = 5000;
        EXPECT_TRUE(decoder.Open(address.c_str())) << address;
        // Pictures are already decoded when Open returns, so the segment itself was read, not just
        // the playlist.
        EXPECT_GT(decoder.GetVideoDecoded(), 0);
    }
}

}  // namespace
