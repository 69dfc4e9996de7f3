#include "framework/media/VMediaDecoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "base/VClock.h"

namespace {

// Protocols a server-given address may use. Nested opens (playlist entries,
// segments, the transports of RTSP) inherit the list, so a network playlist
// can never name a local file, a pipe, a descriptor or a concatenation.
const char* const NETWORK_PROTOCOLS = "http,https,tls,tcp,udp,rtp,rtsp,hls,crypto";
// Formats that would read arbitrary local files or run a filter graph.
const char* const REFUSED_FORMATS[] = {"concat", "lavfi"};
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

// An address without a URL scheme (or with "file:") names a local file.
bool IsLocalPath(const std::string& url)
{
    if (url.compare(0, 5, "file:") == 0)
        return true;
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon < 2)
        return true;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool scheme = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!scheme)
            return true;
    }
    return false;
}

// A local path that names something other than a regular file (a FIFO, a
// terminal, a device): opening or reading it may block in the system, where
// the interrupt callback cannot reach. A missing file is left to the library.
bool NamesSpecialFile(const std::string& url)
{
    const std::string path = url.compare(0, 5, "file:") == 0 ? url.substr(5) : url;
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

bool IsRefusedFormat(const char* name)
{
    for (const char* refused : REFUSED_FORMATS)
        if (std::strcmp(name, refused) == 0)
            return true;
    return false;
}

// Every demuxer of the library but the refused ones; nested opens inherit it.
const std::string& FormatWhitelist()
{
    static const std::string list = [] {
        std::string names;
        void* it = nullptr;
        while (const AVInputFormat* format = av_demuxer_iterate(&it)) {
            if (IsRefusedFormat(format->name))
                continue;
            if (!names.empty())
                names += ',';
            names += format->name;
        }
        return names;
    }();
    return list;
}

bool IsFloatFormat(int format)
{
    switch (format) {
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
        return true;
    default:
        return false;
    }
}

int64_t ToMicroseconds(int64_t ts, double timeBase)
{
    return static_cast<int64_t>(ts * timeBase * 1e6);
}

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

void FreeRing(std::vector<VFrameSlot>& ring, VCriticalSection& lock)
{
    std::lock_guard<VCriticalSection> guard(lock);
    for (VFrameSlot& slot : ring)
        slot.valid = 0;
}

}  // namespace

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

// ---------------------------------------------------------------- opening

bool VMediaDecoder::Open(const char* url, const char* formatName)
{
    std::lock_guard<std::mutex> opening(m_openLock);
    // One open per decoder; the owner makes a new one to reopen.
    if (m_opened || !url || strnlen(url, DECODER_MAX_URL) >= DECODER_MAX_URL || m_abort)
        return false;
    m_opened = true;
    m_url = url;
    m_paused = false;
    m_ready = false;
    if (!OpenInput(formatName) || !OpenStreams())
        return false;
    if (m_formatCallback && m_useVideo) {
        const AVCodecContext* c = m_videoCodecCtx;
        m_formatCallback(c->width, c->height, c->coded_width, c->coded_height, c->pix_fmt,
                         m_formatUser);
    }
    ReadDuration();
    // Negative or absurd prebuffer times (NaN included) are brought into range
    // once, here; the rings and queue limits follow from them.
    m_prebufferSeconds =
        m_prebufferSeconds > 0 ? std::min(m_prebufferSeconds, DECODER_MAX_PREBUFFER_SECONDS) : 0.0f;
    int videoRing = 0;
    int audioRing = 0;
    RingSizes(m_useVideo ? m_fps : 0.0f, m_prebufferSeconds, m_useVideo, m_useAudio, &videoRing, &audioRing);
    m_videoRingSize = videoRing;
    m_audioRingSize = audioRing;
    if (!PrepareOutput())
        return false;
    m_ready = true;
    if (!Prebuffer()) {
        m_ready = false;
        m_interrupt = true;
        m_threads->m_reader.Stop();
        StopDecodeThreads();
        return false;
    }
    m_paused = true;  // until Play
    return true;
}

