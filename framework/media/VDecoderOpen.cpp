// Opening and probing: the input, its streams and codecs, the output
// conversion and the prebuffer.
#include "framework/media/VDecoderOpen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "base/VClock.h"
#include "framework/media/VFramePool.h"
#include "framework/media/VMediaDecoder.h"

using decoder_open::ToMicroseconds;

namespace {

// Formats that would read arbitrary local files or run a filter graph.
const char* const REFUSED_FORMATS[] = {"concat", "lavfi"};

bool IsRefusedFormat(const char* name)
{
    for (const char* refused : REFUSED_FORMATS)
        if (std::strcmp(name, refused) == 0)
            return true;
    return false;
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

}  // namespace

namespace decoder_open {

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

bool NamesSpecialFile(const std::string& url)
{
    const std::string path = url.compare(0, 5, "file:") == 0 ? url.substr(5) : url;
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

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

}  // namespace decoder_open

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
    m_localInput = decoder_open::IsLocalPath(m_url);
    if (m_localInput && decoder_open::NamesSpecialFile(m_url))
        return false;
    const AVInputFormat* format = formatName ? av_find_input_format(formatName) : nullptr;
    m_format = avformat_alloc_context();
    if (!m_format)
        return false;
    m_format->interrupt_callback.callback = &VMediaDecoder::InterruptCallback;
    m_format->interrupt_callback.opaque = this;
    // The input itself and every nested open (playlist segments, keys) pass
    // through IoOpen, which hands them to the library's own opener.
    m_defaultIoOpen = m_format->io_open;
    m_format->io_open = &VMediaDecoder::IoOpen;
    m_format->opaque = this;
    std::string protocols = decoder_open::NETWORK_PROTOCOLS;
    if (m_localInput)
        protocols += ",file";
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", protocols.c_str(), 0);
    av_dict_set(&options, "format_whitelist", decoder_open::FormatWhitelist().c_str(), 0);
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

int VMediaDecoder::IoOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                          AVDictionary** options)
{
    return static_cast<VMediaDecoder*>(s->opaque)->OpenAny(s, pb, url, flags, options);
}

int VMediaDecoder::OpenAny(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                           AVDictionary** options)
{
    // Demuxers hand nested opens only a few of the first open's options, so
    // the address rules and the TLS options are applied here to each one.
    if (!url || strnlen(url, DECODER_MAX_URL) >= DECODER_MAX_URL)
        return AVERROR(EINVAL);
    const std::string address = url;
    if (decoder_open::IsLocalPath(address) &&
        (!m_localInput || decoder_open::NamesSpecialFile(address)))
        return AVERROR(EPERM);
    AVDictionary* own = nullptr;
    AVDictionary** opts = options ? options : &own;
    AddTlsOptions(opts, true);
    const int result = m_defaultIoOpen(s, pb, url, flags, opts);
    av_dict_free(&own);
    if (result < 0 && result != AVERROR_EXIT && !m_abort && !m_interrupt && RefusesCertificate(url))
        m_certificateRefused = true;
    return result;
}

void VMediaDecoder::AddTlsOptions(AVDictionary** options, bool verify) const
{
    av_dict_set(options, "tls_verify", verify ? "1" : "0", 0);
    if (verify && !m_caFile.empty())
        av_dict_set(options, "ca_file", m_caFile.c_str(), 0);
}

bool VMediaDecoder::TlsHandshake(const std::string& address, bool verify)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "tls,tcp", 0);
    AddTlsOptions(&options, verify);
    const AVIOInterruptCB interrupt = {&VMediaDecoder::InterruptCallback, this};
    AVIOContext* io = nullptr;
    const int result = avio_open2(&io, address.c_str(), AVIO_FLAG_READ, &interrupt, &options);
    av_dict_free(&options);
    if (result >= 0)
        avio_closep(&io);
    return result >= 0;
}

