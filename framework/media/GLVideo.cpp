/*
 * Plays a video by copying the decoder's current picture into a ring of OpenGL textures, while an
 * audio thread plays the sound. Open builds a decoder from the stored settings and works out the
 * texture sizes, and the draw calls then create or update the textures. m_decoderLock covers the
 * replacement of the decoder and its use by drawing and Abort. Open and Stop leave texture work to
 * the next draw through the flags m_texturesStale and m_hidePending.
 */
#include "framework/media/GLVideo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "base/VClock.h"
#include "framework/gl/GLState.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// Doubles from 1 until n is reached: 640 gives 1024, 512 stays 512, and 0 gives 1.
unsigned PowerOfTwoAtLeast(unsigned n)
{
    unsigned p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Pixels of opaque black: zeros, with a full alpha byte where the format has
// one, so the padding blends as a 24-bit texture's does.
std::vector<uint8_t> BlackRow(size_t pixels, size_t bytesPerPixel, GLenum format, GLenum type)
{
    std::vector<uint8_t> row(pixels * bytesPerPixel, 0);
    if ((format == GL_RGBA || format == GL_BGRA) && type == GL_UNSIGNED_BYTE && bytesPerPixel == 4)
        for (size_t i = 3; i < row.size(); i += 4)
            row[i] = 0xFF;
    return row;
}

void DiscardGLErrors()
{
    // The count is bounded because glGetError may go on reporting an error when no context is
    // current.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

GLVideo::GLVideo()
{
    m_audioThread.SetEntry(&GLVideo::AudioThread, this);
    SetTextureCount(1);
}

// Playback ends before the textures go. Deleting them needs the OpenGL context current on this
// thread.
GLVideo::~GLVideo()
{
    Stop();
    DeleteRingTextures();
    m_ring.clear();
}

// ---------------------------------------------------------------- settings

void GLVideo::SetOutputSize(int width, int height)
{
    m_outputWidth = width;
    m_outputHeight = height;
}

void GLVideo::GetOutputSize(int* width, int* height) const
{
    if (width)
        *width = m_outputWidth;
    if (height)
        *height = m_outputHeight;
}

void GLVideo::SetPixelFormat(const GLPixelFormat* format)
{
    // Null keeps the format set before.
    if (!format)
        return;
    m_pixelFormat = *format;
    if (m_decoder)
        m_decoder->SetOutputPixelFormat(format->pixelFormat);
}

// Only stores the pair; Open copies it into the decoder it makes, so a change takes effect with
// the next Open.
void GLVideo::SetFormatCallback(VMediaDecoder::FormatCallback fn, void* user)
{
    m_formatCallback = fn;
    m_formatUser = user;
}

void GLVideo::SetEndCallback(VMediaDecoder::EndCallback fn, void* user)
{
    m_endCallback = fn;
    m_endUser = user;
}

void GLVideo::SetTextureCount(int n)
{
    // Every entry starts empty: the names it held are deleted, not dropped.
    DeleteRingTextures();
    // A count of 0 is allowed and leaves an empty ring, with which UpdateFromDecoder uploads
    // nothing.
    m_ring.assign(static_cast<size_t>(std::clamp(n, 0, MAX_RING_TEXTURES)), 0);
    m_ringIndex = 0;
}

GLuint GLVideo::GetRingTexture(int i) const
{
    return i >= 0 && i < GetTextureCount() ? m_ring[static_cast<size_t>(i)] : 0;
}

// ---------------------------------------------------------------- queries

int GLVideo::GetVideoWidth() const
{
    return m_decoder ? m_decoder->GetWidth() : 0;
}

int GLVideo::GetVideoHeight() const
{
    return m_decoder ? m_decoder->GetHeight() : 0;
}

int GLVideo::GetFrameRate() const
{
    // The cast cuts the fraction off: 29.97 frames a second gives 29.
    return m_decoder ? static_cast<int>(m_decoder->GetFps()) : 0;
}

int GLVideo::GetSampleRate() const
{
    return m_decoder ? static_cast<int>(m_decoder->GetSampleRate()) : 0;
}

float GLVideo::GetStreamAspect() const
{
    return m_decoder ? m_decoder->GetStreamAspect() : 1.0f;
}

float GLVideo::GetCodecAspect() const
{
    return m_decoder ? m_decoder->GetCodecAspect() : 1.0f;
}

int64_t GLVideo::GetDuration() const
{
    return m_decoder ? m_decoder->GetDuration() : 0;
}

int64_t GLVideo::GetPosition() const
{
    if (!m_decoder || m_decoder->GetClockStart() == 0)
        return 0;
    // Microseconds since the clock started, less the video's own start. With now at 10000000, a
    // clock start of 4000000 and a video start of 1000000 the position is 5000000. A clock start
    // of 0 gives position 0 above.
    return static_cast<int64_t>(VClock::NowUs()) - m_decoder->GetClockStart() - m_decoder->GetVideoStart();
}

int GLVideo::GetEndState() const
{
    return m_decoder ? m_decoder->GetEndState() : 0;
}

bool GLVideo::IsPlaying()
{
    return m_decoder && m_decoder->IsPlaying();
}

bool GLVideo::CertificateRefused()
{
    std::lock_guard<VCriticalSection> lock(m_decoderLock);
    return m_decoder && m_decoder->CertificateRefused();
}

void GLVideo::Abort()
{
    // Sticky: an Open that has not made its decoder yet gives up too.
    m_aborted = true;
    // The lock keeps Stop from taking the decoder away between the test and the write.
    std::lock_guard<VCriticalSection> lock(m_decoderLock);
    if (m_decoder)
        m_decoder->m_abort = true;
}

// ---------------------------------------------------------------- playback

bool GLVideo::Open(const char* url)
{
    return Open(url, nullptr);
}

bool GLVideo::Open(const std::string& url, const std::string& formatName)
{
    return Open(url.c_str(), formatName.c_str());
}

bool GLVideo::Open(const char* url, const char* formatName)
{
    // The former decoder and the audio thread must be gone before the flags and m_decoder are set
    // anew.
    Stop();
    m_audioPrebuffered = false;
    auto made = std::make_unique<VMediaDecoder>();
    VMediaDecoder& decoder = *made;
    // Here and in the tests below, a setting of 0 leaves the decoder's own default in place.
    if (m_prebufferSeconds > 0)
        decoder.m_prebufferSeconds = m_prebufferSeconds;
    decoder.m_useVideo = m_videoEnabled;
    decoder.m_useAudio = m_audioEnabled;
    decoder.m_generatedTimestamps = m_generatedTimestamps;
    decoder.m_formatCallback = m_formatCallback;
    decoder.m_formatUser = m_formatUser;
    decoder.m_endCallback = m_endCallback;
    decoder.m_endUser = m_endUser;
    if (m_outputWidth)
        decoder.m_outputWidth = m_outputWidth;
    if (m_outputHeight)
        decoder.m_outputHeight = m_outputHeight;
    if (m_videoThreads)
        decoder.m_videoThreads = m_videoThreads;
    if (m_audioThreads)
        decoder.m_audioThreads = m_audioThreads;
    if (m_timeoutMs)
        decoder.m_timeoutMs = m_timeoutMs;
    decoder.m_caFile = m_caFile;
    decoder.SetOutputPixelFormat(m_pixelFormat.pixelFormat);
    {
        // Abort sets m_aborted before it takes this lock. So it either finds the decoder already
        // stored here, or its flag is seen by the test below, and no abort is lost between the
        // two.
        std::lock_guard<VCriticalSection> lock(m_decoderLock);
        m_decoder = std::move(made);
        if (m_aborted)
            decoder.m_abort = true;
    }
    // Runs outside the lock, so that Abort can reach the decoder while it is still opening. On
    // failure the decoder stays in m_decoder until the next Stop.
    if (!decoder.Open(url, formatName))
        return false;
    m_frameWidth = decoder.GetFrameWidth();
    m_frameRows = decoder.GetFrameRows();
    m_frameBits = decoder.GetFrameBits();
    // At 8 bits a pixel the frame's rows are counted as one and a half times the picture height,
    // the further planes lying below the first: 1620 rows give a height of 1080. The texture is
    // sized for all the rows, the image only for the picture.
    const int height = m_frameBits == 8 ? m_frameRows * 2 / 3 : m_frameRows;
    const unsigned texWidth = PowerOfTwoAtLeast(static_cast<unsigned>(m_frameWidth));
    const unsigned texHeight = PowerOfTwoAtLeast(static_cast<unsigned>(m_frameRows));
    SetImageSize(static_cast<unsigned>(m_frameWidth), static_cast<unsigned>(height));
    SetTexSize(texWidth, texHeight);
    // The part of the texture that the frame fills: 1280 by 720 in a texture of 2048 by 1024 gives
    // 0.625 and about 0.703.
    SetUsedExtent(static_cast<float>(m_frameWidth) / texWidth, static_cast<float>(m_frameRows) / texHeight);
    // From here on the two flags tell which streams the decoder really uses, not which were asked
    // for.
    m_videoEnabled = decoder.UsesVideo();
    m_audioEnabled = decoder.UsesAudio();
    if (m_audioEnabled && !StartAudio(decoder))
        return false;
    // The old textures are not deleted here; UpdateFromDecoder does that when it next draws.
    m_texturesStale = true;
    return true;
}

bool GLVideo::StartAudio(VMediaDecoder& decoder)
{
    // Without a source (no OpenAL context, none left) the pictures play alone.
    // The flag is set before the thread starts: a thread that ends at once
    // clears it, and nothing here may set it again.
    m_audioRunning = GenSource();
    if (m_audioRunning && !m_audioThread.Start())
        m_audioRunning = false;
    // Holds Open back until enough sound is buffered. The test of m_audioRunning ends the wait if
    // the audio thread ends early, and m_aborted ends it on Abort.
    while (m_audioRunning && !m_audioPrebuffered && !m_aborted)
        VThread::SleepMs(1);
    if (m_aborted) {
        StopAudio();
        return false;
    }
    if (!m_audioRunning) {
        // Nothing takes the decoded sound now, so the decoder's audio side is stopped and the
        // video goes on silently.
        decoder.StopAudioThread();
        m_audioEnabled = false;
    }
    return true;
}

bool GLVideo::Play()
{
    if (!m_decoder)
        return false;
    m_playTime = static_cast<int64_t>(VClock::NowUs());
    const bool ok = m_decoder->Play();
    // The sound resumes with the clock, not when the audio thread next looks:
    // on a busy machine that may be a tenth of a second later.
    if (ok && m_audioRunning && GetSourceState() == AL_PAUSED)
        PlaySource();
    // A failed Play counts as paused, which keeps UpdateFromDecoder from uploading.
    m_videoPaused = !ok;
    return ok;
}

bool GLVideo::Pause()
{
    if (!m_decoder)
        return false;
    const bool ok = m_decoder->Pause();
    // The sound holds with the clock (the audio thread pauses it again).
    if (ok && m_audioRunning && GetSourceState() == AL_PLAYING)
        PauseSource();
    m_videoPaused = ok;
    return ok;
}

void GLVideo::StopAudio()
{
    if (m_audioThread.IsRunning())
        m_audioThread.Stop();
    m_audioRunning = false;
}

bool GLVideo::Stop()
{
    if (!m_decoder)
        return true;
    // The audio thread ends first, so it cannot outlive the decoder released below.
    StopAudio();
    // Hiding is left to the next draw or FetchFrame, so Stop itself makes no OpenGL call.
    m_hidePending = true;
    const bool result = m_decoder->Stop();
    std::unique_ptr<VMediaDecoder> gone;
    {
        std::lock_guard<VCriticalSection> lock(m_decoderLock);
        // Once the pointer is moved out, a draw that takes the lock finds no decoder and keeps its
        // last texture.
        gone = std::move(m_decoder);
    }
    // Deleting joins the decoder's threads: not under the lock the render
    // thread takes for every draw.
    gone.reset();
    return result;
}

void GLVideo::SetSecOffset(float seconds)
{
    // Seconds become microseconds: 2.5 gives 2500000.
    Seek(static_cast<int64_t>(seconds * 1e6));
}

bool GLVideo::Seek(int64_t t)
{
    std::printf("seeking\n");
    VMediaDecoder* decoder = Decoder();
    // The target may equal the duration. Where the duration is 0, only a seek to 0 passes.
    if (!decoder || t < 0 || static_cast<uint64_t>(t) > static_cast<uint64_t>(GetDuration()))
        return false;
    m_audioPrebuffered = false;
    // Stops uploads until the seek is over, so no picture is taken from the decoder while it
    // changes position.
    m_seeking = true;
    m_playTime = static_cast<int64_t>(VClock::NowUs());
    if (!decoder->Seek(t)) {
        // The failed seek leaves the sound as it was, so the prebuffer counts as filled again.
        m_audioPrebuffered = true;
        m_seeking = false;
        return false;
    }
    if (decoder->UsesAudio() && m_audioRunning) {
        // A paused video takes the new prebuffer when it plays again.
        m_seekRequest = true;
        // IsReaderDone ends the wait when the target lies so near the end that too little sound is
        // left to fill the prebuffer. The other tests cover an audio thread that has ended, a
        // pause and an abort.
        while (!m_videoPaused && !m_audioPrebuffered && m_audioRunning && decoder->UsesAudio() &&
               !decoder->IsReaderDone() && !m_aborted)
            VThread::SleepMs(1);
    }
    m_seeking = false;
    if (m_aborted) {
        StopAudio();
        return false;
    }
    std::printf("seek ok\n");
    return true;
}

// Stops playback and resets the base texture. With m_keepTextures set, the ring keeps its names
// and the object is shown again at the end, ready for the next Open; otherwise the ring's textures
// are deleted.
void GLVideo::Release()
{
    Stop();
    if (!m_keepTextures) {
        DeleteRingTextures();
        SetShown(false);
    }
    m_currentEntry = -1;
    // The name and the ownership are cleared before GLTex::Release, which could otherwise delete a
    // texture the ring still holds.
    SetTextureName(0);
    SetOwnsTexture(false);
    GLTex::Release();
    if (m_keepTextures)
        SetShown(true);
}

// Calls Release, so changing the setting also stops playback; passing false deletes the ring's
// textures.
void GLVideo::SetKeepTextures(bool keep)
{
    m_keepTextures = keep;
    Release();
}

void GLVideo::DeleteTextures()
{
    DeleteRingTextures();
    // The entries go too, not just their textures. Until SetTextureCount makes new ones,
    // CreateTextures fails and drawing uploads nothing.
    m_ring.clear();
    SetShown(false);
}

void GLVideo::DeleteRingTextures()
{
    for (GLuint& name : m_ring) {
        if (!name)
            continue;
        glDeleteTextures(1, &name);
        GLForgetTexture(name);
        name = 0;
    }
    // The names go back to OpenGL, which hands them out again: GLTex must
    // not delete one of them later as its own.
    m_currentEntry = -1;
    SetTextureName(0);
    SetOwnsTexture(false);
}

// Bits are rounded up to whole bytes: packed RGBA gives 4, packed 24-bit RGB gives 3, a planar
// format of 8 bits gives 1 and one of 10 bits gives 2. Unknown formats and hardware surfaces give
// 0, which CreateTextures refuses.
int GLVideo::BytesPerTexel(int pixelFormat)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixelFormat));
    if (!desc || (desc->flags & AV_PIX_FMT_FLAG_HWACCEL))
        return 0;
    // A planar picture's texture holds its first plane: one component a texel.
    if (desc->flags & AV_PIX_FMT_FLAG_PLANAR)
        return (desc->comp[0].depth + 7) / 8;
    return (av_get_bits_per_pixel(desc) + 7) / 8;
}

