#pragma once
// The configurator's file logic without GTK: what the dialog shows for a
// window-size file, and which two values a save writes for what the dialog
// holds. The dialog shows what the client would open with (the shared
// reader's result before the client's screen clamp), so an unchanged save
// never changes the client's size. Any thread.

#include <string>

// The dialog's controls: the two entry texts and the two check boxes.
struct WindowSizeDialogValues {
    std::string width;
    std::string height;
    bool maxed = false;
    bool full_screen = false;
};

// The shared reader's result as the dialog shows it: a box ticked for full
// screen or the screen size (with 320 and 480 in the entries), else the two
// numbers in decimal.
WindowSizeDialogValues DialogValuesFromFile(const std::string& path);

// The two values a save writes.
struct WindowSizeTexts {
    std::string width;
    std::string height;
};

// "full" twice when full screen is ticked (it wins over the screen size),
// else "max" twice when the screen size is ticked, else the two texts without
// surrounding spaces when both are whole numbers at least the minimum size,
// else 320 and 480. Nothing typed beyond a checked number reaches the file.
WindowSizeTexts ChooseWindowSizeTexts(const WindowSizeDialogValues& dialog);

// The error box's text for a failed save of path; cause is the errno found
// after it (0 when unknown).
std::string SaveFailureText(const std::string& path, int cause);
