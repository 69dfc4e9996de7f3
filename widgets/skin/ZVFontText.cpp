/*
 * Turns text into the units the fonts draw and shortens it to a pixel width. Both conversions
 * replace one unit by one unit, so lengths and positions stay the same. Fitting expects converted
 * text: ZVFitText measures the whole string once and hands one that is too wide to ZVCutWithDots,
 * which finds the cut by bisection, with one measurement per step.
 */
#include "widgets/skin/ZVFontText.h"

#include <algorithm>

#include "framework/gl/GLFontFace.h"
#include "framework/gl/GLText.h"

namespace {
constexpr char16_t EURO_SIGN = 0x20AC;

// The longest n in [0, size] with fits(n); fits is monotonic (a longer start
// is never narrower) and fits(0) holds.
template <class Fits>
size_t LongestFitting(size_t size, Fits fits) {
    size_t low = 0, high = size;
    while (low < high) {
        // Rounds up so that low = mid makes progress: with low 2 and high 3 mid is 3, while
        // rounding down would give 2 and loop forever.
        const size_t mid = low + (high - low + 1) / 2;
        if (fits(mid)) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

}  // namespace

std::u16string ZVFontText(const char16_t* text, size_t limit) {
    if (!text) return std::u16string();
    std::u16string out;
    // limit is tested before text[i], so a buffer of exactly limit units needs no terminator.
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

std::u16string ZVFitText(GLText& object, const std::u16string& text, int maxPixels) {
    if (text.empty() || object.GetPixelWidth(text) <= maxPixels) return text;
    return ZVCutWithDots(object, text, maxPixels);
}

std::u16string ZVCutWithDots(GLText& object, const std::u16string& text, int maxPixels) {
    static const std::u16string DOTS = u"...";
    if (object.GetPixelWidth(DOTS) <= maxPixels) {
        const size_t n = LongestFitting(text.size(), [&](size_t n) {
            return object.GetPixelWidth(text.substr(0, n) + DOTS) <= maxPixels;
        });
        size_t end = n;
        while (end > 0 && text[end - 1] == u' ') --end;  // no gap before the dots
        return text.substr(0, end) + DOTS;
    }
    const size_t n = LongestFitting(text.size(), [&](size_t n) {
        return object.GetPixelWidth(text.substr(0, n)) <= maxPixels;
    });
    return text.substr(0, n);
}
