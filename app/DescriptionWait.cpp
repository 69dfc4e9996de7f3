#include "app/DescriptionWait.h"

#include "app/AppFlow.h"
#include "framework/gl/GLWindowManager.h"
#include "src/vsk_zorclient/vskZorClient.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

std::atomic<int> g_description_wait_ms{60000};

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 20;

// Under s_lock.
std::mutex s_lock;
LoginSession::Ticket s_awaited = 0;  // the login whose description has not come; 0: none
unsigned s_asked = 0;                // requests so far: each renews the wait
LoginSession::Ticket s_waiter = 0;   // the login a thread waits for

struct Look {
  bool over;      // the wait ends without giving up
  unsigned asked;
};

Look LookAt(LoginSession::Ticket ticket) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (s_waiter != ticket) return {true, 0};  // another login's wait took over
  if (s_awaited == ticket) return {false, s_asked};
  s_waiter = 0;
  return {true, 0};
}

void Release(LoginSession::Ticket ticket) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (s_waiter == ticket) s_waiter = 0;
}

// Ends the login unless its description came meanwhile (it may be being
// built: then the wait is over) or the login ended otherwise.
bool GiveUp(LoginSession::Ticket ticket) {
  GLWindowLock hold;
  if (!LoginSession::Stands(ticket)) return false;
  {
    std::lock_guard<std::mutex> wait(s_lock);
    if (s_awaited != ticket) return false;
    s_awaited = 0;
    if (s_waiter == ticket) s_waiter = 0;
  }
  LoginSession::End();
  return true;
}

}  // namespace

bool DescriptionWait::Ask(LoginSession::Ticket ticket) {
  std::lock_guard<std::mutex> hold(s_lock);
  s_awaited = ticket;
  ++s_asked;
  if (s_waiter == ticket) return false;
  s_waiter = ticket;
  return true;
}

void DescriptionWait::Stop(LoginSession::Ticket ticket) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (s_awaited == ticket) s_awaited = 0;
}

bool DescriptionWait::Wait(LoginSession::Ticket ticket) {
  const auto wait = std::chrono::milliseconds(g_description_wait_ms.load());
  uint64_t progress = vaskel::g_client.PartialDescriptionBytes();
  unsigned asked = 0;
  auto deadline = Clock::now() + wait;
  for (;;) {
    const Look look = LookAt(ticket);
    if (look.over) return true;
    if (IsShuttingDown() || LoginSession::Current() != ticket) {
      Release(ticket);
      return true;
    }
    const auto now = Clock::now();
    const uint64_t seen = vaskel::g_client.PartialDescriptionBytes();
    if (seen != progress || look.asked != asked) {
      progress = seen;
      asked = look.asked;
      deadline = now + wait;
    }
    if (now >= deadline && GiveUp(ticket)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}
