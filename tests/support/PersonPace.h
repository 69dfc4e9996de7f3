// When a test's presses and releases come in. The frame passes are the ones
// ended now, but the time runs on a clock of the process's own that moves a
// second at every press: tests tap as fast as they like, yet no two of their
// taps form a double tap (GLTapRun) unless a test gives the times itself.
// That clock runs a quarter of the millisecond clock's span away from
// VClock::NowMs, so a paced tap never joins one that a test timed on the real
// clock, before or after it.
// The thread that dispatches the input.
#pragma once

#include <cstdint>

#include "base/VClock.h"
#include "framework/gl/GLWindowManager.h"

namespace zvtest {

class PersonPace {
public:
    static constexpr uint32_t kBetweenTapsMs = 1000;

    GLArrival Press() {
        s_ms += kBetweenTapsMs;
        return GLArrival{g_window_manager.GetEndedPasses(), s_ms};
    }
    GLArrival Release() const { return GLArrival{g_window_manager.GetEndedPasses(), s_ms + 1}; }

private:
    static constexpr uint32_t kAwayFromNowMs = 1u << 30;
    static inline uint32_t s_ms = VClock::NowMs() + kAwayFromNowMs;
};

}  // namespace zvtest
