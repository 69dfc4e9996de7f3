// The main window the program opens with, from the window-size file's choice
// and the screen: full screen, the screen less the window manager's frame
// (the screen size), or the numbers asked for, kept on the screen.
//
// No state, no threads: a plain function of its inputs.
#pragma once

#include "base/WindowSizeFile.h"
#include "platform/MainWindow.h"

struct StartupWindow {
  int width = kMinWindowWidth;
  int height = kMinWindowHeight;
  bool fullScreen = false;  // also: the pointer is hidden
  bool atOrigin = false;
};

// A screen of 0 x 0 is unknown: the numbers then stay as asked (at most the
// largest side a window may have). Never below the minimum size.
StartupWindow PlanStartupWindow(const WindowSize& asked, ScreenSize screen, FrameExtents frame);
