#pragma once
// One OpenAL source with an optional array of OpenAL buffers; keeps the
// OpenAL error of its last call. The base of the sound objects (ALSound,
// ALStream) and the second base of the video texture, whose audio track plays
// through it. The client opens no OpenAL device or context itself: the
// objects work on whatever context is current, and an object without a
// source and buffers makes no OpenAL call.
//
// Threads: the owner's; a subclass's worker may call the source and buffer
// operations while the owner calls only Play, Stop, Pause and the property
// setters (OpenAL serialises calls on one context). m_last_error is an atomic
// for that reason. No lock.

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <memory>

class ALObj {
public:
    ALObj();
    virtual ~ALObj();
    ALObj(const ALObj&) = delete;
    ALObj& operator=(const ALObj&) = delete;

    virtual bool Play();
    virtual bool Stop();
    virtual bool Pause();
    virtual bool IsPlaying();
    virtual void SetSecOffset(float seconds);
    virtual float GetSecOffset();
    virtual void SetSampleOffset(int samples);
    virtual int GetSampleOffset();
    virtual void SetLooping(bool looping);
    virtual bool IsLooping();
    // Stops the source, deletes the buffers and the source.
    virtual void Release();
    virtual bool Open(const char* path);

    // The source-level forms, which subclasses' overrides above do not reach.
    bool PlaySource();
    bool StopSource();
    bool PauseSource();
    bool IsSourcePlaying();
    // AL_PLAYING, AL_PAUSED, AL_STOPPED or AL_INITIAL; 0 without a source.
    ALint GetSourceState();

    // Makes the source unless there is one.
    bool GenSource();
    ALuint GetSource() const { return m_source; }
    // Replaces the buffer array by n new buffers (the old ones are deleted).
    bool GenBuffers(unsigned n);
    // Deletes the array's buffers; the array stays. True without one.
    bool DeleteBuffers();
    const ALuint* GetBuffers() const { return m_buffers.get(); }
    ALuint GetBufferName(unsigned index) const;
    unsigned GetBufferCount() const { return m_buffer_count; }
    bool QueueBuffers(const ALuint* names, int n);
    // n at most the array's count.
    bool UnqueueBuffers(ALuint* names, int n);
    int GetQueuedCount();
    int GetProcessedCount();
    // Fills a buffer; false without a buffer array, data or size.
    bool BufferData(ALuint buffer, ALenum format, ALsizei frequency, const void* data, ALsizei size);
    bool BufferDataAuto(ALuint buffer, int channels, int sampleType, ALsizei frequency,
                        const void* data, ALsizei size);
    int GetLastError() const { return m_last_error; }

    // Source properties: setters give the OpenAL error, getters the value.
    int SetPosition(float x, float y, float z);
    void GetPosition(float* x, float* y, float* z);
    int SetVelocity(float x, float y, float z);
    void GetVelocity(float* x, float* y, float* z);
    int SetDirection(float x, float y, float z);
    void GetDirection(float* x, float* y, float* z);
    int SetGain(float value);
    float GetGain();
    int SetMinGain(float value);
    float GetMinGain();
    int SetMaxGain(float value);
    float GetMaxGain();
    int SetReferenceDistance(float value);
    float GetReferenceDistance();
    int SetRolloffFactor(float value);
    float GetRolloffFactor();
    int SetMaxDistance(float value);
    float GetMaxDistance();
    int SetConeOuterGain(float value);
    float GetConeOuterGain();
    int SetConeInnerAngle(int value);
    int GetConeInnerAngle();
    int SetConeOuterAngle(int value);
    int GetConeOuterAngle();
    int SetSourceRelative(bool relative);
    bool IsSourceRelative();
    int SetBuffer(ALuint buffer);
    ALuint GetBuffer();
    // Only values above 0; stores no error.
    void SetPitch(float pitch);
    float GetPitch();

    // The OpenAL format for a channel count and sample type (0 u8, 1 s16,
    // 2 s32, 3 float); 0 when the implementation has none.
    static ALenum GetFormat(int channels, int sampleType);
    // The OpenAL format of a WAVE file's format fields; 0 when none fits.
    static ALenum GetWaveFormat(int formatTag, int channels, int bits, unsigned channelMask);
    // The name GetFormat looks up, or null.
    static const char* FormatName(int channels, int sampleType);
    static const char* WaveFormatName(int formatTag, int channels, int bits, unsigned channelMask);

protected:
    // Reads and keeps the OpenAL error; true when there was none.
    bool StoreError();

    std::unique_ptr<ALuint[]> m_buffers;
    unsigned m_buffer_count = 0;
    ALuint m_source = 0;
    std::atomic<int> m_last_error{0};

private:
    int SetFloat(ALenum param, float value);
    float GetFloat(ALenum param);
    int SetInt(ALenum param, int value);
    int GetInt(ALenum param);
    int SetVector(ALenum param, float x, float y, float z);
    void GetVector(ALenum param, float* x, float* y, float* z);
    static ALenum LookUp(const char* name);
};
