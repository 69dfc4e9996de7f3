/*
 * Hands a web address to the desktop's opener and reports how that went. An address must first
 * pass the check on scheme, length and characters; then the opener is spawned directly, and its
 * process is polled for a bounded time. An exit within the bound decides the result, while a child
 * still running counts as success and passes to a detached thread that reaps it.
 */
#include "platform/OpenUrl.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int kStartWaitMs = 2000;
constexpr size_t kMaxUrlBytes = 4096;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The opener's outcome when it ended: true for exit code 0.
bool EndedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Waits for the child until the bound; -1 when it still runs.
int WaitBounded(pid_t pid, int* status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
  for (;;) {
    // With WNOHANG a result of 0 means the child still runs. Asking before looking at the clock
    // gives the child one last check after the final sleep.
    pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid) return 0;
    if (r < 0 && errno != EINTR) return 1;  // not ours any more: nothing to tell
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

bool PlatformIsWebAddress(const std::string& url) {
  if (url.size() > kMaxUrlBytes) return false;
  size_t schemeEnd = 0;
  if (StartsWithNoCase(url, "http://")) schemeEnd = 7;
  else if (StartsWithNoCase(url, "https://")) schemeEnd = 8;
  else return false;
  if (url.size() == schemeEnd) return false;
  // Read as unsigned, so that UTF-8 bytes from 0x80 up are not negative and refused as control
  // characters.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F) return false;
  return true;
}

bool PlatformOpenUrl(const std::string& url) {
  if (!PlatformIsWebAddress(url)) return false;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::string program = "xdg-open";
  // argv takes mutable char pointers, hence these local copies, which must outlive the spawn call.
  std::string argument = url;
  std::vector<char*> argv = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  const int waited = WaitBounded(pid, &status);
  if (waited == 0) return EndedWell(status);
  if (waited > 0) return false;
  // Still running: a browser in the foreground. Reap it whenever it ends.
  std::thread([pid] {
    int ignored = 0;
    while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}
