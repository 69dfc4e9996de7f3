#include "framework/media/VDecoderThreads.h"

#include <mutex>

extern "C" {
#include <libavcodec/packet.h>
}

VDecoderThreads::~VDecoderThreads()
{
    // The reader first: it stops the decode threads on its way out.
    m_reader.Stop();
    m_videoDecode.Stop();
    m_audioDecode.Stop();
    {
        std::lock_guard<VCriticalSection> lock(m_videoQueueLock);
        ClearQueue(m_videoQueue);
    }
    std::lock_guard<VCriticalSection> lock(m_audioQueueLock);
    ClearQueue(m_audioQueue);
}

void VDecoderThreads::ClearQueue(std::deque<AVPacket*>& queue)
{
    for (AVPacket* packet : queue)
        av_packet_free(&packet);
    queue.clear();
}
