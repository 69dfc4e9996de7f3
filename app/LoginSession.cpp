#include "app/LoginSession.h"

#include "app/AppScreens.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/frame/ZVMessageBox.h"

namespace {

// Under the window manager's lock.
LoginSession::Ticket s_login = 0;
bool s_standing = false;

}  // namespace

LoginSession::Ticket LoginSession::Begin() {
  GLWindowLock hold;
  if (++s_login == 0) ++s_login;
  s_standing = true;
  return s_login;
}

void LoginSession::End() {
  GLWindowLock hold;
  // Only a standing login's: a new attempt's progress box shows before its
  // login begins.
  if (!s_standing) return;
  s_standing = false;
  DestroyScreen(g_progress_box);
  DestroyScreen(g_reload_box);
}

LoginSession::Ticket LoginSession::Current() {
  GLWindowLock hold;
  return s_standing ? s_login : 0;
}

bool LoginSession::Stands(Ticket ticket) { return s_standing && ticket != 0 && ticket == s_login; }
