#pragma once
// An MP3 file decoded by libmad into dithered 16-bit PCM, handed out in
// chunks of four 8192-byte blocks. An ID3v2 tag before the first frame is
// skipped (a picture in it could pass for frames); the last chunk of the file
// is handed out short, in whole sample frames.
//
// One owner thread at a time. No lock.

#include <mad.h>

#include "framework/media/VAudio.h"

class VMp3 : public VAudio {
public:
    static constexpr unsigned BLOCK_BYTES = 8192;
    static constexpr unsigned BLOCKS_PER_CHUNK = 4;
    static constexpr unsigned CHUNK_BYTES = BLOCK_BYTES * BLOCKS_PER_CHUNK;
    static constexpr unsigned INPUT_BYTES = 40960;

    VMp3();
    ~VMp3() override;

    bool Open(const char* path) override;
    // One chunk (CHUNK_BYTES, the last one shorter); 0 when len is below
    // CHUNK_BYTES or the data has ended.
    int Read(void* buffer, unsigned len) override;
    // A new array with one chunk; *size becomes its length.
    uint8_t* ReadAll(int* size) override;
    void Rewind() override;
    int GetPreferredBufferSize() override;

    // Libmad's 28-bit fixed-point sample to 16 bits, with rounding, a
    // triangular dither driven by *state, and clipping.
    static int16_t Dither(mad_fixed_t sample, uint32_t* state);
    // The bytes an ID3v2 tag takes at the start of a file (header, body and
    // footer), 0 when the bytes start no tag.
    static uint32_t Id3v2Size(const uint8_t* header, size_t size);

private:
    enum class Decoded { FRAME, BLOCK, END };
    bool Fill();
    Decoded DecodeFrame(uint8_t* slot);
    bool Refill();
    void SkipId3v2();
    void ResetStream();

    uint32_t m_reserved = 0;
    mad_stream m_stream;
    mad_frame m_frame;
    mad_synth m_synth;
    mad_timer_t m_timer;
    uint32_t m_dither_state = 0xA8B9FF7E;
    uint8_t m_input[INPUT_BYTES + MAD_BUFFER_GUARD];
    uint8_t m_block[BLOCK_BYTES];
    uint8_t m_output[CHUNK_BYTES];
    bool m_has_data = false;
    unsigned m_output_size = 0;  // bytes of m_output to hand out
    uint8_t* m_cursor = m_block;
    uint8_t* m_guard_end = nullptr;
    uint8_t* const m_block_end = m_block + BLOCK_BYTES;
};
