#pragma once
// A textured drawable that shows a media stream: it owns a VMediaDecoder,
// uploads the picture due now into a small ring of textures each time it is
// drawn, and draws that texture as a GLTex. As an ALObj it plays the stream's
// sound through an audio thread of its own (GLVideoAudio.cpp): format choice,
// downmix, prebuffer, the source following pause, resume and seek.
//
// Threads: Open, Play, Pause, Seek, Stop and Abort may run on a worker thread
// (one at a time) while the render thread draws; everything that calls
// OpenGL (Draw, DrawBare, FetchFrame, Release, DeleteTextures,
// SetTextureCount, CreateTextures, destruction) belongs to the render thread.
// m_decoderLock guards m_decoder between the frame fetch (which uploads under
// it) and Stop (which takes the decoder out under it and deletes it outside).
// Flags shared with the audio and render threads are atomics; a hide asked
// by Stop on a worker applies at the next draw.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/VCriticalSection.h"
#include "base/VThread.h"
#include "framework/gl/GLTex.h"
#include "framework/media/ALObj.h"
#include "framework/media/GLPixelFormat.h"
#include "framework/media/VMediaDecoder.h"

class GLVideo : public GLTex, public ALObj {
public:
    // The most ring textures SetTextureCount takes.
    static constexpr int MAX_RING_TEXTURES = 16;

    GLVideo();
    ~GLVideo() override;

    // GLObj / GLTex
    void Release() override;
    void Draw() override;
    void DrawBare();
    bool Open(const char* url) override;
    bool Open(const std::string& url) { return Open(url.c_str(), nullptr); }
    bool Play() override;
    bool Stop() override;
    bool Pause() override;

    // ALObj
    bool IsPlaying() override;
    void SetSecOffset(float seconds) override;
    float GetSecOffset() override { return 0.0f; }
    void SetSampleOffset(int) override {}
    int GetSampleOffset() override { return 0; }

    void SetKeepTextures(bool keep);
    void DeleteTextures();
    // A null or unknown format name probes the input. The stream starts
    // paused; Play starts it.
    bool Open(const std::string& url, const std::string& formatName);
    bool Open(const char* url, const char* formatName);
    // Microseconds of the stream's timestamps; false when nothing was done
    // (no stream, a negative time or one past the duration) or Abort ended
    // it (the sound's new prebuffer is then not waited for).
    bool Seek(int64_t t);
    bool SeekMs(int64_t ms) { return Seek(ms * 1000); }
    int GetVideoWidth() const;
    int GetVideoHeight() const;
    void SetVideoEnabled(bool on) { m_videoEnabled = on; }
    bool IsVideoEnabled() const { return m_videoEnabled; }
    void SetAudioEnabled(bool on) { m_audioEnabled = on; }
    bool IsAudioEnabled() const { return m_audioEnabled; }

    // Settings, read by the next Open.
    void SetUseStreamTimestamps(bool on) { m_generatedTimestamps = !on; }
    bool UsesStreamTimestamps() const { return !m_generatedTimestamps; }
    void SetTimeout(int ms) { if (ms > 0) m_timeoutMs = ms; }
    int GetTimeout() const { return m_timeoutMs; }
    void SetVideoThreads(int n) { if (n > 0) m_videoThreads = n; }
    int GetVideoThreads() const { return m_videoThreads; }
    void SetAudioThreads(int n) { if (n > 0) m_audioThreads = n; }
    int GetAudioThreads() const { return m_audioThreads; }
    // Certificates TLS peers are verified against; "" = the system's store.
    void SetCaFile(const std::string& path) { m_caFile = path; }
    void SetPrebufferTime(float seconds) { if (seconds >= 0) m_prebufferSeconds = seconds; }
    float GetPrebufferTime() const { return m_prebufferSeconds; }
    void SetOutputSize(int width, int height);
    void GetOutputSize(int* width, int* height) const;
    // Read by the next Open; RGBA (GLPixelFormat::Rgba) unless set.
    void SetPixelFormat(const GLPixelFormat* format);
    const GLPixelFormat& GetPixelFormat() const { return m_pixelFormat; }
    void SetFormatCallback(VMediaDecoder::FormatCallback fn, void* user);
    void SetEndCallback(VMediaDecoder::EndCallback fn, void* user);
    // The ring becomes n empty entries; the textures it held are deleted.
    void SetTextureCount(int n);
    int GetTextureCount() const { return static_cast<int>(m_ring.size()); }
    GLuint GetRingTexture(int i) const;

    // Stream queries: 0 (1.0 for the aspects) without a stream.
    int GetFrameRate() const;
    int GetSampleRate() const;
    float GetStreamAspect() const;
    float GetCodecAspect() const;
    int64_t GetDuration() const;
    int64_t GetPosition() const;
    int GetEndState() const;
    // The last Open failed on a TLS certificate that is not trusted.
    bool CertificateRefused();
    // Ends a running or later Open for good (the view that wanted it is gone).
    void Abort();

