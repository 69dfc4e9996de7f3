// https inputs from `openssl s_server` on loopback with certificates made by
// the test: a peer signed by the test authority plays when the decoder trusts
// that authority, and a peer it does not trust is refused with the cause
// told, for the input itself and for the segments a trusted playlist names.

#include <gtest/gtest.h>

#include "tests/media/MediaFixtures.h"
#include "tests/support/LoopbackTlsServer.h"

using namespace media_test;
using zvtest::LoopbackTlsServer;
using zvtest::MakeTestCertificates;

namespace {

std::string Clip()
{
    return MakeFixture("tls.mkv", "-f lavfi -i testsrc2=s=160x120:r=25 -t 1 -c:v libx264 -preset ultrafast -g 10");
}

// An HLS playlist of two segments in the fixture folder, its entries named
// by a prefix.
std::string Playlist(const std::string& name, const std::string& prefix)
{
    MakeFixture("tls_seg.m3u8", "-f lavfi -i testsrc2=s=160x120:r=25 -t 2 -c:v libx264 -preset ultrafast -g 10 "
                                "-f hls -hls_time 1 -hls_list_size 0 -hls_segment_filename " +
                                    FixtureDir() + "/tls_seg%d.ts");
    std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n";
    for (const char* segment : {"tls_seg0.ts", "tls_seg1.ts"})
        text += "#EXTINF:1.0,\n" + prefix + segment + "\n";
    WriteFile(FixtureDir() + "/" + name, text + "#EXT-X-ENDLIST\n");
    return name;
}

struct Opened {
    bool ok;
    bool refused;
    int64_t decoded;
};

Opened OpenWith(const std::string& url, const std::string& caFile)
{
    VMediaDecoder decoder;
    // No case waits for the time-out; a loaded machine under sanitizers takes
    // seconds for a handshake that reads the system's certificate store.
    decoder.m_timeoutMs = 30000;
    decoder.m_caFile = caFile;
    const bool ok = decoder.Open(url.c_str());
    return {ok, decoder.CertificateRefused(), decoder.GetVideoDecoded()};
}

class VMediaDecoderTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeTestCertificates().ok);
        ASSERT_FALSE(Clip().empty());
    }
    const zvtest::TestCertificates& certs = MakeTestCertificates();
};

TEST_F(VMediaDecoderTls, TrustedPeerPlaysAndUntrustedOnesAreRefusedWithTheirCause)
{
    LoopbackTlsServer signedPeer(FixtureDir(), certs.signedCert, certs.signedKey);
    LoopbackTlsServer selfSigned(FixtureDir(), certs.selfCert, certs.selfKey);
    ASSERT_TRUE(signedPeer.Running());
    ASSERT_TRUE(selfSigned.Running());

    const Opened trusted = OpenWith(signedPeer.Url("tls.mkv"), certs.ca);
    EXPECT_TRUE(trusted.ok);
    EXPECT_FALSE(trusted.refused);
    EXPECT_GT(trusted.decoded, 0);

    struct Case {
        const char* what;
        std::string url;
        std::string caFile;
    };
    const Case refused[] = {
        {"self-signed, test authority trusted", selfSigned.Url("tls.mkv"), certs.ca},
        {"self-signed, system store", selfSigned.Url("tls.mkv"), ""},
        {"test authority unknown to the system store", signedPeer.Url("tls.mkv"), ""},
    };
    for (const Case& c : refused) {
        const Opened opened = OpenWith(c.url, c.caFile);
        EXPECT_FALSE(opened.ok) << c.what;
        EXPECT_TRUE(opened.refused) << c.what;
    }
}

TEST_F(VMediaDecoderTls, OtherFailuresAreNotBlamedOnTheCertificate)
{
    LoopbackTlsServer signedPeer(FixtureDir(), certs.signedCert, certs.signedKey);
    ASSERT_TRUE(signedPeer.Running());
    const int unused = signedPeer.Port();
    const struct {
        const char* what;
        std::string url;
    } cases[] = {
        {"missing file on a trusted peer", signedPeer.Url("missing.mkv")},
        {"plain http spoken to nobody", "http://127.0.0.1:" + std::to_string(unused) + "/tls.mkv"},
    };
    for (const auto& c : cases) {
        const Opened opened = OpenWith(c.url, certs.ca);
        EXPECT_FALSE(opened.ok) << c.what;
        EXPECT_FALSE(opened.refused) << c.what;
    }
    // Nothing listens on a port whose server has gone.
    std::string gone;
    {
        LoopbackTlsServer ended(FixtureDir(), certs.signedCert, certs.signedKey);
        gone = ended.Url("tls.mkv");
    }
    const Opened opened = OpenWith(gone, certs.ca);
    EXPECT_FALSE(opened.ok);
    EXPECT_FALSE(opened.refused);
}

TEST_F(VMediaDecoderTls, PlaylistSegmentsAreVerifiedLikeTheInput)
{
    LoopbackTlsServer signedPeer(FixtureDir(), certs.signedCert, certs.signedKey);
    LoopbackTlsServer selfSigned(FixtureDir(), certs.selfCert, certs.selfKey);
    ASSERT_TRUE(signedPeer.Running());
    ASSERT_TRUE(selfSigned.Running());

    // The playlist comes over plain http (s_server answers one connection at
    // a time, and the playlist's stays open); its segments over https.
    LoopbackHttpServer playlists;
    // Segments on the trusted peer: the authority reaches their opens too.
    const Opened own = OpenWith(playlists.Url(Playlist("tls_own.m3u8", signedPeer.Url(""))), certs.ca);
    EXPECT_TRUE(own.ok);
    EXPECT_GT(own.decoded, 0);
    // Segments on an untrusted peer: verified as well, and the cause told.
    const Opened foreign = OpenWith(playlists.Url(Playlist("tls_foreign.m3u8", selfSigned.Url(""))), certs.ca);
    EXPECT_FALSE(foreign.ok);
    EXPECT_TRUE(foreign.refused);
}

}  // namespace
