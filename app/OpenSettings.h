// The settings window, opened by the settings button beside the main menu.
// Threads: main thread (input dispatch, window manager's lock held).
#pragma once

void OpenSettings();
