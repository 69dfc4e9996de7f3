#pragma once
// Text as the program's fonts draw it: the fonts hold the euro sign in glyph
// slot 0x80, so U+20AC becomes that code; every other unit stays as it is.
// Any thread; no state.
#include <cstddef>
#include <string>

class GLText;

// At most limit units of text (null gives an empty text).
std::u16string ZVFontText(const char16_t* text, size_t limit = std::u16string::npos);
std::u16string ZVFontText(const std::u16string& text, size_t limit = std::u16string::npos);

// The text (already in font codes) as it fits in maxPixels in object's font:
// whole when it fits, else ZVCutWithDots. Render thread: it measures with the
// font cache.
std::u16string ZVFitText(GLText& object, const std::u16string& text, int maxPixels);
// The text's longest start that fits in maxPixels followed by "..." (no
// space before the dots), the whole text when it fits with them; only the
// longest start that fits when not even the dots do. Render thread.
std::u16string ZVCutWithDots(GLText& object, const std::u16string& text, int maxPixels);
