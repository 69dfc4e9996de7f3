// Which login an interface description belongs to. A login begins when it
// connects (or enters the demo) and ends when it is logged out, lost, refused
// or given up. A description is taken only while its login stands, and its
// tree and main menu are published only if that same login still stands: a
// login that is ending never gains a tree or a menu after its windows were
// destroyed. What a login shows for itself (its progress box, a reload's
// notice) goes as it ends, whichever way it ends; the box that says how it
// ended is the ending flow's.
//
// Threads: any. The state is guarded by the window manager's lock, so that
// ending a login and destroying its windows are one hold of it, as are the
// check and the publishing of a tree with its menu.
#pragma once

class LoginSession {
 public:
  typedef unsigned Ticket;  // 0: no login

  // A new login stands; its ticket.
  static Ticket Begin();
  // The login ends: nothing taken for it is published any more, and its
  // progress box and reload notice go.
  static void End();
  // The standing login's ticket, 0 when none stands.
  static Ticket Current();
  // The caller holds the window manager's lock: that login still stands.
  static bool Stands(Ticket ticket);
};
