#include "app/LoginAttempt.h"

#include "app/AppBoxes.h"
#include "app/AppFlow.h"
#include "app/AppScreens.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/frame/ZVMessageBox.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

using Phase = LoginAttempt::Phase;
using Ticket = LoginAttempt::Ticket;

enum class Role {
  kServer,  // a server's message
  kData,    // a failed data reply: leads on only where nothing stands behind it
  kEnd,     // says how the attempt ended
};

struct Shown {
  GLWindow* box;
  Role role;
  GLDestroyCallback then;  // run when the user answers it
};

// The attempt, under the window manager's lock.
struct Attempt {
  Ticket ticket = 0;
  Phase phase = Phase::kNone;
  bool retry = false;     // a data failure left the login screen to try again from
  bool awaited = false;   // its description is awaited: the wait runs
  bool waiter = false;    // a thread waits for it
  bool refused = false;   // ended by the server's refusal: "Connection failed" still follows
  unsigned asked = 0;     // requests for a description so far: each renews the wait
  ZVMessageBox* progress = nullptr;
  ZVMessageBox* reload = nullptr;
  std::vector<Shown> boxes;
  bool dropping = false;  // server messages beyond the limit are being dropped
};

Attempt s;

// The attempt whose link the client holds (0: none): written under the lock
// with the attempt, read without it, so that a value from the server never
// waits for a frame pass.
std::atomic<Ticket> s_link_owner{0};

// Set once at the start, before any thread reads them.
GLDestroyCallback s_login_again = nullptr;
GLDestroyCallback s_end_to_login = nullptr;

bool In(Phase phase, std::initializer_list<Phase> phases) {
  return std::find(phases.begin(), phases.end(), phase) != phases.end();
}

bool Current(Ticket ticket, std::initializer_list<Phase> phases) {
  return ticket != 0 && ticket == s.ticket && In(s.phase, phases);
}

bool OwnsLink(Ticket ticket) { return ticket != 0 && s_link_owner.load() == ticket; }

bool Stands(Ticket ticket) {
  return Current(ticket, {Phase::kConnecting, Phase::kWaiting, Phase::kRunning, Phase::kReloading});
}

bool TakesConnectHeld() {
  return In(s.phase, {Phase::kNone, Phase::kEnded}) || (s.phase == Phase::kWaiting && s.retry);
}

void ApplyLoginScreen() { EnableLoginWindows(TakesConnectHeld()); }

// Takes a box away without its follow-up.
void Dismiss(GLWindow* box) {
  if (!box || !GLIsWindow(box)) return;
  box->SetOnDestroy(nullptr, nullptr);
  box->Destroy();
}

// The progress box and a reload's notice.
void DismissNotices() {
  Dismiss(s.progress);
  Dismiss(s.reload);
  s.progress = nullptr;
  s.reload = nullptr;
}

// Takes away, without their follow-ups, the attempt's boxes that `goes` picks.
template <typename Goes>
void TakeAway(Goes goes) {
  std::vector<Shown> kept;
  for (const Shown& shown : s.boxes) {
    if (goes(shown))
      Dismiss(shown.box);
    else
      kept.push_back(shown);
  }
  s.boxes = std::move(kept);
}

// What stays standing as the attempt stops.
enum class Leaves {
  kNothing,       // a new attempt, a logout or a reload: every box (but the one kept)
  kWhatWasSaid,   // an end: the boxes that say how it ended and the server's messages
};

// What the attempt showed for itself goes (its notices and data failures);
// what the server said stays beside the box that says how it ended, until
// that box is answered or a new attempt begins.
void TakeAwayShown(Leaves leaves, GLWindow* keep) {
  DismissNotices();
  TakeAway([&](const Shown& shown) {
    return shown.box != keep && (leaves == Leaves::kNothing || shown.role == Role::kData);
  });
}

// The attempt ends (or a new one begins): nothing it reports or awaits
// counts any more, and what it showed goes as TakeAwayShown says.
void EndAttempt(Phase phase, Leaves leaves = Leaves::kWhatWasSaid, GLWindow* keep = nullptr) {
  TakeAwayShown(leaves, keep);
  s.phase = phase;
  s_link_owner = 0;
  s.awaited = false;
  s.waiter = false;
  s.retry = false;
  s.refused = false;
  ApplyLoginScreen();
}

