/*
 * Decodes an MPEG audio file with libmad into 16-bit little-endian PCM and hands it out in chunks.
 * Refill feeds file bytes to libmad, DecodeFrame turns one frame at a time into samples in
 * m_block, and Fill gathers finished blocks in m_output. Decoding runs one chunk ahead: Open and
 * Rewind prepare the first chunk, Read copies it out and prepares the next. Samples beyond a full
 * block stay in m_block behind m_cursor, so a frame may straddle two blocks or two chunks.
 */
#include "framework/media/VMp3.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t ID3V2_HEADER = 10;
constexpr uint8_t ID3V2_FOOTER_FLAG = 0x10;

void PutLe16(uint8_t* p, int16_t sample)
{
    const uint16_t u = static_cast<uint16_t>(sample);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}

}  // namespace

VMp3::VMp3()
{
    m_bits_per_sample = 16;
    m_format_tag = 1;
    m_channel_mask = 3;
    m_data_offset = 0;
    mad_stream_init(&m_stream);
    mad_frame_init(&m_frame);
    mad_synth_init(&m_synth);
    mad_timer_reset(&m_timer);
}

VMp3::~VMp3()
{
    mad_synth_finish(&m_synth);
    mad_frame_finish(&m_frame);
    mad_stream_finish(&m_stream);
}

void VMp3::ResetStream()
{
    // A new file must not be decoded on from the input left by the last one.
    mad_stream_finish(&m_stream);
    // A fresh stream has no buffer, which makes the next DecodeFrame read from the file before it
    // decodes.
    mad_stream_init(&m_stream);
    m_cursor = m_block;
}

bool VMp3::Open(const char* path)
{
    Close();
    mad_timer_reset(&m_timer);
    std::memset(m_output, 0, BLOCK_BYTES);
    if (!path)
        return false;
    m_file = std::fopen(path, "rb");
    if (!m_file)
        return false;
    ResetStream();
    SkipId3v2();
    m_bits_per_sample = 16;
    m_format_tag = 1;
    m_channel_mask = 3;
    // Must come before the format fields below, which are taken from the header of a decoded
    // frame. If nothing decodes, Open still succeeds and Read gives 0.
    m_has_data = Fill();
    m_channels = m_frame.header.mode == MAD_MODE_SINGLE_CHANNEL ? 1 : 2;
    m_sample_rate = m_frame.header.samplerate;
    m_block_align = static_cast<uint16_t>(m_channels * 2);
    m_byte_rate = m_block_align * m_sample_rate;
    return true;
}

// Gives the whole tag length, or 0 for no tag. Each size byte carries 7 bits: 00 00 02 01 is 2 *
// 128 + 1 = 257, so 267 with the header and 277 with a footer.
uint32_t VMp3::Id3v2Size(const uint8_t* header, size_t size)
{
    if (size < ID3V2_HEADER || std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xFF ||
        header[4] == 0xFF)
        return 0;
    uint32_t body = 0;
    for (int i = 6; i < 10; ++i) {
        if (header[i] & 0x80)
            return 0;  // not a synchsafe size: no tag
        body = body << 7 | header[i];
    }
    const uint32_t footer = (header[5] & ID3V2_FOOTER_FLAG) ? ID3V2_HEADER : 0;
    return static_cast<uint32_t>(ID3V2_HEADER) + body + footer;
}

void VMp3::SkipId3v2()
{
    uint8_t header[ID3V2_HEADER];
    const size_t got = std::fread(header, 1, sizeof header, m_file);
    m_data_offset = Id3v2Size(header, got);
    // Without a tag the offset is 0, which takes back the header bytes just read.
    std::fseek(m_file, static_cast<long>(m_data_offset), SEEK_SET);
}

bool VMp3::Refill()
{
    size_t kept = 0;
    // The undecoded rest moves to the front so that a frame cut off by the buffer's end continues
    // with the new bytes.
    if (m_stream.buffer && m_stream.next_frame) {
        kept = static_cast<size_t>(m_stream.bufend - m_stream.next_frame);
        std::memmove(m_input, m_stream.next_frame, kept);
    }
    const size_t got = kept < INPUT_BYTES ? std::fread(m_input + kept, 1, INPUT_BYTES - kept, m_file) : 0;
    if (got == 0)
        return false;
    size_t total = kept + got;
    if (std::feof(m_file)) {
        // libmad reads past the last frame: it needs zero guard bytes there.
        std::memset(m_input + total, 0, MAD_BUFFER_GUARD);
        total += MAD_BUFFER_GUARD;
        m_guard_end = m_input + total;
    }
    mad_stream_buffer(&m_stream, m_input, total);
    m_stream.error = MAD_ERROR_NONE;
    return true;
}

