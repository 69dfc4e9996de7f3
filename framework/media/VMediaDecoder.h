#pragma once
// Turns a media URL or file (camera streams above all) into two rings of
// decoded data with microsecond timestamps: pictures converted to RGB (rows
// bottom-up) for the video texture, and packed PCM chunks for its audio track.
//
// Threads: the owner calls Open once (camera views do so on a worker thread),
// then Play, Pause, Seek and Stop from the thread that drives the video;
// GetVideoNow runs on the render thread and GetAudioAt on the audio thread, one
// consumer each (each hands out a copy in its own single buffer). Open starts
// one decode thread per stream in use and the reader thread; the reader ends
// once the input has ended and the rest of the rings was shown (or on Stop, or
// after 25 decode errors in a row), and stops the decode threads. The
// destructor may run on another thread while Open still runs: it aborts the
// open, waits for Open to return, stops every thread and only then frees the
// FFmpeg objects, rings and buffers (nothing else frees them).
//
// Locks: see VDecoderThreads. m_openLock is held by Open for its whole run and
// taken by the destructor. Flags and clock members shared between threads are
// atomics. The settings are plain members written by the owner before Open.
//
// Addresses come from the server: inputs are opened with a protocol whitelist
// (local files only when the address itself is a local path, and only a
// regular file: a FIFO or device could block where no time-out reaches;
// nested opens such as playlist entries inherit it), the concat and lavfi
// formats are refused,
// and every blocking call is bounded by m_timeoutMs through the interrupt
// callback. TLS peers are verified (against the system's store, or m_caFile)
// on every open the input makes, nested ones included: they all go through
// the context's io_open hook, which adds the options and applies the address
// rules again. A refused certificate is told apart from other failures by an
// unverified handshake alone, so no request (and no credential) reaches an
// unverified peer.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/media/VDecoderThreads.h"
#include "framework/media/VFrameSlot.h"

struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

constexpr int DEFAULT_OPEN_TIMEOUT_MS = 10000;
constexpr float DEFAULT_PREBUFFER_SECONDS = 0.25f;
// The copy handed out by GetAudioAt; chunks are cut to fit it.
constexpr uint32_t DECODER_AUDIO_BUFFER = 192000;
// The buffer of one audio ring slot.
constexpr uint32_t AUDIO_DECODE_BUFFER = 288000;
// URLs must be shorter than this (camera addresses with their credentials and
// query run long).
constexpr size_t DECODER_MAX_URL = 2048;
// Consecutive decode errors that end the decoder.
constexpr int DECODER_MAX_ERRORS = 25;
// Largest accepted picture side, coded or converted.
constexpr int DECODER_MAX_SIDE = 4096;
// Largest accepted audio channel count.
constexpr int DECODER_MAX_CHANNELS = 8;
// Longest prebuffer time taken from the owner.
constexpr float DECODER_MAX_PREBUFFER_SECONDS = 60.0f;
// Ring lengths are capped whatever prebuffer time the owner asks for.
constexpr int DECODER_MAX_RING = 240;
// A stream announcing a faster rate is taken as DECODER_FALLBACK_FPS.
constexpr float DECODER_MAX_FPS = 120.0f;
constexpr float DECODER_FALLBACK_FPS = 30.0f;
// A stream announcing no frame rate at all.
constexpr float DECODER_UNKNOWN_FPS = 25.0f;
// Packets a seek reads at most while looking for a timestamp.
constexpr int DECODER_MAX_REBASE_PACKETS = 256;
// Stream analysis while opening, in microseconds: enough to learn the codec
// parameters, short enough that a slow camera opens quickly.
constexpr int64_t DECODER_ANALYZE_US = 500000;

class VMediaDecoder {
public:
    typedef void (*FormatCallback)(int width, int height, int codedWidth, int codedHeight,
                                   int pixelFormat, void* user);
    typedef void (*EndCallback)(void* user);

    VMediaDecoder();
    ~VMediaDecoder();
    VMediaDecoder(const VMediaDecoder&) = delete;
    VMediaDecoder& operator=(const VMediaDecoder&) = delete;

