/*
 * Compares the clock's readings with one another, since no exact value can be expected of a
 * running clock, and checks its wrap-around arithmetic with fixed numbers. The seconds form must
 * fall between two microsecond readings taken around it. The test offset is set without a clock
 * object and so outlives the test, which puts it back to 0.
 */
#include "base/VClock.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

TEST(VClock, SecondsAndMicrosecondsMatchTheMicrosecondClock) {
    for (int i = 0; i < 2000; ++i) {
        const uint64_t before = VClock::NowUs();
        unsigned sec = 0;
        int usec = -1;
        VClock::NowSecUs(&sec, &usec);
        const uint64_t after = VClock::NowUs();
        ASSERT_GE(usec, 0);
        ASSERT_LE(usec, 999999);
        // The range checks on usec come first, because 1 s + 1000000 us would give the same sum as
        // 2 s + 0 us.
        const uint64_t split = static_cast<uint64_t>(sec) * 1000000u + static_cast<unsigned>(usec);
        ASSERT_GE(split, before);
        ASSERT_LE(split, after);
    }
}

TEST(VClock, MillisecondClockFollowsTheMicrosecondClock) {
    const uint64_t us = VClock::NowUs();
    const uint32_t ms = VClock::NowMs();
    EXPECT_LE(VClock::DiffMs(ms, static_cast<uint32_t>(us / 1000)), 1000);
    EXPECT_GE(VClock::DiffMs(ms, static_cast<uint32_t>(us / 1000)), 0);
}

TEST(VClock, OffsetHookMovesTheMillisecondClockAcrossTheWrap) {
    VClock::SetOffsetForTest(0);
    VClock::SetOffsetForTest(0xFFFFFFFFu - 10 - VClock::NowMs());
    const uint32_t near_wrap = VClock::NowMs();
    EXPECT_GE(near_wrap, 0xFFFFFFFFu - 1000);
    VClock::SetOffsetForTest(0);
}

TEST(VClock, DifferencesAreSignedAcrossTheWrap) {
    struct Case {
        uint32_t to;
        uint32_t from;
        int32_t diff;
    };
    // In 32 bits 5 - 0xFFFFFFFB wraps to 10, and read as signed the reverse is -10.
    const Case cases[] = {
        {5, 0xFFFFFFFBu, 10}, {0xFFFFFFFBu, 5, -10}, {100, 40, 60}, {40, 100, -60}, {7, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VClock::DiffMs(c.to, c.from), c.diff) << c.to << " - " << c.from;
    const uint32_t now = VClock::NowMs();
    EXPECT_EQ(VClock::MsUntil(now - 1), 0u);
    EXPECT_EQ(VClock::MsUntil(now - 0x7FFFFFFFu), 0u);
    EXPECT_GT(VClock::MsUntil(now + 60000), 50000u);
}

}  // namespace
