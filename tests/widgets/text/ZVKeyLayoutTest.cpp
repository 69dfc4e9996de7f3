// The keyboard layout reader without OpenGL: fixtures with no set, short and
// long sets, bad values and missing elements; then the loader, which fills
// the shared sets once however many threads build keyboards at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "widgets/text/ZVKeyLayout.h"

namespace {

// No shift element is written, so the reader has to supply the shifted half itself.
std::string Key(int vkey, int ch) {
    return "<key><vkey>" + std::to_string(vkey) + "</vkey><char>" + std::to_string(ch) +
           "</char></key>";
}

// The vkey starts again at 65 after 26 keys, but the character keeps rising, so a key's character
// tells its place even in an overlong set.
std::string Set(int count, int firstChar) {
    std::string set = "<key_set>";
    for (int i = 0; i < count; ++i) set += Key(65 + i % 26, firstChar + i);
    return set + "</key_set>";
}

// Space and enter are the only special keys given; the canc key is left out on purpose so that a
// test can look at a missing one.
std::string Layout(const std::string& body) {
    return "<root><keyboard><space><vkey>32</vkey><char>32</char></space>"
           "<enter><vkey>13</vkey><char>13</char></enter>" +
           body + "</keyboard></root>";
}

TEST(KeyLayout, NoSetGivesNoSetsAndTheSpecialKeys) {
    const ZVKeyLayout layout = ZVReadKeyLayout(Layout(""));
    EXPECT_TRUE(layout.sets.empty());
    EXPECT_EQ(layout.specials[KEY_SPACE].vkey, 32);
    EXPECT_EQ(layout.specials[KEY_SPACE].shiftChars[0], u' ');
    EXPECT_EQ(layout.specials[KEY_ENTER].vkey, 13);
    EXPECT_EQ(layout.specials[KEY_CANC].vkey, 0);  // missing: an empty definition
    EXPECT_EQ(layout.specials[KEY_CANC].chars[0], 0);
}

// Of the 30 keys the last four are dropped: index 25 still holds 0x100 + 25, so the cut is made at
// the end.
TEST(KeyLayout, ShortSetsStayShortAndLongOnesStopAt26) {
    const ZVKeyLayout layout = ZVReadKeyLayout(Layout(Set(3, 'a') + Set(30, 0x100)));
    ASSERT_EQ(layout.sets.size(), 2u);
    EXPECT_EQ(layout.sets[0].size(), 3u);
    ASSERT_EQ(layout.sets[1].size(), ZV_KEYS_PER_SET);
    EXPECT_EQ(layout.sets[1][25].chars[0], 0x100 + 25);
}

// A bad value zeroes its own field and the key keeps its place, so all five remain and later
// indices don't shift. 70000 doesn't fit in a 16-bit character, and 300 is refused as a vkey
// although characters of 0x100 and above are accepted.
TEST(KeyLayout, BadValuesReadAsZeroAndAMissingShiftCopiesThePlainKey) {
    const std::string keys =
        "<key_set>"
        "<key><vkey>-5</vkey><char>70000</char></key>"
        "<key><vkey>300</vkey><char>abc</char></key>"
        "<key><vkey>81</vkey><char>113</char><shift><vkey>81</vkey><char>81</char></shift></key>"
        "<key><vkey>49</vkey><char>49</char><shift></shift></key>"
        "<key><char>50</char></key>"
        "</key_set>";
    const ZVKeyLayout layout = ZVReadKeyLayout(Layout(keys));
    ASSERT_EQ(layout.sets.size(), 1u);
    const ZVKeySet& set = layout.sets[0];
    ASSERT_EQ(set.size(), 5u);
    EXPECT_EQ(set[0].vkey, 0);
    EXPECT_EQ(set[0].chars[0], 0);
    EXPECT_EQ(set[1].vkey, 0);
    EXPECT_EQ(set[1].chars[0], 0);
    EXPECT_EQ(set[2].chars[0], u'q');
    EXPECT_EQ(set[2].shiftChars[0], u'Q');
    EXPECT_EQ(set[2].chars[1], 0);
    // An empty shift element counts as a missing one: both shifted values come from the plain key.
    EXPECT_EQ(set[3].shiftVkey, 49);
    EXPECT_EQ(set[3].shiftChars[0], u'1');
    EXPECT_EQ(set[4].vkey, 0);
    EXPECT_EQ(set[4].chars[0], u'2');
}

// Broken input may still leave one set behind, as the unclosed key_set can, but that set must hold
// no keys.
TEST(KeyLayout, GarbageReadsAsNothing) {
    for (const char* text : {"", "<root>", "<root><keyboard><key_set><key>", "\xff\xfe<root>"}) {
        const ZVKeyLayout layout = ZVReadKeyLayout(text);
        EXPECT_TRUE(layout.sets.empty() || layout.sets[0].empty()) << text;
    }
}

// Keyboards may be built on two threads at once (the login screen's is not
// on the render thread): the sets are filled once and then never change.
TEST(KeyLayout, LoadsOnceAcrossThreads) {
    // This has to come before the good load, because the sets are shared by the whole process. A
    // failed load gives 0 and doesn't use up the one load, so the threads below can still fill
    // them.
    EXPECT_EQ(ZVLoadKeyLayout("/nonexistent/keyboard.xml"), 0u);
    EXPECT_EQ(ZVKeySpecial(KEY_ENTER), ZVEmptyKey());
    // A writable array, since mkstemp puts the real name in place of the X's.
    char path[] = "/tmp/zv_layout_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = Layout(Set(3, 'a') + Set(30, 'A'));
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    // Each thread writes only its own element, and both are read after the joins, so the counts
    // need no lock.
    size_t counts[2] = {};
    std::thread first([&] { counts[0] = ZVLoadKeyLayout(path); });
    std::thread second([&] { counts[1] = ZVLoadKeyLayout(path); });
    first.join();
    second.join();
    std::remove(path);
    EXPECT_EQ(counts[0], 2u);
    EXPECT_EQ(counts[1], 2u);
    EXPECT_EQ(ZVLoadKeyLayout("/nonexistent/keyboard.xml"), 2u);  // kept
    EXPECT_EQ(ZVKeySpecial(KEY_ENTER)->vkey, 13);
    EXPECT_EQ(ZVKeyOfSet(0, 2)->chars[0], u'c');
    // An index past the end gives the shared empty key, compared here by address, so callers get a
    // pointer they can read. Set 1 ends at 25 although the file lists 30 keys.
    EXPECT_EQ(ZVKeyOfSet(0, 3), ZVEmptyKey());
    EXPECT_EQ(ZVKeyOfSet(1, 25)->chars[0], u'A' + 25);
    EXPECT_EQ(ZVKeyOfSet(1, 26), ZVEmptyKey());
    EXPECT_EQ(ZVKeyOfSet(2, 0), ZVEmptyKey());
}

}  // namespace
