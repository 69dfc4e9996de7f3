#include "app/LoginSession.h"

#include "framework/gl/GLWindowManager.h"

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
  s_standing = false;
}

LoginSession::Ticket LoginSession::Current() {
  GLWindowLock hold;
  return s_standing ? s_login : 0;
}

bool LoginSession::Stands(Ticket ticket) { return s_standing && ticket != 0 && ticket == s_login; }
