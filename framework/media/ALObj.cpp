/*
 * Wraps one OpenAL source and the array of buffers it owns, and maps sample and wave descriptions
 * to OpenAL format numbers. The constructor makes the source and GenBuffers the buffers; sound
 * data then goes through BufferData and QueueBuffers to playback, and UnqueueBuffers hands played
 * buffers back for refilling. The usual call empties OpenAL's error slot, acts, and lets
 * StoreError keep the outcome in m_last_error, which the next such call overwrites. Without a
 * source, operations on it do nothing and report failure or zero.
 */
#include "framework/media/ALObj.h"

#include <new>

namespace {

constexpr int WAVE_FORMAT_PCM = 1;
constexpr int WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Rows by channel count (1, 2, 4, 6, 7, 8), columns by sample type. OpenAL
// Soft has no signed 32-bit formats; its multichannel "32" names are float.
struct FormatRow {
    int channels;
    // Indexed by sampleType: 0 is 8-bit, 1 is 16-bit, 2 has no name in any row and 3 is float.
    const char* names[4];
};
const FormatRow FORMATS[] = {
    {1, {"AL_FORMAT_MONO8", "AL_FORMAT_MONO16", nullptr, "AL_FORMAT_MONO_FLOAT32"}},
    {2, {"AL_FORMAT_STEREO8", "AL_FORMAT_STEREO16", nullptr, "AL_FORMAT_STEREO_FLOAT32"}},
    {4, {"AL_FORMAT_QUAD8", "AL_FORMAT_QUAD16", nullptr, "AL_FORMAT_QUAD32"}},
    {6, {"AL_FORMAT_51CHN8", "AL_FORMAT_51CHN16", nullptr, "AL_FORMAT_51CHN32"}},
    {7, {"AL_FORMAT_61CHN8", "AL_FORMAT_61CHN16", nullptr, "AL_FORMAT_61CHN32"}},
    {8, {"AL_FORMAT_71CHN8", "AL_FORMAT_71CHN16", nullptr, "AL_FORMAT_71CHN32"}},
};

// One kind of wave data with its OpenAL names; name8 is null exactly in the rows where only16 is
// true.
struct WaveRow {
    int tag;
    int channels;
    bool only16;    // no 8-bit form
    unsigned mask;  // 0 = any
    const char* name16;
    const char* name8;
};
const WaveRow WAVE_FORMATS[] = {
    {WAVE_FORMAT_PCM, 1, false, 0, "AL_FORMAT_MONO16", "AL_FORMAT_MONO8"},
    {WAVE_FORMAT_PCM, 2, false, 0, "AL_FORMAT_STEREO16", "AL_FORMAT_STEREO8"},
    {WAVE_FORMAT_PCM, 4, true, 0, "AL_FORMAT_QUAD16", nullptr},
    {WAVE_FORMAT_EXTENSIBLE, 1, false, 4, "AL_FORMAT_MONO16", "AL_FORMAT_MONO8"},
    {WAVE_FORMAT_EXTENSIBLE, 2, false, 3, "AL_FORMAT_STEREO16", "AL_FORMAT_STEREO8"},
    {WAVE_FORMAT_EXTENSIBLE, 2, true, 48, "AL_FORMAT_REAR16", nullptr},
    {WAVE_FORMAT_EXTENSIBLE, 4, true, 51, "AL_FORMAT_QUAD16", nullptr},
    {WAVE_FORMAT_EXTENSIBLE, 6, true, 63, "AL_FORMAT_51CHN16", nullptr},
    {WAVE_FORMAT_EXTENSIBLE, 7, true, 319, "AL_FORMAT_61CHN16", nullptr},
    {WAVE_FORMAT_EXTENSIBLE, 8, true, 1599, "AL_FORMAT_71CHN16", nullptr},
};

}  // namespace

// A failure is not reported from here: m_source stays 0, and GenSource can be called again later.
ALObj::ALObj()
{
    GenSource();
}

ALObj::~ALObj()
{
    ALObj::Release();
}

// alGetError returns the pending error and clears it. Callers therefore empty it before they act,
// or an older failure would be blamed on their own call.
bool ALObj::StoreError()
{
    m_last_error = alGetError();
    return m_last_error == AL_NO_ERROR;
}

bool ALObj::GenSource()
{
    // An existing source is kept, so repeated calls neither leak it nor lose its settings.
    if (m_source)
        return true;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (!StoreError())
        return false;
    m_source = source;
    return true;
}

