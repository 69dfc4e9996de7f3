// The video's audio track: the thread that plays the decoder's chunks through
// the OpenAL source of the same object, and the format choice and sample
// conversions it uses.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "base/VClock.h"
#include "framework/media/GLVideo.h"

namespace {

// Prebuffer polls after which a stream that sends no sound is played mute.
constexpr int MAX_PREBUFFER_POLLS = 8000;
// Attempts at emptying the source's queue when it stops.
constexpr int MAX_UNQUEUE_ATTEMPTS = 31;

// Which channels make up each side of the stereo fold, by channel count (in
// FFmpeg's order). 5.1 and 7.1 fold the centre (c2) into both sides and drop
// the low-frequency channel (c3); 3 and 5 channels fold c2 into both sides
// and alternate the rest.
struct Fold {
    int channels;
    int left[4];
    int right[4];
    int count;  // channels per side
};
const Fold FOLDS[] = {
    {3, {0, 2}, {1, 2}, 2},
    {4, {0, 2}, {1, 3}, 2},
    {5, {0, 2, 3}, {1, 2, 4}, 3},
    {6, {0, 2, 4}, {1, 2, 5}, 3},
    {7, {0, 2, 3, 5}, {1, 2, 4, 6}, 4},
    {8, {0, 2, 4, 6}, {1, 2, 5, 7}, 4},
};

const Fold* FoldFor(int channels)
{
    for (const Fold& fold : FOLDS)
        if (fold.channels == channels)
            return &fold;
    return nullptr;
}

// Samples are read and written through memcpy: the buffer holds bytes.
template <typename T>
T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void StoreSample(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

template <typename T>
void Downmix(uint8_t* buffer, uint32_t* size, int channels)
{
    const Fold* fold = FoldFor(channels);
    if (!fold)
        return;  // mono and stereo stay as they are
    const size_t frameBytes = sizeof(T) * static_cast<size_t>(channels);
    const size_t frames = *size / frameBytes;
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* in = buffer + f * frameBytes;
        double left = 0;
        double right = 0;
        for (int i = 0; i < fold->count; ++i) {
            left += Load<T>(in + sizeof(T) * fold->left[i]);
            right += Load<T>(in + sizeof(T) * fold->right[i]);
        }
        // Written after the frame was read: pair f never passes frame f.
        StoreSample<T>(buffer + f * 2 * sizeof(T), static_cast<T>(left / fold->count));
        StoreSample<T>(buffer + (f * 2 + 1) * sizeof(T), static_cast<T>(right / fold->count));
    }
    *size = static_cast<uint32_t>(frames * 2 * sizeof(T));
}

int16_t Clip16(double v)
{
    return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

int BytesPerSample(int sampleFormat)
{
    switch (sampleFormat) {
    case 1:
        return 2;
    case 2:
    case 3:
        return 4;
    default:
        return 1;
    }
}

double BytesPerSecond(VMediaDecoder& decoder)
{
    return decoder.GetChannels() * static_cast<double>(decoder.GetSampleRate()) *
           BytesPerSample(decoder.GetSampleFormat());
}

int64_t ChunkUs(VMediaDecoder& decoder, uint32_t size)
{
    return static_cast<int64_t>(size / BytesPerSecond(decoder) * 1e6);
}

// The media time that takes the chunk starting where a chunk at time of
// length ends: half a chunk's slack takes one whose time is a little off
// (container times are rounded), never the one after it. A stream time near
// the top of the range stays there.
int64_t NextChunkDue(int64_t time, int64_t length)
{
    const int64_t ahead = length + length / 2;
    if (time > std::numeric_limits<int64_t>::max() - ahead)
        return std::numeric_limits<int64_t>::max();
    return time + ahead;
}

}  // namespace

// ---------------------------------------------------------------- pure parts

GLVideo::AudioFormat GLVideo::ChooseAudioFormat(int channels, int sampleFormat, FormatLookup lookup)
{
    AudioFormat choice;
    if (channels <= 0 || !lookup)
        return choice;
    if ((choice.format = lookup(channels, sampleFormat)) > 0)
        return choice;
    if (channels > 2 && (choice.format = lookup(2, sampleFormat)) > 0) {
        choice.downmix = true;
        return choice;
    }
    // 8-bit samples cannot be widened; mono stays mono.
    const bool widens = sampleFormat >= 1 && sampleFormat <= 3;
    if (widens && (choice.format = lookup(channels == 1 ? 1 : 2, 1)) > 0) {
        choice.downmix = channels > 2;
        choice.to16 = sampleFormat != 1;
        return choice;
    }
    return AudioFormat{};
}

void GLVideo::DownmixU8(uint8_t* buffer, uint32_t* size, int channels)
{
    Downmix<uint8_t>(buffer, size, channels);
}

void GLVideo::DownmixS16(uint8_t* buffer, uint32_t* size, int channels)
{
    Downmix<int16_t>(buffer, size, channels);
}

void GLVideo::DownmixS32(uint8_t* buffer, uint32_t* size, int channels)
{
    Downmix<int32_t>(buffer, size, channels);
}

void GLVideo::DownmixFloat(uint8_t* buffer, uint32_t* size, int channels)
{
    Downmix<float>(buffer, size, channels);
}

void GLVideo::ConvertAudio(uint8_t* buffer, uint32_t* size, int sampleFormat, int channels, bool to16)
{
    switch (sampleFormat) {
    case 0:
        DownmixU8(buffer, size, channels);
        return;
    case 1:
        DownmixS16(buffer, size, channels);
        return;
    case 2:
        DownmixS32(buffer, size, channels);
        break;
    case 3:
        DownmixFloat(buffer, size, channels);
        break;
    default:
        return;
    }
    if (!to16)
        return;
    const size_t samples = *size / 4;
    for (size_t i = 0; i < samples; ++i) {
        const uint8_t* in = buffer + i * 4;
        const double v = sampleFormat == 2 ? Load<int32_t>(in) / 2147483648.0 : Load<float>(in);
        // Full scale (1.0) would wrap to the most negative sample: it clips.
        StoreSample<int16_t>(buffer + i * 2, Clip16(v * 32768.0));
    }
    *size = static_cast<uint32_t>(samples * 2);
}

// ---------------------------------------------------------------- thread

void GLVideo::AudioThread(VThread* thread, void* user)
{
    static_cast<GLVideo*>(user)->RunAudio(*thread);
}

void GLVideo::RunAudio(VThread& thread)
{
    // The decoder outlives this thread: Stop joins it before taking it out.
    VMediaDecoder& decoder = *Decoder();
    const AudioFormat format = ChooseAudioFormat(decoder.GetChannels(), decoder.GetSampleFormat(),
                                                 &ALObj::GetFormat);
    const unsigned n = static_cast<unsigned>(
        std::clamp<int64_t>(decoder.GetAudioDecoded(), 0, DECODER_MAX_RING));
    AudioEnd end = AudioEnd::FAILED;
    if (format.format > 0 && GenBuffers(n))
        end = PlayAudio(thread, decoder, format, n);
    StopSource();
    UnqueueAll(n);
    // Ending unasked (no format, an OpenAL error, no sound coming): the
    // decoder stops decoding sound, or its full ring would stall the
    // pictures and keep a seek waiting.
    if (end != AudioEnd::STOP_ASKED)
        decoder.StopAudioThread();
    // In this order: whoever stops waiting on the prebuffer sees the thread gone.
    m_audioRunning = false;
    m_audioPrebuffered = true;
}

void GLVideo::UnqueueAll(unsigned n)
{
    std::vector<ALuint> names(n);
    for (int i = 0; i < MAX_UNQUEUE_ATTEMPTS; ++i) {
        const int queued = std::min(GetQueuedCount(), static_cast<int>(n));
        if (queued <= 0)
            return;
        UnqueueBuffers(names.data(), queued);
        VThread::SleepMs(1);
    }
}

bool GLVideo::BufferChunk(ALuint buffer, const AudioFormat& format, VMediaDecoder& decoder,
                          const uint8_t* chunk, uint32_t size)
{
    const uint8_t* data = chunk;
    if (format.downmix || format.to16) {
        m_audioWork.assign(chunk, chunk + size);
        ConvertAudio(m_audioWork.data(), &size, decoder.GetSampleFormat(), decoder.GetChannels(), format.to16);
        data = m_audioWork.data();
    }
    if (size == 0)
        return true;
    return BufferData(buffer, format.format, static_cast<ALsizei>(decoder.GetSampleRate()), data,
                      static_cast<ALsizei>(size));
}

GLVideo::AudioEnd GLVideo::PlayAudio(VThread& thread, VMediaDecoder& decoder, const AudioFormat& format,
                                     unsigned n)
{
    for (;;) {
        int64_t offset = 0;
        int filled = 0;
        const AudioEnd prebuffered = PrebufferAudio(thread, decoder, format, n, &offset, &filled);
        if (prebuffered != AudioEnd::SEEK)
            return prebuffered;
        std::printf("waiting start audio\n");
        while (!decoder.IsPlaying()) {
            if (!thread.SleepUnlessStopped(1))
                return AudioEnd::STOP_ASKED;
        }
        std::printf("play audio\n");
        if (!PlaySource())
            return AudioEnd::FAILED;
        // The media time now is the first queued sample's.
        const int64_t start = std::max<int64_t>(decoder.GetAudioStart(), decoder.GetSeekTime());
        decoder.SetClockStart(static_cast<int64_t>(VClock::NowUs()) - start);
        const AudioEnd end = RunAudioLoop(thread, decoder, format, offset);
        if (end != AudioEnd::SEEK)
            return end;
        std::printf("audio seek\n");
        StopSource();
        UnqueueAll(n);
    }
}

// SEEK here means "prebuffered and queued".
GLVideo::AudioEnd GLVideo::PrebufferAudio(VThread& thread, VMediaDecoder& decoder, const AudioFormat& format,
                                          unsigned n, int64_t* offset, int* filled)
{
    std::printf("prebuffering audio (%i)...\n", static_cast<int>(n));
    const double bytesPerSecond = BytesPerSecond(decoder);
    const float prebuffer = m_prebufferSeconds > 0 ? m_prebufferSeconds : DEFAULT_PREBUFFER_SECONDS;
    const int64_t pollStepUs =
        static_cast<int64_t>(1e6 / (std::max(1.0, std::ceil(1.5 * prebuffer)) * 1000));
    uint64_t queuedBytes = 0;
    int polls = 0;
    *offset = 0;
    *filled = 0;
    do {
        const uint64_t start = std::max<uint64_t>(decoder.GetAudioStart(), decoder.GetSeekTime());
        uint32_t size = 0;
        int64_t time = 0;
        const uint8_t* chunk =
            decoder.GetAudioAt(PrebufferDue(decoder, static_cast<int64_t>(start), *offset, *filled), &size, &time);
        if (chunk && size) {
            if (!BufferChunk(GetBufferName(static_cast<unsigned>(*filled)), format, decoder, chunk, size))
                return AudioEnd::FAILED;
            queuedBytes += size;
            m_lastQueued = QueuedChunk{time, ChunkUs(decoder, size)};
            ++*filled;
            std::printf("prebuf: %i\n", *filled);
        }
        *offset += pollStepUs;
        if (!thread.SleepUnlessStopped(1))
            return AudioEnd::STOP_ASKED;
        if (++polls > MAX_PREBUFFER_POLLS)
            return AudioEnd::FAILED;
        // After a seek the ring starts empty and a busy machine may take a
        // while for the first chunk: the poll count ends a prebuffer only
        // once it has some sound (MAX_PREBUFFER_POLLS ends one that gets none).
    } while (*filled < static_cast<int>(n) && (polls < 4 * static_cast<int>(n) || *filled == 0));
    // Only the buffers that got sound are queued.
    if (!QueueBuffers(GetBuffers(), *filled))
        return AudioEnd::FAILED;
    std::printf("audio prebuf complete\n");
    *offset = static_cast<int64_t>(queuedBytes / bytesPerSecond * 1e6);
    m_seekRequest = false;
    m_audioPrebuffered = true;
    return AudioEnd::SEEK;
}

// The first chunk is looked for at the start plus an offset that creeps on
// with every poll, so sound that begins a little after the start is found,
// but never past the earliest chunk waiting: a decoder slow to bring the first
// chunks after a seek would otherwise have them dropped. Each later chunk is
// the one that follows the last, however long it took to come.
int64_t GLVideo::PrebufferDue(VMediaDecoder& decoder, int64_t start, int64_t offset, int filled) const
{
    if (filled > 0)
        return NextChunkDue(m_lastQueued.time, m_lastQueued.length);
    const int64_t earliest = decoder.GetNextAudioTime();
    if (earliest >= 0 && earliest <= start + offset)
        return std::max(start, earliest);
    return start + offset;
}

GLVideo::AudioEnd GLVideo::RunAudioLoop(VThread& thread, VMediaDecoder& decoder, const AudioFormat& format,
                                        int64_t offset)
{
    bool pausedHere = false;
    for (;; ) {
        if (!thread.SleepUnlessStopped(1))
            return AudioEnd::STOP_ASKED;
        if (m_videoPaused) {
            if (!pausedHere && !PauseSource())
                return AudioEnd::FAILED;
            pausedHere = true;
            continue;
        }
        // A source that ran dry before the pause stayed stopped: the resync
        // below restarts it, where a play would repeat its whole queue.
        if (pausedHere) {
            pausedHere = false;
            if (GetSourceState() == AL_PAUSED && !PlaySource())
                return AudioEnd::FAILED;
        }
        if (m_seekRequest)
            return AudioEnd::SEEK;
        if (m_audioRefillHeld)
            continue;
        const ALint state = GetSourceState();
        if (state != AL_PLAYING && state != AL_PAUSED) {
            if (!Resync(decoder, format, offset))
                return AudioEnd::FAILED;
            continue;
        }
        if (!Refill(decoder, format, GetProcessedCount()))
            return AudioEnd::FAILED;
    }
}

// Each processed buffer takes the chunk that follows the queue's last one,
// whatever the clock says: a thread or mixer delayed past several buffers
// would otherwise skip sound still due, and the sound would stay that much
// ahead of the pictures (a stalled mixer makes the clock run ahead of the
// source without any sound being late). Every processed buffer is filled in
// the same turn, so a queue that was used up at once is whole again before
// the mixer catches up. A chunk that does not follow (nothing decoded yet,
// a hole in the stream) leaves the queue to run dry, and the resync then
// starts from the sound due by the clock.
bool GLVideo::Refill(VMediaDecoder& decoder, const AudioFormat& format, int processed)
{
    for (; processed > 0; --processed) {
        uint32_t size = 0;
        int64_t time = 0;
        const uint8_t* chunk =
            decoder.GetAudioAt(NextChunkDue(m_lastQueued.time, m_lastQueued.length), &size, &time);
        if (!chunk || !size)
            return true;
        ALuint buffer = 0;
        if (!UnqueueBuffers(&buffer, 1) || !BufferChunk(buffer, format, decoder, chunk, size) ||
            !QueueBuffers(&buffer, 1))
            return false;
        m_lastQueued = QueuedChunk{time, ChunkUs(decoder, size)};
    }
    return true;
}

// An underrun: the source stopped with its whole queue played (a stopped
// source counts every queued buffer as processed, even one queued after the
// stop). The queue is emptied and filled again from the sound due now up to
// the lookahead, as a prebuffer does, so nothing plays twice and the sound
// meets the pictures again; with nothing due yet the next turn tries again.
// A chunk that ended before now is not due: after a stalled thread or mixer
// the decoder's ring holds only sound the clock has passed, and playing its
// newest would replay old sound, one chunk between underruns, until the
// decoder caught up. It goes with the older ones, and the decoder, its ring
// free, brings the sound due soon after.
bool GLVideo::Resync(VMediaDecoder& decoder, const AudioFormat& format, int64_t offset)
{
    const unsigned n = GetBufferCount();
    UnqueueAll(n);
    const int64_t now = static_cast<int64_t>(VClock::NowUs()) - decoder.GetClockStart();
    int64_t ahead = 0;
    unsigned filled = 0;
    while (filled < n && ahead <= offset) {
        uint32_t size = 0;
        int64_t time = 0;
        // After the first chunk, the ones that follow it (their times are rounded).
        const int64_t due = filled == 0 ? now : NextChunkDue(m_lastQueued.time, m_lastQueued.length);
        const uint8_t* chunk = decoder.GetAudioAt(due, &size, &time);
        if (!chunk || !size)
            break;
        if (filled == 0 && time + ChunkUs(decoder, size) <= now)
            break;
        if (!BufferChunk(GetBufferName(filled), format, decoder, chunk, size))
            return false;
        m_lastQueued = QueuedChunk{time, ChunkUs(decoder, size)};
        ahead += m_lastQueued.length;
        ++filled;
    }
    if (filled == 0)
        return true;
    ++m_audioResyncs;
    return QueueBuffers(GetBuffers(), static_cast<int>(filled)) && PlaySource();
}
