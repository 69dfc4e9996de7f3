#include "base/VThread.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

VThread::VThread() = default;

VThread::VThread(VThreadEntry entry, void* user, bool start_suspended)
    : m_user(user), m_entry(entry), m_start_suspended(start_suspended) {
    if (start_suspended)
        Start(0);
}

VThread::~VThread() {
    Stop();
    m_stop.Close();
}

void VThread::SetEntry(VThreadEntry entry, void* user) {
    m_entry = entry;
    m_user = user;
}

void VThread::SetAutoDelete(bool auto_delete) {
    if (!m_running)
        m_auto_delete = auto_delete;
}

void VThread::Create(bool suspended) {
    if (m_running)
        return;
    m_start_suspended = suspended;
    Start(0);
}

bool VThread::Start(unsigned stack_size) { return StartEx(stack_size) == 0; }

int VThread::StartEx(unsigned stack_size) {
    if (m_start_suspended && m_running) {
        m_start_suspended = false;
        OpenGate();  // last touch: an auto-delete thread may now end and delete us
        return 0;
    }
    if (!m_entry)
        return -2;
    if (m_running) {
        // An auto-delete object is about to be deleted by its running thread,
        // and a thread cannot wait for its own end before starting anew.
        if (m_auto_delete || IsCurrentThread())
            return -1;
        Stop();
    }
    // A stop request left from the previous thread must not end the new one.
    m_stop.Reset();
    return CreateThread(stack_size) ? 0 : -1;
}

bool VThread::CreateThread(unsigned stack_size) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    if (stack_size != 0) {
        const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
        size_t size = stack_size < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stack_size;
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, size);
    }
    {
        std::lock_guard<std::mutex> hold(m_gate_lock);
        m_gate_open = false;
    }
    const bool created = pthread_create(&m_handle, &attr, &VThread::ThreadMain, this) == 0;
    pthread_attr_destroy(&attr);
    if (!created)
        return false;
    m_running = true;
    if (!m_start_suspended)
        OpenGate();  // last touch, see StartEx
    return true;
}

void VThread::Stop() {
    if (!m_running)
        return;
    // Read before signalling: an auto-delete thread may delete the object as
    // soon as it sees the stop.
    const bool auto_delete = m_auto_delete;
    const bool suspended = m_start_suspended;
    const bool self = IsCurrentThread();
    m_stop.Set();
    if (suspended)
        OpenGate();  // the thread then ends without running the entry
    if (auto_delete || self)
        return;
    pthread_join(m_handle, nullptr);
    m_running = false;
}

bool VThread::IsCurrentThread() const {
    return m_running && pthread_equal(m_handle, pthread_self());
}

void VThread::OpenGate() {
    std::lock_guard<std::mutex> hold(m_gate_lock);
    m_gate_open = true;
    m_gate_cond.notify_all();
}

void VThread::WaitAtGate() {
    std::unique_lock<std::mutex> hold(m_gate_lock);
    m_gate_cond.wait(hold, [this] { return m_gate_open; });
}

void* VThread::ThreadMain(void* arg) {
    static_cast<VThread*>(arg)->Run();
    return nullptr;
}

void VThread::Run() {
    m_thread_id = CurrentId();
    WaitAtGate();
    // Still marked suspended: resumed by Stop, not by Start. (Linux timers
    // need no resolution raise around the entry.)
    if (!m_start_suspended)
        m_entry(this, m_user);
    m_stop.Reset();
    m_thread_id = 0;
    if (!m_auto_delete)
        return;
    pthread_detach(m_handle);
    m_running = false;
    delete this;
}

bool VThread::SleepUnlessStopped(unsigned ms) { return WaitStop(ms) == VWaitResult::TimedOut; }
bool VThread::SleepUnlessStopped(int sec, unsigned usec) {
    return WaitStop(sec, usec) == VWaitResult::TimedOut;
}
bool VThread::SleepUntilUnlessStopped(unsigned ms) {
    return WaitStopUntil(ms) == VWaitResult::TimedOut;
}
bool VThread::SleepUntilUnlessStopped(int sec, unsigned usec) {
    return WaitStopUntil(sec, usec) == VWaitResult::TimedOut;
}
VWaitResult VThread::WaitStop(unsigned ms) { return m_stop.Wait(ms); }
VWaitResult VThread::WaitStop(int sec, unsigned usec) { return m_stop.Wait(sec, usec); }
VWaitResult VThread::WaitStopUntil(unsigned ms) { return m_stop.WaitUntil(ms); }
VWaitResult VThread::WaitStopUntil(int sec, unsigned usec) { return m_stop.WaitUntil(sec, usec); }

int VThread::CurrentId() { return static_cast<int>(gettid()); }

VThreadHandle VThread::CurrentHandle() { return pthread_self(); }

namespace {

void SleepMsLong(int64_t ms) {
    if (ms <= 0)
        return;
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

void VThread::SleepMs(int ms) { SleepMsLong(ms); }
void VThread::SleepUs(unsigned us) { SleepMsLong(us / 1000); }
void VThread::SleepSec(int sec) { SleepMsLong(static_cast<int64_t>(sec) * 1000); }