// Replaces the whole buffer set. If the old buffers cannot be deleted, for instance while they are
// queued on the source, they stay in place and the result is false. An n of 0 drops the old set
// and also returns false.
bool ALObj::GenBuffers(unsigned n)
{
    // The old names are deleted here: a caller that forgot would leak them.
    if (!DeleteBuffers())
        return false;
    m_buffers.reset();
    m_buffer_count = 0;
    if (n == 0)
        return false;
    std::unique_ptr<ALuint[]> names(new (std::nothrow) ALuint[n]());
    if (!names)
        return false;
    alGetError();
    alGenBuffers(static_cast<ALsizei>(n), names.get());
    if (!StoreError())
        return false;
    // The array is taken over only once OpenAL has filled it, so a failed call leaves no names and
    // a count of 0.
    m_buffers = std::move(names);
    m_buffer_count = n;
    return true;
}

// OpenAL deletes either all the names or none, so after a failure the array is still right for
// another try. After success the names are 0 while the array and count remain; deleting name 0 is
// legal, so a second call does no harm.
bool ALObj::DeleteBuffers()
{
    if (!m_buffers || m_buffer_count == 0)
        return true;
    alGetError();
    alDeleteBuffers(static_cast<ALsizei>(m_buffer_count), m_buffers.get());
    if (!StoreError())
        return false;
    for (unsigned i = 0; i < m_buffer_count; ++i)
        m_buffers[i] = 0;
    return true;
}

ALuint ALObj::GetBufferName(unsigned index) const
{
    return m_buffers && index < m_buffer_count ? m_buffers[index] : 0;
}

// The source goes on using queued buffers until they are unqueued, and DeleteBuffers fails in the
// meantime.
bool ALObj::QueueBuffers(const ALuint* names, int n)
{
    if (!names || n <= 0 || !m_source)
        return false;
    alGetError();
    alSourceQueueBuffers(m_source, n, names);
    return StoreError();
}

// OpenAL writes the removed names into the array, which needs room for n of them. It releases only
// buffers it has finished with, so asking for more than GetProcessedCount reports fails.
bool ALObj::UnqueueBuffers(ALuint* names, int n)
{
    if (!names || n <= 0 || static_cast<unsigned>(n) > m_buffer_count || !m_source)
        return false;
    alGetError();
    alSourceUnqueueBuffers(m_source, n, names);
    return StoreError();
}

int ALObj::GetQueuedCount()
{
    const int n = GetInt(AL_BUFFERS_QUEUED);
    // GetInt has just stored the result of its own query, so this tests that query; without a
    // source n is 0 already, whatever older error is kept.
    return m_last_error == AL_NO_ERROR ? n : 0;
}

int ALObj::GetProcessedCount()
{
    const int n = GetInt(AL_BUFFERS_PROCESSED);
    return m_last_error == AL_NO_ERROR ? n : 0;
}

// Note the order: alBufferData takes the size before the frequency, this method the frequency
// first. OpenAL copies the samples, so the caller may free data afterwards.
bool ALObj::BufferData(ALuint buffer, ALenum format, ALsizei frequency, const void* data, ALsizei size)
{
    if (!m_buffers || !data || size <= 0)
        return false;
    alGetError();
    alBufferData(buffer, format, data, size, frequency);
    return StoreError();
}

bool ALObj::BufferDataAuto(ALuint buffer, int channels, int sampleType, ALsizei frequency,
                           const void* data, ALsizei size)
{
    // A combination without a format gives 0, which alBufferData rejects, so the caller gets
    // false.
    return BufferData(buffer, GetFormat(channels, sampleType), frequency, data, size);
}

// ---------------------------------------------------------------- source

bool ALObj::Play()
{
    return PlaySource();
}

bool ALObj::Stop()
{
    return StopSource();
}

bool ALObj::Pause()
{
    return PauseSource();
}

bool ALObj::IsPlaying()
{
    return IsSourcePlaying();
}

// Starts a stopped source from the beginning, resumes a paused one and restarts one that is
// already playing.
bool ALObj::PlaySource()
{
    if (!m_source)
        return false;
    alGetError();
    alSourcePlay(m_source);
    return StoreError();
}

bool ALObj::StopSource()
{
    if (!m_source)
        return false;
    alGetError();
    alSourceStop(m_source);
    return StoreError();
}

bool ALObj::PauseSource()
{
    if (!m_source)
        return false;
    alGetError();
    alSourcePause(m_source);
    return StoreError();
}

// Without a source this gives 0, which is none of OpenAL's states, so IsSourcePlaying is then
// false.
ALint ALObj::GetSourceState()
{
    return GetInt(AL_SOURCE_STATE);
}

bool ALObj::IsSourcePlaying()
{
    return GetSourceState() == AL_PLAYING;
}

