/*
 * Checks that the lock can be entered again by its holder, keeps other threads out until the last
 * Leave, and protects shared data. Whether it is free is asked from a second thread, as the
 * holder's own TryEnter succeeds anyway. The plain form, the checked form and std::lock_guard are
 * each used.
 */
#include "base/VCriticalSection.h"

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Leaves again at once, so asking does not change who holds the lock.
template <typename Lock>
bool TakenElsewhere(Lock& lock) {
    bool taken = false;
    std::thread other([&] {
        taken = lock.TryEnter();
        if (taken)
            lock.Leave();
    });
    other.join();
    return taken;
}

TEST(VCriticalSection, IsRecursiveAndLeftAsOftenAsEntered) {
    VCriticalSection lock;
    lock.Enter();
    EXPECT_TRUE(lock.TryEnter());  // the holder enters again
    lock.Leave();
    EXPECT_FALSE(TakenElsewhere(lock));
    lock.Leave();
    EXPECT_TRUE(TakenElsewhere(lock));
    {
        std::lock_guard<VCriticalSection> hold(lock);
        EXPECT_FALSE(TakenElsewhere(lock));
    }
    EXPECT_TRUE(TakenElsewhere(lock));
}

TEST(VCriticalSection, CheckedFormReportsSuccess) {
    VCriticalSectionChecked lock;
    EXPECT_TRUE(lock.Enter());
    EXPECT_TRUE(lock.Enter());
    EXPECT_TRUE(lock.Leave());
    EXPECT_TRUE(lock.Leave());
}

TEST(VCriticalSection, GuardsACounterAcrossThreads) {
    VCriticalSection lock;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            lock.Enter();
            // The second Enter means the first Leave must not yet let the other thread in.
            lock.Enter();
            ++counter;
            lock.Leave();
            lock.Leave();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

}  // namespace