    // Probes the input, sets up the first video and audio stream, starts the
    // threads and prebuffers; the decoder is then paused until Play. A null
    // or unknown formatName probes the input. One Open per decoder: the owner
    // makes a new decoder to open again.
    bool Open(const char* url, const char* formatName = nullptr);
    // Ends the reader (which ends both decode threads). Always true.
    bool Stop();
    // Ends one decode thread only; the other stream plays on.
    void StopVideoThread();
    void StopAudioThread();
    // Read when Open sets up the conversion; -1 = RGBA for 32 output bits,
    // else RGB24.
    void SetOutputPixelFormat(int pixelFormat) { m_outputPixelFormat = pixelFormat; }
    int GetOutputPixelFormat() const { return m_outputPixelFormat; }

    // The clock: media time = VClock::NowUs - clock start.
    bool Play();
    bool Pause();
    // Seeks to the key frame at or before t (microseconds of the stream's own
    // timestamps) and re-bases the clock on the first timestamp found there.
    // A failed seek restores the previous state and gives false.
    bool Seek(int64_t t);

    // A copy of the newest picture (or chunk) due at media time t, or null;
    // every due entry is released. The copy stays valid until the next call
    // on the same stream and lives as long as the decoder. time, when given,
    // gets the entry's media time.
    const uint8_t* GetVideoAt(int64_t t, uint32_t* size);
    const uint8_t* GetVideoNow(uint32_t* size);
    const uint8_t* GetAudioAt(int64_t t, uint32_t* size, int64_t* time = nullptr);
    const uint8_t* GetAudioNow(uint32_t* size);
    // The time of the earliest picture waiting in the ring that can come due,
    // or -1 when none waits (the consumer of GetVideoAt): one that takes each
    // picture at its own time misses none, however late it looks.
    int64_t GetNextVideoTime();
    // The same for the sound ring (the consumer of GetAudioAt).
    int64_t GetNextAudioTime();

    // 0..7 from the end flags, see EndStateOf.
    int GetEndState() const;

    // Ring helpers: the first free slot; the newest due slot (time at most t,
    // both read as unsigned, so a negative time is never due), freeing every
    // due slot. Null for a null ring or when none qualifies. The caller holds
    // the ring's lock.
    static VFrameSlot* FindFreeSlot(VFrameSlot* ring, int count);
    static VFrameSlot* TakeFrameAt(VFrameSlot* ring, int count, int64_t t);
    // The earliest time of a valid slot that can come due (not negative), or
    // -1. The caller holds the ring's lock.
    static int64_t EarliestDueTime(const VFrameSlot* ring, int count);

    // Pure rules, public for tests and the video texture.
    // End state: I+V+A 7, I+V 6, I+A 5, A+V 4, I 3, A 2, V 1, none 0.
    static int EndStateOf(bool inputEnded, bool videoEnded, bool audioEnded);
    // Frame rate: the stream's r_frame_rate, else (missing or above
    // DECODER_MAX_FPS) its average rate; DECODER_FALLBACK_FPS when both are
    // too high, DECODER_UNKNOWN_FPS when neither is given.
    static float StreamFps(int rateNum, int rateDen, int avgNum, int avgDen);
    // Ring lengths for a stream of fps frames a second (0 = no video).
    static void RingSizes(float fps, float prebufferSeconds, bool video, bool audio,
                          int* videoRing, int* audioRing);
    // A converted width keeps rows a multiple of 4 pixels: 322 -> 324, 321 -> 320.
    static int PaddedWidth(int width);
    // Bits per pixel and rows of a converted picture in a pixel format.
    static int FrameBitsFor(int pixelFormat);
    static int FrameRowsFor(int pixelFormat, int height);

