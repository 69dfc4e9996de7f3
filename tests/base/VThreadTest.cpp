#include "base/VThread.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include <gtest/gtest.h>

#include "base/VClock.h"

namespace {

// Polls until pred holds or about 10 s have passed.
template <typename Pred>
bool Eventually(Pred pred) {
    for (int i = 0; i < 10000; ++i) {
        if (pred())
            return true;
        VThread::SleepMs(1);
    }
    return pred();
}

struct Probe {
    std::atomic<int> calls{0};
    std::atomic<int> loops{0};
    std::atomic<int> ended{0};
    std::atomic<int> id{0};
    std::atomic<bool> first_sleep_full{false};
    std::atomic<int64_t> first_sleep_ms{-1};
};

// A worker: one uninterruptible pause (so a prompt Stop lands before the
// first wait), then loops while the sleep runs its full time.
void LoopUntilStopped(VThread* thread, void* user) {
    Probe* probe = static_cast<Probe*>(user);
    probe->id = VThread::CurrentId();  // first: a counted call has its id
    probe->calls++;
    VThread::SleepMs(50);
    while (thread->SleepUnlessStopped(30000))
        probe->loops++;
    probe->ended++;
}

void ReturnAtOnce(VThread*, void* user) {
    static_cast<Probe*>(user)->calls++;
    static_cast<Probe*>(user)->ended++;
}

// Records whether the first sleep ran its full 200 ms.
void TimeFirstSleep(VThread* thread, void* user) {
    Probe* probe = static_cast<Probe*>(user);
    probe->calls++;
    const uint64_t start = VClock::NowUs();
    probe->first_sleep_full = thread->SleepUnlessStopped(200);
    probe->first_sleep_ms = static_cast<int64_t>((VClock::NowUs() - start) / 1000);
    probe->ended++;
}

TEST(VThread, StopBeforeTheFirstWaitEndsTheLoopAtOnce) {
    Probe probe;
    VThread thread;
    thread.SetEntry(LoopUntilStopped, &probe);
    const uint64_t start = VClock::NowUs();
    ASSERT_TRUE(thread.Start());
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.loops, 0);
    EXPECT_EQ(probe.ended, 1);
    // Far below the 30 s sleep: the pending stop ended the first wait.
    EXPECT_LT(VClock::NowUs() - start, 10000000u);
}

// A stop request left from an earlier thread of the object must not end the
// next thread at its first wait.
TEST(VThread, RestartRunsTheFirstSleepForItsFullTime) {
    struct Case {
        const char* what;
        bool suspended;
    };
    for (const Case& c : {Case{"previous thread ended by itself", false},
                          Case{"previous thread stopped while suspended", true}}) {
        SCOPED_TRACE(c.what);
        Probe probe;
        VThread thread;
        thread.SetEntry(ReturnAtOnce, &probe);
        if (c.suspended) {
            thread.Create(true);
        } else {
            ASSERT_TRUE(thread.Start());
            ASSERT_TRUE(Eventually([&] { return probe.ended == 1; }));
        }
        thread.Stop();  // signals the stop event of a thread that no longer waits

        thread.SetEntry(TimeFirstSleep, &probe);
        ASSERT_TRUE(thread.Start());
        if (c.suspended) {
            ASSERT_TRUE(thread.Start());  // the object still starts suspended: resume
        }
        ASSERT_TRUE(Eventually([&] { return probe.first_sleep_ms >= 0; }));
        thread.Stop();
        EXPECT_TRUE(probe.first_sleep_full);
        EXPECT_GE(probe.first_sleep_ms, 190);
    }
}

TEST(VThread, SuspendedStartIsResumedByStartWithoutASecondThread) {
    Probe probe;
    VThread thread;
    thread.SetEntry(LoopUntilStopped, &probe);
    thread.Create(true);
    ASSERT_TRUE(thread.IsRunning());
    ASSERT_TRUE(Eventually([&] { return thread.GetId() != 0; }));
    const int suspended_id = thread.GetId();
    VThread::SleepMs(20);
    EXPECT_EQ(probe.calls, 0);

    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(Eventually([&] { return probe.calls == 1; }));
    EXPECT_EQ(probe.id, suspended_id);
    thread.Stop();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.ended, 1);
}

