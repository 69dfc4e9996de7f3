// Seeking: the reader and decode threads hold still while the input moves,
// the queues, rings and codecs are flushed and the clock is re-based.
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "base/VClock.h"
#include "framework/media/VDecoderOpen.h"
#include "framework/media/VMediaDecoder.h"

using decoder_open::ToMicroseconds;

namespace {

void FreeRing(std::vector<VFrameSlot>& ring, VCriticalSection& lock)
{
    std::lock_guard<VCriticalSection> guard(lock);
    for (VFrameSlot& slot : ring)
        slot.valid = 0;
}

}  // namespace

// ---------------------------------------------------------------- seeking

bool VMediaDecoder::Seek(int64_t t)
{
    if (t < 0 || !m_ready || m_readerDone)
        return false;
    std::lock_guard<VCriticalSection> reading(m_threads->m_readerLock);
    if (m_threads->m_stop)
        return false;  // the reader is on its way out
    const bool wasPaused = m_paused;
    m_seekTarget = t;
    m_paused = true;  // the reader holds still and the decode threads go idle
    WaitForIdle();
    BeginOp();
    const int result = av_seek_frame(m_format, -1, t, AVSEEK_FLAG_BACKWARD);
    EndOp();
    if (result < 0) {
        m_seekTarget = -1;
        m_paused = wasPaused;
        return false;
    }
    {
        std::lock_guard<VCriticalSection> videoDecode(m_threads->m_videoDecodeLock);
        std::lock_guard<VCriticalSection> audioDecode(m_threads->m_audioDecodeLock);
        std::lock_guard<VCriticalSection> videoQueue(m_threads->m_videoQueueLock);
        std::lock_guard<VCriticalSection> audioQueue(m_threads->m_audioQueueLock);
        std::lock_guard<VCriticalSection> videoRing(m_threads->m_videoRingLock);
        std::lock_guard<VCriticalSection> audioRing(m_threads->m_audioRingLock);
        VDecoderThreads::ClearQueue(m_threads->m_videoQueue);
        VDecoderThreads::ClearQueue(m_threads->m_audioQueue);
        FreeRing(m_videoRing, m_threads->m_videoRingLock);
        FreeRing(m_audioRing, m_threads->m_audioRingLock);
        if (m_videoCodecCtx)
            avcodec_flush_buffers(m_videoCodecCtx);
        if (m_audioCodecCtx)
            avcodec_flush_buffers(m_audioCodecCtx);
        m_inputAtEnd = false;
        m_inputEnded = false;
        m_videoDrained = false;
        m_audioDrained = false;
        RebaseAfterSeek(t);
        m_seekTarget = -1;
    }
    m_videoDemand = m_useVideo.load();
    m_audioDemand = m_useAudio.load();
    ResumeAfterSeek(wasPaused);
    return true;
}

void VMediaDecoder::WaitForIdle()
{
    while (!m_threads->m_stop && ((m_useVideo && !m_videoIdle) || (m_useAudio && !m_audioIdle)))
        VThread::SleepMs(1);
}

void VMediaDecoder::RebaseAfterSeek(int64_t target)
{
    // Raw streams may carry no timestamps at all: the search is bounded, and
    // without a find the clock takes the requested time.
    int64_t found = -1;
    for (int n = 0; n < DECODER_MAX_REBASE_PACKETS && found < 0; ++n) {
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            break;
        BeginOp();
        const int result = av_read_frame(m_format, packet);
        EndOp();
        if (result == AVERROR(EAGAIN)) {
            av_packet_free(&packet);
            continue;
        }
        if (result < 0) {
            av_packet_free(&packet);
            MarkEndOfInput();
            break;
        }
        const bool video = m_videoDemand && packet->stream_index == m_videoStream;
        const bool audio = m_audioDemand && packet->stream_index == m_audioStream;
        if ((video || audio) && packet->dts != AV_NOPTS_VALUE && packet->dts >= 0)
            found = ToMicroseconds(packet->dts, video ? m_videoTimeBase : m_audioTimeBase);
        QueuePacket(packet);
    }
    m_seekTime = found >= 0 ? found : target;
    // Generated timestamps continue from the seek point.
    if (m_haveLastVideo)
        m_lastVideoTime = m_seekTime;
    if (m_haveLastAudio)
        m_lastAudioTime = m_seekTime;
}

void VMediaDecoder::ResumeAfterSeek(bool wasPaused)
{
    const int64_t now = static_cast<int64_t>(VClock::NowUs());
    if (m_clockStart == 0) {
        // Not played yet: the first Play starts the clock at the seek point.
        m_seekedBeforePlay = true;
        m_paused = wasPaused;
        return;
    }
    m_clockStart = now - m_seekTime;
    if (m_pauseTime != 0) {
        // Paused by the owner: stay paused, holding the clock at the seek point.
        m_pauseTime = now;
        m_paused = true;
        return;
    }
    m_paused = false;
}
