// The reader loop and the two decode loops that run on VDecoderThreads, and
// how decoded pictures and chunks go into the rings.
#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "base/VClock.h"
#include "framework/media/VDecoderOpen.h"
#include "framework/media/VFramePool.h"
#include "framework/media/VMediaDecoder.h"

using decoder_open::ToMicroseconds;

namespace {

// Longest wait of a decode thread for a free slot before it looks again (a
// pending seek is noticed after at most this long).
constexpr unsigned MAX_SLOT_WAIT_US = 100000;
constexpr unsigned MIN_SLOT_WAIT_US = 1000;
// A queue this far past its limit (or past the floor while the limit is still
// unknown) stops the reader even while the other stream wants packets, so a
// stream whose packets stop coming (sound shorter than the pictures, a hostile
// input) cannot make the reader queue the rest of the input for the other.
constexpr size_t QUEUE_OVERFLOW_FACTOR = 8;
constexpr size_t QUEUE_OVERFLOW_FLOOR = 256;
// Longest wait at the end of the input for the consumers to take the rest of
// the rings.
constexpr int64_t MAX_END_WAIT_US = 30000000;

// The timestamp of a decoded frame: the dts of the packet it came from, not
// that of the packet just sent, which is ahead by the codec's delay.
int64_t FrameTimestamp(const AVFrame* frame)
{
    return frame->pkt_dts != AV_NOPTS_VALUE ? frame->pkt_dts : frame->best_effort_timestamp;
}

bool PopPacket(std::deque<AVPacket*>& queue, VCriticalSection& lock, AVPacket** packet)
{
    std::lock_guard<VCriticalSection> guard(lock);
    if (queue.empty())
        return false;
    *packet = queue.front();
    queue.pop_front();
    return true;
}

bool QueueHasRoom(std::deque<AVPacket*>& queue, VCriticalSection& lock, int limit)
{
    if (limit <= 0)
        return true;
    std::lock_guard<VCriticalSection> guard(lock);
    return queue.size() < static_cast<size_t>(limit);
}

bool QueueOverflows(std::deque<AVPacket*>& queue, VCriticalSection& lock, int limit)
{
    const size_t most = std::max(QUEUE_OVERFLOW_FLOOR, QUEUE_OVERFLOW_FACTOR * std::max(limit, 0));
    std::lock_guard<VCriticalSection> guard(lock);
    return queue.size() >= most;
}

// The picture's planes from the last row up, so the converter writes the
// rows bottom-up (the palette of a paletted format is not a plane).
void FlippedPlanes(const AVFrame* frame, const uint8_t* planes[4], int strides[4])
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    const bool palette = desc && (desc->flags & AV_PIX_FMT_FLAG_PAL);
    for (int i = 0; i < 4; ++i) {
        planes[i] = frame->data[i];
        strides[i] = frame->linesize[i];
        if (!frame->data[i] || (palette && i == 1))
            continue;
        const bool chroma = (i == 1 || i == 2) && desc;
        const int rows = chroma ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
        planes[i] = frame->data[i] + static_cast<ptrdiff_t>(rows - 1) * frame->linesize[i];
        strides[i] = -frame->linesize[i];
    }
}

}  // namespace

// ---------------------------------------------------------------- reader

void VMediaDecoder::ReadThread(VThread* thread, void* user)
{
    static_cast<VMediaDecoder*>(user)->RunReader(*thread);
}

void VMediaDecoder::RunReader(VThread& thread)
{
    bool busy = false;
    while (!m_threads->m_stop && thread.SleepUnlessStopped(busy ? 0u : 1u)) {
        // Every turn holds the reader lock, so a seek (which resets the end of
        // the input) never comes between a look at the state and its use.
        std::lock_guard<VCriticalSection> reading(m_threads->m_readerLock);
        if (m_inputAtEnd) {
            busy = false;
            if (FinishedAtEnd()) {
                m_threads->m_stop = true;
                break;
            }
            continue;
        }
        busy = !m_paused && WantsPackets() && ReadOnePacket();
    }
    m_threads->m_stop = true;
    StopDecodeThreads();
    if (m_inputEnded)
        m_clockStart = 0;
    m_readerDone = true;
    m_playing = false;
    if (m_endCallback)
        m_endCallback(m_endUser);
}

