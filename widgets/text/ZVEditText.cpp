#include "widgets/text/ZVEditText.h"

#include <algorithm>

#include "framework/gl/GLFontFace.h"
#include "platform/KeyMap.h"
#include "widgets/skin/ZVFontText.h"

namespace {

constexpr char16_t EURO_SIGN = 0x20AC;
constexpr size_t MAX_KEY_UNITS = 8;  // the input layer never hands more

// Keys the field leaves alone: Tab to Escape with the modifiers, the page and
// edit keys but the two arrows and Delete, the keypad and the function keys.
bool IsIgnoredKey(int key) {
    if (key >= kKeyTab && key <= kKeyEscape) return true;
    if (key >= 33 && key <= 47) return key != kKeyLeft && key != kKeyRight && key != kKeyDelete;
    return key >= kKeyNumpad0 && key <= 135;
}

// Control characters (Ctrl+letter gives 0x01 to 0x1A) are never text.
bool IsControl(char16_t unit) { return unit < 0x20 || unit == 0x7F; }

}  // namespace

void ZVEditText::SetText(const std::u16string& text) {
    m_text = ZVFontText(text);
    m_caret = m_text.size();
}

std::u16string ZVEditText::GetText() const {
    std::u16string out = m_text;
    std::replace(out.begin(), out.end(), static_cast<char16_t>(FONT_EURO_CODE), EURO_SIGN);
    return out;
}

std::u16string ZVEditText::Shown() const {
    return m_password ? std::u16string(m_text.size(), u'*') : m_text;
}

ZVEditText::KeyResult ZVEditText::OnKey(int key, const char16_t* chars) {
    switch (key) {
    case kKeyReturn:
    case kKeyUp:
    case kKeyDown:
        return KeyResult::kIgnored;
    case kKeyLeft:
        if (m_caret == 0) return KeyResult::kIgnored;
        --m_caret;
        return KeyResult::kMoved;
    case kKeyRight:
        if (m_caret >= m_text.size()) return KeyResult::kIgnored;
        ++m_caret;
        return KeyResult::kMoved;
    case kKeyBack:
        if (m_caret == 0) return KeyResult::kIgnored;
        m_text.erase(--m_caret, 1);
        return KeyResult::kMoved;
    case kKeyDelete:
        if (m_caret >= m_text.size()) return KeyResult::kIgnored;
        m_text.erase(m_caret, 1);
        return KeyResult::kDeleted;
    default:
        if (IsIgnoredKey(key)) return KeyResult::kIgnored;
        return Insert(chars);
    }
}

// A dead-key sequence may produce several units: they go in whole and the
// caret moves past all of them.
ZVEditText::KeyResult ZVEditText::Insert(const char16_t* chars) {
    if (!chars) return KeyResult::kIgnored;
    std::u16string text = ZVFontText(chars, MAX_KEY_UNITS);
    text.erase(std::remove_if(text.begin(), text.end(), IsControl), text.end());
    if (text.empty()) return KeyResult::kIgnored;
    m_text.insert(m_caret, text);
    m_caret += text.size();
    return KeyResult::kMoved;
}