// Destroy callbacks (render thread, the lock held): a box is forgotten as it
// goes, so that a later window at its address is never taken for it.
void BoxClosed(GLWindow* box, void*) {
  auto it = std::find_if(s.boxes.begin(), s.boxes.end(), [box](const Shown& b) { return b.box == box; });
  if (it == s.boxes.end()) return;
  const Shown shown = *it;
  s.boxes.erase(it);
  if (IsShuttingDown()) return;
  // What the server said stood beside the box that says how the attempt
  // ended to be read; with its answer nothing of the attempt stays.
  if (shown.role == Role::kEnd) TakeAway([](const Shown& b) { return b.role == Role::kServer; });
  if (!shown.then) return;
  // A data failure leads on only where no login screen and no menu stand
  // behind it (the login screen is there to try again).
  if (shown.role == Role::kData && (s.phase != Phase::kWaiting || LoginScreenStands())) return;
  shown.then(box, nullptr);
}

// Made, a box that says how the attempt ended lies under what the server
// said before, which is read first.
void RaiseServerBoxes(GLWindow*, GLCamera*, void*) {
  for (const Shown& shown : s.boxes)
    if (shown.role == Role::kServer && GLIsWindow(shown.box)) shown.box->BringToFront();
}

void NoticeClosed(GLWindow* box, void*) {
  if (s.progress == box) s.progress = nullptr;
  if (s.reload == box) s.reload = nullptr;
}

// A box made for the attempt of the ticket; null when a new attempt began
// while it was being made (a request can come from inside its making, on the
// render thread): then it goes at once, before any frame shows it.
ZVMessageBox* StillOwn(ZVMessageBox* box, Ticket ticket) {
  if (!box || s.ticket == ticket) return box;
  Dismiss(box);
  return nullptr;
}

void Keep(ZVMessageBox* box, Role role, GLDestroyCallback then, Ticket ticket) {
  if (StillOwn(box, ticket)) s.boxes.push_back({box, role, then});
}

void ShowOwn(Role role, const char16_t* title, const char16_t* text, GLDestroyCallback then,
             BoxShape shape = BoxShape::kAcknowledge) {
  const Ticket ticket = s.ticket;
  ZVMessageBox* box = ShowBox(shape, title, text, BoxClosed);
  if (box && role == Role::kEnd) box->SetOnCreate(RaiseServerBoxes, nullptr);
  Keep(box, role, then, ticket);
}

ZVMessageBox* ShowOwnNotice(BoxShape shape, const char16_t* title, const char16_t* text) {
  const Ticket ticket = s.ticket;
  return StillOwn(ShowBox(shape, title, text, NoticeClosed), ticket);
}

// A free place for one more server box.
bool TakeServerSlot() {
  const long open = std::count_if(s.boxes.begin(), s.boxes.end(),
                                  [](const Shown& b) { return b.role == Role::kServer; });
  if (open < kMaxServerBoxes) {
    s.dropping = false;
    return true;
  }
  if (!s.dropping) std::fprintf(stderr, "zvclient: too many server messages open; dropping more\n");
  s.dropping = true;
  return false;
}

// A failed description: what was awaited came, and failed. The attempt
// stands without a menu; the login screen, where one stands, tries again.
void DescriptionFailed(const char16_t* title, const char16_t* text) {
  s.awaited = false;
  DismissNotices();
  s.phase = Phase::kWaiting;
  s.retry = LoginScreenStands();
  ApplyLoginScreen();
  ShowOwn(Role::kData, title, text, s_end_to_login);
}

}  // namespace

Ticket LoginAttempt::Request() {
  GLWindowLock hold;
  if (IsShuttingDown() || !TakesConnectHeld()) return 0;
  if (++s.ticket == 0) ++s.ticket;
  EndAttempt(Phase::kConnecting, Leaves::kNothing);
  s.progress = ShowOwnNotice(BoxShape::kProgress, u"Login", u"Connecting...");
  return s.ticket;
}

