// The mechanics every flow of the application shares: the one lock around
// the client's Connect and Close, the shutting-down flag, counted worker
// threads, and destroying windows and waiting until they are gone.
//
// Threads: any. g_app_lock is taken only by threads that are not the
// client's own (Close waits for those) and never by the render thread or
// while the window manager's lock is held. The window helpers take the
// window manager's lock for their own short work and never wait under it.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

class GLWindow;

// Held around every vskZorClient::Connect and Close: a connect can block for
// 25 s per connection, and a close must not run beside it.
extern std::mutex g_app_lock;

// Set once when the program begins to shut down: from then on no callback
// or worker creates windows, starts a flow or frees the interface tree.
bool IsShuttingDown();
void SetShuttingDown(bool on);

// A self-deleting worker thread, counted until its entry returns. Refused
// (false, nothing started) while shutting down.
typedef void (*AppWorkerEntry)(void* user);
bool StartWorker(AppWorkerEntry entry, void* user);
int RunningWorkers();
// Waits up to ms milliseconds until no worker runs; true when none does.
bool WaitWorkers(int ms);

// Asks every live window outside keep's subtree to be destroyed (keep may be
// null) and returns the windows asked.
std::vector<GLWindow*> DestroyWindowsExcept(GLWindow* keep);
// Waits, without a bound, until none of the windows is alive any more, each
// tested with GLIsWindow. Gives up (false) when the program shuts down first.
bool WaitWindowsGone(std::vector<GLWindow*> windows);

// Waits up to ms milliseconds for the window manager to take creations again
// after a DestroyAll (a second start in one process); true when it does.
bool WaitWindowsAccepted(int ms);
