// The video texture under Xvfb: sizes and padding of the uploaded pictures
// (read back from the textures and the window), the ring, drawing before
// Play, seeks it refuses, deletions, a worker's Stop, a clip with sound and
// no OpenAL context.

#include <gtest/gtest.h>

#include <thread>

#include "framework/media/GLVideo.h"
#include "tests/media/MediaFixtures.h"
#include "tests/support/GLTestContext.h"

using namespace media_test;
using zvtest::Rgba;

namespace {

// Short clips of a single colour go through a GLVideo, and the texels of its texture and the
// pixels of the window are compared with that colour. A test opens a clip, plays it, polls
// FetchFrame through NextPicture, then reads the texture back or draws it. SetFullQuad belongs
// after Open, because the used part of the texture follows from the clip's size. MakeFixture keeps
// its files by name, so the tests that share green.mkv encode it once.
struct TexVertex {
    float u, v, x, y, z;
};

// The name alone decides which file comes back: a second call with the same name and another
// colour or size would get the first clip, so keep one set of arguments per name.
std::string Clip(const std::string& name, const std::string& colour, int w, int h, bool sound = false)
{
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    std::string args = "-f lavfi -i color=c=" + colour + ":s=" + size + ":r=25";
    // The sine wave is a second input and gives the clip a sound stream; without it the file holds
    // pictures only.
    if (sound)
        args += " -f lavfi -i sine=f=440:r=44100 -c:a pcm_s16le";
    // The -t 3 follows the inputs and so limits the output; the generated sources would otherwise
    // never end. At 25 pictures a second, -g 10 puts a key frame at least every 0.4 s, which the
    // seek test counts on.
    return MakeFixture(name, args + " -t 3 -c:v libx264 -preset ultrafast -g 10 -pix_fmt yuv444p");
}

class GLVideoTest : public zvtest::GLTest {
protected:
    void SetUp() override
    {
        zvtest::GLTest::SetUp();
        // Opaque black is the known background: a pixel still reading {0, 0, 0, 255} after Draw
        // shows that nothing was drawn there.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Opens with audio off (as the camera views do) and plays.
    static void OpenAndPlay(GLVideo& video, const std::string& path)
    {
        video.SetAudioEnabled(false);
        video.SetTimeout(5000);
        // A failed ASSERT leaves only this helper, not the test that called it, which then runs on
        // with a video that is not playing.
        ASSERT_TRUE(video.Open(path));
        ASSERT_TRUE(video.Play());
    }

    // Fetches until a picture was uploaded.
    static bool NextPicture(GLVideo& video)
    {
        bool fetched = false;
        // WaitFor calls its condition once more for the return value after the loop has seen it
        // true. Keeping the first success in fetched stops that extra call from fetching again,
        // which could take a second picture or turn the result to false.
        WaitFor([&] { return fetched = fetched || video.FetchFrame(); }, 3000);
        return fetched;
    }

    static void SetFullQuad(GLVideo& video)
    {
        const float u = video.GetUsedU(), v = video.GetUsedV();
        // The strip runs bottom left, bottom right, top left, top right. The texture coordinates
        // stop at the used part, so the picture fills the quad and the padding stays out of sight.
        const TexVertex quad[4] = {{0, 0, -1, -1, 0}, {u, 0, 1, -1, 0}, {0, v, -1, 1, 0}, {u, v, 1, 1, 0}};
        // GL_T2F_V3F means two texture floats followed by three position floats without gaps, so
        // the field order u, v, x, y, z of TexVertex must stay as it is.
        ASSERT_TRUE(video.SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F));
    }
};

}  // namespace

