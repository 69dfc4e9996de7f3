// The decoder's life cycle, stops and pure rules. Opening, the clock, seeking
// and the worker loops live in VDecoderOpen, VDecoderClock, VDecoderSeek and
// VDecoderLoops.
#include "framework/media/VMediaDecoder.h"

#include <algorithm>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "base/VClock.h"
#include "framework/media/VFramePool.h"

// ---------------------------------------------------------------- life cycle

VMediaDecoder::VMediaDecoder() : m_threads(new VDecoderThreads)
{
    static std::once_flag logOnce;
    std::call_once(logOnce, [] { av_log_set_callback(&VMediaDecoder::LogCallback); });
    m_threads->m_reader.SetEntry(&VMediaDecoder::ReadThread, this);
    m_threads->m_videoDecode.SetEntry(&VMediaDecoder::VideoDecodeThread, this);
    m_threads->m_audioDecode.SetEntry(&VMediaDecoder::AudioDecodeThread, this);
}

VMediaDecoder::~VMediaDecoder()
{
    // An Open in progress on another thread gives up and returns before
    // anything is torn down.
    m_abort = true;
    m_interrupt = true;
    { std::lock_guard<std::mutex> openDone(m_openLock); }
    // The reader first (it stops the decode threads), while the worker set is
    // still reachable from the threads.
    m_threads->m_reader.Stop();
    StopDecodeThreads();
    m_threads.reset();
    sws_freeContext(m_scaler);
    swr_free(&m_resampler);
    av_frame_free(&m_decodedPicture);
    av_frame_free(&m_decodedAudio);
    avcodec_free_context(&m_videoCodecCtx);
    avcodec_free_context(&m_audioCodecCtx);
    avformat_close_input(&m_format);
    // The picture buffers serve the next decoder (their pages stay in memory).
    VFramePool::Give(std::move(m_rgbPicture));
    VFramePool::Give(std::move(m_frameBuffer));
    for (VFrameSlot& slot : m_videoRing)
        VFramePool::Give(std::move(slot.data));
}

void VMediaDecoder::LogCallback(void*, int, const char*, va_list)
{
}

uint32_t VMediaDecoder::NowOpMs()
{
    const uint32_t now = VClock::NowMs();
    return now ? now : 1;  // 0 means "no operation in progress"
}

int VMediaDecoder::InterruptCallback(void* opaque)
{
    const VMediaDecoder* decoder = static_cast<const VMediaDecoder*>(opaque);
    if (decoder->m_abort || decoder->m_interrupt)
        return 1;
    const uint32_t start = decoder->m_opStart;
    if (!start)
        return 0;
    return VClock::DiffMs(NowOpMs(), start) > decoder->m_timeoutMs ? 1 : 0;
}

bool VMediaDecoder::Stop()
{
    if (!m_url.empty() && m_ready && m_threads->m_reader.IsRunning()) {
        m_interrupt = true;  // a read blocked in the network gives up at once
        m_threads->m_reader.Stop();
        m_playing = false;
    }
    return true;
}

void VMediaDecoder::StopVideoThread()
{
    std::lock_guard<std::mutex> control(m_threadControl);
    if (!m_threads->m_videoDecode.IsRunning())
        return;
    m_videoStream = -1;
    m_videoDemand = false;
    m_threads->m_videoDecode.Stop();
}

void VMediaDecoder::StopAudioThread()
{
    std::lock_guard<std::mutex> control(m_threadControl);
    if (!m_threads->m_audioDecode.IsRunning())
        return;
    m_audioStream = -1;
    m_audioDemand = false;
    m_threads->m_audioDecode.Stop();
}

void VMediaDecoder::StopDecodeThreads()
{
    std::lock_guard<std::mutex> control(m_threadControl);
    m_threads->m_videoDecode.Stop();
    m_threads->m_audioDecode.Stop();
}

// ---------------------------------------------------------------- pure rules

int VMediaDecoder::EndStateOf(bool inputEnded, bool videoEnded, bool audioEnded)
{
    if (inputEnded && videoEnded && audioEnded)
        return 7;
    if (inputEnded && videoEnded)
        return 6;
    if (inputEnded && audioEnded)
        return 5;
    if (audioEnded && videoEnded)
        return 4;
    if (inputEnded)
        return 3;
    if (audioEnded)
        return 2;
    return videoEnded ? 1 : 0;
}

float VMediaDecoder::StreamFps(int rateNum, int rateDen, int avgNum, int avgDen)
{
    const float rate = rateNum > 0 && rateDen > 0 ? static_cast<float>(rateNum) / rateDen : 0.0f;
    const float average = avgNum > 0 && avgDen > 0 ? static_cast<float>(avgNum) / avgDen : 0.0f;
    // The nominal rate is a guess of the library's; containers with a fine
    // time base (Matroska's milliseconds) make it implausibly high while the
    // average is right.
    const bool rateFits = rate > 0 && rate <= DECODER_MAX_FPS;
    const bool averageFits = average > 0 && average <= DECODER_MAX_FPS;
    if (rateFits)
        return rate;
    if (averageFits)
        return average;
    return rate > 0 || average > 0 ? DECODER_FALLBACK_FPS : DECODER_UNKNOWN_FPS;
}

void VMediaDecoder::RingSizes(float fps, float prebufferSeconds, bool video, bool audio,
                              int* videoRing, int* audioRing)
{
    const float frames = video ? fps * prebufferSeconds : 0.0f;
    const int videoFrames = frames > 0 ? static_cast<int>(std::min(frames, float(DECODER_MAX_RING))) : 0;
    *audioRing = audio ? (videoFrames ? videoFrames : 20) : 0;
    *videoRing = video ? std::max(videoFrames, 5) : 0;
}

int VMediaDecoder::PaddedWidth(int width)
{
    if (width % 4 == 0)
        return width;
    return static_cast<int>(width / 4.0 + 0.5) * 4;
}

int VMediaDecoder::FrameBitsFor(int pixelFormat)
{
    switch (pixelFormat) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_NV12:
        return 8;
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_BGRA:
        return 32;
    case AV_PIX_FMT_RGB565BE:
    case AV_PIX_FMT_RGB565LE:
    case AV_PIX_FMT_RGB555BE:
    case AV_PIX_FMT_RGB555LE:
    case AV_PIX_FMT_BGR565BE:
    case AV_PIX_FMT_BGR565LE:
    case AV_PIX_FMT_BGR555BE:
    case AV_PIX_FMT_BGR555LE:
    case AV_PIX_FMT_RGB444LE:
    case AV_PIX_FMT_RGB444BE:
    case AV_PIX_FMT_BGR444LE:
    case AV_PIX_FMT_BGR444BE:
        return 16;
    default:
        return 24;
    }
}

int VMediaDecoder::FrameRowsFor(int pixelFormat, int height)
{
    return FrameBitsFor(pixelFormat) == 8 ? static_cast<int>(1.5 * height) : height;
}
