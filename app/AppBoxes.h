// The message boxes of the flows, in their three shapes, and the server's
// messages with their level's title and colour. Which boxes stand, and when
// they go, is the login attempt's to say (LoginAttempt); this only makes them.
//
// Threads: any (the boxes are created by request and carried out by the
// render thread). None is created while the program shuts down: the calls
// then return null. A box's text is copied before the window manager's lock
// is taken.
#pragma once

#include "framework/gl/GLWindow.h"

#include <atomic>
#include <string>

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

// The levels a server message has a box for: 0 info, 1 warning, 2 error.
bool IsServerLevel(int level);
// An acknowledgement box titled and coloured by its level; null for another
// level. The text comes copied, so that a long one is not copied under the
// window manager's lock, for which the frame pass waits.
ZVMessageBox* ShowServerMessage(std::u16string text, int level, GLDestroyCallback onClosed = nullptr);