// Makes the textures of all ring entries ahead of playback, filled with zeros, so that later
// frames only update them. It fails on an empty ring, and the old textures are gone even when it
// fails.
bool GLVideo::CreateTextures(int width, int height, const GLPixelFormat& format, bool keep)
{
    DeleteRingTextures();
    m_keepTextures = keep;
    if (width <= 0 || height <= 0 || width > DECODER_MAX_SIDE || height > DECODER_MAX_SIDE || m_ring.empty())
        return false;
    const unsigned texWidth = PowerOfTwoAtLeast(static_cast<unsigned>(width));
    const unsigned texHeight = PowerOfTwoAtLeast(static_cast<unsigned>(height));
    const int texelBytes = BytesPerTexel(format.pixelFormat);
    if (texelBytes == 0)
        return false;
    // The first factor is widened to size_t, so the product is not computed in 32 bits.
    const size_t bytes = size_t{texWidth} * texHeight * static_cast<size_t>(texelBytes);
    std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[bytes]());
    if (!zeros)
        return false;
    GLBindTexture2D(0);
    for (GLuint& entry : m_ring) {
        GLuint name = 0;
        glGenTextures(1, &name);
        if (!name) {
            // One failure discards the entries already made, so the ring is never left half
            // filled.
            DeleteRingTextures();
            SetShown(false);
            return false;
        }
        entry = name;
        // This call and ApplyParameters must leave the new name bound: glTexImage2D fills
        // whichever texture is bound, and no other bind stands between.
        SetTextureName(name);
        ApplyParameters();
        glTexImage2D(GL_TEXTURE_2D, 0, format.internalFormat, static_cast<GLsizei>(texWidth),
                     static_cast<GLsizei>(texHeight), 0, static_cast<GLenum>(format.format),
                     static_cast<GLenum>(format.type), zeros.get());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, static_cast<GLenum>(format.format),
                        static_cast<GLenum>(format.type), zeros.get());
    }
    SetTextureName(m_ring[0]);
    SetOwnsTexture(true);
    SetShown(true);
    // Otherwise the next UpdateFromDecoder would treat these textures as left over from an earlier
    // video and, unless they are kept, delete them.
    m_texturesStale = false;
    return true;
}

