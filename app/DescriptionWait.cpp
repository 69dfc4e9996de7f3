/*
 * Polls a login attempt until its description is no longer awaited, restarting the time limit on
 * progress.
 */
#include "app/DescriptionWait.h"

#include "app/AppFlow.h"
#include "src/vsk_zorclient/vskZorClient.h"

#include <chrono>
#include <cstdint>
#include <thread>

std::atomic<int> g_description_wait_ms{60000};

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 20;

}  // namespace

bool DescriptionWait::Wait(LoginAttempt::Ticket ticket) {
  uint64_t progress = vaskel::g_client.PartialDescriptionBytes();
  unsigned asked = 0;
  auto renewed = Clock::now();
  for (;;) {
    if (IsShuttingDown()) return true;
    const unsigned awaited = LoginAttempt::Awaited(ticket);
    if (!awaited) return true;
    const auto now = Clock::now();
    const uint64_t seen = vaskel::g_client.PartialDescriptionBytes();
    // With a limit of 60000 ms, a byte seen at 59 s moves the earliest giving up to 119 s.
    if (seen != progress || awaited != asked) {
      progress = seen;
      asked = awaited;
      renewed = now;
    }
    const auto wait = std::chrono::milliseconds(g_description_wait_ms.load());
    // When GiveUp refuses, the loop goes on and asks Awaited again.
    if (now - renewed >= wait && LoginAttempt::GiveUp(ticket, asked)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}
