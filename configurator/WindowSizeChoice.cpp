/*
 * Carries the size choice both ways: file to dialog values, and dialog values to the two texts to
 * be written. Both ticks come from one kind, so at most one is set on loading, while a save must
 * rank them.
 */
#include "configurator/WindowSizeChoice.h"

#include <system_error>

#include "base/VSystem.h"
#include "base/WindowSizeFile.h"
#include "configurator/WholeNumber.h"

WindowSizeDialogValues DialogValuesFromFile(const std::string& path) {
    const WindowSize size = ReadWindowSizeFile(path);
    WindowSizeDialogValues values;
    values.width = VSystem::IntToString(size.width);
    values.height = VSystem::IntToString(size.height);
    values.full_screen = size.kind == WindowSizeKind::FullScreen;
    values.maxed = size.kind == WindowSizeKind::ScreenSize;
    return values;
}

WindowSizeTexts ChooseWindowSizeTexts(const WindowSizeDialogValues& dialog) {
    if (dialog.full_screen)
        return {"full", "full"};
    if (dialog.maxed)
        return {"max", "max"};
    // Trimmed first because WholeNumberOrZero rejects spaces: " 640 " is accepted as "640".
    const std::string width = VSystem::Trim(dialog.width);
    const std::string height = VSystem::Trim(dialog.height);
    // Both must pass or both are replaced: "800" with "abc" gives the minimum pair, not 800 with a
    // default height.
    if (WholeNumberOrZero(width) >= kMinWindowWidth && WholeNumberOrZero(height) >= kMinWindowHeight)
        return {width, height};
    return {VSystem::IntToString(kMinWindowWidth), VSystem::IntToString(kMinWindowHeight)};
}

std::string SaveFailureText(const std::string& path, int cause) {
    std::string text = "The window size could not be saved to " + path;
    if (cause != 0)
        text += ": " + std::generic_category().message(cause);
    return text + ".";
}
