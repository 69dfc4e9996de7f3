#pragma once
// A whole sound file (WAVE, or MP3 read chunk by chunk to its end) in one
// OpenAL buffer attached to the source. The decoder follows the extension.
//
// Owner thread only. No lock.

#include <memory>

#include "framework/media/ALObj.h"

class VAudio;

class ALSound : public ALObj {
public:
    ALSound() = default;
    ~ALSound() override;

    bool Open(const char* path) override;
    ALuint GetSoundBuffer() const { return m_buffer; }

    // A new decoder for the file's extension: VWav for "wav", VMp3 for the rest.
    static std::unique_ptr<VAudio> DecoderFor(const char* path);

private:
    bool DropBuffer();

    ALuint m_buffer = 0;
};
