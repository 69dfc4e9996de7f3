#pragma once
// An auto-reset event: Set signals it, and the one wait that sees the signal
// consumes it. A Set before the wait is not lost (the signal stays until a
// wait takes it or Reset clears it).
//
// m_set remembers "Set was called and no Reset followed"; a wait that consumes
// the signal leaves it set, only Reset clears it.
//
// Any thread may call Set, Reset and the waits at the same time; m_lock guards
// the signal and the valid flag. Close is for the owner, once nobody waits any
// more (a waiter still inside a wait is woken with VWaitResult::Failed).
// There is no destructor that closes: the owner calls Close.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

enum class VWaitResult { Signalled, TimedOut, Failed };

class VEvent {
public:
    VEvent();
    VEvent(const VEvent&) = delete;
    VEvent& operator=(const VEvent&) = delete;

    // False when the event was closed.
    bool Set();
    // Only when m_set is set: clears the signal and m_set.
    void Reset();
    void Close();
    bool IsValid() const;

    // True when the event was signalled within the time.
    bool WaitSet(unsigned ms);
    bool WaitSet(int sec, unsigned usec);
    bool WaitSet();
    // Against an absolute deadline on VClock::NowMs (0 ms once it has passed).
    bool WaitSetUntil(unsigned ms);
    bool WaitSetUntil(int sec, unsigned usec);

    VWaitResult Wait(unsigned ms);
    VWaitResult Wait(int sec, unsigned usec);
    VWaitResult Wait();
    VWaitResult WaitUntil(unsigned ms);
    VWaitResult WaitUntil(int sec, unsigned usec);

    // sec x 1000 + usec / 1000 milliseconds; a negative total is 0.
    static unsigned SecUsToMs(int sec, unsigned usec);

private:
    VWaitResult WaitFor(unsigned ms, bool forever);

    std::atomic<bool> m_set{false};
    mutable std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_signalled = false;  // guarded by m_lock
    bool m_valid = true;       // guarded by m_lock
};
