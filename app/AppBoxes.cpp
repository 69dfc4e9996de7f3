#include "app/AppBoxes.h"

#include "app/AppFlow.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVMessageBox.h"

#include <string>
#include <utility>

std::atomic<BoxShownObserver> g_box_shown{nullptr};

namespace {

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

bool IsServerLevel(int level) { return level >= 0 && level <= 2; }

ZVMessageBox* ShowServerMessage(std::u16string text, int level, GLDestroyCallback onClosed) {
  if (!IsServerLevel(level) || IsShuttingDown()) return nullptr;
  const LevelLook& look = kLevels[level];
  // Coloured in the hold that makes it: no frame shows it plain.
  GLWindowLock hold;
  ZVMessageBox* box = MakeBox(BoxShape::kAcknowledge, look.title, std::move(text), onClosed, nullptr);
  if (look.coloured) box->SetBackgroundColor(look.r, look.g, look.b, look.a);
  return box;
}
