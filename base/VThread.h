#pragma once
// A worker thread: an entry function, a stop event the entry waits on through
// the sleep operations, an optional suspended start and optional
// self-deletion. Every worker of the client is one of these; long-running ones
// loop on SleepUnlessStopped until stopped.
//
// Threads: one owner calls Start, Create, Stop and the setters (the object is
// not locked). The entry reads only the stop event (through the sleep and wait
// operations) and its user data. After Stop (or the end of the entry) of an
// auto-delete object the owner must not touch it again: its thread deletes it.
//
// A new thread first waits at a gate that Start opens when it has finished
// with the object (or that a resume or Stop of a suspended thread opens), so
// an auto-delete thread can never delete its object under Start's feet. Flags
// that the thread and the owner both read are atomics; m_gate_lock guards the
// gate.

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "base/VEvent.h"

class VThread;
typedef void (*VThreadEntry)(VThread* thread, void* user);
typedef pthread_t VThreadHandle;

class VThread {
public:
    VThread();
    // With start_suspended the thread is created at once, suspended.
    VThread(VThreadEntry entry, void* user, bool start_suspended);
    ~VThread();
    VThread(const VThread&) = delete;
    VThread& operator=(const VThread&) = delete;

    void SetEntry(VThreadEntry entry, void* user);
    // Only while the object holds no thread; ignored otherwise.
    void SetAutoDelete(bool auto_delete);
    // Only while the object holds no thread: Start(0), suspended or not.
    void Create(bool suspended);

    // Resumes a suspended thread, or (stopping a previous thread first)
    // creates one with stack_size bytes of stack (0 = system default).
    // False without an entry, when the system refuses the thread, or when an
    // auto-delete thread of this object still runs.
    bool Start(unsigned stack_size = 0);
    // The same with 0 (resumed or created), -2 (no entry) or -1 (refused).
    int StartEx(unsigned stack_size = 0);
    // Signals the stop event and waits for the thread's end (not for an
    // auto-delete thread, and not when the thread stops itself).
    void Stop();

    // A thread is held (also while it is still suspended, or has ended by
    // itself and not been collected by Start or Stop yet).
    bool IsRunning() const { return m_running.load(); }
    int GetId() const { return m_thread_id.load(); }
    VThreadHandle GetHandle() const { return m_running.load() ? m_handle : VThreadHandle(); }

    // Waits on the stop event. True when the time passed without a stop
    // request, false when a stop was requested (the request is consumed).
    bool SleepUnlessStopped(unsigned ms);
    bool SleepUnlessStopped(int sec, unsigned usec);
    // Against an absolute time on VClock::NowMs; a deadline already passed
    // waits 0 ms.
    bool SleepUntilUnlessStopped(unsigned ms);
    bool SleepUntilUnlessStopped(int sec, unsigned usec);
    VWaitResult WaitStop(unsigned ms);
    VWaitResult WaitStop(int sec, unsigned usec);
    VWaitResult WaitStopUntil(unsigned ms);
    VWaitResult WaitStopUntil(int sec, unsigned usec);

    static int CurrentId();
    static VThreadHandle CurrentHandle();
    static bool SameId(int a, int b) { return a == b; }
    // Not interruptible; a negative time sleeps 0 ms.
    static void SleepMs(int ms);
    // us / 1000 milliseconds, the remainder dropped.
    static void SleepUs(unsigned us);
    static void SleepSec(int sec);

private:
    static void* ThreadMain(void* arg);
    void Run();
    bool CreateThread(unsigned stack_size);
    void OpenGate();
    void WaitAtGate();
    bool IsCurrentThread() const;

    VThreadHandle m_handle{};         // valid while m_running
    std::atomic<bool> m_running{false};
    VEvent m_stop;
    std::atomic<bool> m_auto_delete{false};
    void* m_user = nullptr;
    VThreadEntry m_entry = nullptr;
    std::atomic<bool> m_start_suspended{false};
    std::atomic<int> m_thread_id{0};

    std::mutex m_gate_lock;
    std::condition_variable m_gate_cond;
    bool m_gate_open = false;  // guarded by m_gate_lock
};
