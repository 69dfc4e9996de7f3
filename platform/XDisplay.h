// Opening X connections for the platform layer (internal to platform/).
//
// Any thread. Makes Xlib thread-safe (XInitThreads) before the first connection
// and replaces Xlib's default error handler, which would end the process on a
// protocol error (a window gone while a frame still draws into it): errors are
// printed and counted instead.
#pragma once

struct _XDisplay;

// XOpenDisplay(name) after the one-time set-up, tried again for a moment when
// the server refuses; null when no display opens.
_XDisplay* XDisplayOpen(const char* name);
// Protocol errors seen so far in the process.
unsigned long XDisplayErrorCount();