TEST_F(GLVideoTest, A640x480PictureLiesPaddedAtTheTextureOrigin)
{
    GLVideo video;
    video.SetAudioEnabled(false);
    ASSERT_TRUE(video.Open(Clip("red640.mkv", "red", 640, 480)));
    EXPECT_EQ(video.GetVideoWidth(), 640);
    EXPECT_EQ(video.GetVideoHeight(), 480);
    // Each side grows to the next power of two, 640 to 1024 and 480 to 512. The picture then ends
    // at 640 / 1024 = 0.625 across and 480 / 512 = 0.9375 up.
    EXPECT_EQ(video.GetTexWidth(), 1024u);
    EXPECT_EQ(video.GetTexHeight(), 512u);
    EXPECT_FLOAT_EQ(video.GetUsedU(), 0.625f);
    EXPECT_FLOAT_EQ(video.GetUsedV(), 0.9375f);
    EXPECT_EQ(video.GetImageWidth(), 640u);
    EXPECT_EQ(video.GetImageHeight(), 480u);
    // RGBA pictures by default: OpenGL copies them without widening each one.
    EXPECT_EQ(video.GetPixelFormat().pixelFormat, AV_PIX_FMT_RGBA);
    EXPECT_EQ(video.GetPixelFormat().format, GL_RGBA);
    SetFullQuad(video);
    // Before Play the clock stands: nothing is uploaded, nothing shown.
    video.Draw();
    EXPECT_FALSE(video.IsShown());
    EXPECT_EQ(video.GetTexture(), 0u);
    EXPECT_EQ(Gl().ReadPixel(160, 240), (Rgba{0, 0, 0, 255}));

    ASSERT_TRUE(video.Play());
    ASSERT_TRUE(NextPicture(video));
    EXPECT_TRUE(video.IsShown());
    const zvtest::Image texture = zvtest::ReadTexture(video.GetTexture());
    ASSERT_EQ(texture.width, 1024);
    ASSERT_EQ(texture.height, 512);
    // Texels 0,0 and 639,479 are opposite corners of the picture. Lossy coding and the conversion
    // from YUV may shift the red a little, hence the tolerance of 8, while the padding is compared
    // exactly.
    EXPECT_TRUE(zvtest::Near(texture.At(0, 0), Rgba{255, 0, 0, 255}, 8)) << texture.At(0, 0);
    EXPECT_TRUE(zvtest::Near(texture.At(639, 479), Rgba{255, 0, 0, 255}, 8)) << texture.At(639, 479);
    EXPECT_EQ(texture.At(640, 0), (Rgba{0, 0, 0, 255}));    // right of the picture
    EXPECT_EQ(texture.At(0, 480), (Rgba{0, 0, 0, 255}));    // above it
    // Linear filtering with repeat wrapping blends the last column and row
    // into the left and bottom edges.
    EXPECT_EQ(texture.At(1023, 240), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(texture.At(320, 511), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(texture.At(640, 480), (Rgba{0, 0, 0, 255}));
    video.Draw();
    EXPECT_TRUE(zvtest::Near(Gl().ReadPixel(160, 240), Rgba{255, 0, 0, 255}, 8));
    EXPECT_TRUE(zvtest::Near(Gl().ReadPixel(2, 477), Rgba{255, 0, 0, 255}, 8));
}

TEST_F(GLVideoTest, APowerOfTwoPictureIsTheWholeTexture)
{
    GLVideo video;
    OpenAndPlay(video, Clip("blue512.mkv", "blue", 512, 256));
    EXPECT_EQ(video.GetTexWidth(), 512u);
    EXPECT_EQ(video.GetTexHeight(), 256u);
    // Both sides are powers of two already, so there is no padding: the coordinate runs to 1 and
    // the very last texel, 511,255, belongs to the picture.
    EXPECT_FLOAT_EQ(video.GetUsedU(), 1.0f);
    ASSERT_TRUE(NextPicture(video));
    const zvtest::Image texture = zvtest::ReadTexture(video.GetTexture());
    ASSERT_EQ(texture.width, 512);
    ASSERT_EQ(texture.height, 256);
    EXPECT_TRUE(zvtest::Near(texture.At(511, 255), Rgba{0, 0, 255, 255}, 8)) << texture.At(511, 255);
}

TEST_F(GLVideoTest, TwoRingTexturesTakeTurns)
{
    GLVideo video;
    OpenAndPlay(video, Clip("green.mkv", "green", 64, 48));
    video.SetTextureCount(2);
    std::vector<GLuint> shown;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(NextPicture(video));
        shown.push_back(video.GetTexture());
    }
    EXPECT_NE(shown[0], 0u);
    EXPECT_NE(shown[1], 0u);
    EXPECT_NE(shown[0], shown[1]);
    // With two textures the pictures land in 0, 1, 0, 1, so the third reuses the name of the first
    // and no new texture is made.
    EXPECT_EQ(shown[2], shown[0]);
    EXPECT_EQ(shown[3], shown[1]);
    EXPECT_EQ(video.GetRingTexture(0), shown[0]);
    EXPECT_EQ(video.GetRingTexture(1), shown[1]);
    // An index past the end of the ring gives 0, the name of no texture.
    EXPECT_EQ(video.GetRingTexture(2), 0u);
    // A smaller ring deletes the names it held.
    video.SetTextureCount(1);
    EXPECT_FALSE(glIsTexture(shown[0]));
    EXPECT_FALSE(glIsTexture(shown[1]));
    EXPECT_EQ(video.GetTexture(), 0u);
    // The shrunken ring starts without a texture and gets one with the next picture.
    ASSERT_TRUE(NextPicture(video));
}

TEST_F(GLVideoTest, AnEmptyRingFetchesNothing)
{
    GLVideo video;
    OpenAndPlay(video, Clip("green.mkv", "green", 64, 48));
    ASSERT_TRUE(NextPicture(video));
    const GLuint first = video.GetTexture();
    video.DeleteTextures();
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_EQ(video.GetTexture(), 0u);
    EXPECT_FALSE(video.OwnsTexture());
    EXPECT_FALSE(video.IsShown());
    // Twenty rounds of 5 ms last at least 100 ms, more than two pictures at 40 ms each. Pictures
    // therefore come due while there is no texture to take them, and both FetchFrame and Draw have
    // to cope.
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(video.FetchFrame());
        video.Draw();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    video.SetTextureCount(0);
    EXPECT_FALSE(video.FetchFrame());
    // Giving the ring a length again is enough to go on; the clip needs no new Open or Play.
    video.SetTextureCount(1);
    ASSERT_TRUE(NextPicture(video));
}

TEST_F(GLVideoTest, ReleaseAndDestructionFreeTheRingOnce)
{
    // Both names live outside the block so that they can be checked after the video is destroyed.
    GLuint kept = 0;
    GLuint other = 0;
    {
        GLVideo video;
        OpenAndPlay(video, Clip("green.mkv", "green", 64, 48));
        ASSERT_TRUE(NextPicture(video));
        const GLuint name = video.GetTexture();
        video.Release();
        EXPECT_FALSE(glIsTexture(name));
        EXPECT_EQ(video.GetTexture(), 0u);
        EXPECT_FALSE(video.OwnsTexture());
        // The freed name goes to another texture; the video must not free it again.
        glGenTextures(1, &other);
        // A generated name counts as a texture for glIsTexture only once it has been bound;
        // without this the last check would fail whatever the video did.
        glBindTexture(GL_TEXTURE_2D, other);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        OpenAndPlay(video, Clip("green.mkv", "green", 64, 48));
        ASSERT_TRUE(NextPicture(video));
        kept = video.GetTexture();
    }
    // The destructor has run at the brace above: it must delete the texture of the second playback
    // and leave the foreign one alone.
    EXPECT_FALSE(glIsTexture(kept));
    EXPECT_TRUE(glIsTexture(other));
    glDeleteTextures(1, &other);
}

TEST_F(GLVideoTest, SeeksItRefuse)
{
    GLVideo video;
    EXPECT_FALSE(video.Seek(0));  // no stream
    OpenAndPlay(video, Clip("green.mkv", "green", 64, 48));
    ASSERT_GT(video.GetDuration(), 0);
    // Times are in microseconds, so this target lies just 1 ms past the end.
    EXPECT_FALSE(video.Seek(video.GetDuration() + 1000));
    EXPECT_FALSE(video.Seek(-1));
    EXPECT_TRUE(video.Seek(1000000));
    ASSERT_TRUE(NextPicture(video));
    // Key frames fall at 0, 0.4 and 0.8 s, so a seek to 1 s lands on 0.8 s; the limit of 0.6 s
    // leaves some room below that.
    EXPECT_GE(video.GetPosition(), 600000);  // the key frame at or before 1 s (one each 0.4 s)

    // A stream without a duration seeks nowhere but 0.
    GLVideo live;
    OpenAndPlay(live, MakeFixture("live.mjpeg", "-f lavfi -i color=c=blue:s=64x48:r=10 -t 2 -f mpjpeg"));
    ASSERT_EQ(live.GetDuration(), 0);
    EXPECT_FALSE(live.SeekMs(500));
}

TEST_F(GLVideoTest, AWorkersStopHidesAtTheNextDraw)
{
    GLVideo video;
    OpenAndPlay(video, Clip("green.mkv", "green", 64, 48));
    ASSERT_TRUE(NextPicture(video));
    video.Draw();
    ASSERT_TRUE(video.IsShown());
    std::thread worker([&] { EXPECT_TRUE(video.Stop()); });
    // Joining first makes sure Stop has returned before the state is looked at. IsPlaying is
    // checked at once, IsShown only after a Draw on the thread that owns the context.
    worker.join();
    EXPECT_FALSE(video.IsPlaying());
    video.Draw();
    EXPECT_FALSE(video.IsShown());
    EXPECT_EQ(video.GetVideoWidth(), 0);
}

TEST_F(GLVideoTest, AnAbortBeforeOpenEndsIt)
{
    GLVideo video;
    video.Abort();
    video.SetAudioEnabled(false);
    // The same clip opens in the other tests, so the refusal comes from the earlier Abort, which
    // Open does not reset.
    EXPECT_FALSE(video.Open(Clip("green.mkv", "green", 64, 48)));
}

TEST_F(GLVideoTest, WithoutAnOpenALContextTheSoundIsOffAndPicturesPlay)
{
    GLVideo video;
    // Sound is on unless switched off, so this test leaves out the SetAudioEnabled(false) of the
    // others. Open then succeeds and turns the sound off by itself.
    ASSERT_TRUE(video.IsAudioEnabled());
    ASSERT_TRUE(video.Open(Clip("sound.mkv", "yellow", 64, 48, true)));
    EXPECT_FALSE(video.IsAudioEnabled());
    EXPECT_TRUE(video.IsVideoEnabled());
    ASSERT_TRUE(video.Play());
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(NextPicture(video));
    EXPECT_TRUE(video.Pause());
    // A paused video hands out no picture, and the Play below lets them flow again.
    EXPECT_FALSE(video.FetchFrame());
    EXPECT_TRUE(video.Play());
    ASSERT_TRUE(NextPicture(video));
}