bool VMediaDecoder::HoldsReader(bool video)
{
    if (video)
        return m_videoDemand &&
               QueueOverflows(m_threads->m_videoQueue, m_threads->m_videoQueueLock, m_videoQueueLimit);
    return m_audioDemand &&
           QueueOverflows(m_threads->m_audioQueue, m_threads->m_audioQueueLock, m_audioQueueLimit);
}

bool VMediaDecoder::WantsPackets()
{
    if (HoldsReader(true) || HoldsReader(false))
        return false;
    return (m_videoDemand && QueueHasRoom(m_threads->m_videoQueue, m_threads->m_videoQueueLock,
                                          m_videoQueueLimit)) ||
           (m_audioDemand && QueueHasRoom(m_threads->m_audioQueue, m_threads->m_audioQueueLock,
                                          m_audioQueueLimit));
}

bool VMediaDecoder::ReadOnePacket()
{
    // Called under the reader lock: the packet is queued under it too, so a
    // seek never finds a packet from before it arriving after its flush.
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    BeginOp();
    const int result = av_read_frame(m_format, packet);
    EndOp();
    if (result >= 0) {
        QueuePacket(packet);
        return true;
    }
    av_packet_free(&packet);
    // Any other error is the end of the input: the library marks the input
    // ended on every I/O error (and RTSP has no I/O context to ask).
    if (result != AVERROR(EAGAIN))
        MarkEndOfInput();
    return false;
}

void VMediaDecoder::QueuePacket(AVPacket* packet)
{
    if (m_videoDemand && packet->stream_index == m_videoStream) {
        std::lock_guard<VCriticalSection> queue(m_threads->m_videoQueueLock);
        m_threads->m_videoQueue.push_back(packet);
        return;
    }
    if (m_audioDemand && packet->stream_index == m_audioStream) {
        std::lock_guard<VCriticalSection> queue(m_threads->m_audioQueueLock);
        m_threads->m_audioQueue.push_back(packet);
        return;
    }
    av_packet_free(&packet);
}

void VMediaDecoder::MarkEndOfInput()
{
    m_videoDrained = !m_videoDemand;
    m_audioDrained = !m_audioDemand;
    if (m_videoDemand) {
        std::lock_guard<VCriticalSection> queue(m_threads->m_videoQueueLock);
        m_threads->m_videoQueue.push_back(nullptr);
    }
    if (m_audioDemand) {
        std::lock_guard<VCriticalSection> queue(m_threads->m_audioQueueLock);
        m_threads->m_audioQueue.push_back(nullptr);
    }
    m_endWaitStart = 0;
    m_inputAtEnd = true;
}

bool VMediaDecoder::FinishedAtEnd()
{
    if (m_threads->m_stop)
        return true;  // ended by decode errors, not by the input
    // A stream whose decode thread was stopped has nothing more to drain.
    if ((m_useVideo && !m_videoDrained) || (m_useAudio && !m_audioDrained))
        return false;
    m_inputEnded = true;
    // The rest of the rings is still to be shown: wait for Play, then until
    // the consumers took it, for one ring's span at most.
    if (!m_playing || m_paused) {
        m_endWaitStart = 0;
        return false;
    }
    const bool videoLeft = m_useVideo && !RingEmpty(m_videoRing, m_threads->m_videoRingLock);
    const bool audioLeft = m_useAudio && !RingEmpty(m_audioRing, m_threads->m_audioRingLock);
    if (!videoLeft && !audioLeft)
        return true;
    const uint64_t now = VClock::NowUs();
    if (!m_endWaitStart)
        m_endWaitStart = now;
    return static_cast<int64_t>(now - m_endWaitStart) >= RingSpanUs();
}

