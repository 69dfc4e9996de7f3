/*
 * Keeps the shutdown flag and the count of running workers in atomics, and builds polling waits on
 * them and on the window manager. StartWorker raises the count that WaitWorkers watches fall to
 * zero. DestroyWindowsExcept hands back the windows it asked to go, and WaitWindowsGone takes such
 * a list and polls until it is empty.
 */
#include "app/AppFlow.h"

#include "base/VThread.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"

#include <chrono>
#include <thread>

std::mutex g_app_lock;

namespace {

std::atomic<bool> s_shutting_down{false};
std::atomic<int> s_workers{0};

constexpr int kPollMs = 5;

struct WorkerStart {
  AppWorkerEntry entry;
  void* user;
};

void RunWorker(VThread*, void* user) {
  WorkerStart start = *static_cast<WorkerStart*>(user);
  delete static_cast<WorkerStart*>(user);
  start.entry(start.user);
  --s_workers;
}

bool InSubtree(GLWindow* window, GLWindow* root) {
  for (GLWindow* w = window; w; w = w->GetParent())
    if (w == root) return true;
  return false;
}

template <typename Pred>
bool PollUntil(Pred done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition is tested before the deadline, so a wait of 0 ms still returns true when it
  // already holds.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return true;
}

}  // namespace

bool IsShuttingDown() { return s_shutting_down.load(); }
void SetShuttingDown(bool on) { s_shutting_down.store(on); }

bool StartWorker(AppWorkerEntry entry, void* user) {
  if (IsShuttingDown()) return false;
  auto* thread = new VThread();
  auto* start = new WorkerStart{entry, user};
  thread->SetEntry(RunWorker, start);
  thread->SetAutoDelete(true);
  // Counted before Start, because the new thread may run and finish before Start returns. Counting
  // afterwards would let WaitWorkers see zero while a worker runs.
  ++s_workers;
  if (thread->Start()) return true;
  --s_workers;
  delete start;
  delete thread;
  return false;
}

int RunningWorkers() { return s_workers.load(); }

bool WaitWorkers(int ms) {
  return PollUntil([] { return s_workers.load() == 0; }, ms);
}

std::vector<GLWindow*> DestroyWindowsExcept(GLWindow* keep) {
  std::vector<GLWindow*> asked;
  GLWindowLock hold;
  unsigned count = 0;
  GLWindow* const* windows = GLGetWindowList(&count);
  for (unsigned i = 0; i < count; ++i)
    if (!keep || !InSubtree(windows[i], keep)) asked.push_back(windows[i]);
  // Destroying a window marks its children too; the list is taken first.
  for (GLWindow* w : asked) w->Destroy();
  // The lock ends here, so the pointers may go stale at once: compare them through GLIsWindow and
  // don't dereference them.
  return asked;
}

bool WaitWindowsGone(std::vector<GLWindow*> windows) {
  for (;;) {
    // Tested before the list, so even an empty list gives false during shutdown.
    if (IsShuttingDown()) return false;
    // Forget each window as soon as it is seen gone, so that a new window at
    // a reused address is not waited for.
    for (size_t i = windows.size(); i-- > 0;)
      if (!GLIsWindow(windows[i])) windows.erase(windows.begin() + long(i));
    if (windows.empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

bool WaitWindowsAccepted(int ms) {
  return PollUntil([] { return !g_window_manager.IsClosed(); }, ms);
}