    // Stream facts after Open.
    bool UsesVideo() const { return m_useVideo; }
    bool UsesAudio() const { return m_useAudio; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetFrameWidth() const { return m_frameWidth; }
    int GetFrameRows() const { return m_frameRows; }
    int GetFrameBits() const { return m_frameBits; }
    float GetFps() const { return m_fps; }
    float GetSampleRate() const { return m_sampleRate; }
    int GetChannels() const { return m_channels; }
    // 0 u8, 1 s16, 2 s32, 3 float (FFmpeg's packed sample formats).
    int GetSampleFormat() const { return m_sampleFormat; }
    float GetCodecAspect() const { return m_codecAspect; }
    float GetStreamAspect() const { return m_streamAspect; }
    // Microseconds; 0 when unknown (live streams).
    int64_t GetDuration() const { return m_duration; }
    int64_t GetVideoDecoded() const { return m_videoDecoded; }
    int64_t GetAudioDecoded() const { return m_audioDecoded; }
    int GetVideoRingSize() const { return m_videoRingSize; }
    int GetAudioRingSize() const { return m_audioRingSize; }
    bool IsReady() const { return m_ready; }
    bool IsPlaying() const { return m_playing; }
    bool IsReaderDone() const { return m_readerDone; }
    // An open failed because a TLS peer's certificate is not trusted (the
    // peer completes an unverified handshake, a verified one fails).
    bool CertificateRefused() const { return m_certificateRefused; }

    // Clock members, for the video texture and its audio track (which
    // re-bases the clock when its sound starts).
    int64_t GetClockStart() const { return m_clockStart; }
    void SetClockStart(int64_t clockStart) { m_clockStart = clockStart; }
    int64_t GetVideoStart() const { return m_videoStart; }
    int64_t GetAudioStart() const { return m_audioStart; }
    int64_t GetSeekTime() const { return m_seekTime; }

    static void LogCallback(void* avcl, int level, const char* fmt, va_list args);
    // FFmpeg's interrupt callback; opaque is the decoder. Non-zero aborts
    // the blocking call in progress.
    static int InterruptCallback(void* opaque);

    // Settings, written by the owner before Open.
    // After Open they say which streams are in use; a decode thread clears
    // its flag when it ends.
    std::atomic<bool> m_useVideo{true};
    std::atomic<bool> m_useAudio{true};
    bool m_generatedTimestamps = false;
    int m_outputWidth = 0;   // 0 = the codec's size
    int m_outputHeight = 0;
    int m_videoThreads = 0;  // codec threads; 0 = the library's default
    int m_audioThreads = 0;
    int m_timeoutMs = DEFAULT_OPEN_TIMEOUT_MS;
    float m_prebufferSeconds = DEFAULT_PREBUFFER_SECONDS;
    int m_outputBits = 24;
    FormatCallback m_formatCallback = nullptr;
    void* m_formatUser = nullptr;
    EndCallback m_endCallback = nullptr;
    void* m_endUser = nullptr;
    // Certificates TLS peers are verified against; empty = the system's
    // store. Tests name their own authority here.
    std::string m_caFile;
    // Makes every blocking FFmpeg call of this decoder give up.
    std::atomic<bool> m_abort{false};

private:
    static void ReadThread(VThread* thread, void* user);
    static void VideoDecodeThread(VThread* thread, void* user);
    static void AudioDecodeThread(VThread* thread, void* user);

    bool OpenInput(const char* formatName);
    typedef int (*IoOpenFn)(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                            AVDictionary** options);
    static int IoOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                      AVDictionary** options);
    int OpenAny(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options);
    void AddTlsOptions(AVDictionary** options, bool verify) const;
    bool TlsHandshake(const std::string& address, bool verify);
    bool RefusesCertificate(const char* url);
    bool OpenStreams();
    bool OpenCodec(int index, int threads, AVCodecContext** ctx);
    bool ReadVideoStream();
    bool ReadAudioStream();
    void ReadDuration();
    bool PrepareOutput();
    void PointAtPicture();
    bool Prebuffer();
    bool Prebuffered();
    static bool NothingToDecode(std::deque<AVPacket*>& queue, VCriticalSection& queueLock,
                                VCriticalSection& decodeLock);
    void BeginOp() { m_opStart = NowOpMs(); }
    void EndOp() { m_opStart = 0; }
    static uint32_t NowOpMs();

