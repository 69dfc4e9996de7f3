#pragma once
// One entry of a media decoder's picture or sound ring.
//
// The decode thread of the ring's stream fills a free slot and marks it valid;
// a consumer takes due slots and marks them free again. Both do so only under
// the ring's lock (VDecoderThreads). The buffer is allocated at the slot's
// first use and kept for every later entry; a freed slot keeps its data until
// it is filled again.

#include <cstdint>
#include <vector>

struct VFrameSlot {
    std::vector<uint8_t> data;
    uint32_t size = 0;   // bytes of data in use
    int64_t time = 0;    // presentation time in microseconds
    uint32_t valid = 0;  // 0 = free
};
