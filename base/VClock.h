#pragma once
// The client's clocks, all from CLOCK_MONOTONIC.
//
// NowMs is the clock of every time-out, animation and heartbeat: a 32-bit
// millisecond count that wraps after 2^32 ms. Deadlines and differences on it
// must always be taken as signed 32-bit differences (DiffMs), never by
// comparing two raw values. NowUs and NowSecUs are a 64-bit microsecond clock
// for the media decoder and the render loop.
//
// Every function may be called from any thread; the only state is the test
// offset, an atomic.

#include <cstdint>

class VClock {
public:
    // Milliseconds since an arbitrary start (about system start), wrapping.
    static uint32_t NowMs();
    // Microseconds on the high-resolution clock (falls back to NowMs x 1000).
    static uint64_t NowUs();
    // The same clock as NowUs split into whole seconds and 0..999999 microseconds.
    static void NowSecUs(unsigned* sec, int* usec);

    // Signed distance from `from` to `to` on the wrapping millisecond clock:
    // positive when `to` is later. Valid for distances below 2^31 ms.
    static int32_t DiffMs(uint32_t to, uint32_t from) {
        return static_cast<int32_t>(to - from);
    }
    // Milliseconds left until `deadline` (an absolute NowMs value); 0 once it has passed.
    static uint32_t MsUntil(uint32_t deadline);

    // Tests only: adds offset_ms to every NowMs result (0 = off), so a test can
    // start the millisecond clock just before its wrap.
    static void SetOffsetForTest(uint32_t offset_ms);

    VClock() = delete;
};
