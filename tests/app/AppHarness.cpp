#include "tests/app/AppHarness.h"

#include "app/LoginFlow.h"
#include "app/ZVMenu.h"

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
}  // namespace apptest

