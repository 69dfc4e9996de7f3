#pragma once
// One entry of a media decoder's picture or sound ring.
//
// The decode thread of the ring's stream fills a free slot and marks it valid;
// a consumer takes due slots and marks them free again. Both do so only under
// the ring's lock (VDecoderThreads). The buffer is made at the slot's first
// use (a picture slot's is taken from VFramePool, and given back with the
// decoder) and kept for every later entry; a freed slot keeps its data until
// it is filled again.

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Growing a buffer of this allocator leaves the new elements unset. Picture
// and sound buffers are written whole by the decoder before anything reads
// them; zeroing a fresh one first costs a pass over pages that are about to
// be written anyway.
template <typename T>
struct VUninitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = VUninitAllocator<U>;
    };
    VUninitAllocator() = default;
    template <typename U>
    VUninitAllocator(const VUninitAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The bytes of a picture or sound chunk (the slots' buffers and the buffers
// they are exchanged with).
using VFrameBytes = std::vector<uint8_t, VUninitAllocator<uint8_t>>;

struct VFrameSlot {
    VFrameBytes data;
    uint32_t size = 0;   // bytes of data in use
    int64_t time = 0;    // presentation time in microseconds
    uint32_t valid = 0;  // 0 = free
};
