// A thread start that fails, as when the system has no thread left to give.
// The program makes its threads with pthread_create, which the test binary
// that holds this file links through a wrapper (-Wl,--wrap=pthread_create);
// every other start goes through unchanged.
//
// Threads: any.
#pragma once

namespace apptest {

// The calling thread's next thread start fails (EAGAIN).
void FailNextThreadStart();
// An armed start has failed since the last call.
bool ThreadStartFailed();

}  // namespace apptest
