// The wait of a login for its interface description: after the login
// connects, and again after each reload asks for a new one. The wait is for
// progress, not for the whole: a server may send a description of any length
// at any pace, so every byte of the description's own reply renews it, as
// does each new request; nothing else does (heartbeats, events, other data,
// whole or split), so a server that never answers ends the login after
// g_description_wait_ms whatever else it sends. Whether the description is
// still awaited, and the giving up, are the login attempt's (LoginAttempt).
//
// Threads: one thread waits for an attempt at a time, the connect worker or a
// worker that a reload starts, never the receive thread, which must stay
// free to receive the description. Never under the window manager's lock.
#pragma once

#include "app/LoginAttempt.h"

#include <atomic>

class DescriptionWait {
 public:
  // Waits on the caller's thread. True once the wait is over without giving
  // up: the description came or failed, the attempt ended otherwise, or the
  // program shuts down. False when it gave up: the attempt has ended with
  // "Connection failed"; the caller closes the link.
  static bool Wait(LoginAttempt::Ticket ticket);
};

// How long a login waits without progress before it gives up (60 s; tests
// shorten it). Read at every look, so that a wait that runs follows a change.
extern std::atomic<int> g_description_wait_ms;
