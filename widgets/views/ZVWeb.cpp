/*
 * Keeps a browser page placed over a list row's view and draws the spinner or message that stands
 * in for it. The constructor fixes the address, Activate allows a page, and Open creates the host;
 * each paint first drops a failed host, then retries a missing one, then passes on changed
 * rectangles. Results come back through OnResult, which leaves a message, a state and a failure
 * flag for the next paint to act on. The static functions walk the list of live views to move,
 * close or rotate their pages together.
 */
#include "widgets/views/ZVWeb.h"

#include <algorithm>
#include <mutex>

#include "base/VClock.h"
#include "base/VSystem.h"
#include "base/VTagDocument.h"
#include "framework/gl/GLEnv.h"
#include "framework/gl/GLWindowManager.h"
#include "framework/web/WebAddressAllowed.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "platform/MainWindow.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"

VPtrList g_web_views;
VCriticalSection g_web_views_lock;
std::atomic<float> g_web_angle{0};

namespace {

// A value this short holds no tagged text worth reading.
constexpr int kMinValueBytes = 12;
constexpr uint32_t kSpinnerStepMs = 125;
constexpr float kSpinnerStepDegrees = 11.25f;
constexpr float kMessageY = 0.0125f;
const char kLoadError[] = "Error loading URL";
const char kInvalidUrl[] = "Invalid URL";
const char kUnknownError[] = "Unknown error occurred";

// Between CloseAll and StartUp no page opens: a window that finishes opening
// during shutdown must not start a helper nobody ends.
std::atomic<bool> s_closed{false};

VWebRect ToWebRect(const GLRect& r) {
  VWebRect out;
  out.left = r.left;
  out.top = r.top;
  out.right = r.right;
  out.bottom = r.bottom;
  return out;
}

// Disjoint inputs give crossed edges: spans 0 to 100 and 120 to 200 yield left 120 and right 100.
// Such a result is replaced by the default rectangle, so all empty results compare equal in
// Follow.
VWebRect Intersect(const VWebRect& a, const VWebRect& b) {
  VWebRect r;
  r.left = std::max(a.left, b.left);
  r.top = std::max(a.top, b.top);
  r.right = std::min(a.right, b.right);
  r.bottom = std::min(a.bottom, b.bottom);
  return r.IsEmpty() ? VWebRect() : r;
}

// The parts of shown that visible top-level windows drawn after top cover;
// false when one of them kept on top (a message box, which covers the screen
// until it is answered) overlaps it: the whole page hides then.
bool CoveredFromAbove(GLWindow* top, const VWebRect& shown, std::vector<VWebRect>* covered) {
  bool above = false;
  for (unsigned i = 0; i < g_window_manager.GetTopLevelCount(); ++i) {
    GLWindow* window = g_window_manager.GetTopLevel(i);
    if (window == top) {
      above = true;
      continue;
    }
    // The window list runs from bottom to top, so windows met before top lie beneath the page and
    // cannot cover it.
    if (!above || !window->IsVisible()) continue;
    const VWebRect part = Intersect(ToWebRect(window->GetRect()), shown);
    if (part.IsEmpty()) continue;
    if (window->IsKeptOnTop()) return false;
    covered->push_back(part);
  }
  return true;
}

unsigned long MainWindowId() {
  GLEnv* env = GLGetEnv();
  MainWindow* window = env != nullptr ? env->GetWindow() : nullptr;
  return window != nullptr ? window->NativeWindow() : 0;
}

}  // namespace