bool VMediaDecoder::OpenInput(const char* formatName)
{
    const bool local = IsLocalPath(m_url);
    if (local && NamesSpecialFile(m_url))
        return false;
    const AVInputFormat* format = formatName ? av_find_input_format(formatName) : nullptr;
    m_format = avformat_alloc_context();
    if (!m_format)
        return false;
    m_format->interrupt_callback.callback = &VMediaDecoder::InterruptCallback;
    m_format->interrupt_callback.opaque = this;
    std::string protocols = NETWORK_PROTOCOLS;
    if (local)
        protocols += ",file";
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", protocols.c_str(), 0);
    av_dict_set(&options, "format_whitelist", FormatWhitelist().c_str(), 0);
    BeginOp();
    int result = avformat_open_input(&m_format, m_url.c_str(), format, &options);  // frees m_format on failure
    EndOp();
    av_dict_free(&options);
    if (result < 0)
        return false;
    // 0 would mean the library's own (long) default.
    m_format->max_analyze_duration = DECODER_ANALYZE_US;
    BeginOp();
    result = avformat_find_stream_info(m_format, nullptr);
    EndOp();
    return result >= 0;
}

bool VMediaDecoder::OpenStreams()
{
    int video = -1;
    int audio = -1;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVMediaType type = m_format->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && video < 0 && m_useVideo)
            video = static_cast<int>(i);
        if (type == AVMEDIA_TYPE_AUDIO && audio < 0 && m_useAudio)
            audio = static_cast<int>(i);
    }
    // A stream without a usable decoder is left out; the other plays alone.
    const bool hasVideo = video >= 0 && OpenCodec(video, m_videoThreads, &m_videoCodecCtx);
    const bool hasAudio = audio >= 0 && OpenCodec(audio, m_audioThreads, &m_audioCodecCtx);
    m_videoStream = hasVideo ? video : -1;
    m_audioStream = hasAudio ? audio : -1;
    m_useVideo = hasVideo;
    m_useAudio = hasAudio && ReadAudioStream();
    if (hasAudio && !m_useAudio)
        m_audioStream = -1;
    m_videoDemand = m_useVideo.load();
    m_audioDemand = m_useAudio.load();
    if (!m_useVideo && !m_useAudio)
        return false;
    return !m_useVideo || ReadVideoStream();
}

bool VMediaDecoder::OpenCodec(int index, int threads, AVCodecContext** ctx)
{
    const AVStream* stream = m_format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return false;
    *ctx = avcodec_alloc_context3(codec);
    if (!*ctx)
        return false;
    bool ok = avcodec_parameters_to_context(*ctx, stream->codecpar) >= 0;
    if (threads > 0)
        (*ctx)->thread_count = threads;
    (*ctx)->pkt_timebase = stream->time_base;
    ok = ok && avcodec_open2(*ctx, codec, nullptr) == 0;
    if (!ok)
        avcodec_free_context(ctx);
    return ok;
}

bool VMediaDecoder::ReadVideoStream()
{
    const AVStream* stream = m_format->streams[m_videoStream];
    m_fps = StreamFps(stream->r_frame_rate.num, stream->r_frame_rate.den,
                      stream->avg_frame_rate.num, stream->avg_frame_rate.den);
    m_videoTimeBase = av_q2d(stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE)
        m_videoStart = ToMicroseconds(stream->start_time, m_videoTimeBase);
    const AVCodecContext* c = m_videoCodecCtx;
    if (c->width <= 0 || c->height <= 0 || c->pix_fmt == AV_PIX_FMT_NONE)
        return false;
    if (c->width > DECODER_MAX_SIDE || c->height > DECODER_MAX_SIDE)
        return false;
    // Read now: the reader may end (and the stream go) before Open returns.
    m_width = c->width;
    m_height = c->height;
    if (c->sample_aspect_ratio.num > 0 && c->sample_aspect_ratio.den > 0)
        m_codecAspect = static_cast<float>(av_q2d(c->sample_aspect_ratio));
    if (stream->sample_aspect_ratio.num > 0 && stream->sample_aspect_ratio.den > 0)
        m_streamAspect = static_cast<float>(av_q2d(stream->sample_aspect_ratio));
    return true;
}

