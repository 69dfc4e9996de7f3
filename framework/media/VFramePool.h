#pragma once
// Picture buffers kept between decoders. A decoder's ring holds a handful of
// buffers as large as its pictures (900 KB at 640x480, 6 MB at 1080p). The
// pages of a fresh one are faulted in one by one at its first write, and the
// allocator hands freed ones back to the system, so every open would pay for
// them again: on a busy machine several times the decoding itself. Decoders
// take their picture buffers here and give them back when they go: the next
// open of a stream of that size reuses pages already in memory. Idle buffers are kept up to MAX_KEPT_BYTES, the most recently given
// first; the rest are freed.
//
// Threads: any (one lock guards the kept buffers).

#include <cstddef>

#include "framework/media/VFrameSlot.h"

class VFramePool {
public:
    static constexpr size_t MAX_KEPT_BYTES = size_t{32} << 20;

    // A buffer of exactly bytes bytes, their values unset: a kept one whose
    // capacity fits (at most twice the size asked for), else a new one.
    static VFrameBytes Take(size_t bytes);
    // Keeps the buffer for a later Take (an empty one is ignored); the
    // oldest kept ones are freed to stay within MAX_KEPT_BYTES.
    static void Give(VFrameBytes&& buffer);
    // The capacity of the idle buffers kept now.
    static size_t KeptBytes();
    // Frees every kept buffer.
    static void Clear();
};
