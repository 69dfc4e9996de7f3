// The wait of a login for its interface description: after the login
// connects, and again after each reload asks for a new one. The wait is for
// progress, not for the whole: a server may send a description of any length
// at any pace, so every byte of the description's own reply renews it, as
// does each new request; nothing else does (heartbeats, events, other data,
// whole or split), so a server that never answers ends the login after
// g_description_wait_ms whatever else it sends. Giving up ends the login; the
// caller then closes the link and says so.
//
// Threads: one thread waits for a login at a time, the connect worker or a
// worker that a reload starts, never the receive thread, which must stay
// free to receive the description. Ask and Stop may be called from any
// thread, also under the window manager's lock; the wait's state has a lock
// of its own, never held while the window manager's is taken.
#pragma once

#include "app/LoginSession.h"

#include <atomic>

class DescriptionWait {
 public:
  // The login of the ticket asks for its description (again), which renews
  // its wait. True when no thread waits for that login yet: the caller is to
  // wait (or start a worker that does).
  static bool Ask(LoginSession::Ticket ticket);
  // The login waits no more: its description came, or it failed.
  static void Stop(LoginSession::Ticket ticket);
  // Waits on the caller's thread. True once the wait is over without giving
  // up: the description came, the login ended otherwise, another thread took
  // the wait over, or the program shuts down. False when it gave up: the
  // login has been ended.
  static bool Wait(LoginSession::Ticket ticket);
};

// How long a login waits without progress before it gives up (60 s; tests
// shorten it).
extern std::atomic<int> g_description_wait_ms;