TEST(VThread, StopOnASuspendedThreadEndsItWithoutTheEntry) {
    Probe probe;
    VThread thread(LoopUntilStopped, &probe, true);
    ASSERT_TRUE(thread.IsRunning());
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(probe.calls, 0);
}

TEST(VThread, StartOfARunningThreadStopsItFirst) {
    Probe probe;
    VThread thread;
    thread.SetEntry(LoopUntilStopped, &probe);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(Eventually([&] { return probe.calls == 1; }));
    ASSERT_TRUE(thread.Start());
    EXPECT_EQ(probe.ended, 1);  // the first thread was waited for
    thread.Stop();
    EXPECT_EQ(probe.calls, 2);
    EXPECT_EQ(probe.ended, 2);
}

TEST(VThread, StartWithoutEntryFailsAndStopWithoutThreadDoesNothing) {
    VThread thread;
    thread.Stop();
    EXPECT_FALSE(thread.Start());
    EXPECT_EQ(thread.StartEx(), -2);
    EXPECT_FALSE(thread.IsRunning());
    Probe probe;
    thread.SetEntry(ReturnAtOnce, &probe);
    EXPECT_EQ(thread.StartEx(), 0);
    thread.Stop();
    EXPECT_EQ(probe.calls, 1);
}

TEST(VThread, SetAutoDeleteWhileAThreadExistsChangesNothing) {
    Probe probe;
    VThread thread;
    thread.SetEntry(LoopUntilStopped, &probe);
    ASSERT_TRUE(thread.Start());
    thread.SetAutoDelete(true);
    thread.Stop();  // still waits, and the object stays ours
    EXPECT_EQ(probe.ended, 1);
    EXPECT_FALSE(thread.IsRunning());
}

void StopSelf(VThread* thread, void* user) {
    Probe* probe = static_cast<Probe*>(user);
    thread->Stop();  // must not wait for itself
    probe->first_sleep_full = thread->SleepUnlessStopped(30000);
    probe->ended++;
}

TEST(VThread, AThreadThatStopsItselfDoesNotWaitForItself) {
    Probe probe;
    probe.first_sleep_full = true;
    VThread thread;
    thread.SetEntry(StopSelf, &probe);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(Eventually([&] { return probe.ended == 1; }));
    EXPECT_FALSE(probe.first_sleep_full);  // its own stop request ended the sleep
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
}

void ReportStack(VThread*, void* user) {
    pthread_attr_t attr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    *static_cast<size_t*>(user) = size;
}

TEST(VThread, StackSizeIsHonoured) {
    // 16 MiB is above the usual 8 MiB default, so it cannot pass by accident.
    for (const unsigned requested : {1u << 20, 16u << 20, 1000u}) {
        size_t size = 0;
        VThread thread;
        thread.SetEntry(ReportStack, &size);
        ASSERT_TRUE(thread.Start(requested));
        thread.Stop();
        EXPECT_GE(size, requested);
        if (requested >= PTHREAD_STACK_MIN) {
            EXPECT_LT(size, static_cast<size_t>(requested) + (1u << 20));
        }
    }
}

struct Census {
    std::atomic<int> finished{0};
};

void AutoDeleteWorker(VThread* thread, void* user) {
    while (thread->SleepUnlessStopped(5)) {
    }
    static_cast<Census*>(user)->finished++;
}

void AutoDeleteQuick(VThread*, void* user) { static_cast<Census*>(user)->finished++; }

