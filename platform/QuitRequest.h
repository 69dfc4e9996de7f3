// The thread-safe request that ends the main thread's event loop.
//
// PlatformRequestQuit may be called from any thread and from a signal handler
// (it only stores the code and writes a byte to a pipe). The event loop of
// MainWindow waits on that pipe beside the X connection.
#pragma once

// Asks the event loop to end with code; the first request's code holds until
// the loop has taken it.
void PlatformRequestQuit(int code);
// SIGINT and SIGTERM become a quit request with code 128 + the signal number.
void PlatformInstallQuitSignals();

// For the event loop: a request is waiting; take it (true and its code, the
// request then cleared); the file descriptor that turns readable on a request.
bool PlatformQuitPending();
bool PlatformTakeQuit(int* code);
int PlatformQuitFd();
