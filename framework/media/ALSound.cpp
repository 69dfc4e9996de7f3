/*
 * Decodes a whole sound file into memory, copies it into one OpenAL buffer and attaches that
 * buffer to the source. Open removes the former buffer first, so a failed Open leaves no old sound
 * to play. The source must exist before Open, which makes none itself. The samples are held in
 * memory only until OpenAL has its copy.
 */
#include "framework/media/ALSound.h"

#include <algorithm>
#include <vector>

#include "base/VSystem.h"
#include "framework/media/VMp3.h"
#include "framework/media/VWav.h"

namespace {

// All of a decoder's samples: a WAVE file's data chunk in one read, an MP3
// chunk by chunk until it ends.
bool ReadSamples(VAudio& decoder, std::vector<uint8_t>* samples)
{
    const int preferred = decoder.GetPreferredBufferSize();
    if (preferred == 0) {
        // The size is capped at the largest int, because ReadAll takes an int, and is tested again
        // after the call.
        int size = static_cast<int>(std::min<uint32_t>(decoder.GetDataSize(), 0x7FFFFFFF));
        std::unique_ptr<uint8_t[]> data(decoder.ReadAll(&size));
        if (!data || size <= 0)
            return false;
        samples->assign(data.get(), data.get() + size);
        return true;
    }
    std::vector<uint8_t> chunk(static_cast<size_t>(preferred));
    int n = 0;
    // A result of 0 or less ends the loop; whatever was read before it still counts as success.
    while ((n = decoder.Read(chunk.data(), static_cast<unsigned>(chunk.size()))) > 0)
        samples->insert(samples->end(), chunk.data(), chunk.data() + n);
    return !samples->empty();
}

}  // namespace

// Runs before the ALObj destructor, so the source still exists and can let go of the buffer before
// it is deleted.
ALSound::~ALSound()
{
    if (m_buffer) {
        StopSource();
        SetBuffer(0);
        alDeleteBuffers(1, &m_buffer);
    }
}

std::unique_ptr<VAudio> ALSound::DecoderFor(const char* path)
{
    if (VSystem::ToLowerCopy(VSystem::FileExtension(path)) == "wav")
        return std::make_unique<VWav>();
    return std::make_unique<VMp3>();
}

bool ALSound::DropBuffer()
{
    if (!m_buffer)
        return true;
    StopSource();
    // Attached, the buffer could not be deleted and no second file would open.
    SetBuffer(0);
    // Clears an older error, so that StoreError reports on the deletion alone.
    alGetError();
    alDeleteBuffers(1, &m_buffer);
    // On failure m_buffer keeps its name, and the next Open or the destructor tries again.
    if (!StoreError())
        return false;
    m_buffer = 0;
    return true;
}

bool ALSound::Open(const char* path)
{
    if (!DropBuffer() || !path || !m_source)
        return false;
    std::unique_ptr<VAudio> decoder = DecoderFor(path);
    if (!decoder->Open(path))
        return false;
    const ALenum format = GetWaveFormat(decoder->GetFormatTag(), decoder->GetChannels(),
                                        decoder->GetBitsPerSample(), decoder->GetChannelMask());
    std::vector<uint8_t> samples;
    // The format is tested first, so a file OpenAL cannot take is not decoded at all. The size
    // limit keeps the cast to ALsizei below from overflowing.
    if (format == 0 || !ReadSamples(*decoder, &samples) || samples.size() > 0x7FFFFFFF)
        return false;
    alGetError();
    alGenBuffers(1, &m_buffer);
    if (!StoreError()) {
        m_buffer = 0;
        return false;
    }
    alBufferData(m_buffer, format, samples.data(), static_cast<ALsizei>(samples.size()),
                 static_cast<ALsizei>(decoder->GetSampleRate()));
    if (StoreError() && SetBuffer(m_buffer) == AL_NO_ERROR)
        return true;
    const int error = m_last_error;
    alDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
    m_last_error = error;
    return false;
}