bool VMediaDecoder::ReadAudioStream()
{
    const AVStream* stream = m_format->streams[m_audioStream];
    const AVCodecContext* c = m_audioCodecCtx;
    const int channels = c->ch_layout.nb_channels;
    if (channels <= 0 || channels > DECODER_MAX_CHANNELS || c->sample_rate <= 0)
        return false;
    m_sampleRate = static_cast<float>(c->sample_rate);
    m_channels = channels;
    // Modern decoders give planar samples: everything is converted to packed
    // s16, or packed float for float sources.
    m_sampleFormat = IsFloatFormat(c->sample_fmt) ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
    m_audioLayoutMask = c->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? c->ch_layout.u.mask : 0;
    m_audioTimeBase = av_q2d(stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE)
        m_audioStart = ToMicroseconds(stream->start_time, m_audioTimeBase);
    return true;
}

void VMediaDecoder::ReadDuration()
{
    auto streamDuration = [this](int index, double timeBase) -> int64_t {
        if (index < 0)
            return 0;
        const int64_t duration = m_format->streams[index]->duration;
        return duration == AV_NOPTS_VALUE || duration <= 0 ? 0 : ToMicroseconds(duration, timeBase);
    };
    m_duration = streamDuration(m_videoStream, m_videoTimeBase);
    if (!m_duration)
        m_duration = streamDuration(m_audioStream, m_audioTimeBase);
    // Live streams have none: 0.
    if (!m_duration && m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        m_duration = av_rescale(m_format->duration, 1000000, AV_TIME_BASE);
}

bool VMediaDecoder::PrepareOutput()
{
    int format = m_outputPixelFormat;
    if (format < 0)
        format = m_outputBits == 32 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
    m_outputPixelFormat = format;
    m_outputFormat = format;
    if (m_useVideo) {
        if (!sws_isSupportedOutput(static_cast<AVPixelFormat>(format)))
            return false;
        int width = m_outputWidth > 0 ? m_outputWidth : m_width;
        int height = m_outputHeight > 0 ? m_outputHeight : m_height;
        // Rows of a whole number of 4-pixel groups keep the texture upload
        // aligned; this replaces any size the owner asked for.
        if (m_width % 4 != 0) {
            width = PaddedWidth(m_width);
            height = m_height;
        }
        if (width > DECODER_MAX_SIDE || height > DECODER_MAX_SIDE)
            return false;
        m_outputWidth = width;
        m_outputHeight = height;
        m_frameWidth = width;
        m_frameBits = FrameBitsFor(format);
        m_frameRows = FrameRowsFor(format, height);
        const size_t frameBytes = static_cast<size_t>(width) * (m_frameBits / 8) * m_frameRows;
        const int imageBytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(format), width, height, 1);
        if (imageBytes <= 0)
            return false;
        const size_t bytes = (std::max(frameBytes, static_cast<size_t>(imageBytes)) + 7) / 8 * 8;
        m_pictureBytes = bytes;
        m_rgbPicture.assign(bytes, 0);
        m_frameBuffer.assign(bytes, 0);
        PointAtPicture();
        m_decodedPicture = av_frame_alloc();
        m_videoRing.resize(m_videoRingSize);
        if (!m_decodedPicture)
            return false;
    }
    if (m_useAudio) {
        m_audioBuffer.assign(DECODER_AUDIO_BUFFER, 0);
        m_audioRing.resize(m_audioRingSize);
        m_decodedAudio = av_frame_alloc();
        if (!m_decodedAudio)
            return false;
    }
    m_ringsReady = true;
    return true;
}