// The address is settled here and not read again, so a value that reaches the point later does not
// change the page. With a single parameter byte, m_rotate keeps its default of 1.
ZVWeb::ZVWeb(int width, int height, ZVWElement* row, UIBinding* binding) {
  {
    std::lock_guard<VCriticalSection> lock(g_web_views_lock);
    g_web_views.Add(this);
  }
  // Both bytes only when the loader gave them.
  if (binding != nullptr && binding->m_params != nullptr) {
    if (binding->m_params_size >= 1) m_sizefit = binding->m_params[0];
    if (binding->m_params_size >= 2) m_rotate = binding->m_params[1];
  }
  if (g_demo_mode.load()) {
    m_address = VWebHost::DemoAddress();
  } else {
    ReadAddress(binding);
  }
  // The server's address is untrusted: one the host would refuse is none.
  if (!m_address.empty() && !WebAddressAllowed(m_address.c_str(), VSystem::DataFolder())) {
    m_address.clear();
  }
  m_inRow = 1;
  Create(width, height, row);
  SetPosition(0, 0);
}

ZVWeb::~ZVWeb() {
  {
    std::lock_guard<VCriticalSection> lock(g_web_views_lock);
    // Leaving the list comes first: the static functions hold its lock for their whole walk, so
    // once this returns none of them can reach the view while it is torn down.
    g_web_views.Remove(this);
  }
  std::lock_guard<VCriticalSection> lock(m_hostLock);
  m_active = false;
  VWebHost::Destroy(m_host);
  m_host = nullptr;
}

void ZVWeb::ReadAddress(const UIBinding* binding) {
  UIDataPoint* point = BoundPoint(binding);
  if (point == nullptr) return;
  std::string value;
  UIDataPoint::Lock();
  // Length and bytes are read under one hold of the data lock so that they belong to the same
  // value; the parsing below works on the copy, after the lock is released.
  const int length = point->GetLength();
  if (length >= kMinValueBytes && point->GetBytes() != nullptr) {
    const size_t kept = std::min(static_cast<size_t>(length), kWebAddressMax);
    value.assign(reinterpret_cast<const char*>(point->GetBytes()), kept);
  }
  UIDataPoint::Unlock();
  if (value.empty()) return;
  // The bytes up to a first NUL are the text.
  value.resize(std::min(value.size(), value.find('\0')));
  VTagDocument document;
  document.SetText(value);
  m_address = document.GetValue("url");
}

void ZVWeb::OnCreate(GLWindow*, GLCamera*) {
  int w, h;
  GetSize(&w, &h);
  // Guards the divisions below. m_atlasReady is then still false, so OnPaint goes on placing the
  // page but draws neither spinner nor message.
  if (w <= 0 || h <= 0) return;
  const float aspect = static_cast<float>(w) / static_cast<float>(h);
  // The sum reduces to 1/h: for 320 by 240, -1.3333 + 1.3333 * 321 / 320 is about 0.0042, or
  // 1/240.
  m_messageX = -aspect + aspect * static_cast<float>(w + 1) / static_cast<float>(w);
  m_messageText.SetFont(VSystem::DataFolder() + g_font_file, g_font_size);
  m_spinnerTime = VClock::NowMs();
  m_atlasReady = LoadFuncAtlas();
  if (m_atlasReady) SetPicture(&m_spinner, FUNC_LOAD_VIDEO, w, h, ALIGN_CENTRE, REPLACE);
  if (m_address.empty()) {
    SetMessage(kInvalidUrl);
    m_state = STATE_MESSAGE;
    return;
  }
  // Stored in advance, as the text to show if the host fails without giving one of its own.
  SetMessage(kLoadError);
}

void ZVWeb::SetMessage(const std::string& text) {
  std::lock_guard<VCriticalSection> lock(m_messageLock);
  // The prefix OnResult adds takes 19 of the 255 bytes, which leaves 236 for the host's text.
  m_message = text.substr(0, MESSAGE_MAX);
  m_messageDirty = true;
}

std::string ZVWeb::GetMessage() {
  std::lock_guard<VCriticalSection> lock(m_messageLock);
  return m_message;
}

VWebHost* ZVWeb::GetHost() {
  std::lock_guard<VCriticalSection> lock(m_hostLock);
  return m_host;
}

