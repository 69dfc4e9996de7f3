#pragma once
// A sound file played through four queued OpenAL buffers that a thread of its
// own refills from a decoder (VWav for "wav", VMp3 for the rest), optionally
// looping.
//
// Threads: the owner calls Open, Play, Stop, Pause, SetLooping and the
// destructor; Open, Stop and the destructor stop the stream thread (waiting
// for it) before they touch the decoder or the buffers, which the thread
// uses alone while it runs. m_looping, m_paused and m_streaming are shared
// (atomics). No lock.

#include <atomic>
#include <memory>

#include "base/VThread.h"
#include "framework/media/ALObj.h"

class VAudio;

class ALStream : public ALObj {
public:
    static constexpr int STREAM_BUFFERS = 4;
    // The thread's poll of the source.
    static constexpr unsigned POLL_US = 30000;

    ALStream();
    ~ALStream() override;

    bool Open(const char* path) override;
    // Resumes a paused source; else starts (or resumes) the thread unless
    // it streams already (a source that ran dry is restarted by the thread).
    bool Play() override;
    // Also holds a source that had run dry: the thread does not restart it
    // until Play.
    bool Pause() override;
    // A playing or paused stream stops and rewinds to its start.
    bool Stop() override;
    void SetLooping(bool looping) override { m_looping = looping; }
    bool GetLooping() const { return m_looping; }

    // For tests, any thread: while held, the thread leaves the source alone,
    // so it runs dry (an underrun on demand).
    void SetRefillHeld(bool held) { m_refillHeld = held; }

    // The largest read: the header's rate must not size the work array.
    static constexpr unsigned MAX_BLOCK_BYTES = 1u << 20;

    // The read size of a decoder: its own, else a quarter second of whole
    // sample frames (at least one frame, at most MAX_BLOCK_BYTES); 0 when it
    // has no format or a rate above VAudio::MAX_SAMPLE_RATE.
    static unsigned BlockSize(VAudio& decoder);

private:
    static void StreamThread(VThread* thread, void* user);
    void RunStream(VThread& thread);
    bool Prime(ALenum format, uint8_t* work, unsigned block);
    bool Refill(ALenum format, uint8_t* work, unsigned block);
    bool Restart(ALenum format, uint8_t* work, unsigned block);
    bool RefillHead(int count, ALenum format, uint8_t* work, unsigned block);
    // Reads the next block, starting over at the end while looping.
    int ReadBlock(uint8_t* work, unsigned block);
    bool FillAndQueue(ALuint buffer, ALenum format, const uint8_t* work, int bytes);
    void DeleteStreamBuffers();

    VThread m_thread;
    std::unique_ptr<VAudio> m_decoder;
    ALuint m_stream_buffers[STREAM_BUFFERS] = {};
    std::atomic<bool> m_looping{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_streaming{false};
    std::atomic<bool> m_refillHeld{false};  // the thread is past its start
    int m_unheard = 0;  // thread: buffers queued since the source was last seen live
};