    bool CreateTextures(int width, int height, const GLPixelFormat& format, bool keep);
    // Bytes of one texel of a decoder pixel format's texture; 0 for a format
    // without pixels in memory (unknown, hardware).
    static int BytesPerTexel(int pixelFormat);
    // Fetches (and uploads) the picture for the next draw ahead of it.
    bool FetchFrame();
    // For tests, any thread: while held, the audio thread queues no sound,
    // so the source runs dry (an underrun on demand).
    void SetAudioRefillHeld(bool held) { m_audioRefillHeld = held; }
    // For tests, any thread: how often the sound started over from the clock
    // after the source ran dry.
    int GetAudioResyncCount() const { return m_audioResyncs; }

    // The audio track's pure parts (GLVideoAudio.cpp).
    struct AudioFormat {
        ALenum format = 0;
        bool downmix = false;  // to stereo
        bool to16 = false;     // 32-bit or float samples to 16-bit
    };
    typedef ALenum (*FormatLookup)(int channels, int sampleType);
    static AudioFormat ChooseAudioFormat(int channels, int sampleFormat, FormatLookup lookup);
    // Downmixes in place to stereo and optionally converts to 16-bit; *size
    // is the byte count in and out.
    static void ConvertAudio(uint8_t* buffer, uint32_t* size, int sampleFormat, int channels, bool to16);
    static void DownmixU8(uint8_t* buffer, uint32_t* size, int channels);
    static void DownmixS16(uint8_t* buffer, uint32_t* size, int channels);
    static void DownmixS32(uint8_t* buffer, uint32_t* size, int channels);
    static void DownmixFloat(uint8_t* buffer, uint32_t* size, int channels);

private:
    enum class AudioEnd { STOP_ASKED, FAILED, SEEK };

    static void AudioThread(VThread* thread, void* user);
    void RunAudio(VThread& thread);
    AudioEnd PlayAudio(VThread& thread, VMediaDecoder& decoder, const AudioFormat& format, unsigned n);
    AudioEnd PrebufferAudio(VThread& thread, VMediaDecoder& decoder, const AudioFormat& format,
                            unsigned n, int64_t* offset, int* filled);
    int64_t PrebufferDue(VMediaDecoder& decoder, int64_t start, int64_t offset, int filled) const;
    AudioEnd RunAudioLoop(VThread& thread, VMediaDecoder& decoder, const AudioFormat& format,
                          int64_t offset);
    bool Refill(VMediaDecoder& decoder, const AudioFormat& format, int processed);
    bool Resync(VMediaDecoder& decoder, const AudioFormat& format, int64_t offset);
    bool BufferChunk(ALuint buffer, const AudioFormat& format, VMediaDecoder& decoder,
                     const uint8_t* chunk, uint32_t size);
    void UnqueueAll(unsigned n);
    // Starts the audio thread and waits for its prebuffer; false on Abort.
    bool StartAudio(VMediaDecoder& decoder);
    void StopAudio();

    bool UpdateFromDecoder();
    bool CreateFrameTexture(const uint8_t* picture);
    void DeleteRingTextures();
    void ApplyPendingHide();
    VMediaDecoder* Decoder() const { return m_decoder.get(); }

    VThread m_audioThread;
    VCriticalSection m_decoderLock;
    std::atomic<bool> m_texturesStale{false};
    std::unique_ptr<VMediaDecoder> m_decoder;  // written under m_decoderLock by the owner
    // The decoder converts to it in the same sws_scale that any format costs.
    GLPixelFormat m_pixelFormat = GLPixelFormat::Rgba();
    int m_frameWidth = 0;
    int m_frameRows = 0;
    int m_frameBits = 24;
    float m_prebufferSeconds = 0.0f;
    std::atomic<bool> m_audioPrebuffered{false};
    std::atomic<bool> m_audioRunning{false};
    bool m_videoEnabled = true;
    bool m_audioEnabled = true;
    bool m_generatedTimestamps = false;
    int m_videoThreads = 0;
    int m_audioThreads = 0;
    int m_timeoutMs = 10000;
    std::string m_caFile;
    bool m_frameFetched = false;
    int m_outputWidth = 0;
    int m_outputHeight = 0;
    int m_currentEntry = -1;      // ring entry shown; -1 none
    std::vector<GLuint> m_ring;   // 0 = not made yet
    int m_ringIndex = 0;
    bool m_keepTextures = false;
    std::atomic<int64_t> m_playTime{0};
    std::atomic<bool> m_seeking{false};
    std::atomic<bool> m_videoPaused{false};
    std::atomic<bool> m_seekRequest{false};
    std::atomic<bool> m_audioRefillHeld{false};
    std::atomic<int> m_audioResyncs{0};
    std::atomic<bool> m_hidePending{false};
    std::atomic<bool> m_aborted{false};
    VMediaDecoder::FormatCallback m_formatCallback = nullptr;
    void* m_formatUser = nullptr;
    VMediaDecoder::EndCallback m_endCallback = nullptr;
    void* m_endUser = nullptr;
    std::vector<uint8_t> m_audioWork;  // audio thread: a chunk being converted
    // A chunk put in the source's queue: its media time and length (us).
    struct QueuedChunk {
        int64_t time = 0;
        int64_t length = 0;
    };
    QueuedChunk m_lastQueued;  // audio thread: the newest chunk in the queue
};