int64_t VMediaDecoder::RingSpanUs() const
{
    const int64_t video = m_useVideo ? static_cast<int64_t>(m_videoRingSize * 1e6 / m_fps) : 0;
    const int64_t audio = m_useAudio ? m_audioRingSize * m_lastAudioDuration.load() : 0;
    return std::min(std::max(video, audio), MAX_END_WAIT_US);
}

bool VMediaDecoder::RingEmpty(std::vector<VFrameSlot>& ring, VCriticalSection& lock)
{
    std::lock_guard<VCriticalSection> guard(lock);
    for (const VFrameSlot& slot : ring)
        if (slot.valid)
            return false;
    return true;
}

// ---------------------------------------------------------------- decoding

template <typename Fill>
bool VMediaDecoder::PutInRing(VThread& thread, DecodeStream& stream, Fill fill)
{
    for (;;) {
        {
            std::lock_guard<VCriticalSection> ring(stream.ringLock);
            VFrameSlot* slot = FindFreeSlot(stream.ring.data(), static_cast<int>(stream.ring.size()));
            if (slot) {
                fill(slot);
                return true;
            }
        }
        // The ring lock is not held while waiting, so consumers can free slots.
        if (m_seekTarget != -1)
            return false;  // a seek is pending: the packet is given up
        if (!thread.SleepUnlessStopped(0, stream.slotWaitUs)) {
            stream.exit = true;
            return false;
        }
        if (m_threads->m_stop)
            return false;
    }
}

void VMediaDecoder::RunDecode(VThread& thread, DecodeStream& stream)
{
    int errors = 0;
    bool busy = false;
    // Each thread ends on its own stop request or exit flag, or on the shared
    // stop: stopping one stream never stops the other.
    while (!m_threads->m_stop && !stream.exit && thread.SleepUnlessStopped(busy ? 0u : 1u)) {
        busy = false;
        std::lock_guard<VCriticalSection> decoding(stream.decodeLock);
        AVPacket* packet = nullptr;
        if (m_paused || !PopPacket(stream.queue, stream.queueLock, &packet)) {
            stream.idle = true;
            continue;
        }
        stream.idle = false;
        busy = true;
        DecodePacket(thread, stream, packet, &errors);
        av_packet_free(&packet);
    }
    {
        std::lock_guard<VCriticalSection> queue(stream.queueLock);
        VDecoderThreads::ClearQueue(stream.queue);
    }
    stream.demand = false;
    stream.use = false;
    stream.idle = true;
}

void VMediaDecoder::DecodePacket(VThread& thread, DecodeStream& stream, AVPacket* packet, int* errors)
{
    // A null packet (the end of the input) drains the codec.
    bool failed = false;
    int result = avcodec_send_packet(stream.codec, packet);
    if (result == AVERROR(EAGAIN)) {
        failed = !ReceiveFrames(thread, stream, errors);
        result = avcodec_send_packet(stream.codec, packet);
    }
    failed = failed || (result < 0 && result != AVERROR_EOF && result != AVERROR(EAGAIN));
    failed = !ReceiveFrames(thread, stream, errors) || failed;
    if (!packet)
        stream.drained = true;
    if (!failed || ++*errors < DECODER_MAX_ERRORS)
        return;
    stream.ended = true;
    m_threads->m_stop = true;
}

