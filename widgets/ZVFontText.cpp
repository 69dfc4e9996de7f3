/*
 * Copies text into a UTF-16 string of at most limit units, replacing each euro sign with
 * FONT_EURO_CODE; the pointer form also stops at a terminating zero and turns null into an empty
 * string.
 */
#include "widgets/ZVFontText.h"

#include <algorithm>

#include "framework/gl/GLFontFace.h"

namespace {
constexpr char16_t EURO_SIGN = 0x20AC;
}

std::u16string ZVFontText(const char16_t* text, size_t limit) {
    if (!text) return std::u16string();
    std::u16string out;
    for (size_t i = 0; i < limit && text[i]; ++i) {
        out += text[i] == EURO_SIGN ? static_cast<char16_t>(FONT_EURO_CODE) : text[i];
    }
    return out;
}

std::u16string ZVFontText(const std::u16string& text, size_t limit) {
    std::u16string out = text.substr(0, std::min(limit, text.size()));
    std::replace(out.begin(), out.end(), EURO_SIGN, static_cast<char16_t>(FONT_EURO_CODE));
    return out;
}