void ALObj::SetSecOffset(float seconds)
{
    SetFloat(AL_SEC_OFFSET, seconds);
}

float ALObj::GetSecOffset()
{
    return GetFloat(AL_SEC_OFFSET);
}

void ALObj::SetSampleOffset(int samples)
{
    SetInt(AL_SAMPLE_OFFSET, samples);
}

int ALObj::GetSampleOffset()
{
    return GetInt(AL_SAMPLE_OFFSET);
}

void ALObj::SetLooping(bool looping)
{
    SetInt(AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

bool ALObj::IsLooping()
{
    return GetInt(AL_LOOPING) == AL_TRUE;
}

void ALObj::Release()
{
    // Makes a repeated call harmless, such as the destructor's after an explicit Release.
    if (!m_source && !m_buffers)
        return;
    if (m_source) {
        alGetError();
        // The stop has to come first, as OpenAL refuses to change AL_BUFFER on a playing or paused
        // source.
        alSourceStop(m_source);
        // Buffers still attached to the source could not be deleted.
        alSourcei(m_source, AL_BUFFER, 0);
        StoreError();
    }
    // The result is not checked: the array is dropped either way, and with it the names.
    DeleteBuffers();
    m_buffers.reset();
    m_buffer_count = 0;
    if (m_source) {
        alDeleteSources(1, &m_source);
        StoreError();
        m_source = 0;
    }
}

// Opens nothing: the argument is ignored and the answer is always false.
bool ALObj::Open(const char*)
{
    return false;
}

// ---------------------------------------------------------------- properties

int ALObj::SetFloat(ALenum param, float value)
{
    // No OpenAL call is made here, so m_last_error keeps its earlier value; the returned code
    // alone tells of the missing source.
    if (!m_source)
        return AL_INVALID_NAME;
    alGetError();
    alSourcef(m_source, param, value);
    StoreError();
    return m_last_error;
}

// A result of 0 can be the real value or a failed query; with a source present, m_last_error tells
// them apart.
float ALObj::GetFloat(ALenum param)
{
    if (!m_source)
        return 0.0f;
    float value = 0.0f;
    alGetError();
    alGetSourcef(m_source, param, &value);
    StoreError();
    return value;
}

int ALObj::SetInt(ALenum param, int value)
{
    if (!m_source)
        return AL_INVALID_NAME;
    alGetError();
    alSourcei(m_source, param, value);
    StoreError();
    return m_last_error;
}

int ALObj::GetInt(ALenum param)
{
    if (!m_source)
        return 0;
    ALint value = 0;
    alGetError();
    alGetSourcei(m_source, param, &value);
    StoreError();
    return value;
}

int ALObj::SetVector(ALenum param, float x, float y, float z)
{
    if (!m_source)
        return AL_INVALID_NAME;
    alGetError();
    alSource3f(m_source, param, x, y, z);
    StoreError();
    return m_last_error;
}

void ALObj::GetVector(ALenum param, float* x, float* y, float* z)
{
    // Starting from zeros gives the caller defined values even without a source. Each output
    // pointer may be null if that component is not wanted.
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (m_source) {
        alGetError();
        alGetSource3f(m_source, param, &v[0], &v[1], &v[2]);
        StoreError();
    }
    if (x)
        *x = v[0];
    if (y)
        *y = v[1];
    if (z)
        *z = v[2];
}

// The setters from here on return an OpenAL error code, AL_NO_ERROR on success; the getters fall
// back to zero or false without a source.
int ALObj::SetPosition(float x, float y, float z) { return SetVector(AL_POSITION, x, y, z); }
void ALObj::GetPosition(float* x, float* y, float* z) { GetVector(AL_POSITION, x, y, z); }
int ALObj::SetVelocity(float x, float y, float z) { return SetVector(AL_VELOCITY, x, y, z); }
void ALObj::GetVelocity(float* x, float* y, float* z) { GetVector(AL_VELOCITY, x, y, z); }
int ALObj::SetDirection(float x, float y, float z) { return SetVector(AL_DIRECTION, x, y, z); }
void ALObj::GetDirection(float* x, float* y, float* z) { GetVector(AL_DIRECTION, x, y, z); }
int ALObj::SetGain(float value) { return SetFloat(AL_GAIN, value); }
float ALObj::GetGain() { return GetFloat(AL_GAIN); }
int ALObj::SetMinGain(float value) { return SetFloat(AL_MIN_GAIN, value); }
float ALObj::GetMinGain() { return GetFloat(AL_MIN_GAIN); }
int ALObj::SetMaxGain(float value) { return SetFloat(AL_MAX_GAIN, value); }
float ALObj::GetMaxGain() { return GetFloat(AL_MAX_GAIN); }
int ALObj::SetReferenceDistance(float value) { return SetFloat(AL_REFERENCE_DISTANCE, value); }
float ALObj::GetReferenceDistance() { return GetFloat(AL_REFERENCE_DISTANCE); }
int ALObj::SetRolloffFactor(float value) { return SetFloat(AL_ROLLOFF_FACTOR, value); }
float ALObj::GetRolloffFactor() { return GetFloat(AL_ROLLOFF_FACTOR); }
int ALObj::SetMaxDistance(float value) { return SetFloat(AL_MAX_DISTANCE, value); }
float ALObj::GetMaxDistance() { return GetFloat(AL_MAX_DISTANCE); }
int ALObj::SetConeOuterGain(float value) { return SetFloat(AL_CONE_OUTER_GAIN, value); }
float ALObj::GetConeOuterGain() { return GetFloat(AL_CONE_OUTER_GAIN); }
int ALObj::SetConeInnerAngle(int value) { return SetInt(AL_CONE_INNER_ANGLE, value); }
int ALObj::GetConeInnerAngle() { return GetInt(AL_CONE_INNER_ANGLE); }
int ALObj::SetConeOuterAngle(int value) { return SetInt(AL_CONE_OUTER_ANGLE, value); }
int ALObj::GetConeOuterAngle() { return GetInt(AL_CONE_OUTER_ANGLE); }
int ALObj::SetSourceRelative(bool relative) { return SetInt(AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE); }
bool ALObj::IsSourceRelative() { return GetInt(AL_SOURCE_RELATIVE) == AL_TRUE; }
// Name 0 detaches the current buffer and empties the queue, which OpenAL allows only while the
// source is not playing or paused.
int ALObj::SetBuffer(ALuint buffer) { return SetInt(AL_BUFFER, static_cast<int>(buffer)); }
ALuint ALObj::GetBuffer() { return static_cast<ALuint>(GetInt(AL_BUFFER)); }

void ALObj::SetPitch(float pitch)
{
    // AL_PITCH accepts only positive values, so others are ignored and the old pitch stays.
    // m_last_error is not updated here.
    if (m_source && pitch > 0.0f)
        alSourcef(m_source, AL_PITCH, pitch);
}

float ALObj::GetPitch()
{
    float pitch = 0.0f;
    if (m_source)
        alGetSourcef(m_source, AL_PITCH, &pitch);
    return pitch;
}

// ---------------------------------------------------------------- formats

ALenum ALObj::LookUp(const char* name)
{
    if (!name)
        return 0;
    // An error left by an earlier call must not be taken for the lookup's.
    alGetError();
    // Only the running OpenAL implementation knows which extension names it supports, so a
    // multichannel name can give a number on one system and 0 on another.
    const ALenum value = alGetEnumValue(name);
    return alGetError() == AL_NO_ERROR ? value : 0;
}

// 6 channels with sampleType 1 give AL_FORMAT_51CHN16. Null stands for a type outside 0 to 3, an
// unlisted channel count such as 3, and sampleType 2.
const char* ALObj::FormatName(int channels, int sampleType)
{
    if (sampleType < 0 || sampleType > 3)
        return nullptr;
    for (const FormatRow& row : FORMATS)
        if (row.channels == channels)
            return row.names[sampleType];
    return nullptr;
}

ALenum ALObj::GetFormat(int channels, int sampleType)
{
    return LookUp(FormatName(channels, sampleType));
}

const char* ALObj::WaveFormatName(int formatTag, int channels, int bits, unsigned channelMask)
{
    // Other depths (24-bit, 32-bit) would play as noise under an 8-bit name.
    if (bits != 8 && bits != 16)
        return nullptr;
    for (const WaveRow& row : WAVE_FORMATS) {
        // A row with mask 0 takes any mask, the others need an exact match. An extensible
        // 2-channel 16-bit wave with mask 48 passes over the row with mask 3 and gets
        // AL_FORMAT_REAR16; with mask 0 it matches no row and gets null.
        if (row.tag != formatTag || row.channels != channels || (row.mask && row.mask != channelMask))
            continue;
        if (bits == 16)
            return row.name16;
        // An 8-bit request that meets a 16-bit-only row goes on searching instead of returning the
        // 16-bit name, which would misread the samples.
        if (!row.only16)
            return row.name8;
    }
    return nullptr;
}

// The result is 0 both when no row fits and when OpenAL does not know the name, so callers need a
// single check.
ALenum ALObj::GetWaveFormat(int formatTag, int channels, int bits, unsigned channelMask)
{
    return LookUp(WaveFormatName(formatTag, channels, bits, channelMask));
}
