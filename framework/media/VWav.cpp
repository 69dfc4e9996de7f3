#include "framework/media/VWav.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM after its leading format code.
const uint8_t PCM_SUBFORMAT_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool IdIs(const uint8_t* id, const char* lower, const char* upper)
{
    return std::memcmp(id, lower, 4) == 0 || std::memcmp(id, upper, 4) == 0;
}

}  // namespace

VWav::Format VWav::ParseFormat(const uint8_t* chunk, uint32_t size)
{
    Format format;
    if (size < 2)
        return format;
    format.tag = Le16(chunk);
    const bool extensible = format.tag == WAVE_FORMAT_EXTENSIBLE;
    if ((format.tag != WAVE_FORMAT_PCM && !extensible) || size < 16)
        return format;
    // An extensible format plays only with its channel mask and a PCM
    // sub-format; float or compressed samples would play as noise.
    if (extensible && (size < 40 || Le16(chunk + 24) != WAVE_FORMAT_PCM ||
                       std::memcmp(chunk + 26, PCM_SUBFORMAT_TAIL, sizeof PCM_SUBFORMAT_TAIL) != 0))
        return format;
    format.channels = Le16(chunk + 2);
    format.sampleRate = Le32(chunk + 4);
    format.bits = Le16(chunk + 14);
    format.channelMask = extensible ? Le32(chunk + 20) : 0;
    // The stored frame size and byte rate are not trusted (0 would divide by
    // zero, a wrong one would cut blocks off sample frames): both follow from
    // channels, bits and rate, and a format where they come out 0 is none, as
    // is one faster than any that plays.
    const uint32_t blockAlign = format.channels * ((format.bits + 7u) / 8u);
    const uint64_t byteRate = uint64_t{blockAlign} * format.sampleRate;
    if (blockAlign == 0 || blockAlign > 0xFFFF || byteRate == 0 || byteRate > 0xFFFFFFFFu ||
        format.sampleRate > MAX_SAMPLE_RATE)
        return Format{format.tag};
    format.blockAlign = static_cast<uint16_t>(blockAlign);
    format.byteRate = static_cast<uint32_t>(byteRate);
    return format;
}

bool VWav::Open(const char* path)
{
    Close();
    if (!path)
        return false;
    m_file = std::fopen(path, "rb");
    if (!m_file)
        return false;
    Format format;
    uint32_t dataSize = 0;
    if (!FindData(&format, &dataSize)) {
        Close();
        return false;
    }
    const long offset = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    const long end = std::ftell(m_file);
    if (offset < 0 || end < offset || offset > 0xFFFFFFFFL || std::fseek(m_file, offset, SEEK_SET) != 0) {
        Close();
        return false;
    }
    m_channels = format.channels;
    m_bits_per_sample = format.bits;
    m_sample_rate = format.sampleRate;
    m_byte_rate = format.byteRate;
    m_block_align = format.blockAlign;
    m_channel_mask = format.channelMask;
    m_format_tag = format.tag;
    // A data size past the end of the file would make ReadAll allocate for
    // bytes that are not there.
    m_data_size = static_cast<uint32_t>(std::min<long>(dataSize, end - offset));
    m_data_offset = static_cast<uint32_t>(offset);
    return true;
}

bool VWav::FindData(Format* format, uint32_t* dataSize)
{
    uint8_t header[12];
    if (std::fread(header, 1, 12, m_file) != 12 || !IdIs(header, "riff", "RIFF") ||
        !IdIs(header + 8, "wave", "WAVE"))
        return false;
    for (;;) {
        uint8_t chunk[8];
        if (std::fread(chunk, 1, 8, m_file) != 8)
            return false;
        const uint32_t size = Le32(chunk + 4);
        if (IdIs(chunk, "data", "DATA")) {
            *dataSize = size;
            return true;
        }
        if (IdIs(chunk, "fmt ", "FMT ") && size <= MAX_FMT_BYTES) {
            uint8_t bytes[MAX_FMT_BYTES];
            if (std::fread(bytes, 1, size, m_file) == size)
                *format = ParseFormat(bytes, size);
        } else if (std::fseek(m_file, static_cast<long>(size), SEEK_CUR) != 0) {
            return false;
        }
        if (size % 2 != 0 && std::fseek(m_file, 1, SEEK_CUR) != 0)
            return false;
    }
}

uint32_t VWav::DataLeft()
{
    if (!m_file)
        return 0;
    const long position = std::ftell(m_file);
    const long end = static_cast<long>(m_data_offset) + m_data_size;
    return position < m_data_offset || position >= end ? 0 : static_cast<uint32_t>(end - position);
}

int VWav::Read(void* buffer, unsigned len)
{
    // Chunks after the data (LIST, id3) are not samples.
    const size_t wanted = std::min<size_t>({len, DataLeft(), 0x7FFFFFFF});
    if (!buffer || wanted == 0)
        return 0;
    return static_cast<int>(std::fread(buffer, 1, wanted, m_file));
}

uint8_t* VWav::ReadAll(int* size)
{
    if (!m_file || !size || *size <= 0)
        return nullptr;
    const uint32_t wanted = std::min<uint32_t>(static_cast<uint32_t>(*size), DataLeft());
    uint8_t* data = new (std::nothrow) uint8_t[wanted ? wanted : 1];
    if (!data)
        return nullptr;
    *size = Read(data, wanted);
    return data;
}

void VWav::Rewind()
{
    if (m_file)
        std::fseek(m_file, static_cast<long>(m_data_offset), SEEK_SET);
}
