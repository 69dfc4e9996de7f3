#include "framework/media/ALStream.h"

#include <algorithm>
#include <new>
#include <vector>

#include "framework/media/ALSound.h"
#include "framework/media/VAudio.h"

ALStream::ALStream()
{
    m_thread.SetEntry(&ALStream::StreamThread, this);
}

ALStream::~ALStream()
{
    m_thread.Stop();
    m_decoder.reset();
    DeleteStreamBuffers();
}

void ALStream::DeleteStreamBuffers()
{
    if (!m_stream_buffers[0])
        return;
    alGetError();
    alDeleteBuffers(STREAM_BUFFERS, m_stream_buffers);
    StoreError();
    for (ALuint& name : m_stream_buffers)
        name = 0;
}

bool ALStream::Open(const char* path)
{
    if (m_thread.IsRunning()) {
        m_thread.Stop();
        DeleteStreamBuffers();
        if (m_last_error != AL_NO_ERROR)
            return false;
    }
    m_decoder.reset();
    if (!path || !m_source)
        return false;
    m_decoder = ALSound::DecoderFor(path);
    if (!m_decoder->Open(path)) {
        m_decoder.reset();
        return false;
    }
    DeleteStreamBuffers();
    alGetError();
    alGenBuffers(STREAM_BUFFERS, m_stream_buffers);
    if (!StoreError()) {
        for (ALuint& name : m_stream_buffers)
            name = 0;
        m_decoder.reset();
        return false;
    }
    m_thread.Create(true);
    return true;
}

bool ALStream::Play()
{
    if (!m_decoder)
        return false;
    m_paused = false;
    const ALint state = GetSourceState();
    // A paused stream goes on where it was; its thread is still running.
    if (state == AL_PAUSED)
        return PlaySource();
    // A new thread would drop the blocks queued on a source that ran dry.
    if (state != AL_PLAYING && !m_streaming)
        m_thread.Start();
    return true;
}

bool ALStream::Pause()
{
    m_paused = true;
    return PauseSource();
}

bool ALStream::Stop()
{
    const ALint state = GetSourceState();
    if (state != AL_PLAYING && state != AL_PAUSED && !m_streaming)
        return true;
    m_thread.Stop();
    m_paused = false;
    if (m_decoder)
        m_decoder->Rewind();
    return true;
}

unsigned ALStream::BlockSize(VAudio& decoder)
{
    const int preferred = decoder.GetPreferredBufferSize();
    if (preferred > 0)
        return static_cast<unsigned>(preferred);
    const unsigned align = decoder.GetBlockAlign();
    if (align == 0 || align > MAX_BLOCK_BYTES || decoder.GetSampleRate() > VAudio::MAX_SAMPLE_RATE)
        return 0;
    const unsigned block = std::min(decoder.GetByteRate() / 4, MAX_BLOCK_BYTES) / align * align;
    return block ? block : align;
}

void ALStream::StreamThread(VThread* thread, void* user)
{
    static_cast<ALStream*>(user)->RunStream(*thread);
}

void ALStream::RunStream(VThread& thread)
{
    const ALenum format = GetWaveFormat(m_decoder->GetFormatTag(), m_decoder->GetChannels(),
                                        m_decoder->GetBitsPerSample(), m_decoder->GetChannelMask());
    const unsigned block = BlockSize(*m_decoder);
    if (format == 0 || block == 0)
        return;
    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[block]);
    if (!work)
        return;
    m_unheard = 0;
    if (Prime(format, work.get(), block) && PlaySource()) {
        m_streaming = true;
        while (thread.SleepUnlessStopped(0, POLL_US)) {
            if (!m_refillHeld && !Refill(format, work.get(), block))
                break;
        }
    }
    m_streaming = false;
    StopSource();
    SetBuffer(0);
}

bool ALStream::FillAndQueue(ALuint buffer, ALenum format, const uint8_t* work, int bytes)
{
    alGetError();
    alBufferData(buffer, format, work, bytes, static_cast<ALsizei>(m_decoder->GetSampleRate()));
    if (!StoreError())
        return false;
    alSourceQueueBuffers(m_source, 1, &buffer);
    return StoreError();
}

bool ALStream::Prime(ALenum format, uint8_t* work, unsigned block)
{
    for (ALuint buffer : m_stream_buffers) {
        const int n = ReadBlock(work, block);
        if (n > 0 && !FillAndQueue(buffer, format, work, n))
            return false;
    }
    return true;
}

int ALStream::ReadBlock(uint8_t* work, unsigned block)
{
    int n = m_decoder->Read(work, block);
    // Data ending at a block border reads 0 only now: read again from the
    // start, or the buffer would drop out of the rotation on every loop.
    if (n == 0 && m_looping) {
        m_decoder->Rewind();
        n = m_decoder->Read(work, block);
    } else if (n > 0 && static_cast<unsigned>(n) < block && m_looping) {
        m_decoder->Rewind();
    }
    return n;
}

// Takes count buffers off the queue's head and queues each again with the
// next block (a buffer that gets none stays out of the rotation).
bool ALStream::RefillHead(int count, ALenum format, uint8_t* work, unsigned block)
{
    for (int i = 0; i < count; ++i) {
        ALuint buffer = 0;
        alGetError();
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        if (!StoreError())
            return false;
        const int n = ReadBlock(work, block);
        if (n > 0 && !FillAndQueue(buffer, format, work, n))
            return false;
        m_unheard += n > 0;
    }
    return true;
}

// One poll: every processed buffer is refilled and queued again. False ends
// the stream (an OpenAL error, or the end of the sound).
bool ALStream::Refill(ALenum format, uint8_t* work, unsigned block)
{
    const ALint state = GetSourceState();
    if (state != AL_PLAYING && state != AL_PAUSED)
        return Restart(format, work, block);
    m_unheard = 0;
    const int processed = GetProcessedCount();
    if (m_last_error != AL_NO_ERROR)
        return false;
    if (!RefillHead(processed, format, work, block))
        return false;
    // Queued onto a live source, they play after what it holds; onto one
    // that ran dry meanwhile, they wait for the restart.
    const ALint after = GetSourceState();
    if (after == AL_PLAYING || after == AL_PAUSED)
        m_unheard = 0;
    return true;
}

// The source ran dry: it played its whole queue but the buffers queued after
// it stopped (a stopped source counts every buffer as processed, and a play
// would start over at the queue's head). The heard ones are taken off and
// filled again, and the source plays on unless it was paused meanwhile.
bool ALStream::Restart(ALenum format, uint8_t* work, unsigned block)
{
    const int heard = GetQueuedCount() - m_unheard;
    if (!RefillHead(heard, format, work, block))
        return false;
    if (GetQueuedCount() == 0)
        return false;
    if (m_paused)
        return true;
    m_unheard = 0;
    return PlaySource();
}
