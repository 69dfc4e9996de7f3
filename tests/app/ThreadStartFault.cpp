/*
 * One mutex guards a single armed failure: a thread arms it for itself, the wrapped pthread_create
 * uses it up, and a later query reports and clears the outcome.
 */
#include "tests/app/ThreadStartFault.h"

#include <pthread.h>

#include <cerrno>
#include <mutex>

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                     void* (*entry)(void*), void* arg);

namespace {

std::mutex s_lock;
bool s_armed = false;   // under s_lock
pthread_t s_thread{};   // the thread whose next start fails; under s_lock
bool s_failed = false;  // under s_lock

// Disarms as it fires, so one arming fails one start; starts by other threads leave it armed.
bool TakeFailure() {
  std::lock_guard<std::mutex> hold(s_lock);
  if (!s_armed || !pthread_equal(s_thread, pthread_self())) return false;
  s_armed = false;
  s_failed = true;
  return true;
}

}  // namespace

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                     void* (*entry)(void*), void* arg) {
  // Returns before the real call, so no thread is made and *thread stays unwritten.
  if (TakeFailure()) return EAGAIN;
  return __real_pthread_create(thread, attr, entry, arg);
}

namespace apptest {

void FailNextThreadStart() {
  std::lock_guard<std::mutex> hold(s_lock);
  // Arming again before a start replaces the earlier arming, even another thread's.
  s_armed = true;
  s_thread = pthread_self();
}

bool ThreadStartFailed() {
  std::lock_guard<std::mutex> hold(s_lock);
  const bool failed = s_failed;
  // An unread failure outlasts a new arming, so read it between cases.
  s_failed = false;
  return failed;
}

}  // namespace apptest