bool VMediaDecoder::RefusesCertificate(const char* url)
{
    char scheme[32];
    char host[256];
    char path[8];
    int port = -1;
    av_url_split(scheme, sizeof scheme, nullptr, 0, host, sizeof host, &port, path, sizeof path, url);
    const std::string name = scheme;
    const bool tls = name == "https" || name == "tls" ||
                     (name.size() > 6 && name.compare(name.size() - 6, 6, "+https") == 0);
    if (!tls || !host[0])
        return false;
    // Only the handshake: an unverified peer gets no request and no credential.
    const std::string bracketed = std::strchr(host, ':') ? "[" + std::string(host) + "]" : host;
    const std::string address = "tls://" + bracketed + ":" + std::to_string(port > 0 ? port : 443);
    return !TlsHandshake(address, true) && TlsHandshake(address, false);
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
        m_rgbPicture = VFramePool::Take(bytes);
        m_frameBuffer = VFramePool::Take(bytes);
        PointAtPicture();
        m_decodedPicture = av_frame_alloc();
        m_videoRing.resize(m_videoRingSize);
        if (!m_decodedPicture)
            return false;
    }
    if (m_useAudio) {
        m_audioBuffer.resize(DECODER_AUDIO_BUFFER);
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
    bool ready = Prebuffered();
    while (!ready && !m_threads->m_stop && !m_abort && VClock::NowUs() < deadline) {
        VThread::SleepMs(1);
        ready = Prebuffered();
    }
    if (m_abort || (m_threads->m_stop && !m_inputEnded))
        return false;
    if (m_videoDecoded + m_audioDecoded == 0)
        return false;
    // A stream held back by the other one's queue is ready only while the
    // reader waits: the look that ended the wait counts, not a later one.
    return ready || Prebuffered();
}

bool VMediaDecoder::Prebuffered()
{
    // A stream is ready when its ring is full, or when no more is coming for
    // it: the input ended and the stream has decoded all it had, or the other
    // stream's queue holds the reader back while this one has nothing left
    // to decode (sound that ends early, or a track without packets). What was
    // decoded is played. (The other stream's ring may be full meanwhile, so a
    // short clip must not wait for the end of both.) A stream's own queue
    // never counts: with room for one picture (a slow camera) it is full
    // whenever the reader is a picture ahead, and the decoder may have taken
    // that picture by the next look, which then found nothing to decode.
    const bool atEnd = m_inputAtEnd;
    auto ready = [this, atEnd](bool use, int64_t decoded, int ring, bool drained, bool otherHolds,
                               std::deque<AVPacket*>& queue, VCriticalSection& queueLock,
                               VCriticalSection& decodeLock) {
        return !use || decoded >= ring || (atEnd && drained) ||
               (!atEnd && otherHolds && NothingToDecode(queue, queueLock, decodeLock));
    };
    return ready(m_useVideo, m_videoDecoded, m_videoRingSize, m_videoDrained, HoldsReader(false),
                 m_threads->m_videoQueue, m_threads->m_videoQueueLock, m_threads->m_videoDecodeLock) &&
           ready(m_useAudio, m_audioDecoded, m_audioRingSize, m_audioDrained, HoldsReader(true),
                 m_threads->m_audioQueue, m_threads->m_audioQueueLock, m_threads->m_audioDecodeLock);
}

bool VMediaDecoder::NothingToDecode(std::deque<AVPacket*>& queue, VCriticalSection& queueLock,
                                    VCriticalSection& decodeLock)
{
    // A decode thread holds its decode lock from taking a packet until its
    // frames are in the ring: a free lock and an empty queue mean nothing is
    // on its way. Never waits (the lock may be held while a full ring waits).
    std::unique_lock<VCriticalSection> decoding(decodeLock, std::try_to_lock);
    if (!decoding.owns_lock())
        return false;
    std::lock_guard<VCriticalSection> queued(queueLock);
    return queue.empty();
}