bool LoginAttempt::Link(Ticket ticket) {
  GLWindowLock hold;
  if (!Current(ticket, {Phase::kConnecting})) return false;
  s_link_owner = ticket;
  return true;
}

bool LoginAttempt::Demo(Ticket ticket) {
  GLWindowLock hold;
  if (!Current(ticket, {Phase::kConnecting})) return false;
  s.phase = Phase::kWaiting;
  return true;
}

bool LoginAttempt::Accepted(Ticket ticket) {
  GLWindowLock hold;
  if (!OwnsLink(ticket) || !Current(ticket, {Phase::kConnecting})) return false;
  s.phase = Phase::kWaiting;
  s.awaited = true;
  ++s.asked;
  s.waiter = true;  // the connect worker, once Connect returns
  return true;
}

void LoginAttempt::Refused(Ticket ticket, const char16_t* reason) {
  GLWindowLock hold;
  if (!OwnsLink(ticket) || !Current(ticket, {Phase::kConnecting})) return;
  EndAttempt(Phase::kEnded);
  s.refused = true;
  ShowOwn(Role::kEnd, u"Connection", reason, nullptr);
}

void LoginAttempt::ConnectFailed(Ticket ticket) {
  GLWindowLock hold;
  // After a refusal the attempt has ended already; otherwise (a logout
  // meanwhile) it says nothing more.
  if (!Current(ticket, {Phase::kConnecting}) && !(s.refused && Current(ticket, {Phase::kEnded}))) return;
  EndAttempt(Phase::kEnded);
  ShowOwn(Role::kEnd, u"Connection", u"Connection failed", s_login_again);
}

bool LoginAttempt::TakeDescription(Ticket ticket) {
  GLWindowLock hold;
  if (!Current(ticket, {Phase::kWaiting, Phase::kReloading})) return false;
  s.awaited = false;
  s.retry = false;
  DestroyLoginWindows();
  return true;
}

void LoginAttempt::ShowBuilding(Ticket ticket) {
  GLWindowLock hold;
  if (Current(ticket, {Phase::kWaiting}) && s.progress && GLIsWindow(s.progress))
    s.progress->SetText(u"building user interface...");
}

bool LoginAttempt::Opens(Ticket ticket) {
  GLWindowLock hold;
  if (IsShuttingDown() || !Current(ticket, {Phase::kWaiting, Phase::kReloading})) return false;
  DismissNotices();
  s.phase = Phase::kRunning;
  return true;
}

void LoginAttempt::Unparsed(Ticket ticket) {
  GLWindowLock hold;
  if (!Current(ticket, {Phase::kWaiting, Phase::kReloading})) return;
  DescriptionFailed(u"uvo remote", u"errore dati interfccia");
}

void LoginAttempt::Empty(Ticket ticket) {
  GLWindowLock hold;
  if (!Current(ticket, {Phase::kWaiting, Phase::kReloading})) return;
  DescriptionFailed(u"Connection", u"Interface data corrupted");
}

void LoginAttempt::OtherItem(Ticket ticket, const char16_t* text) {
  GLWindowLock hold;
  if (!Current(ticket, {Phase::kWaiting, Phase::kRunning, Phase::kReloading})) return;
  if (s.phase == Phase::kWaiting) {
    DismissNotices();  // no reload's notice stands while waiting
    s.retry = LoginScreenStands();
    ApplyLoginScreen();
  }
  ShowOwn(Role::kData, u"Connection", text, s_end_to_login);
}

bool LoginAttempt::Reload(Ticket ticket, std::vector<GLWindow*>* destroyed) {
  GLWindowLock hold;
  if (!Current(ticket, {Phase::kWaiting, Phase::kRunning, Phase::kReloading})) return false;
  // It stays until the new menu stands, the description fails or the attempt ends.
  ZVMessageBox* notice = ShowOwnNotice(BoxShape::kNotice, u"Server", u"Reloading interface");
  if (!notice) return false;
  TakeAwayShown(Leaves::kNothing, nullptr);
  s.reload = notice;
  s.phase = Phase::kReloading;
  s.retry = false;
  *destroyed = DestroyWindowsExcept(notice);
  ForgetScreens();
  return true;
}