void ZVWeb::OnResult(int result, const char* text, void* user) {
  auto* view = static_cast<ZVWeb*>(user);
  // The message before the state: paint never shows a stale text.
  if (text != nullptr) view->SetMessage(std::string(kLoadError) + ": " + text);
  view->m_state = result >= 1 ? STATE_SHOWN : STATE_MESSAGE;
  // Only flagged here; the host is destroyed later, on the render thread, by DropFailedHost.
  if (result < 1) view->m_hostFailed = true;
}

void ZVWeb::Rectangles(VWebRect* full, VWebRect* visible, std::vector<VWebRect>* covered) {
  GLWindowLock lock;
  *full = ToWebRect(GetAbsoluteRect());
  *visible = VWebRect();
  covered->clear();
  int sw, sh;
  GLWindowManager::ScreenSize(&sw, &sh);
  VWebRect shown = Intersect(*full, VWebRect{0, 0, sw, sh});
  GLWindow* top = this;
  for (GLWindow* window = this; window != nullptr; window = window->GetParent()) {
    // A hidden view or ancestor ends the walk with visible and covered both empty, which hides the
    // page.
    if (!window->IsVisible()) return;
    if (window != this) shown = Intersect(shown, ToWebRect(window->GetAbsoluteRect()));
    top = window;
  }
  if (CoveredFromAbove(top, shown, covered))
    *visible = shown;
  else
    covered->clear();  // the page hides whole
}

// The host follows the view's rectangles, and only when they change.
void ZVWeb::Follow() {
  VWebRect full, visible;
  std::vector<VWebRect> covered;
  // Runs before m_hostLock is taken because it needs the window lock, which comes earlier in the
  // lock order.
  Rectangles(&full, &visible, &covered);
  std::lock_guard<VCriticalSection> lock(m_hostLock);
  if (m_host == nullptr) return;
  if (full == m_placedFull && visible == m_placedVisible && covered == m_placedCovered) return;
  m_placedFull = full;
  m_placedVisible = visible;
  m_placedCovered = covered;
  m_host->Place(full, visible, covered);
}

void ZVWeb::Open() {
  unsigned long parent = MainWindowId();
  if (parent == 0 || m_address.empty() || s_closed.load()) return;
  VWebRect full, visible;
  std::vector<VWebRect> covered;
  Rectangles(&full, &visible, &covered);
  std::lock_guard<VCriticalSection> lock(m_hostLock);
  // Checked again under the lock: since the caller looked, the main thread may have run
  // Deactivate, and a host created now would outlive it.
  if (!m_active || m_host != nullptr) return;
  // Before Create: the new host may report on its thread before Create returns.
  m_hostFailed = false;
  VWebHost* host = VWebHost::Create(parent, &full, m_sizefit, m_rotate, m_address.c_str(),
                                    &ZVWeb::OnResult, this);
  if (host == nullptr) return;  // every host in use: the spinner turns, paint retries
  int loading = STATE_SHOWN;
  // Only a shown state, left by an earlier page, returns to loading. A failure the new host has
  // already reported stays in place with its message.
  m_state.compare_exchange_strong(loading, STATE_LOADING);
  m_host = host;
  m_placedFull = full;
  m_placedVisible = visible;
  m_placedCovered = covered;
  host->Place(full, visible, covered);
}

void ZVWeb::Activate() {
  {
    std::lock_guard<VCriticalSection> lock(m_hostLock);
    // A view without an address stays inactive, so OnPaint does not keep retrying it.
    if (m_address.empty()) return;
    m_active = true;
  }
  Open();
}

// m_state is left alone: a page that was shown goes back to the spinner when Open next creates a
// host.
void ZVWeb::Deactivate() {
  std::lock_guard<VCriticalSection> lock(m_hostLock);
  m_active = false;
  VWebHost::Destroy(m_host);
  m_host = nullptr;
}

// A failed host has ended its helper but still counts as one of the few;
// the view keeps its message and lets another view have the place.
void ZVWeb::DropFailedHost() {
  std::lock_guard<VCriticalSection> lock(m_hostLock);
  if (m_host == nullptr || !m_hostFailed.load()) return;
  VWebHost::Destroy(m_host);
  m_host = nullptr;
  // Without this the same OnPaint would find an active view with no host and reopen the failed
  // page at once; now it takes another Activate.
  m_active = false;
}