void VMediaDecoder::PointAtPicture()
{
    av_image_fill_arrays(m_rgbData, m_rgbLinesize, m_rgbPicture.data(),
                         static_cast<AVPixelFormat>(m_outputFormat), m_outputWidth, m_outputHeight, 1);
}

bool VMediaDecoder::Prebuffer()
{
    if (m_useVideo && !m_threads->m_videoDecode.Start())
        return false;
    if (m_useAudio && !m_threads->m_audioDecode.Start())
        return false;
    if (!m_threads->m_reader.Start())
        return false;
    // On the 64-bit clock: the 32-bit one wraps for the longest time-outs.
    const uint64_t deadline =
        VClock::NowUs() + (static_cast<uint64_t>(std::max(m_timeoutMs, 0)) + 5000) * 1000;
    while (!PrebufferDone(deadline))
        VThread::SleepMs(1);
    if (m_abort || (m_threads->m_stop && !m_inputEnded))
        return false;
    if (m_videoDecoded + m_audioDecoded == 0)
        return false;
    return Prebuffered();
}

bool VMediaDecoder::Prebuffered() const
{
    // A stream is ready when its ring is full, or when the input ended before
    // it filled and the stream has decoded all it had: what was decoded is
    // played. (The other stream's ring may be full meanwhile, so a short clip
    // must not wait for the end of both.)
    auto ready = [this](bool use, int64_t decoded, int ring, bool drained) {
        return !use || decoded >= ring || (m_inputAtEnd && drained);
    };
    return ready(m_useVideo, m_videoDecoded, m_videoRingSize, m_videoDrained) &&
           ready(m_useAudio, m_audioDecoded, m_audioRingSize, m_audioDrained);
}