// ---------------------------------------------------------------- drawing

void GLVideo::ApplyPendingHide()
{
    // Reads and clears the flag in one step, so a request made by Stop at the same moment is not
    // lost.
    if (m_hidePending.exchange(false))
        SetShown(false);
}

// Uploads the picture ahead of drawing. On success m_frameFetched makes the next Draw or DrawBare
// skip its own upload, so the ring moves on once for that frame; on failure the draw tries again.
bool GLVideo::FetchFrame()
{
    ApplyPendingHide();
    m_frameFetched = UpdateFromDecoder();
    return m_frameFetched;
}

void GLVideo::Draw()
{
    ApplyPendingHide();
    if (m_frameFetched)
        m_frameFetched = false;
    else
        UpdateFromDecoder();
    GLTex::Draw();
}

void GLVideo::DrawBare()
{
    ApplyPendingHide();
    if (m_frameFetched)
        m_frameFetched = false;
    else
        UpdateFromDecoder();
    GLTex::DrawBare();
}

bool GLVideo::UpdateFromDecoder()
{
    // While paused or seeking, the texture uploaded last stays the current one.
    if (m_seeking || m_videoPaused)
        return false;
    if (m_texturesStale.exchange(false)) {
        // Kept textures stay in the ring and are updated in place, so they must be large enough
        // for the new video's frames.
        if (!m_keepTextures) {
            DeleteRingTextures();
            SetShown(false);
        }
        m_currentEntry = -1;
        SetTextureName(0);
    }
    // The upload happens under the lock: the picture lives in the decoder.
    std::lock_guard<VCriticalSection> lock(m_decoderLock);
    if (!m_decoder || m_ring.empty())
        return false;
    uint32_t size = 0;
    const uint8_t* picture = m_decoder->GetVideoNow(&size);
    // The bytes the upload will read: 1280 by 720 at 24 bits needs 2764800. A shorter picture is
    // refused, since OpenGL would read past its end.
    const size_t needed = size_t(m_frameWidth) * (m_frameBits / 8) * m_frameRows;
    if (!picture || size < needed || needed == 0)
        return false;
    const int entry = m_ringIndex;
    // Each upload goes to the next entry: three entries are used as 0, 1, 2, 0. The texture drawn
    // last is thus not overwritten at once when there are two or more. The empty ring was ruled
    // out above, so the modulo has no zero divisor.
    m_ringIndex = (m_ringIndex + 1) % GetTextureCount();
    m_currentEntry = entry;
    GLuint& name = m_ring[static_cast<size_t>(entry)];
    SetTextureName(name);
    if (name) {
        GLBindTexture2D(name);
        // Rows follow each other without padding. With OpenGL's default alignment of 4, a row of
        // 1366 RGB pixels, 4098 bytes, would be read as 4100 and the picture would slant.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_frameWidth, m_frameRows,
                        static_cast<GLenum>(m_pixelFormat.format), static_cast<GLenum>(m_pixelFormat.type),
                        picture);
        return true;
    }
    // An entry without a texture gets one on its first frame. If that fails the entry stays 0, and
    // creation is tried again when its turn comes round.
    if (!CreateFrameTexture(picture))
        return false;
    name = GetTexture();
    return true;
}

