#include "platform/QuitRequest.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> g_quit_pending{false};
std::atomic<int> g_quit_code{0};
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
  bool expected = false;
  if (g_quit_pending.compare_exchange_strong(expected, true)) g_quit_code.store(code);
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    ssize_t written = write(g_pipe[1], &byte, 1);  // a full pipe already wakes the loop
    (void)written;
  }
}

void OnSignal(int signal) { Request(128 + signal); }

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

bool PlatformQuitPending() { return g_quit_pending.load(); }

bool PlatformTakeQuit(int* code) {
  if (!g_quit_pending.load()) return false;
  char drain[64];
  while (g_pipe[0] >= 0 && read(g_pipe[0], drain, sizeof drain) > 0) {
  }
  *code = g_quit_code.load();
  g_quit_pending.store(false);
  return true;
}

int PlatformQuitFd() {
  MakePipe();
  return g_pipe[0];
}