void ZVWeb::OnPaint(GLWindow*, GLCamera*, int) {
  DropFailedHost();
  bool retry;
  {
    std::lock_guard<VCriticalSection> lock(m_hostLock);
    // Only sampled here, since Open must take the window lock before m_hostLock; it repeats the
    // test itself.
    retry = m_active && m_host == nullptr;
  }
  if (retry) Open();
  Follow();
  if (!m_atlasReady) return;
  switch (m_state.load()) {
    case STATE_LOADING:
      PaintSpinner();
      break;
    case STATE_SHOWN:
      break;
    case STATE_MESSAGE:
      PaintMessage();
      break;
    default:
      m_messageText.Translate(m_messageX, kMessageY, 0);
      m_messageText.Draw(kUnknownError);
      break;
  }
}

void ZVWeb::PaintSpinner() {
  m_spinner.Rotate(0, 0, m_spinnerAngle);
  m_spinner.Draw();
  const uint32_t now = VClock::NowMs();
  if (VClock::DiffMs(now, m_spinnerTime) < static_cast<int32_t>(kSpinnerStepMs)) return;
  // Taken from the present time, so a long gap between paints advances the spinner by one step and
  // not by all those missed.
  m_spinnerTime = now;
  m_spinnerAngle -= kSpinnerStepDegrees;
  // 11.25 is exact in binary, so step 32 lands on -360 precisely; at 125 ms a step, a turn takes
  // at least 4 seconds.
  if (m_spinnerAngle <= -360) m_spinnerAngle = 0;
}

void ZVWeb::PaintMessage() {
  {
    std::lock_guard<VCriticalSection> lock(m_messageLock);
    // Copied under the lock and drawn after it, so the host's thread does not wait in SetMessage
    // while the text is drawn.
    if (m_messageDirty) m_shownMessage = m_message;
    m_messageDirty = false;
  }
  m_messageText.Translate(m_messageX, kMessageY, 0);
  m_messageText.Draw(m_shownMessage);
}

void ZVWeb::FollowAll() {
  // Follow needs the window lock for its rectangles. Taking it here, ahead of the list lock, keeps
  // the lock order.
  GLWindowLock windows;
  std::lock_guard<VCriticalSection> lock(g_web_views_lock);
  for (unsigned i = 0; i < g_web_views.Count(); ++i) static_cast<ZVWeb*>(g_web_views.Get(i))->Follow();
}

void ZVWeb::CloseAll() {
  // Set before the walk so that a paint cannot reopen a page just closed. An Open already past its
  // check either finds its view inactive or has its new host destroyed by Deactivate.
  s_closed = true;
  {
    std::lock_guard<VCriticalSection> lock(g_web_views_lock);
    for (unsigned i = 0; i < g_web_views.Count(); ++i) {
      static_cast<ZVWeb*>(g_web_views.Get(i))->Deactivate();
    }
  }
  VWebHost::Shutdown();
}

void ZVWeb::StartUp() {
  // Views that CloseAll deactivated stay without a page until Activate is called on them again.
  s_closed = false;
  VWebHost::Init();
}

void ZVWeb::SetRotationAll(int degrees) {
  g_web_angle = static_cast<float>(degrees);
  std::lock_guard<VCriticalSection> lock(g_web_views_lock);
  for (unsigned i = 0; i < g_web_views.Count(); ++i) {
    static_cast<ZVWeb*>(g_web_views.Get(i))->SetHostRotation(degrees);
  }
}

void ZVWeb::SetHostRotation(int degrees) {
  std::lock_guard<VCriticalSection> lock(m_hostLock);
  // A view without a host ignores the angle; nothing is kept in the view for a later one.
  if (m_host != nullptr) VWebHost::SetRotation(m_host, degrees);
}
