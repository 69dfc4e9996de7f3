/*
 * Checks an event that a Set signals and one successful wait uses up. Signals are not counted, a
 * Set before the wait is kept, and a closed event fails every call made on it here. Waits are
 * given as a length, as a point on the millisecond clock, or as seconds and microseconds, with the
 * last turned into whole milliseconds.
 */
#include "base/VEvent.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "base/VClock.h"

namespace {

TEST(VEvent, ASetBeforeTheWaitIsNotLost) {
    VEvent event;
    ASSERT_TRUE(event.Set());
    EXPECT_TRUE(event.WaitSet(0u));
    event.Close();
}

TEST(VEvent, TwoSetsThenTwoWaitsGiveTrueThenATimeout) {
    VEvent event;
    event.Set();
    event.Set();
    EXPECT_TRUE(event.WaitSet(10u));
    EXPECT_EQ(event.Wait(20u), VWaitResult::TimedOut);
    event.Close();
}

TEST(VEvent, ResetClearsAPendingSignal) {
    VEvent event;
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.WaitSet(10u));
    // Reset after a wait consumed the signal, and Reset without a Set.
    event.Set();
    EXPECT_TRUE(event.WaitSet(10u));
    event.Reset();
    event.Reset();
    event.Set();
    EXPECT_EQ(event.Wait(10u), VWaitResult::Signalled);
    event.Close();
}

TEST(VEvent, WakesAWaiterOnAnotherThread) {
    VEvent event;
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = event.WaitSet(); });
    // The pause makes it likely that the waiter is already asleep when Set comes; the result is
    // the same if it is not.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.Set();
    waiter.join();
    EXPECT_TRUE(woke);
    event.Close();
}

TEST(VEvent, AClosedEventFails) {
    VEvent event;
    EXPECT_TRUE(event.IsValid());
    event.Close();
    EXPECT_FALSE(event.IsValid());
    EXPECT_FALSE(event.Set());
    EXPECT_EQ(event.Wait(), VWaitResult::Failed);
    EXPECT_EQ(event.WaitUntil(VClock::NowMs() + 10), VWaitResult::Failed);
    EXPECT_FALSE(event.WaitSet(1, 0));
}

TEST(VEvent, DeadlinesInThePastDoNotWait) {
    VEvent event;
    const uint64_t start = VClock::NowUs();
    EXPECT_FALSE(event.WaitSetUntil(VClock::NowMs() - 5000));
    EXPECT_EQ(event.WaitUntil(VClock::NowMs() - 1), VWaitResult::TimedOut);
    // The generous bound still catches a past deadline taken as unsigned, where -5000 ms would
    // become a wait of weeks.
    EXPECT_LT(VClock::NowUs() - start, 10000000u);
    event.Set();
    EXPECT_TRUE(event.WaitSetUntil(VClock::NowMs() - 5000));  // already signalled
    event.Close();
}

TEST(VEvent, SecondsAndMicrosecondsToMilliseconds) {
    struct Case {
        int sec;
        unsigned usec;
        unsigned ms;
    };
    // Part milliseconds are dropped, so 2 s + 1999 us gives 2001, and a negative total such as -1
    // s + 999999 us gives 0, not a huge unsigned wait.
    const Case cases[] = {
        {0, 999, 0}, {1, 500000, 1500}, {0, 1000, 1}, {2, 1999, 2001},
        {-1, 0, 0},  {-1, 999999, 0},   {-1, 1000000, 0}, {3, 0, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sec << " s " << c.usec << " us");
        EXPECT_EQ(VEvent::SecUsToMs(c.sec, c.usec), c.ms);
    }
}

}  // namespace
