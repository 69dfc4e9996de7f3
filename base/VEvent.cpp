/*
 * Implements the event with one mutex, one condition variable and flags for the signal and
 * validity. The public waits turn their argument into milliseconds and end in WaitFor, which
 * consumes the signal. Set and Close wake every waiter, and each rechecks the flags under the
 * lock.
 */
#include "base/VEvent.h"

#include <chrono>
#include <limits>

#include "base/VClock.h"

VEvent::VEvent() = default;

bool VEvent::Set() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_valid)
        return false;
    m_set = true;
    m_signalled = true;
    // Notified under the lock: a waiter may destroy the object as soon as it
    // has seen the signal (a thread that deletes itself when stopped).
    m_cond.notify_all();
    return true;
}

void VEvent::Reset() {
    // m_set is atomic so that a Reset with nothing to clear returns without taking the lock.
    if (!m_set)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_signalled = false;
    m_set = false;
}

void VEvent::Close() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_valid = false;
    m_signalled = false;
    m_cond.notify_all();
}

bool VEvent::IsValid() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_valid;
}

unsigned VEvent::SecUsToMs(int sec, unsigned usec) {
    // The microseconds are cut to whole milliseconds: -1 s and 500000 us give -500, hence 0.
    const int64_t ms = static_cast<int64_t>(sec) * 1000 + usec / 1000;
    if (ms <= 0)
        return 0;
    const int64_t most = std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(ms < most ? ms : most);
}

VWaitResult VEvent::WaitFor(unsigned ms, bool forever) {
    std::unique_lock<std::mutex> hold(m_lock);
    // The predicate also filters spurious wake-ups, and once one waiter took the signal the others
    // sleep on.
    const auto ready = [this] { return m_signalled || !m_valid; };
    if (forever)
        m_cond.wait(hold, ready);
    else
        m_cond.wait_for(hold, std::chrono::milliseconds(ms), ready);
    // Checked before the signal, so a closed event gives Failed.
    if (!m_valid)
        return VWaitResult::Failed;
    if (!m_signalled)
        return VWaitResult::TimedOut;
    m_signalled = false;  // auto-reset: this wait consumes the signal
    return VWaitResult::Signalled;
}

VWaitResult VEvent::Wait(unsigned ms) { return WaitFor(ms, false); }
VWaitResult VEvent::Wait(int sec, unsigned usec) { return WaitFor(SecUsToMs(sec, usec), false); }
VWaitResult VEvent::Wait() { return WaitFor(0, true); }
VWaitResult VEvent::WaitUntil(unsigned ms) { return WaitFor(VClock::MsUntil(ms), false); }
// A deadline of 4294968 s is 4294968000 ms, which wraps to 704.
VWaitResult VEvent::WaitUntil(int sec, unsigned usec) {
    // The absolute deadline wraps with the millisecond clock like any NowMs value.
    const uint32_t deadline = static_cast<uint32_t>(static_cast<int64_t>(sec) * 1000 + usec / 1000);
    return WaitFor(VClock::MsUntil(deadline), false);
}

bool VEvent::WaitSet(unsigned ms) { return Wait(ms) == VWaitResult::Signalled; }
bool VEvent::WaitSet(int sec, unsigned usec) { return Wait(sec, usec) == VWaitResult::Signalled; }
bool VEvent::WaitSet() { return Wait() == VWaitResult::Signalled; }
bool VEvent::WaitSetUntil(unsigned ms) { return WaitUntil(ms) == VWaitResult::Signalled; }
bool VEvent::WaitSetUntil(int sec, unsigned usec) {
    return WaitUntil(sec, usec) == VWaitResult::Signalled;
}
