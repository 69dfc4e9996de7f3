#pragma once
// The lock type of the whole client: recursive, so the holder may enter again
// and must leave as often as it entered. Any thread may use it.
//
// lock/unlock/try_lock make it usable with std::lock_guard and
// std::unique_lock.

#include <mutex>

class VCriticalSection {
public:
    VCriticalSection() = default;
    VCriticalSection(const VCriticalSection&) = delete;
    VCriticalSection& operator=(const VCriticalSection&) = delete;

    void Enter() { m_lock.lock(); }
    void Leave() { m_lock.unlock(); }
    // True when the lock was taken without waiting.
    bool TryEnter() { return m_lock.try_lock(); }

    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex m_lock;
};

// The same lock with enter and leave reporting success: Enter gives false
// when the system refuses the lock (for example too many recursive entries);
// Leave always gives true.
class VCriticalSectionChecked {
public:
    VCriticalSectionChecked() = default;
    VCriticalSectionChecked(const VCriticalSectionChecked&) = delete;
    VCriticalSectionChecked& operator=(const VCriticalSectionChecked&) = delete;

    bool Enter();
    bool Leave();

private:
    std::recursive_mutex m_lock;
};