    void RunReader(VThread& thread);
    bool WantsPackets();
    // Whether the stream's queue has grown to its bound, where it stops the
    // reader whatever the other stream needs.
    bool HoldsReader(bool video);
    bool ReadOnePacket();
    void QueuePacket(AVPacket* packet);
    void MarkEndOfInput();
    bool FinishedAtEnd();
    int64_t RingSpanUs() const;
    static bool RingEmpty(std::vector<VFrameSlot>& ring, VCriticalSection& lock);
    void StopDecodeThreads();

    // What one decode thread works on: its stream's codec, packet queue,
    // locks, ring and flags, and how a decoded frame goes into the ring.
    struct DecodeStream {
        AVCodecContext* codec;
        AVFrame* frame;
        std::deque<AVPacket*>& queue;
        VCriticalSection& queueLock;
        VCriticalSection& decodeLock;
        std::vector<VFrameSlot>& ring;
        VCriticalSection& ringLock;
        unsigned slotWaitUs;  // longest wait for a free slot before looking again
        std::atomic<bool>& idle;
        std::atomic<bool>& exit;
        std::atomic<bool>& ended;
        std::atomic<bool>& drained;
        std::atomic<bool>& demand;
        std::atomic<bool>& use;
        bool (VMediaDecoder::*store)(VThread& thread, DecodeStream& stream);
    };
    void RunDecode(VThread& thread, DecodeStream& stream);
    void DecodePacket(VThread& thread, DecodeStream& stream, AVPacket* packet, int* errors);
    bool ReceiveFrames(VThread& thread, DecodeStream& stream, int* errors);
    // Waits for a free slot and fills it under the ring lock; false when a
    // seek or a stop came first.
    template <typename Fill>
    bool PutInRing(VThread& thread, DecodeStream& stream, Fill fill);
    bool StoreVideoFrame(VThread& thread, DecodeStream& stream);
    void FillVideoSlot(VFrameSlot* slot, int64_t timestamp);
    int64_t GeneratedVideoTime(int64_t next) const;
    bool StoreAudioFrame(VThread& thread, DecodeStream& stream);
    void FillAudioSlot(VFrameSlot* slot, const uint8_t* data, uint32_t bytes, int64_t timestamp);
    bool ConvertAudio(const AVFrame* frame, uint32_t* bytes);
    bool EnsureResampler(const AVFrame* frame);
    int64_t ChunkDurationUs(uint32_t bytes) const;

    // EarliestDueTime of a ring under its lock; -1 before the rings exist.
    int64_t NextDueTime(const std::vector<VFrameSlot>& ring, VCriticalSection& lock) const;
    const uint8_t* CopyDue(std::vector<VFrameSlot>& ring, VCriticalSection& lock,
                           VFrameBytes& buffer, int64_t t, uint32_t* size, int64_t* time);
    void WaitForIdle();
    void RebaseAfterSeek(int64_t target);
    void ResumeAfterSeek(bool wasPaused);

    std::unique_ptr<VDecoderThreads> m_threads;
    std::mutex m_openLock;
    std::mutex m_threadControl;            // stops of the decode threads
    bool m_opened = false;                 // Open was called (under m_openLock)
    std::atomic<bool> m_interrupt{false};  // Stop or the destructor wants out
    std::atomic<uint32_t> m_opStart{0};    // ms at the start of a blocking call; 0 = none
    std::string m_url;
    bool m_localInput = false;             // the address itself is a local path
    IoOpenFn m_defaultIoOpen = nullptr;    // the library's own io_open
    std::atomic<bool> m_certificateRefused{false};

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_videoCodecCtx = nullptr;
    AVCodecContext* m_audioCodecCtx = nullptr;
    SwsContext* m_scaler = nullptr;           // video decode thread
    int m_scaleWidth = 0;                     // the source m_scaler was made for
    int m_scaleHeight = 0;
    int m_scaleFormat = -1;
    SwrContext* m_resampler = nullptr;        // audio decode thread
    AVFrame* m_decodedPicture = nullptr;      // video decode thread
    AVFrame* m_decodedAudio = nullptr;        // audio decode thread
    VFrameBytes m_rgbPicture;                 // video decode thread
    size_t m_pictureBytes = 0;                // every picture buffer's size
    uint8_t* m_rgbData[4] = {};
    int m_rgbLinesize[4] = {};
    std::vector<uint8_t> m_pcmChunk;          // audio decode thread
    int m_resampleFormat = -1;                // input of m_resampler
    int m_resampleRate = 0;
    int m_resampleChannels = 0;
    uint64_t m_resampleMask = 0;
    uint64_t m_audioLayoutMask = 0;           // output channel layout; 0 = default order

