// The one owner of a login attempt: where it stands (its phase), everything
// shown for it, whether a connect is taken, and its wait for the interface
// description. Every entry point of the login flows (the connect request,
// the connect worker and result, each kind of data reply, a reload, a server
// message, a lost link, a shutdown, a logout, the wait giving up, the program
// closing) is one transition here, so the screen follows from the phase:
// - every box the attempt made for itself (its progress box, a reload's
//   notice, the data failures) goes when the attempt ends or a new one
//   begins; the boxes that say how it ended stay until they are answered or
//   a new attempt begins, and they alone run a follow-up when answered;
// - what the server said (its messages) stays at an end too, drawn over the
//   box that says how the attempt ended so that it is read first, and goes
//   with that box's answer or when a new attempt begins;
// - the login screen takes a connect exactly when the phase does, and its
//   windows are enabled exactly then.
// What the client reports counts only for the attempt that owns the link:
// every attempt's worker, the demo's too, closes the last link before the
// attempt begins, so an old link's last reports (a loss, a message, a value)
// never touch a new attempt.
//
// Threads: any, also under the window manager's lock. Each transition is one
// hold of that lock (recursive), the lock that also guards every window, so
// a phase and what a frame shows never disagree; Linked alone takes no lock.
// Nothing here waits, sleeps, connects or closes: the flows do that outside
// the lock, each for the ticket of the attempt it works for.
#pragma once

#include "framework/gl/GLWindow.h"

#include <vector>

class LoginAttempt {
 public:
  typedef unsigned Ticket;  // 0: no attempt

  enum class Phase {
    kNone,        // no attempt since the program started
    kConnecting,  // a connect was taken: its worker closes the last link and connects
    kWaiting,     // connected (or the demo) and no menu yet: the description is awaited
    kRunning,     // the menu stands
    kReloading,   // the server asked for a reload: a new description is awaited
    kEnding,      // ended: its flow still takes its windows, link and tree away
    kEnded,       // ended: only the boxes that say how stand
  };

  // The connect request, its texts checked: taken (the new attempt's ticket)
  // only while the phase takes a connect; 0 otherwise. Taking it ends a
  // standing attempt that offered a retry and takes away everything the last
  // attempt showed, unanswered, before the new progress box.
  static Ticket Request();
  // The connect worker, the last link closed (under g_app_lock), begins its
  // own: from now on what the client reports is this attempt's. False when
  // the attempt is no longer connecting.
  static bool Link(Ticket ticket);
  // The demo stands in for a link: its description comes from a file.
  static bool Demo(Ticket ticket);
  // The connect result. Accepted: true when the linked attempt now waits for
  // its description (the caller asks for it; the connect worker waits).
  static bool Accepted(Ticket ticket);
  // Refused with the client's reason: the attempt ends with that box.
  static void Refused(Ticket ticket, const char16_t* reason);
  // The worker's connect failed (after a refusal too): "Connection failed",
  // unless the attempt was ended otherwise.
  static void ConnectFailed(Ticket ticket);

  // The description came for the attempt that awaits it: true when taken
  // (its wait stops, the login screen goes).
  static bool TakeDescription(Ticket ticket);
  // The progress box says the interface is being built.
  static void ShowBuilding(Ticket ticket);
  // The caller holds the window manager's lock and publishes the tree with
  // its menu in the same hold, only when this returns true: the attempt took
  // that description and still stands (its progress box and reload notice go).
  static bool Opens(Ticket ticket);
  // The data failures, each a box of the attempt; answered where no login
  // screen and no menu stand behind it, it leads on to the login screen.
  static void Unparsed(Ticket ticket);  // the description did not parse
  static void Empty(Ticket ticket);     // an empty description
  // An item other than the description: said, and the wait goes on.
  static void OtherItem(Ticket ticket, const char16_t* text);

  // A reload: its notice, and every other window asked to go (returned).
  // False when the attempt has nothing to reload.
  static bool Reload(Ticket ticket, std::vector<GLWindow*>* destroyed);
  // The reload asks for its description again, which renews the wait: the
  // request's number, 0 when the attempt no longer reloads. startWaiter:
  // no thread waits for it yet, the caller starts one.
  static unsigned AskAgain(Ticket ticket, bool* startWaiter);
  // The wait: the number of requests so far while the description is still
  // awaited; 0 once the wait is over (the waiter leaves).
  static unsigned Awaited(Ticket ticket);
  // The wait gives up: true when the attempt still awaited with no request
  // after `asked`; it then ends with "Connection failed". The caller closes
  // the link.
  static bool GiveUp(Ticket ticket, unsigned asked);

  static void ServerMessage(Ticket ticket, const char16_t* text, int level);
  // A lost link or the server's shutdown: the attempt ends, what it showed
  // for itself goes (the shutdown's notice comes); true when it stood, and
  // the caller closes the link and then calls ShowLost.
  static bool LostLink(Ticket ticket);
  static bool Shutdown(Ticket ticket);
  // The box that leads back to the login screen after a loss.
  static void ShowLost(Ticket ticket, const char16_t* text);

  // A logout (or the answer to a lost link): every window but keep's subtree
  // is asked to go (returned) and the screens are forgotten; the attempt ends
  // and takes no connect until Cleared.
  static std::vector<GLWindow*> Logout(GLWindow* keep, Ticket* ticket);
  // The ending flow could not start (no thread to be had): "Connection
  // failed", whose answer goes through that flow again.
  static void EndingNotStarted(Ticket ticket);
  // The ending flow has closed the link and freed the tree.
  static void Cleared(Ticket ticket);
  // The program closes: everything is forgotten (its windows go with the
  // render loop); a later start begins afresh.
  static void Closing();
  // Where answered boxes lead, the login flow's, set at the start before any
  // attempt: back to the login screen ("Connection failed"), and through the
  // flow that ends a login to it (a lost link, a failed description).
  static void SetFollowUps(GLDestroyCallback loginAgain, GLDestroyCallback endToLogin);

  // No newer attempt began: the link, if any, is still this attempt's to close.
  static bool IsLatest(Ticket ticket);
  // The attempt that owns the client's link; 0 when none does. Without the
  // lock: the client's callbacks ask it for every value the server sends.
  static Ticket Linked();
  static Phase Now();
  static bool TakesConnect();
};

// At most this many server-message boxes are open at once; a message beyond
// them is dropped, with one line on standard error for each run of drops.
constexpr int kMaxServerBoxes = 8;
