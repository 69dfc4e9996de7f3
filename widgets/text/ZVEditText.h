#pragma once
// ZVEditText: the text model of the edit field (ZVEdit), free of OpenGL so
// its key rules can be tested alone: the text as the fonts draw it (the euro
// sign held as 0x80), the caret, password masking and what each key does.
// The mask is derived from the text, so it always has the text's length.
//
// Threads: none of its own; ZVEdit keeps it under its lock.
#include <string>

class ZVEditText {
public:
    // What a key did, so the field knows whether to follow the caret.
    enum class KeyResult { kIgnored, kMoved, kDeleted };

    // Replaces the text (U+20AC stored as 0x80); the caret goes to the end.
    void SetText(const std::u16string& text);
    // The text with 0x80 turned back into U+20AC (plain also in password mode).
    std::u16string GetText() const;
    void SetPassword(bool password) { m_password = password; }
    bool IsPassword() const { return m_password; }

    // One key-down: Left, Right, Backspace, Delete, the ignored code ranges,
    // and any other code inserting its produced characters at the caret.
    KeyResult OnKey(int virtualKey, const char16_t* chars);

    // What the field shows: one "*" per character in password mode.
    std::u16string Shown() const;
    // The shown string before the caret.
    std::u16string ShownBeforeCaret() const { return Shown().substr(0, m_caret); }
    const std::u16string& Stored() const { return m_text; }
    int Caret() const { return static_cast<int>(m_caret); }

private:
    KeyResult Insert(const char16_t* chars);

    std::u16string m_text;
    size_t m_caret = 0;
    bool m_password = false;
};
