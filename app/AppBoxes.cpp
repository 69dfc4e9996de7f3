#include "app/AppBoxes.h"

#include "app/AppFlow.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVMessageBox.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

std::atomic<BoxShownObserver> g_box_shown{nullptr};

namespace {

// Under the window manager's lock: a lock of their own, taken on either side
// of it, let a failed heartbeat and a message from the server deadlock.
std::vector<GLWindow*> s_server_boxes;
bool s_dropping = false;

struct LevelLook {
  const char16_t* title;
  bool coloured;
  unsigned char r, g, b, a;
};

const LevelLook kLevels[] = {
    {u"Server Info", false, 0, 0, 0, 0},
    {u"Server Warning", true, 200, 80, 30, 200},
    {u"Server ERROR", true, 255, 0, 0, 150},
};

// Destroy callback of a server box (render thread, the lock held): a box is
// forgotten as it goes, so that a later window at its address never counts.
void ForgetServerBox(GLWindow* box, void*) {
  s_server_boxes.erase(std::remove(s_server_boxes.begin(), s_server_boxes.end(), box),
                       s_server_boxes.end());
}

// A free place for one more server box. The caller holds the window
// manager's lock.
bool TakeServerSlot() {
  if (int(s_server_boxes.size()) < kMaxServerBoxes) {
    s_dropping = false;
    return true;
  }
  if (!s_dropping) std::fprintf(stderr, "zvclient: too many server messages open; dropping more\n");
  s_dropping = true;
  return false;
}

// The text comes copied: the frame pass waits for the window manager's lock,
// and a server message of megabytes took as long to copy under it.
ZVMessageBox* MakeBox(BoxShape shape, const char16_t* title, std::u16string text,
                      GLDestroyCallback onClosed, void* user) {
  const int mode = shape == BoxShape::kAcknowledge ? 1 : 0;
  // Made and set up in one hold of the lock: no frame pass can delete the box
  // before its callback is in place.
  GLWindowLock hold;
  ZVMessageBox* box;
  if (shape == BoxShape::kProgress) {
    box = ZVMessageBox::NewInBand(title, std::move(text), mode);
  } else {
    box = new ZVMessageBox(g_screen_width, g_screen_height, 0, 0, title, std::move(text), mode);
  }
  if (onClosed) box->SetOnDestroy(onClosed, user);
  if (BoxShownObserver shown = g_box_shown.load()) shown(box);
  return box;
}

std::u16string Copy(const char16_t* text) { return text ? text : u""; }

}  // namespace

ZVMessageBox* ShowBox(BoxShape shape, const char16_t* title, const char16_t* text,
                      GLDestroyCallback onClosed, void* user) {
  if (IsShuttingDown()) return nullptr;
  return MakeBox(shape, title, Copy(text), onClosed, user);
}

ZVMessageBox* ShowServerMessage(const char16_t* text, int level) {
  if (level < 0 || level > 2 || IsShuttingDown()) return nullptr;
  std::u16string copy = Copy(text);
  GLWindowLock hold;
  if (!TakeServerSlot()) return nullptr;
  const LevelLook& look = kLevels[level];
  ZVMessageBox* box =
      MakeBox(BoxShape::kAcknowledge, look.title, std::move(copy), ForgetServerBox, nullptr);
  if (look.coloured) box->SetBackgroundColor(look.r, look.g, look.b, look.a);
  s_server_boxes.push_back(box);
  return box;
}
