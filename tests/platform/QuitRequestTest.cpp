// The quit request's own guarantees, without a window: what a signal handler
// may touch, and a wake-up that never outlives its request.
#include "platform/QuitRequest.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace {

bool WakeUpWaiting() {
  pollfd fd = {PlatformQuitFd(), POLLIN, 0};
  return poll(&fd, 1, 0) == 1;
}

// The handler runs between any two instructions of the interrupted thread; its
// write fails when the pipe is full, and that must not show in errno.
TEST(QuitRequestTest, SignalHandlerLeavesErrnoAlone) {
  for (int i = 0; i < 100000; ++i) PlatformRequestQuit(1);  // more than the pipe holds
  PlatformInstallQuitSignals();
  errno = 0;
  raise(SIGINT);
  EXPECT_EQ(errno, 0);
  signal(SIGINT, SIG_DFL);
  int code = 0;
  EXPECT_TRUE(PlatformTakeQuit(&code));
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(WakeUpWaiting());
}

// Requests made while the loop takes one: once everything is taken, no
// wake-up may be left in the pipe without a request, or the event loop's poll
// returns at once for ever and the main thread spins.
TEST(QuitRequestTest, NoWakeUpOutlivesTheRequests) {
  for (int round = 0; round < 2000; ++round) {
    std::atomic<bool> done{false};
    std::thread requester([&done, round] {
      for (int i = 1; i <= 50; ++i) PlatformRequestQuit(round * 100 + i);
      done.store(true);
    });
    int code = 0, last = -1;
    while (!done.load()) {
      if (!PlatformTakeQuit(&code)) continue;
      EXPECT_GT(code, last) << "a request taken twice";
      last = code;
    }
    requester.join();
    PlatformTakeQuit(&code);
    ASSERT_FALSE(WakeUpWaiting()) << "round " << round;
  }
}

}  // namespace