bool VMediaDecoder::ReceiveFrames(VThread& thread, DecodeStream& stream, int* errors)
{
    for (;;) {
        const int result = avcodec_receive_frame(stream.codec, stream.frame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        *errors = 0;
        const bool stored = (this->*stream.store)(thread, stream);
        av_frame_unref(stream.frame);
        if (!stored)
            return true;  // given up for a seek or a stop; the flush drops the rest
    }
}

// ---------------------------------------------------------------- video decoding

void VMediaDecoder::VideoDecodeThread(VThread* thread, void* user)
{
    VMediaDecoder* self = static_cast<VMediaDecoder*>(user);
    self->m_videoQueueLimit = std::max(1, static_cast<int>(self->m_prebufferSeconds * self->m_fps * 5));
    const double halfPeriod = 1e6 / self->m_fps / 2;
    DecodeStream stream{self->m_videoCodecCtx, self->m_decodedPicture,
                        self->m_threads->m_videoQueue, self->m_threads->m_videoQueueLock,
                        self->m_threads->m_videoDecodeLock, self->m_videoRing,
                        self->m_threads->m_videoRingLock,
                        static_cast<unsigned>(std::clamp(halfPeriod, double(MIN_SLOT_WAIT_US),
                                                         double(MAX_SLOT_WAIT_US))),
                        self->m_videoIdle, self->m_videoExit, self->m_videoEnded,
                        self->m_videoDrained, self->m_videoDemand, self->m_useVideo,
                        &VMediaDecoder::StoreVideoFrame};
    self->RunDecode(*thread, stream);
}

bool VMediaDecoder::StoreVideoFrame(VThread& thread, DecodeStream& stream)
{
    const AVFrame* frame = stream.frame;
    if (frame->width <= 0 || frame->height <= 0 || frame->width > DECODER_MAX_SIDE ||
        frame->height > DECODER_MAX_SIDE)
        return true;
    // The converter follows each picture's own size and format (a playlist
    // switching variants); the destination never changes. It is rebuilt only
    // when they change: the library's cached lookup never matches a JPEG
    // format (every MJPEG camera's), which it rewrites inside the converter,
    // and would rebuild it, mapped code pages and all, for every picture.
    if (!m_scaler || frame->width != m_scaleWidth || frame->height != m_scaleHeight ||
        frame->format != m_scaleFormat) {
        sws_freeContext(m_scaler);
        m_scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  m_outputWidth, m_outputHeight, static_cast<AVPixelFormat>(m_outputFormat),
                                  SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        m_scaleWidth = frame->width;
        m_scaleHeight = frame->height;
        m_scaleFormat = frame->format;
    }
    if (!m_scaler)
        return true;
    // Packed pictures are converted bottom-up straight away and handed to
    // the ring by exchanging buffers; planar ones get their rows reversed
    // over the whole buffer when copied in.
    const uint8_t* planes[4];
    int strides[4];
    if (m_frameBits == 8) {
        std::copy(frame->data, frame->data + 4, planes);
        std::copy(frame->linesize, frame->linesize + 4, strides);
    } else {
        FlippedPlanes(frame, planes, strides);
    }
    sws_scale(m_scaler, planes, strides, 0, frame->height, m_rgbData, m_rgbLinesize);
    const int64_t timestamp = FrameTimestamp(frame);
    return PutInRing(thread, stream, [&](VFrameSlot* slot) { FillVideoSlot(slot, timestamp); });
}

int64_t VMediaDecoder::GeneratedVideoTime(int64_t next) const
{
    // The nominal rate may be wrong (FFmpeg numbers multipart JPEG 25 a
    // second whatever the camera sends): a picture is never stamped later
    // than the clock's now plus the prebuffer, so a faster camera does not
    // fall further and further behind.
    const int64_t start = m_clockStart;
    if (!start || m_pauseTime != 0)
        return next;
    const int64_t latest = static_cast<int64_t>(VClock::NowUs()) - start +
                           static_cast<int64_t>(m_prebufferSeconds * 1e6);
    return std::min(next, std::max(latest, m_lastVideoTime));
}

void VMediaDecoder::FillVideoSlot(VFrameSlot* slot, int64_t timestamp)
{
    int64_t time = m_videoStart;  // generated times start where the clock does
    if (!m_generatedTimestamps && timestamp != AV_NOPTS_VALUE)
        time = ToMicroseconds(timestamp, m_videoTimeBase);
    else if (m_haveLastVideo)
        time = GeneratedVideoTime(m_lastVideoTime + static_cast<int64_t>(1e6 / m_fps));
    const size_t rowBytes = static_cast<size_t>(m_frameWidth) * (m_frameBits / 8);
    const size_t bytes = rowBytes * m_frameRows;
    if (m_frameBits == 8) {
        if (slot->data.size() < m_pictureBytes)
            slot->data = VFramePool::Take(m_pictureBytes);
        // Bottom row first, as textures keep their rows.
        for (int row = 0; row < m_frameRows; ++row)
            std::memcpy(slot->data.data() + row * rowBytes,
                        m_rgbPicture.data() + (m_frameRows - 1 - row) * rowBytes, rowBytes);
    } else {
        // Already bottom-up: the slot takes the picture, the converter the
        // slot's old buffer (taken at its first use).
        std::swap(slot->data, m_rgbPicture);
        if (m_rgbPicture.size() < m_pictureBytes)
            m_rgbPicture = VFramePool::Take(m_pictureBytes);
        PointAtPicture();
    }
    slot->size = static_cast<uint32_t>(bytes);
    slot->time = time;
    slot->valid = 1;
    m_lastVideoTime = time;
    m_haveLastVideo = true;
    ++m_videoDecoded;
}

// ---------------------------------------------------------------- audio decoding

void VMediaDecoder::AudioDecodeThread(VThread* thread, void* user)
{
    VMediaDecoder* self = static_cast<VMediaDecoder*>(user);
    DecodeStream stream{self->m_audioCodecCtx, self->m_decodedAudio,
                        self->m_threads->m_audioQueue, self->m_threads->m_audioQueueLock,
                        self->m_threads->m_audioDecodeLock, self->m_audioRing,
                        self->m_threads->m_audioRingLock, MIN_SLOT_WAIT_US,
                        self->m_audioIdle, self->m_audioExit, self->m_audioEnded,
                        self->m_audioDrained, self->m_audioDemand, self->m_useAudio,
                        &VMediaDecoder::StoreAudioFrame};
    self->RunDecode(*thread, stream);
}

bool VMediaDecoder::StoreAudioFrame(VThread& thread, DecodeStream& stream)
{
    uint32_t bytes = 0;
    if (!ConvertAudio(stream.frame, &bytes) || bytes == 0)
        return true;
    if (m_audioQueueLimit <= 0) {
        const int limit = static_cast<int>(m_prebufferSeconds * m_sampleRate / bytes * m_channels);
        m_audioQueueLimit = limit < 2 ? 4 : limit;
        // A chunk shorter than a millisecond must not give a negative wait.
        const int64_t wait = ChunkDurationUs(bytes) - 1000;
        stream.slotWaitUs = static_cast<unsigned>(
            std::clamp<int64_t>(wait, MIN_SLOT_WAIT_US, MAX_SLOT_WAIT_US));
    }
    // A chunk larger than the hand-out buffer is cut at whole sample frames;
    // the pieces after the first continue its timestamps.
    const uint32_t frameBytes = static_cast<uint32_t>(m_channels) * av_get_bytes_per_sample(
                                    static_cast<AVSampleFormat>(m_sampleFormat));
    const uint32_t piece = DECODER_AUDIO_BUFFER / frameBytes * frameBytes;
    int64_t timestamp = FrameTimestamp(stream.frame);
    for (uint32_t done = 0; done < bytes; done += piece) {
        const uint32_t n = std::min(piece, bytes - done);
        const uint8_t* data = m_pcmChunk.data() + done;
        if (!PutInRing(thread, stream, [&](VFrameSlot* slot) { FillAudioSlot(slot, data, n, timestamp); }))
            return false;
        timestamp = AV_NOPTS_VALUE;
    }
    return true;
}

void VMediaDecoder::FillAudioSlot(VFrameSlot* slot, const uint8_t* data, uint32_t bytes,
                                  int64_t timestamp)
{
    int64_t time = m_audioStart;
    if (!m_generatedTimestamps && timestamp != AV_NOPTS_VALUE)
        time = ToMicroseconds(timestamp, m_audioTimeBase);
    else if (m_haveLastAudio)
        time = m_lastAudioTime + m_lastAudioDuration;
    if (slot->data.size() < std::max(bytes, AUDIO_DECODE_BUFFER))
        slot->data.resize(std::max(bytes, AUDIO_DECODE_BUFFER));
    std::memcpy(slot->data.data(), data, bytes);
    slot->size = bytes;
    slot->time = time;
    slot->valid = 1;
    m_lastAudioTime = time;
    m_lastAudioDuration = ChunkDurationUs(bytes);
    m_haveLastAudio = true;
    ++m_audioDecoded;
}

int64_t VMediaDecoder::ChunkDurationUs(uint32_t bytes) const
{
    const double bytesPerSecond = m_channels * m_sampleRate *
                                  av_get_bytes_per_sample(static_cast<AVSampleFormat>(m_sampleFormat));
    return static_cast<int64_t>(bytes / bytesPerSecond * 1e6);
}

bool VMediaDecoder::ConvertAudio(const AVFrame* frame, uint32_t* bytes)
{
    if (frame->nb_samples <= 0 || !EnsureResampler(frame))
        return false;
    const int samples = swr_get_out_samples(m_resampler, frame->nb_samples);
    if (samples <= 0)
        return false;
    const size_t frameBytes = static_cast<size_t>(m_channels) *
                              av_get_bytes_per_sample(static_cast<AVSampleFormat>(m_sampleFormat));
    if (m_pcmChunk.size() < samples * frameBytes)
        m_pcmChunk.resize(samples * frameBytes);
    uint8_t* out = m_pcmChunk.data();
    const int converted = swr_convert(m_resampler, &out, samples,
                                      const_cast<const uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
    if (converted < 0)
        return false;
    *bytes = static_cast<uint32_t>(converted * frameBytes);
    return true;
}

bool VMediaDecoder::EnsureResampler(const AVFrame* frame)
{
    const AVChannelLayout& in = frame->ch_layout;
    const uint64_t inMask = in.order == AV_CHANNEL_ORDER_NATIVE ? in.u.mask : 0;
    if (m_resampler && frame->format == m_resampleFormat && frame->sample_rate == m_resampleRate &&
        in.nb_channels == m_resampleChannels && inMask == m_resampleMask)
        return true;
    // The input changed (or this is the first frame): the output stays the
    // format, rate and layout Open announced.
    swr_free(&m_resampler);
    m_resampleFormat = -1;
    if (in.nb_channels <= 0 || frame->sample_rate <= 0)
        return false;
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    if (inMask)
        av_channel_layout_from_mask(&inLayout, inMask);
    else
        av_channel_layout_default(&inLayout, in.nb_channels);
    if (m_audioLayoutMask &&
        av_popcount64(m_audioLayoutMask) == m_channels)
        av_channel_layout_from_mask(&outLayout, m_audioLayoutMask);
    else
        av_channel_layout_default(&outLayout, m_channels);
    const int result = swr_alloc_set_opts2(
        &m_resampler, &outLayout, static_cast<AVSampleFormat>(m_sampleFormat),
        static_cast<int>(m_sampleRate), &inLayout, static_cast<AVSampleFormat>(frame->format),
        frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (result < 0 || swr_init(m_resampler) < 0) {
        swr_free(&m_resampler);
        return false;
    }
    m_resampleFormat = frame->format;
    m_resampleRate = frame->sample_rate;
    m_resampleChannels = in.nb_channels;
    m_resampleMask = inMask;
    return true;
}