// Auto-delete objects end and delete themselves in every way they can; the
// sanitizers report any use after delete or leak.
TEST(VThread, ManyAutoDeleteCyclesAreClean) {
    Census census;
    int entries = 0;
    for (int i = 0; i < 300; ++i) {
        VThread* thread = new VThread;
        thread->SetAutoDelete(true);
        switch (i % 4) {
        case 0:  // ends by itself, maybe before Start returns
            thread->SetEntry(AutoDeleteQuick, &census);
            ASSERT_TRUE(thread->Start());
            ++entries;
            break;
        case 1:  // stopped while running
            thread->SetEntry(AutoDeleteWorker, &census);
            ASSERT_TRUE(thread->Start(1u << 20));
            thread->Stop();
            ++entries;
            break;
        case 2:  // stopped while suspended: never runs the entry, still deleted
            thread->SetEntry(AutoDeleteWorker, &census);
            thread->Create(true);
            thread->Stop();
            break;
        case 3:  // resumed, then ends by itself
            thread->SetEntry(AutoDeleteQuick, &census);
            thread->Create(true);
            ASSERT_TRUE(thread->Start());
            ++entries;
            break;
        }
    }
    ASSERT_TRUE(Eventually([&] { return census.finished == entries; }));
    VThread::SleepMs(200);  // let the last threads finish deleting their objects
}

void WaitForRelease(VThread*, void* user) {
    while (!static_cast<std::atomic<bool>*>(user)->load())
        VThread::SleepMs(1);
}

TEST(VThread, StartOfARunningAutoDeleteThreadFails) {
    // Static: the thread may still read it after the test has returned.
    static std::atomic<bool> release{false};
    release = false;  // a repeated run must not find it released already
    VThread* thread = new VThread;
    thread->SetAutoDelete(true);
    thread->SetEntry(WaitForRelease, &release);
    ASSERT_TRUE(thread->Start());
    EXPECT_FALSE(thread->Start());
    EXPECT_EQ(thread->StartEx(), -1);
    release = true;  // the thread ends and deletes the object
    VThread::SleepMs(100);
}

TEST(VThread, SleepOperationsAndDeadlines) {
    VThread thread;  // the waits work on the stop event, with or without a thread
    const uint64_t start = VClock::NowUs();
    EXPECT_TRUE(thread.SleepUnlessStopped(0, 999));
    EXPECT_TRUE(thread.SleepUntilUnlessStopped(VClock::NowMs() - 1000));
    EXPECT_TRUE(thread.SleepUntilUnlessStopped(-5, 0));
    EXPECT_EQ(thread.WaitStopUntil(VClock::NowMs() - 1), VWaitResult::TimedOut);
    EXPECT_LT(VClock::NowUs() - start, 10000000u);  // none of them waited long
    VThread::SleepUs(999);
    VThread::SleepMs(-5);
    VThread::SleepSec(0);
}

// Deadlines on the wrapping millisecond clock: computed as signed differences.
TEST(VThread, SleepUntilAcrossTheClockWrap) {
    VClock::SetOffsetForTest(0);
    VClock::SetOffsetForTest(0xFFFFFFFFu - 50 - VClock::NowMs());
    VThread thread;
    const uint32_t before = VClock::NowMs();
    const uint32_t deadline = before + 200;  // wraps past 0
    ASSERT_LT(deadline, before);
    const uint64_t start = VClock::NowUs();
    EXPECT_TRUE(thread.SleepUntilUnlessStopped(deadline));
    const uint64_t waited_ms = (VClock::NowUs() - start) / 1000;
    EXPECT_GE(waited_ms, 150u);
    EXPECT_LT(waited_ms, 10000u);

    // Just after the wrap, a deadline just before it has passed.
    const uint32_t now = VClock::NowMs();
    ASSERT_LT(now, 1000u);
    const uint64_t again = VClock::NowUs();
    EXPECT_TRUE(thread.SleepUntilUnlessStopped(now - 300));
    EXPECT_LT(VClock::NowUs() - again, 10000000u);
    VClock::SetOffsetForTest(0);
}

TEST(VThread, IdsAndHandles) {
    EXPECT_NE(VThread::CurrentId(), 0);
    EXPECT_TRUE(VThread::SameId(VThread::CurrentId(), VThread::CurrentId()));
    EXPECT_FALSE(VThread::SameId(1, 2));
    EXPECT_TRUE(pthread_equal(VThread::CurrentHandle(), pthread_self()));
    VThread idle;
    EXPECT_EQ(idle.GetId(), 0);
}

}  // namespace
