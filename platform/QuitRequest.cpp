#include "platform/QuitRequest.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace {

// The pending flag and the code in one word, set by one compare-exchange, so
// the loop can never take a request before its code is stored.
constexpr uint64_t kQuitPending = uint64_t(1) << 32;
std::atomic<uint64_t> g_quit{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the signal handler needs it lock-free");
int g_pipe[2] = {-1, -1};
std::once_flag g_pipe_once;

void MakePipe() {
  std::call_once(g_pipe_once, [] {
    if (pipe(g_pipe) != 0) {
      g_pipe[0] = g_pipe[1] = -1;
      return;
    }
    for (int fd : g_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  });
}

// Only async-signal-safe calls: atomics and write().
void Request(int code) {
  uint64_t none = 0;
  g_quit.compare_exchange_strong(none, kQuitPending | uint32_t(code));
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    ssize_t written = write(g_pipe[1], &byte, 1);  // a full pipe already wakes the loop
    (void)written;
  }
}

// The handler interrupts code that may be about to read errno; a failed
// write (a full pipe) must not change it.
void OnSignal(int signal) {
  const int saved = errno;
  Request(128 + signal);
  errno = saved;
}

}  // namespace

void PlatformRequestQuit(int code) {
  MakePipe();
  Request(code);
}

void PlatformInstallQuitSignals() {
  MakePipe();
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool PlatformQuitPending() { return g_quit.load() != 0; }

// Drained on every call, before the request is taken: a wake-up written while
// a request was being taken must not stay behind without one, or the event
// loop's poll would return at once for ever.
bool PlatformTakeQuit(int* code) {
  MakePipe();
  char drain[64];
  while (g_pipe[0] >= 0 && read(g_pipe[0], drain, sizeof drain) > 0) {
  }
  const uint64_t taken = g_quit.exchange(0);
  if (!taken) return false;
  *code = int(uint32_t(taken));
  return true;
}

int PlatformQuitFd() {
  MakePipe();
  return g_pipe[0];
}
