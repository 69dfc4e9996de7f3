#pragma once
// The worker set of one VMediaDecoder: the reader thread, the two decode
// threads, the two packet queues and the locks that guard them.
//
// Locks: each queue lock guards its queue; each ring lock guards its ring and
// the slot buffers; a decode lock is held around the decoding of one packet;
// the reader lock around every read of the input and the whole of a seek.
// Order: reader lock, video-decode, audio-decode, video-queue, audio-queue,
// video-ring, audio-ring. Every path takes them in that order (most take one,
// or a decode lock with the ring lock of its own stream inside).
//
// A null packet in a queue marks the end of the input: the decode thread
// drains its codec when it reaches it.
//
// The destructor stops the three threads (reader first) and frees whatever
// packets are still queued.

#include <atomic>
#include <deque>

#include "base/VCriticalSection.h"
#include "base/VThread.h"

struct AVPacket;

class VDecoderThreads {
public:
    VDecoderThreads() = default;
    ~VDecoderThreads();
    VDecoderThreads(const VDecoderThreads&) = delete;
    VDecoderThreads& operator=(const VDecoderThreads&) = delete;

    // Frees every packet of the queue; the caller holds its lock.
    static void ClearQueue(std::deque<AVPacket*>& queue);

    VThread m_reader;
    VThread m_videoDecode;
    VThread m_audioDecode;
    std::deque<AVPacket*> m_videoQueue;  // guarded by m_videoQueueLock
    VCriticalSection m_videoQueueLock;
    VCriticalSection m_videoRingLock;
    std::deque<AVPacket*> m_audioQueue;  // guarded by m_audioQueueLock
    VCriticalSection m_audioQueueLock;
    VCriticalSection m_audioRingLock;
    VCriticalSection m_videoDecodeLock;
    VCriticalSection m_audioDecodeLock;
    VCriticalSection m_readerLock;
    // Shared stop of all three threads: the end of the input, 25 decode
    // errors in a row, or a failed open.
    std::atomic<bool> m_stop{false};
};
