#pragma once
// The window-size file "ostyle.xml" of the per-user folder: elements width and
// height in the encoded tagged-text form. The configurator writes it; the
// client reads it once at start-up, before it knows its screen, so the reader
// stops short of the screen: full screen and the screen size come back as
// kinds, and the caller clamps numbers to its screen.
//
// Plain functions without state: any thread.

#include <string>

constexpr const char* kWindowSizeFileName = "ostyle.xml";
constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 480;

enum class WindowSizeKind { Numbers, FullScreen, ScreenSize };

// width and height are kMinWindowWidth x kMinWindowHeight for the two screen
// kinds (the size to use when the screen cannot be found).
struct WindowSize {
    WindowSizeKind kind = WindowSizeKind::Numbers;
    int width = kMinWindowWidth;
    int height = kMinWindowHeight;

    bool operator==(const WindowSize& other) const {
        return kind == other.kind && width == other.width && height == other.height;
    }
};

// Both values "full": full screen; else both "max": the screen size; else
// each value by its leading digits (VSystem::SafeAtoi). A missing or
// unreadable file, a width under the minimum, a height under the minimum and
// one word beside anything else all give the minimum size.
WindowSize ReadWindowSizeFile(const std::string& path);

// Saves exactly two elements, width then height, atomically (the old file is
// kept on failure; a missing folder is made with mode 0700). The values go in
// as they are: the caller decides which texts are valid.
bool WriteWindowSizeFile(const std::string& path, const std::string& width,
                         const std::string& height);
