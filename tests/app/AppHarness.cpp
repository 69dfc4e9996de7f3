#include "tests/app/AppHarness.h"

#include "app/DescriptionWait.h"
#include "app/LoginFlow.h"
#include "app/ZVMenu.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tools/devserver/DevWire.h"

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

void CloseBoxes() {
  GLWindowLock hold;
  unsigned count = 0;
  GLWindow* const* windows = GLGetWindowList(&count);
  for (unsigned i = 0; i < count; ++i)
    if (auto* box = dynamic_cast<ZVMessageBox*>(windows[i]); box && box->GetState() != GLW_STATE_DESTROY)
      box->Destroy();
}

ShortDescriptionWait::ShortDescriptionWait(int ms) : m_normal(g_description_wait_ms.load()) {
  g_description_wait_ms = ms;
}
ShortDescriptionWait::~ShortDescriptionWait() { g_description_wait_ms = m_normal; }

bool PushDescriptionSlowly(zvdev::DevServer& server, const std::string& description) {
  constexpr size_t kPieces = 50;
  std::string body = zvdev::Int32(1) + description;
  zvdev::ScrambleInPlace(body);
  const std::string frame = zvdev::FrameMessage(zvdev::Code(vaskel::CMD_DATA) + body);
  const size_t piece = frame.size() / kPieces + 1;
  for (size_t at = 0; at < frame.size(); at += piece) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (server.PushRaw(frame.substr(at, piece)) < 1) return false;
  }
  return true;
}
}  // namespace apptest

