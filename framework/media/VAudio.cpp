/*
 * Supplies the fallback behaviour of a sound decoder: opening fails and reads yield nothing, while
 * Close releases the file and zeroes the format fields.
 */
#include "framework/media/VAudio.h"

VAudio::~VAudio()
{
    VAudio::Close();
}

bool VAudio::Open(const char*)
{
    return false;
}

int VAudio::Read(void*, unsigned)
{
    return 0;
}

uint8_t* VAudio::ReadAll(int*)
{
    return nullptr;
}

void VAudio::Rewind()
{
}

void VAudio::Close()
{
    // Makes repeated closing harmless, so the destructor may follow an explicit Close.
    if (!m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
    m_channels = 0;
    m_bits_per_sample = 0;
    m_sample_rate = 0;
    m_data_size = 0;
    m_byte_rate = 0;
    m_block_align = 0;
    m_channel_mask = 0;
    m_data_offset = 0;
    m_format_tag = 0;
}

int VAudio::GetPreferredBufferSize()
{
    return 0;
}
