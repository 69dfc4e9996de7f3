// The message boxes of the flows, in their three shapes, and the server's
// messages with their level's title and colour.
//
// Threads: any (the boxes are created by request and carried out by the
// render thread). None is created while the program shuts down: the calls
// then return null. The server-message count is guarded by the window
// manager's lock, the only lock taken here; a box's text is copied before it
// is taken.
#pragma once

#include "framework/gl/GLWindow.h"

#include <atomic>

class ZVMessageBox;

enum class BoxShape {
  kAcknowledge,  // the whole screen, with the OK button
  kNotice,       // the whole screen, no button: stays until destroyed
  kProgress,     // a centred band, no button
};

// The box, with its destroy callback when one is given.
ZVMessageBox* ShowBox(BoxShape shape, const char16_t* title, const char16_t* text,
                      GLDestroyCallback onClosed = nullptr, void* user = nullptr);

// Told of each box made here (by ShowBox and ShowServerMessage), on the
// thread that shows it, under the window manager's lock (so it must never
// wait for a frame); null in the program. Tests act at the moment a flow
// shows its box.
typedef void (*BoxShownObserver)(ZVMessageBox* box);
extern std::atomic<BoxShownObserver> g_box_shown;

// At most this many server-message boxes are open at once.
constexpr int kMaxServerBoxes = 8;
// An acknowledgement box titled by level (0 info, 1 warning, 2 error; other
// levels show nothing). A message beyond the open boxes' limit is dropped,
// with one line on standard error for each run of dropped messages.
ZVMessageBox* ShowServerMessage(const char16_t* text, int level);
