#pragma once
// The base of the sound-file decoders behind the OpenAL sound objects: opens a
// file, reports its sample format and hands out PCM bytes. VWav reads RIFF
// WAVE files, VMp3 decodes MP3 with libmad.
//
// One owner thread at a time (an ALStream's thread once it plays). No lock.

#include <cstdint>
#include <cstdio>

class VAudio {
public:
    // The highest sample rate a file may claim; a format above it is none.
    // OpenAL plays nothing faster, and the rate sizes the stream's blocks.
    static constexpr uint32_t MAX_SAMPLE_RATE = 384000;

    VAudio() = default;
    virtual ~VAudio();
    VAudio(const VAudio&) = delete;
    VAudio& operator=(const VAudio&) = delete;

    virtual bool Open(const char* path);
    // Up to len bytes of samples into buffer; the count read, 0 at the end.
    virtual int Read(void* buffer, unsigned len);
    // A new array of the bytes from the current position (at most *size of
    // them for a WAVE file); *size becomes the count read. Null without a
    // file or when the array cannot be had.
    virtual uint8_t* ReadAll(int* size);
    // Back to the first sample.
    virtual void Rewind();
    // Closes an open file and clears every field.
    virtual void Close();
    // The read size the decoder wants; 0 = any.
    virtual int GetPreferredBufferSize();

    uint16_t GetChannels() const { return m_channels; }
    uint16_t GetBitsPerSample() const { return m_bits_per_sample; }
    uint32_t GetSampleRate() const { return m_sample_rate; }
    uint32_t GetDataSize() const { return m_data_size; }
    uint32_t GetByteRate() const { return m_byte_rate; }
    uint16_t GetBlockAlign() const { return m_block_align; }
    uint32_t GetChannelMask() const { return m_channel_mask; }
    uint32_t GetDataOffset() const { return m_data_offset; }
    uint16_t GetFormatTag() const { return m_format_tag; }

protected:
    FILE* m_file = nullptr;
    uint16_t m_channels = 0;
    uint16_t m_bits_per_sample = 0;
    uint32_t m_sample_rate = 0;
    uint32_t m_data_size = 0;
    uint32_t m_byte_rate = 0;
    uint16_t m_block_align = 0;
    uint32_t m_channel_mask = 0;
    uint32_t m_data_offset = 0;
    uint16_t m_format_tag = 0;
};