bool VMediaDecoder::PrebufferDone(uint64_t deadline) const
{
    return Prebuffered() || m_threads->m_stop || m_abort || VClock::NowUs() >= deadline;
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

bool VMediaDecoder::WantsPackets()
{
    if ((m_videoDemand && QueueOverflows(m_threads->m_videoQueue, m_threads->m_videoQueueLock,
                                         m_videoQueueLimit)) ||
        (m_audioDemand && QueueOverflows(m_threads->m_audioQueue, m_threads->m_audioQueueLock,
                                         m_audioQueueLimit)))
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

// ---------------------------------------------------------------- video decoding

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
    // switching variants); the destination never changes.
    m_scaler = sws_getCachedContext(m_scaler, frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), m_outputWidth,
                                    m_outputHeight, static_cast<AVPixelFormat>(m_outputFormat),
                                    SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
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

void VMediaDecoder::FillVideoSlot(VFrameSlot* slot, int64_t timestamp)
{
    int64_t time = 0;
    if (!m_generatedTimestamps && timestamp != AV_NOPTS_VALUE)
        time = ToMicroseconds(timestamp, m_videoTimeBase);
    else if (m_haveLastVideo)
        time = m_lastVideoTime + static_cast<int64_t>(1e6 / m_fps);
    const size_t rowBytes = static_cast<size_t>(m_frameWidth) * (m_frameBits / 8);
    const size_t bytes = rowBytes * m_frameRows;
    if (m_frameBits == 8) {
        if (slot->data.size() < m_pictureBytes)
            slot->data.resize(m_pictureBytes);
        // Bottom row first, as textures keep their rows.
        for (int row = 0; row < m_frameRows; ++row)
            std::memcpy(slot->data.data() + row * rowBytes,
                        m_rgbPicture.data() + (m_frameRows - 1 - row) * rowBytes, rowBytes);
    } else {
        // Already bottom-up: the slot takes the picture, the converter the
        // slot's old buffer (made at its first use).
        std::swap(slot->data, m_rgbPicture);
        if (m_rgbPicture.size() < m_pictureBytes)
            m_rgbPicture.resize(m_pictureBytes);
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
    int64_t time = 0;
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

// ---------------------------------------------------------------- clock and hand-over

bool VMediaDecoder::Play()
{
    if (!m_ready || m_readerDone)
        return false;
    const int64_t now = static_cast<int64_t>(VClock::NowUs());
    if (m_pauseTime != 0) {
        m_clockStart += now - m_pauseTime;
        m_pauseTime = 0;
    } else {
        // A seek made before the first Play decides where the clock starts.
        const int64_t first = m_seekedBeforePlay.exchange(false)
                                  ? m_seekTime.load()
                                  : std::max(m_videoStart.load(), m_audioStart.load());
        m_clockStart = now - first;
    }
    m_paused = false;
    m_playing = true;
    return true;
}

bool VMediaDecoder::Pause()
{
    if (!m_ready || m_readerDone)
        return false;
    m_paused = true;
    // A second Pause keeps the first one's time, and a clock that has not
    // started has nothing to hold.
    if (m_clockStart != 0 && m_pauseTime == 0)
        m_pauseTime = static_cast<int64_t>(VClock::NowUs());
    return true;
}

VFrameSlot* VMediaDecoder::FindFreeSlot(VFrameSlot* ring, int count)
{
    if (!ring)
        return nullptr;
    for (int i = 0; i < count; ++i)
        if (!ring[i].valid)
            return &ring[i];
    return nullptr;
}

VFrameSlot* VMediaDecoder::TakeFrameAt(VFrameSlot* ring, int count, int64_t t)
{
    if (!ring)
        return nullptr;
    VFrameSlot* kept = nullptr;
    for (int i = 0; i < count; ++i) {
        VFrameSlot& slot = ring[i];
        if (!slot.valid || static_cast<uint64_t>(slot.time) > static_cast<uint64_t>(t))
            continue;
        if (!kept || slot.time >= kept->time)
            kept = &slot;
        slot.valid = 0;
    }
    return kept;
}

const uint8_t* VMediaDecoder::CopyDue(std::vector<VFrameSlot>& ring, VCriticalSection& lock,
                                      std::vector<uint8_t>& buffer, int64_t t, uint32_t* size)
{
    if (size)
        *size = 0;
    if (!m_ringsReady || ring.empty() || buffer.empty())
        return nullptr;
    std::lock_guard<VCriticalSection> guard(lock);
    VFrameSlot* slot = TakeFrameAt(ring.data(), static_cast<int>(ring.size()), t);
    if (!slot || slot->data.empty())
        return nullptr;
    const size_t bytes = std::min<size_t>(slot->size, buffer.size());
    // The slot is free now: when its buffer has the hand-out buffer's size the
    // two are exchanged instead of copied.
    if (slot->data.size() == buffer.size())
        std::swap(buffer, slot->data);
    else
        std::memcpy(buffer.data(), slot->data.data(), bytes);
    if (size)
        *size = static_cast<uint32_t>(bytes);
    return buffer.data();
}

const uint8_t* VMediaDecoder::GetVideoAt(int64_t t, uint32_t* size)
{
    return CopyDue(m_videoRing, m_threads->m_videoRingLock, m_frameBuffer, t, size);
}

const uint8_t* VMediaDecoder::GetAudioAt(int64_t t, uint32_t* size)
{
    return CopyDue(m_audioRing, m_threads->m_audioRingLock, m_audioBuffer, t, size);
}

const uint8_t* VMediaDecoder::GetVideoNow(uint32_t* size)
{
    const int64_t start = m_clockStart;
    if (!start) {
        if (size)
            *size = 0;
        return nullptr;
    }
    return GetVideoAt(static_cast<int64_t>(VClock::NowUs()) - start, size);
}

const uint8_t* VMediaDecoder::GetAudioNow(uint32_t* size)
{
    const int64_t start = m_clockStart;
    if (!start) {
        if (size)
            *size = 0;
        return nullptr;
    }
    return GetAudioAt(static_cast<int64_t>(VClock::NowUs()) - start, size);
}

int VMediaDecoder::GetEndState() const
{
    return EndStateOf(m_inputEnded, m_videoEnded, m_audioEnded);
}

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
