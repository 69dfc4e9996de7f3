#pragma once
// A RIFF WAVE file: the fmt chunk's format and the sample bytes of the data
// chunk as stored. The file is untrusted: fields come only from bytes its fmt
// chunk holds, the data ends at the data chunk (clamped to the file), and a
// format whose frame size or byte rate cannot be derived is no format.
//
// One owner thread at a time. No lock.

#include "framework/media/VAudio.h"

class VWav : public VAudio {
public:
    // The longest fmt chunk that is read; longer ones are skipped.
    static constexpr uint32_t MAX_FMT_BYTES = 40;

    bool Open(const char* path) override;
    // Stops at the end of the data chunk.
    int Read(void* buffer, unsigned len) override;
    uint8_t* ReadAll(int* size) override;
    void Rewind() override;

private:
    struct Format {
        uint16_t tag = 0;
        uint16_t channels = 0;
        uint32_t sampleRate = 0;
        uint32_t byteRate = 0;
        uint16_t blockAlign = 0;
        uint16_t bits = 0;
        uint32_t channelMask = 0;
    };
    static Format ParseFormat(const uint8_t* chunk, uint32_t size);
    bool FindData(Format* format, uint32_t* dataSize);
    uint32_t DataLeft();
};
