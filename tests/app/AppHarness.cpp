/*
 * Helpers through which tests look into and steer the running program. The window lookups take the
 * window manager's lock and check each pointer before handing it out, while the box helpers build
 * on one another: StandingBoxes gathers, AnswerableBoxes filters, and the closing functions hold
 * the lock around both the gathering and the Destroy calls. The rest prepares a development
 * server, shortens the description wait and feeds a description to clients piece by piece.
 */
#include "tests/app/AppHarness.h"

#include "app/DescriptionWait.h"
#include "app/LoginFlow.h"
#include "app/ZVLogIn.h"
#include "app/ZVMenu.h"
#include "base/VTagDocument.h"
#include "model/UIRecords.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/list/ZVWindow.h"
#include "tools/devserver/DevWire.h"

#include <algorithm>
#include <thread>

namespace apptest {
std::atomic<int> g_login_screens{0};

int LiveMenus() {
  GLWindowLock hold;
  unsigned count = 0;
  GLWindow* const* windows = GLGetWindowList(&count);
  int n = 0;
  for (unsigned i = 0; i < count; ++i)
    n += dynamic_cast<ZVMenu*>(windows[i]) && windows[i]->GetState() != GLW_STATE_DESTROY;
  return n;
}

ZVLogIn* Login() {
  GLWindowLock hold;
  // The global may still hold a window that is gone, so GLIsWindow has to pass before the pointer
  // is cast and returned.
  GLWindow* w = g_login_window.load();
  return w && GLIsWindow(w) ? static_cast<ZVLogIn*>(w) : nullptr;
}

ZVMenu* Menu() {
  GLWindowLock hold;
  ZVMenu* m = g_main_menu.load();
  return m && GLIsWindow(m) && m->GetEntryCount() > 0 ? m : nullptr;
}

ZVWindow* OpenWindow() {
  GLWindowLock hold;
  ZVWindow* w = g_open_window.load();
  return w && GLIsWindow(w) && w->GetState() != GLW_STATE_DESTROY ? w : nullptr;
}

GLPoint Centre(const GLRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::string Tag(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::vector<ZVMessageBox*> StandingBoxes() {
  std::vector<ZVMessageBox*> boxes;
  unsigned count = 0;
  GLWindow* const* windows = GLGetWindowList(&count);
  for (unsigned i = 0; i < count; ++i)
    if (auto* box = dynamic_cast<ZVMessageBox*>(windows[i]); box && box->GetState() != GLW_STATE_DESTROY)
      boxes.push_back(box);
  return boxes;
}

void CloseBoxes() {
  GLWindowLock hold;
  for (ZVMessageBox* box : StandingBoxes()) box->Destroy();
}

namespace {

bool HasButton(ZVMessageBox* box) {
  for (unsigned c = 0; c < box->GetChildCount(); ++c)
    if (dynamic_cast<ZVButton*>(box->GetChild(c))) return true;
  return false;
}

// The standing boxes that show an OK button, bottom first. The caller holds
// the window manager's lock.
std::vector<ZVMessageBox*> AnswerableBoxes() {
  std::vector<ZVMessageBox*> boxes = StandingBoxes();
  boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](ZVMessageBox* b) { return !HasButton(b); }),
              boxes.end());
  return boxes;
}

}  // namespace

void AnswerBoxes() {
  GLWindowLock hold;
  for (ZVMessageBox* box : AnswerableBoxes()) box->Destroy();
}

void AnswerTopBox() {
  GLWindowLock hold;
  const std::vector<ZVMessageBox*> boxes = AnswerableBoxes();
  // The list runs bottom first, so the last entry is the top box; with no answerable box nothing
  // happens.
  if (!boxes.empty()) boxes.back()->Destroy();
}

std::string DemoText() {
  VTagDocument demo;
  demo.LoadText(std::string(ZV_DATA_DIR) + "/demo.xml");
  return demo.GetText();
}

std::unique_ptr<zvdev::DevServer> HoldingServer() {
  zvdev::DevServerOptions options;
  // Only the login is filled in; no description is put into the options' data.
  options.user = "tester";
  options.password = "pw";
  auto server = std::make_unique<zvdev::DevServer>(options);
  EXPECT_TRUE(server->Start());
  return server;
}

UIDataPoint* LivingRoomLamp() {
  UIMenuRecord* root = g_interface.load();
  // Each count and pointer is checked before the next step down the tree: first icon, its window,
  // that window's first widget, its first point.
  if (!root || root->m_icon_count < 1 || !root->m_icons[0].m_window) return nullptr;
  UIWindowRecord* room = root->m_icons[0].m_window;
  if (room->m_widget_count < 1 || room->m_widgets[0].m_binding.m_point_count < 1) return nullptr;
  return room->m_widgets[0].m_binding.m_points[0];
}

// The old wait is saved in the initializer, before the body overwrites it, so nested instances
// restore correctly in reverse order.
ShortDescriptionWait::ShortDescriptionWait(int ms) : m_normal(g_description_wait_ms.load()) {
  g_description_wait_ms = ms;
}
ShortDescriptionWait::~ShortDescriptionWait() { g_description_wait_ms = m_normal; }

std::vector<std::string> Pieces(const std::string& bytes, size_t size) {
  std::vector<std::string> pieces;
  // The size must be above zero or the loop never advances. Ten bytes cut by 4 give 4, 4 and 2;
  // empty input gives no pieces.
  for (size_t at = 0; at < bytes.size(); at += size) pieces.push_back(bytes.substr(at, size));
  return pieces;
}

bool PushDescriptionSlowly(zvdev::DevServer& server, const std::string& description) {
  constexpr size_t kPieces = 50;
  const std::string frame = zvdev::FrameMessage(zvdev::DataPayload(vaskel::DATA_ID_INTERFACE, description));
  // The added 1 keeps the size above zero for a short frame and the count at 50 or fewer: 1000
  // bytes give pieces of 21, so 48 of them.
  for (const std::string& piece : Pieces(frame, frame.size() / kPieces + 1)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Stops at the first piece that reaches no client, leaving the frame incomplete.
    if (server.PushRaw(piece) < 1) return false;
  }
  return true;
}
}  // namespace apptest

