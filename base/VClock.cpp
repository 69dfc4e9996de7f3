/*
 * Reads the monotonic system clock and hands it out as wrapping milliseconds or 64-bit
 * microseconds.
 */
#include "base/VClock.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<uint32_t> g_offset_ms{0};

bool MonotonicNs(uint64_t* ns) {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return false;
    *ns = static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
    return true;
}

}  // namespace

uint32_t VClock::NowMs() {
    uint64_t ns = 0;
    MonotonicNs(&ns);
    // Cast and addition both wrap at 2^32, so an offset of 0xFFFFFFFF acts as one millisecond
    // back.
    return static_cast<uint32_t>(ns / 1000000ULL) + g_offset_ms.load(std::memory_order_relaxed);
}

uint64_t VClock::NowUs() {
    uint64_t ns = 0;
    if (MonotonicNs(&ns))
        return ns / 1000ULL;
    // A 64-bit product, so the fallback stays exact past 2^32 microseconds.
    return static_cast<uint64_t>(NowMs()) * 1000ULL;
}

void VClock::NowSecUs(unsigned* sec, int* usec) {
    const uint64_t t = NowUs();
    const unsigned s = static_cast<unsigned>(t / 1000000ULL);
    if (sec)
        *sec = s;
    if (usec)
        *usec = static_cast<int>(t % 1000000ULL);
}

uint32_t VClock::MsUntil(uint32_t deadline) {
    // Holds across the wrap: deadline 5 at time 0xFFFFFFFB leaves 10 ms, where a plain comparison
    // would call it passed.
    const int32_t left = DiffMs(deadline, NowMs());
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

void VClock::SetOffsetForTest(uint32_t offset_ms) {
    g_offset_ms.store(offset_ms, std::memory_order_relaxed);
}
