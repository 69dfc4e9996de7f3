/*
 * Translates between the encoded width and height elements and a WindowSize that starts out as the
 * minimum, so each early return of the reader already carries a usable size.
 */
#include "base/WindowSizeFile.h"

#include "base/VSystem.h"
#include "base/VTagDocument.h"

WindowSize ReadWindowSizeFile(const std::string& path) {
    WindowSize size;
    VTagDocument doc;
    if (!doc.LoadEncoded(path))
        return size;
    // Asking for another name restarts the search, so the order of the elements in the file does
    // not matter.
    const std::string width = doc.GetValue("width");
    const std::string height = doc.GetValue("height");
    if (width == "full" && height == "full") {
        size.kind = WindowSizeKind::FullScreen;
        return size;
    }
    if (width == "max" && height == "max") {
        size.kind = WindowSizeKind::ScreenSize;
        return size;
    }
    const int w = VSystem::SafeAtoi(width.c_str());
    const int h = VSystem::SafeAtoi(height.c_str());
    // Either value too small resets both, as the client always did.
    if (w < kMinWindowWidth || h < kMinWindowHeight)
        return size;
    // Reached only when both numbers pass: 1024 x 400 stays at 320 x 480, not 1024 x 480.
    size.width = w;
    size.height = h;
    return size;
}

bool WriteWindowSizeFile(const std::string& path, const std::string& width,
                         const std::string& height) {
    VTagDocument doc;
    doc.AddElement("width", width);
    doc.AddElement("height", height);
    return doc.SaveEncoded(path);
}