    std::atomic<int> m_videoStream{-1};
    std::atomic<int> m_audioStream{-1};
    double m_videoTimeBase = 0;
    double m_audioTimeBase = 0;
    std::vector<VFrameSlot> m_videoRing;  // guarded by the video-ring lock
    std::vector<VFrameSlot> m_audioRing;  // guarded by the audio-ring lock
    int m_videoRingSize = 0;
    int m_audioRingSize = 0;
    std::atomic<bool> m_ringsReady{false};
    VFrameBytes m_frameBuffer;            // consumer of GetVideoAt
    VFrameBytes m_audioBuffer;            // consumer of GetAudioAt

    std::atomic<int> m_outputPixelFormat{-1};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_videoIdle{false};
    std::atomic<bool> m_audioIdle{false};
    std::atomic<bool> m_videoEnded{false};
    std::atomic<bool> m_audioEnded{false};
    std::atomic<bool> m_inputEnded{false};
    std::atomic<bool> m_videoDemand{true};
    std::atomic<bool> m_audioDemand{true};
    std::atomic<bool> m_videoExit{false};   // the video thread's own stop
    std::atomic<bool> m_audioExit{false};   // the audio thread's own stop
    std::atomic<int> m_videoQueueLimit{0};  // 0 = no limit
    std::atomic<int> m_audioQueueLimit{0};
    // End of the input reached (end markers queued); each decode thread
    // reports when it has drained its codec behind the marker.
    std::atomic<bool> m_inputAtEnd{false};
    std::atomic<bool> m_videoDrained{false};
    std::atomic<bool> m_audioDrained{false};
    uint64_t m_endWaitStart = 0;            // reader thread
    std::atomic<bool> m_readerDone{false};

    int m_width = 0;
    int m_height = 0;
    int m_frameWidth = 0;
    int m_frameRows = 0;
    int m_frameBits = 24;
    int m_outputFormat = -1;  // the conversion's destination format
    float m_codecAspect = 1.0f;
    float m_streamAspect = 1.0f;
    float m_fps = 0;
    float m_sampleRate = 0;
    int m_channels = 0;
    int m_sampleFormat = -1;
    int64_t m_duration = 0;
    std::atomic<int64_t> m_videoDecoded{0};
    std::atomic<int64_t> m_audioDecoded{0};
    // Time of the picture / chunk put into the ring last (generated timestamps
    // continue from it). Guarded by the stream's ring lock.
    int64_t m_lastVideoTime = 0;
    int64_t m_lastAudioTime = 0;
    bool m_haveLastVideo = false;
    bool m_haveLastAudio = false;
    std::atomic<int64_t> m_lastAudioDuration{0};

    // Clock.
    std::atomic<bool> m_playing{false};
    std::atomic<int64_t> m_videoStart{0};
    std::atomic<int64_t> m_audioStart{0};
    std::atomic<int64_t> m_clockStart{0};   // NowUs at media time 0; 0 = not started
    std::atomic<int64_t> m_pauseTime{0};    // NowUs at Pause; 0 = not paused by it
    std::atomic<int64_t> m_seekTarget{-1};  // -1 = no seek in progress
    std::atomic<int64_t> m_seekTime{0};
    std::atomic<bool> m_seekedBeforePlay{false};
};