VMp3::Decoded VMp3::DecodeFrame(uint8_t* slot)
{
    for (;;) {
        if ((!m_stream.buffer || m_stream.error == MAD_ERROR_BUFLEN) && !Refill())
            return Decoded::END;
        if (mad_frame_decode(&m_frame, &m_stream) == 0)
            break;
        // Recoverable errors, such as lost sync, go round again with the next data; BUFLEN goes
        // round to Refill.
        if (!MAD_RECOVERABLE(m_stream.error) && m_stream.error != MAD_ERROR_BUFLEN)
            return Decoded::END;
    }
    mad_timer_add(&m_timer, m_frame.header.duration);
    mad_synth_frame(&m_synth, &m_frame);
    const bool stereo = m_frame.header.mode != MAD_MODE_SINGLE_CHANNEL;
    Decoded result = Decoded::FRAME;
    for (unsigned i = 0; i < m_synth.pcm.length; ++i) {
        PutLe16(m_cursor, Dither(m_synth.pcm.samples[0][i], &m_dither_state));
        m_cursor += 2;
        if (stereo) {
            PutLe16(m_cursor, Dither(m_synth.pcm.samples[1][i], &m_dither_state));
            m_cursor += 2;
        }
        // Only one block may fill up per frame, since a second would overwrite the same slot.
        // BLOCK_BYTES must therefore hold at least a frame's PCM, up to 1152 * 4 = 4608 bytes in
        // stereo.
        if (m_cursor >= m_block_end) {
            std::memcpy(slot, m_block, BLOCK_BYTES);
            m_cursor = m_block;
            result = Decoded::BLOCK;
        }
    }
    return result;
}

bool VMp3::Fill()
{
    m_output_size = 0;
    for (unsigned block = 0; block < BLOCKS_PER_CHUNK; ++block) {
        uint8_t* slot = m_output + block * BLOCK_BYTES;
        Decoded decoded;
        while ((decoded = DecodeFrame(slot)) == Decoded::FRAME) {
        }
        if (decoded == Decoded::END) {
            // The end of the file: what the block holds is the short last
            // chunk's tail (whole sample frames, as they are written).
            const size_t tail = static_cast<size_t>(m_cursor - m_block);
            std::memcpy(slot, m_block, tail);
            m_cursor = m_block;
            m_output_size = static_cast<unsigned>(block * BLOCK_BYTES + tail);
            return m_output_size > 0;
        }
    }
    m_output_size = CHUNK_BYTES;
    return true;
}

// Rounds to 16 bits by adding half a step (4096 of 8192) and dropping 13 bits. The noise is the
// new random value minus the previous one, so each call takes back what the last one added.
// Clamping keeps full scale in range: 0x0FFFFFFF gives 32767, -0x10000000 gives -32768.
int16_t VMp3::Dither(mad_fixed_t sample, uint32_t* state)
{
    int64_t x = static_cast<int64_t>(sample) + 4096;
    const uint32_t s = *state;
    const uint32_t r = s * 1664525u + 1013904223u;
    x += static_cast<int64_t>(r & 0x1FFF) - static_cast<int64_t>(s & 0x1FFF);
    *state = r;
    if (x >= 0x10000000)
        x = 0x0FFFFFFF;
    else if (x < -0x10000000)
        x = -0x10000000;
    return static_cast<int16_t>((x & ~int64_t{0x1FFF}) >> 13);
}

int VMp3::Read(void* buffer, unsigned len)
{
    // A whole chunk of room is required even when the last chunk turns out shorter.
    if (!m_file || !m_has_data || !buffer || len < CHUNK_BYTES)
        return 0;
    const unsigned size = m_output_size;
    std::memcpy(buffer, m_output, size);
    m_has_data = Fill();
    return static_cast<int>(size);
}

// Returns a single chunk, which the caller frees with delete[], also when *size is 0 at the end.
uint8_t* VMp3::ReadAll(int* size)
{
    if (!m_file || !size)
        return nullptr;
    uint8_t* data = new (std::nothrow) uint8_t[CHUNK_BYTES];
    if (!data)
        return nullptr;
    *size = Read(data, CHUNK_BYTES);
    return data;
}

void VMp3::Rewind()
{
    if (!m_file)
        return;
    // Input decoded from the old position would play before the start.
    ResetStream();
    std::fseek(m_file, static_cast<long>(m_data_offset), SEEK_SET);
    m_has_data = Fill();
}

int VMp3::GetPreferredBufferSize()
{
    return CHUNK_BYTES;
}
