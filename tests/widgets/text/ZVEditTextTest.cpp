// The edit field's key rules without OpenGL: one table of (text, caret,
// password, key, produced characters) -> (stored text, caret, shown text).
#include <gtest/gtest.h>

#include <string>

#include "widgets/text/ZVEditText.h"

namespace {

// One row is a starting state, a single key press and the state expected after it. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct KeyCase {
    const char* name;
    std::u16string text;
    int caretLefts;  // Left presses after SetText (which puts the caret at the end)
    bool password;
    int key;
    // Null for a press that produces no characters, such as an arrow key.
    const char16_t* chars;
    std::u16string stored;
    int caret;
    std::u16string shown;
};

// Each array ends in a zero because it is passed as a bare pointer or turned into a string without
// a length. A euro sign is typed as 0x20AC but stored as the single unit 0x80.
const char16_t EURO[] = {0x20AC, 0};
const char16_t CTRL_A[] = {0x01, 0};
const char16_t DEL_CHAR[] = {0x7F, 0};
const char16_t STORED_EURO[] = {u'a', 0x80, 0};

// In "delete_in_middle" two Lefts take the caret from 3 to 1, so Delete drops the "b" after it and
// the caret stays at 1. The keypad, control and Enter rows carry a character yet leave the text
// unchanged: having one is not enough for it to be inserted.
const KeyCase kCases[] = {
    {"letter_at_end", u"ab", 0, false, 67, u"c", u"abc", 3, u"abc"},
    {"letter_in_middle", u"ac", 1, false, 66, u"b", u"abc", 2, u"abc"},
    {"space", u"a", 0, false, 32, u" ", u"a ", 2, u"a "},
    {"backspace_at_0", u"ab", 2, false, 8, u"\b", u"ab", 0, u"ab"},
    {"backspace", u"abc", 0, false, 8, u"\b", u"ab", 2, u"ab"},
    {"backspace_masked", u"abc", 0, true, 8, u"\b", u"ab", 2, u"**"},
    {"delete_at_end", u"ab", 0, false, 46, nullptr, u"ab", 2, u"ab"},
    {"delete_in_middle", u"abc", 2, false, 46, nullptr, u"ac", 1, u"ac"},
    {"left_at_0", u"", 0, false, 37, nullptr, u"", 0, u""},
    {"right_at_end", u"ab", 0, false, 39, nullptr, u"ab", 2, u"ab"},
    {"keypad_digit", u"a", 0, false, 97, u"1", u"a", 1, u"a"},
    {"keypad_zero", u"a", 0, false, 96, u"0", u"a", 1, u"a"},
    {"f1", u"a", 0, false, 112, u"", u"a", 1, u"a"},
    {"super_no_char", u"ab", 1, false, 91, u"", u"ab", 1, u"ab"},
    {"num_lock_null", u"ab", 0, false, 144, nullptr, u"ab", 2, u"ab"},
    {"ctrl_a", u"ab", 0, false, 65, CTRL_A, u"ab", 2, u"ab"},
    {"del_character", u"ab", 0, false, 65, DEL_CHAR, u"ab", 2, u"ab"},
    {"enter", u"ab", 0, false, 13, u"\r", u"ab", 2, u"ab"},
    {"tab", u"ab", 0, false, 9, u"\t", u"ab", 2, u"ab"},
    {"home", u"ab", 0, false, 36, nullptr, u"ab", 2, u"ab"},
    {"euro", u"a", 0, false, 69, EURO, STORED_EURO, 2, STORED_EURO},
    {"two_units", u"a", 0, false, 222, u"^e", u"a^e", 3, u"a^e"},
    {"typed_masked", u"ab", 0, true, 67, u"c", u"abc", 3, u"***"},
};

class EditKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The starting caret is reached through real Left presses, so a fault in that key also fails rows
// about other keys. Shown and stored text must have equal length, since one caret index serves
// both.
TEST_P(EditKeyTest, GivesTextCaretAndMask) {
    const KeyCase& c = GetParam();
    ZVEditText model;
    model.SetPassword(c.password);
    model.SetText(c.text);
    for (int i = 0; i < c.caretLefts; ++i) model.OnKey(37, nullptr);
    model.OnKey(c.key, c.chars);
    EXPECT_EQ(model.Stored(), c.stored);
    EXPECT_EQ(model.Caret(), c.caret);
    EXPECT_EQ(model.Shown(), c.shown);
    EXPECT_EQ(model.Shown().size(), model.Stored().size());
}

INSTANTIATE_TEST_SUITE_P(Keys, EditKeyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The stored unit 0x80 must be turned back on reading, or callers would get a control character
// instead of the euro sign.
TEST(EditText, EuroReadsBackAsU20AC) {
    ZVEditText model;
    model.OnKey(69, EURO);
    EXPECT_EQ(model.Stored(), std::u16string(1, char16_t(0x80)));
    EXPECT_EQ(model.GetText(), std::u16string(EURO));
}

// Masking changes only what is shown, so it can be switched on after the text is set and off again
// without losing it.
TEST(EditText, PasswordAfterTextMasksAllOfIt) {
    ZVEditText model;
    model.SetText(u"secret");
    model.SetPassword(true);
    EXPECT_EQ(model.Shown(), u"******");
    EXPECT_EQ(model.GetText(), u"secret");
    model.SetPassword(false);
    EXPECT_EQ(model.Shown(), u"secret");
}

TEST(EditText, EmptySetTextClearsEarlierText) {
    ZVEditText model;
    model.SetText(u"old");
    model.SetText(u"");
    EXPECT_EQ(model.GetText(), u"");
    EXPECT_EQ(model.Caret(), 0);
}

}  // namespace