unsigned LoginAttempt::AskAgain(Ticket ticket, bool* startWaiter) {
  GLWindowLock hold;
  *startWaiter = false;
  if (!Current(ticket, {Phase::kReloading})) return 0;
  s.awaited = true;
  *startWaiter = !s.waiter;
  s.waiter = true;
  return ++s.asked;
}

unsigned LoginAttempt::Awaited(Ticket ticket) {
  GLWindowLock hold;
  if (s.awaited && Current(ticket, {Phase::kWaiting, Phase::kReloading})) return s.asked;
  if (ticket == s.ticket) s.waiter = false;
  return 0;
}

bool LoginAttempt::GiveUp(Ticket ticket, unsigned asked) {
  GLWindowLock hold;
  if (!s.awaited || s.asked != asked || !Current(ticket, {Phase::kWaiting, Phase::kReloading}))
    return false;
  EndAttempt(Phase::kEnded);
  ShowOwn(Role::kEnd, u"Connection", u"Connection failed", s_login_again);
  return true;
}

void LoginAttempt::ServerMessage(Ticket ticket, const char16_t* text, int level) {
  if (!IsServerLevel(level)) return;
  std::u16string copy = text ? text : u"";  // before the hold: it may be long
  GLWindowLock hold;
  if (!Stands(ticket) || !TakeServerSlot()) return;
  Keep(ShowServerMessage(std::move(copy), level, BoxClosed), Role::kServer, nullptr, ticket);
}

bool LoginAttempt::LostLink(Ticket ticket) {
  GLWindowLock hold;
  if (!Stands(ticket)) return false;
  EndAttempt(Phase::kEnding);
  return true;
}

bool LoginAttempt::Shutdown(Ticket ticket) {
  GLWindowLock hold;
  if (!LostLink(ticket)) return false;
  // It has no button: it goes with every window once the box after it is answered.
  ShowOwn(Role::kEnd, u"Server", u"Server shutdown", nullptr, BoxShape::kNotice);
  return true;
}

void LoginAttempt::ShowLost(Ticket ticket, const char16_t* text) {
  GLWindowLock hold;
  if (!Current(ticket, {Phase::kEnding})) return;
  ShowOwn(Role::kEnd, u"Server", text, s_end_to_login);
}

std::vector<GLWindow*> LoginAttempt::Logout(GLWindow* keep, Ticket* ticket) {
  GLWindowLock hold;
  // Taken away first: a box's follow-up (a login screen) must not run as
  // every window goes.
  EndAttempt(Phase::kEnding, Leaves::kNothing, keep);
  *ticket = s.ticket;
  std::vector<GLWindow*> destroyed = DestroyWindowsExcept(keep);
  ForgetScreens();
  return destroyed;
}

void LoginAttempt::EndingNotStarted(Ticket ticket) {
  GLWindowLock hold;
  if (!Current(ticket, {Phase::kEnding})) return;
  ShowOwn(Role::kEnd, u"Connection", u"Connection failed", s_end_to_login);
}

void LoginAttempt::Cleared(Ticket ticket) {
  GLWindowLock hold;
  if (ticket != s.ticket || s.phase != Phase::kEnding) return;
  s.phase = Phase::kEnded;
  ApplyLoginScreen();
}

void LoginAttempt::Closing() {
  GLWindowLock hold;
  const Ticket last = s.ticket;
  s = Attempt();
  s_link_owner = 0;
  s.ticket = last;  // a ticket is never given twice, not even to a second start
}

void LoginAttempt::SetFollowUps(GLDestroyCallback loginAgain, GLDestroyCallback endToLogin) {
  s_login_again = loginAgain;
  s_end_to_login = endToLogin;
}

bool LoginAttempt::IsLatest(Ticket ticket) {
  GLWindowLock hold;
  return ticket == s.ticket;
}

Ticket LoginAttempt::Linked() { return s_link_owner.load(); }

Phase LoginAttempt::Now() {
  GLWindowLock hold;
  return s.phase;
}

bool LoginAttempt::TakesConnect() {
  GLWindowLock hold;
  return TakesConnectHeld();
}