bool GLVideo::CreateFrameTexture(const uint8_t* picture)
{
    GLBindTexture2D(0);
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name)
        return false;
    SetTextureName(name);
    SetOwnsTexture(true);
    ApplyParameters();
    const GLsizei texWidth = static_cast<GLsizei>(GetTexWidth());
    const GLsizei texHeight = static_cast<GLsizei>(GetTexHeight());
    const GLenum format = static_cast<GLenum>(m_pixelFormat.format);
    const GLenum type = static_cast<GLenum>(m_pixelFormat.type);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Clears errors of earlier calls, so the check at the end judges only the uploads made here.
    DiscardGLErrors();
    if (texWidth == m_frameWidth && texHeight == m_frameRows) {
        glTexImage2D(GL_TEXTURE_2D, 0, m_pixelFormat.internalFormat, texWidth, texHeight, 0, format, type,
                     picture);
    } else {
        // The picture goes to the texture's origin, bottom row first. Of the
        // rest, linear filtering with repeat wrapping reaches only the column
        // and row beside the picture and the last column and row: those are
        // made opaque black, so the edges blend with black, and no black
        // texture of the full size is made and uploaded.
        glTexImage2D(GL_TEXTURE_2D, 0, m_pixelFormat.internalFormat, texWidth, texHeight, 0, format, type,
                     nullptr);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_frameWidth, m_frameRows, format, type, picture);
        // One strip serves both directions, so it has the length of the longer side: 2048 pixels
        // for a texture of 2048 by 1024.
        const std::vector<uint8_t> black = BlackRow(static_cast<size_t>(std::max(texWidth, texHeight)),
                                                    static_cast<size_t>(m_frameBits / 8), format, type);
        if (texWidth > m_frameWidth) {
            // For a width of 1280 in 2048, this blackens column 1280 and the next call column
            // 2047.
            glTexSubImage2D(GL_TEXTURE_2D, 0, m_frameWidth, 0, 1, texHeight, format, type, black.data());
            glTexSubImage2D(GL_TEXTURE_2D, 0, texWidth - 1, 0, 1, texHeight, format, type, black.data());
        }
        if (texHeight > m_frameRows) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, m_frameRows, texWidth, 1, format, type, black.data());
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, texHeight - 1, texWidth, 1, format, type, black.data());
        }
    }
    // UpdateFromDecoder stores the name in the ring only on success, so deleting it here leaves no
    // entry with a dead name.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        GLForgetTexture(name);
        SetTextureName(0);
        SetOwnsTexture(false);
        return false;
    }
    SetShown(true);
    return true;
}
