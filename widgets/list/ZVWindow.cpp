/*
 * Ties one window record to a list that exists only after the window is created. The constructors
 * store the record and callbacks and request creation; OnCreate builds the list from what was
 * stored, and OnResize keeps it on the client area. Until then, or with a null record, m_list is
 * null and the row operations do nothing.
 */
#include "widgets/list/ZVWindow.h"

#include "model/UIRecords.h"
#include "widgets/list/ZVWList.h"

// The members are set before RequestCreate because OnCreate reads them, possibly on another
// thread. A null record gives a window with neither title nor list from here.
ZVWindow::ZVWindow(UIWindowRecord* record, int width, int height, int x, int y, GLTex* icon,
                   GLWindow* parent, ZVWElement::ItemCallback itemCallback, void* itemUser,
                   ZVWElement::OpenCallback openCallback, void* openUser)
    : ZVWinBase(icon, itemCallback, itemUser),
      m_onOpen(openCallback),
      m_onOpenUser(openUser),
      m_record(record) {
  if (m_record != nullptr) SetTitle(m_record->m_title);
  RequestCreate(width, height, GL_RGBA, false, true, true, parent);
  SetPosition(x, y);
}

ZVWindow::ZVWindow(UIWindowRecord* record, int width, int height, int x, int y, GLTex* icon,
                   GLWindow* parent)
    : ZVWindow(record, width, height, x, y, icon, parent, nullptr, nullptr, nullptr, nullptr) {}

UIWindowRecord* ZVWindow::GetOwnerWindow() const {
  return m_record != nullptr ? m_record->m_owner : nullptr;
}

void ZVWindow::ActivateElements() {
  if (m_list != nullptr) m_list->ActivateAll();
}

void ZVWindow::DeactivateElements() {
  if (m_list != nullptr) m_list->DeactivateAll();
}

// Stored as well as passed on: a call before OnCreate reaches the rows through the list's
// constructor, a later one through the existing list.
void ZVWindow::SetOpenCallback(ZVWElement::OpenCallback callback, void* user) {
  m_onOpen = callback;
  m_onOpenUser = user;
  if (m_list != nullptr) m_list->SetOpenCallbackAll(callback, user);
}

void ZVWindow::OnCreate(GLWindow* window, GLCamera* camera) {
  ZVWinBase::OnCreate(window, camera);
  if (m_record == nullptr) return;
  GLRect client;
  GetClientRect(&client);
  // The list takes the client rectangle's size and origin: left 4, top 30, right 204, bottom 330
  // give a list of 200 by 300 at (4, 30).
  m_list = new ZVWList(m_record, client.right - client.left, client.bottom - client.top,
                       client.left, client.top, this, m_onItem, m_onItemUser, m_onOpen,
                       m_onOpenUser);
}

void ZVWindow::OnResize(GLWindow* window, GLCamera* camera) {
  ZVWinBase::OnResize(window, camera);
  if (m_list == nullptr) return;
  GLRect client;
  GetClientRect(&client);
  m_list->Resize(client.right - client.left, client.bottom - client.top);
  m_list->SetPosition(client.left, client.top);
}
