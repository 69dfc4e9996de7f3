/*
 * Checks the text, number, file and folder helpers against tables of inputs and real files. Text
 * goes between UTF-8, a one-byte local mapping and UTF-16, and the string and pointer forms of a
 * conversion must agree. The file tests work in a temporary folder of their own, made before and
 * removed after each. Their names are relative to it, and a result is read back from disk rather
 * than taken from the return value alone. Tests that change the current folder or the environment
 * put it back, as later tests depend on both.
 */
#include "base/VSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include <gtest/gtest.h>

#include "tests/base/BaseTestFiles.h"

namespace {

// ---- UTF-8 ----

// One '?' for each invalid sequence, whatever its fault, and every valid
// character around it kept.
TEST(VSystemText, Utf8DecodingStandsInForEachInvalidSequence) {
    // The bytes are a std::string so that a case can hold a zero byte, which needs an explicit
    // length.
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string wide;
    };
    const Case cases[] = {
        {"empty", "", u""},
        {"one byte", "A~", u"A~"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC" "b", u"a\u00E9\u20AC" "b"},
        // Lone continuation bytes: one stand-in each.
        {"continuation alone", "\x80", u"?"},
        {"continuation between letters", "a\x80" "b", u"a?b"},
        {"continuations in a row", "a\x80\xBF\x9F" "b", u"a???b"},
        {"continuation after a whole character", "\xC3\xA9\xA9", u"\u00E9?"},
        // Truncated sequences: the lead and what came of it are one stand-in.
        {"cut two-byte at end", "ab\xC3", u"ab?"},
        {"cut three-byte at end", "ab\xE2\x82", u"ab?"},
        {"cut four-byte at end", "ab\xF0\x9F\x98", u"ab?"},
        {"cut before ASCII", "\xE2\x82" "a", u"?a"},
        {"cut before a lead", "\xC3(", u"?("},
        {"cut before a whole character", "\xE2\xC3\xA9", u"?\u00E9"},
        {"cut before a zero byte", std::string("x\xE2\x82\0y", 5), u"x?"},
        {"cut between letters", "Bad \xC3( text", u"Bad ?( text"},
        // Overlong forms.
        {"overlong slash in two", "\xC0\xAF", u"?"},
        {"overlong C1", "a\xC1\xBF" "b", u"a?b"},
        {"overlong in three", "\xE0\x80\xAF", u"?"},
        {"overlong U+07FF in three", "\xE0\x9F\xBF", u"?"},
        {"overlong in four", "\xF0\x80\x80\xAF", u"?"},
        {"overlong U+FFFF in four", "\xF0\x8F\xBF\xBF", u"?"},
        {"overlong zero", "a\xC0\x80" "b", u"a?b"},
        // Encoded surrogates (a pair encoded apart is two).
        {"high surrogate", "\xED\xA0\x80", u"?"},
        {"low surrogate", "x\xED\xBF\xBF" "y", u"x?y"},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", u"??"},
        {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF"},
        {"first after surrogates", "\xEE\x80\x80", u"\uE000"},
        // Beyond U+10FFFF, the old five- and six-byte forms among them.
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"?"},
        {"F5 lead", "\xF5\x80\x80\x80", u"?"},
        {"F7 lead", "\xF7\xBF\xBF\xBF", u"?"},
        {"five bytes", "a\xF8\x88\x80\x80\x80" "b", u"a?b"},
        {"six bytes", "a\xFC\x84\x80\x80\x80\x80" "b", u"a?b"},
        // 0xFE and 0xFF never occur in UTF-8.
        {"FE byte", "a\xFE" "b", u"a?b"},
        {"FF byte", "a\xFF", u"a?"},
        {"FE FF FE FF", "\xFE\xFF\xFE\xFF", u"????"},
        {"FF before continuations", "\xFF\x80\x80", u"???"},
        // Several faults in one text: every valid character stays.
        {"all at once", "T\x80" "e\xC3\xA9\xE2\x82" "m\xED\xA0\x80" "p\xFF \xC2\xB0" "C",
         u"T?e\u00E9?m?p? \u00B0" "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VSystem::Utf8ToWide(c.bytes), c.wide);
        EXPECT_EQ(VSystem::Utf8ToWString(c.bytes.c_str()), c.wide);
        // The pointer form returns an array that the caller must release with delete[], hence the
        // array form of unique_ptr.
        std::unique_ptr<char16_t[]> array(VSystem::Utf8ToWide(c.bytes.c_str()));
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(std::u16string(array.get()), c.wide);
    }
}

TEST(VSystemText, Utf8RoundTripsEveryFormIncludingSurrogatePairs) {
    // The characters sit at the edges of each length: U+07FF is the last of two bytes, U+0800 the
    // first of three, U+FFFF the last of three and U+10000 the first of four. The last three are
    // surrogate pairs in UTF-16 and must be joined before encoding; each half encoded alone would
    // give six bytes instead of four.
    const std::u16string wide = u"A\u00E9\u07FF\u0800\u20AC\uFFFD\uFFFF\U00010000\U0001F600\U0010FFFF";
    const std::string bytes = VSystem::WideToUtf8(wide);
    EXPECT_EQ(bytes.size(), 1u + 2 + 2 + 3 + 3 + 3 + 3 + 4 + 4 + 4);
    EXPECT_EQ(VSystem::Utf8ToWide(bytes), wide);
    EXPECT_EQ(VSystem::WideToUtf8String(wide.c_str()), bytes);
    std::unique_ptr<char[]> array(VSystem::WideToUtf8(wide.c_str()));
    EXPECT_EQ(std::string(array.get()), bytes);
}

TEST(VSystemText, LoneSurrogatesBecomeTheReplacementCharacter) {
    // 0xDC00 followed by 0xDBFF is a low half before a high half, so the two form no pair and give
    // one U+FFFD each (EF BF BD). The other direction stands in with '?' instead.
    const std::u16string wide = {u'a', 0xD800, u'b', 0xDC00, 0xDBFF};
    EXPECT_EQ(VSystem::WideToUtf8(wide), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(VSystemText, NullInputs) {
    // The casts pick the overload. A form that returns an array passes null on, while a form that
    // returns a string gives an empty one, so only the array forms let a caller tell null from an
    // empty text.
    EXPECT_EQ(VSystem::Utf8ToWide(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(VSystem::WideToUtf8(static_cast<const char16_t*>(nullptr)), nullptr);
    EXPECT_EQ(VSystem::LocalToWide(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(VSystem::WideToLocal(static_cast<const char16_t*>(nullptr)), nullptr);
    EXPECT_EQ(VSystem::Utf8ToWString(static_cast<const char*>(nullptr)), u"");
    EXPECT_EQ(VSystem::WideToUtf8String(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(VSystem::LocalToWString(static_cast<const char*>(nullptr)), u"");
    EXPECT_EQ(VSystem::WideToString(static_cast<const char16_t*>(nullptr)), "");
}

// ---- local mapping ----

TEST(VSystemText, LocalMappingRoundTripsBytes1To255) {
    std::string bytes;
    for (int b = 1; b <= 255; ++b)
        bytes.push_back(static_cast<char>(b));
    const std::u16string wide = VSystem::LocalToWide(bytes);
    ASSERT_EQ(wide.size(), 255u);
    // Byte b must become character b. Bytes from 0x80 up are negative where char is signed, and
    // without a step through unsigned char 0x80 would become U+FF80.
    for (size_t i = 0; i < wide.size(); ++i)
        ASSERT_EQ(wide[i], i + 1);
    EXPECT_EQ(VSystem::WideToLocal(wide), bytes);
    EXPECT_EQ(VSystem::WideToString(wide), bytes);
    EXPECT_EQ(VSystem::LocalToWString(bytes), wide);
    // A 0 byte ends a text.
    EXPECT_EQ(VSystem::LocalToWide(std::string("ab\0cd", 5)), u"ab");
}

TEST(VSystemText, LocalMappingRefusesCharactersAboveFF) {
    EXPECT_EQ(VSystem::WideToLocal(std::u16string(u"caf\u00E9")), "caf\xE9");
    // One character above U+00FF empties the whole result: "5 " is not returned, so a caller never
    // gets a text with a piece missing.
    EXPECT_EQ(VSystem::WideToLocal(std::u16string(u"5 \u20AC")), "");
    EXPECT_EQ(VSystem::WideToString(u"\u0100"), "");
    std::unique_ptr<char[]> array(VSystem::WideToLocal(u"x\u20AC"));
    // The array form returns an empty text here and not null, which stands for a null input.
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array.get(), "");
}

// ---- case, trimming, names ----

TEST(VSystemText, CaseMappingIsAsciiOnly) {
    // Bytes and characters above 0x7F stay as they are, so the result does not depend on the
    // locale: 0xE9 is not turned into 0xC9, although Latin-1 pairs the two.
    EXPECT_EQ(VSystem::ToUpperCopy(std::string("abz AZ09\xE9")), "ABZ AZ09\xE9");
    EXPECT_EQ(VSystem::ToLowerCopy(std::string("ABZ az09\xC9")), "abz az09\xC9");
    EXPECT_EQ(VSystem::ToUpperCopy(std::u16string(u"ab\u00E9")), u"AB\u00E9");
    EXPECT_EQ(VSystem::ToLowerCopy(std::u16string(u"AB\u00C9")), u"ab\u00C9");
    char bytes[] = "MiXeD";
    EXPECT_STREQ(VSystem::ToLowerA(bytes), "mixed");
    EXPECT_STREQ(VSystem::ToUpperA(bytes), "MIXED");
    char16_t wide[] = u"MiXeD";
    EXPECT_EQ(std::u16string(VSystem::ToLowerW(wide)), u"mixed");
    EXPECT_EQ(std::u16string(VSystem::ToUpperW(wide)), u"MIXED");
    EXPECT_EQ(VSystem::ToUpperA(nullptr), nullptr);
    EXPECT_EQ(VSystem::ToLowerW(nullptr), nullptr);
}

TEST(VSystemText, TrimRemovesSpacesOnly) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Tabs and line ends are kept and also stop the trimming: "\ta " loses its last space but not
    // the tab, and " \r\n" loses only the space in front.
    const Case cases[] = {
        {"  a b  ", "a b"}, {"   ", ""}, {"\ta ", "\ta"}, {"", ""}, {"x", "x"}, {" \r\n", "\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VSystem::Trim(c.in), c.out) << '"' << c.in << '"';
        EXPECT_EQ(VSystem::Trim(VSystem::LocalToWide(c.in)), VSystem::LocalToWide(c.out));
    }
}

TEST(VSystemText, PathsAndNames) {
    struct Case {
        // The pointer type picks the overload that takes a std::string, so one table can drive all
        // four functions.
        std::string (*fn)(const std::string&);
        std::string in;
        std::string out;
    };
    // FileExtension takes all that follows the last dot of the whole path, folders included, and
    // without a dot returns the input unchanged. A caller therefore cannot test for "no extension"
    // with an empty result. FolderPart drops the slash, and WithBackslash leaves an empty path
    // empty, as adding a slash would turn it into the root folder.
    const Case cases[] = {
        {VSystem::WithBackslash, "a/b", "a/b/"},
        {VSystem::WithBackslash, "a/b/", "a/b/"},
        {VSystem::WithBackslash, "", ""},
        {VSystem::FileExtension, "pic.big.vpg", "vpg"},
        {VSystem::FileExtension, "noext", "noext"},
        {VSystem::FileExtension, "dir.d/file", "d/file"},
        {VSystem::FileNamePart, "/a/b/c.xml", "c.xml"},
        {VSystem::FileNamePart, "c.xml", "c.xml"},
        {VSystem::FolderPart, "/a/b/c.xml", "/a/b"},
        {VSystem::FolderPart, "c.xml", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.in;
    // The text starts one character after the place where the separator begins, whatever its
    // length: in "a::b" that place is 1, so the result starts at 2 with ":b".
    EXPECT_EQ(VSystem::TextAfterLast("a::b", "::"), ":b");  // keeps the separator's second character
    EXPECT_EQ(VSystem::TextBeforeLast("a::b", "::"), "a");
    EXPECT_EQ(VSystem::TextAfterLast("a.b.c", "."), "c");
    // When the separator does not occur, the "after" form returns the whole text and the "before"
    // form an empty one.
    EXPECT_EQ(VSystem::TextAfterLast("abc", "."), "abc");
    EXPECT_EQ(VSystem::TextBeforeLast("abc", "."), "");
    EXPECT_EQ(VSystem::TextAfterLast("abc", ""), "");
    EXPECT_EQ(VSystem::TextBeforeLast("abc", ""), "");
}

// ---- numbers ----

TEST(VSystemNumbers, IntegersFollowAtoiAndSaturate) {
    struct Case {
        const char* text;
        int value;
    };
    // Blanks, then at most one sign, then digits up to the first other character. The sign must be
    // followed directly by a digit, so "- 5" and "+-5" give 0. Values out of range stop at the
    // nearest limit, where the standard leaves atoi undefined.
    const Case cases[] = {
        {"42", 42},
        {"  -17xyz", -17},
        {"\t\n+8", 8},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {"007", 7},
        {"12.9", 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VSystem::SafeAtoi(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(VSystem::ToInt(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(VSystem::SafeAtoi(nullptr), 0);
}

TEST(VSystemNumbers, FloatsFollowAtofWithoutLocale) {
    struct Case {
        const char* text;
        float value;
    };
    // The comma in "7,5" ends the number in any locale. A value too large for a float gives 0 and
    // not infinity, whether it still fits a double (1e39) or not (1e400). The words inf and nan
    // give 0, "0x10" stops after its first 0, and "1e" drops the exponent that has no digits.
    const Case cases[] = {
        {"1.5", 1.5f},    {"  -0.25", -0.25f}, {"+.5", 0.5f},  {"3.", 3.0f},     {"2e3", 2000.0f},
        {"1.5e-2x", 0.015f}, {"7,5", 7.0f},   {"abc", 0.0f},  {"", 0.0f},        {".", 0.0f},
        {"+-1", 0.0f},    {"inf", 0.0f},       {"nan", 0.0f},  {"1e39", 0.0f},    {"-1e39", 0.0f},
        {"1e400", 0.0f},  {"3.4e38", 3.4e38f}, {"1e", 1.0f},   {"0x10", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VSystem::SafeAtof(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(VSystem::SafeAtof(nullptr), 0.0f);
}

TEST(VSystemNumbers, LocalTimeTextHasNoLeadingZeros) {
    const std::string text = VSystem::LocalTimeText();
    int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &d, &mo, &y, &h, &mi, &s), 6) << text;
    // The numbers read are written again without padding and compared: "05" would be read as 5 and
    // the rebuilt text would then differ.
    EXPECT_EQ(text, std::to_string(d) + "/" + std::to_string(mo) + "/" + std::to_string(y) + " " +
                        std::to_string(h) + ":" + std::to_string(mi) + ":" + std::to_string(s));
    EXPECT_GE(y, 2000);
}

// ---- files and folders ----

using VSystemFiles = TempFolder;

TEST_F(VSystemFiles, ExistenceChecksRequireWhatTheyName) {
    Write("file", "x");
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0700), 0);
    ASSERT_EQ(symlink(Path("file").c_str(), Path("link").c_str()), 0);
    // A FIFO has a name but is no regular file. A check that opened it for reading could block
    // until a writer came, so this case would hang the test.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_TRUE(VSystem::FileExists(Path("file")));
    // A link counts as what it points to, here a regular file.
    EXPECT_TRUE(VSystem::FileExists(Path("link")));
    EXPECT_FALSE(VSystem::FileExists(Path("dir")));  // a directory opens like a file on Linux
    EXPECT_FALSE(VSystem::FileExists(Path("fifo")));
    EXPECT_FALSE(VSystem::FileExists(Path("missing")));
    EXPECT_FALSE(VSystem::FileExists(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(VSystem::IsRegularFile(Path("file")));
    EXPECT_FALSE(VSystem::IsRegularFile(Path("dir")));
    EXPECT_TRUE(VSystem::PathExists(Path("file")));
    EXPECT_TRUE(VSystem::PathExists(Path("dir")));
    EXPECT_FALSE(VSystem::PathExists(Path("missing")));
    EXPECT_FALSE(VSystem::PathExists(static_cast<const char*>(nullptr)));
}

TEST_F(VSystemFiles, DeleteCopyAppendAndMakeDir) {
    Write("a", "alpha");
    EXPECT_TRUE(VSystem::CopyFile(Path("a"), Path("b"), false));
    EXPECT_EQ(Read("b"), "alpha");
    Write("a", "beta");
    // With false an existing target is refused and must keep its content, which the next read
    // shows: it is still "alpha" although the source is now "beta".
    EXPECT_FALSE(VSystem::CopyFile(Path("a"), Path("b"), false));
    EXPECT_EQ(Read("b"), "alpha");
    EXPECT_TRUE(VSystem::CopyFile(Path("a"), Path("b"), true));
    EXPECT_EQ(Read("b"), "beta");
    // Copying a file over itself would truncate it.
    EXPECT_FALSE(VSystem::CopyFile(Path("a"), Path("a"), true));
    EXPECT_EQ(Read("a"), "beta");
    EXPECT_FALSE(VSystem::CopyFile(Path("missing"), Path("c"), true));

    // The first append also creates the file. The line end must arrive as the two bytes given, and
    // nothing is added between one append and the next.
    EXPECT_TRUE(VSystem::AppendToFile("one\r\n", Path("log").c_str()));
    EXPECT_TRUE(VSystem::AppendToFile(std::string("two"), Path("log")));
    EXPECT_EQ(Read("log"), "one\r\ntwo");
    EXPECT_FALSE(VSystem::AppendToFile(nullptr, Path("log").c_str()));
    EXPECT_FALSE(VSystem::AppendToFile("x", Path("no/such/folder").c_str()));

    EXPECT_TRUE(VSystem::DeleteFile(Path("b")));
    EXPECT_FALSE(VSystem::DeleteFile(Path("b")));
    EXPECT_TRUE(VSystem::MakeDir(Path("d"), true));
    EXPECT_FALSE(VSystem::MakeDir(Path("d"), false));
    EXPECT_FALSE(VSystem::MakeDir(Path("x/y"), false));
    // A folder, even an empty one, is not removed by the call meant for files.
    EXPECT_FALSE(VSystem::DeleteFile(Path("d")));
}

TEST_F(VSystemFiles, DeleteFolderRemovesLinksNotWhatTheyPointTo) {
    // Outside the folder being deleted: must survive.
    ASSERT_EQ(mkdir(Path("keep").c_str(), 0700), 0);
    // Reached from the tree through two links, one to its folder and one to the file itself. A
    // deletion that followed either would destroy it.
    Write("keep/precious", "data");
    ASSERT_EQ(mkdir(Path("tree").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("tree/sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("tree/sub/deeper").c_str(), 0700), 0);
    Write("tree/f1", "1");
    Write("tree/sub/f2", "2");
    Write("tree/sub/deeper/f3", "3");
    ASSERT_EQ(symlink(Path("keep").c_str(), Path("tree/sub/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(Path("keep/precious").c_str(), Path("tree/filelink").c_str()), 0);
    // The current folder belongs to the whole process, so a deletion that moved into the folders
    // must be noticed if it does not come back.
    const std::string cwd = VSystem::CurrentDir();

    // With false the folder is emptied but stays; with true, further down, it goes as well.
    EXPECT_TRUE(VSystem::DeleteFolder(Path("tree"), false));
    EXPECT_TRUE(Exists(Path("tree")));
    // Only "." and ".." may remain. The sizes are compared and not the texts, because the order of
    // directory entries is not fixed.
    EXPECT_EQ(VSystem::ListFolderNames(Path("tree")).size(), std::string(".\n..\n").size());
    EXPECT_EQ(Read("keep/precious"), "data");
    EXPECT_EQ(VSystem::CurrentDir(), cwd);

    EXPECT_TRUE(VSystem::DeleteFolder(Path("tree"), true));
    EXPECT_FALSE(Exists(Path("tree")));
    EXPECT_EQ(Read("keep/precious"), "data");
}

TEST_F(VSystemFiles, DeleteFolderRefusesWhatIsNotAFolder) {
    Write("file", "x");
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0700), 0);
    Write("dir/inside", "y");
    ASSERT_EQ(symlink(Path("dir").c_str(), Path("link").c_str()), 0);
    EXPECT_FALSE(VSystem::DeleteFolder(Path("file"), true));
    EXPECT_FALSE(VSystem::DeleteFolder(Path("link"), true));
    // With a slash at the end the system resolves the link, so a plain lstat of this path would
    // report a folder. The call must refuse it all the same, or the content of "dir" would be
    // deleted.
    EXPECT_FALSE(VSystem::DeleteFolder(Path("link") + "/", false));
    EXPECT_FALSE(VSystem::DeleteFolder(Path("missing"), true));
    // An empty path must not be taken as the current folder, which is what the listing calls take
    // it for.
    EXPECT_FALSE(VSystem::DeleteFolder("", true));
    EXPECT_FALSE(VSystem::DeleteFolder(static_cast<const char*>(nullptr), true));
    EXPECT_EQ(Read("file"), "x");
    EXPECT_EQ(Read("dir/inside"), "y");
}

TEST_F(VSystemFiles, ListingsShowEveryEntry) {
    Write("f", "");
    ASSERT_EQ(mkdir(Path("d").c_str(), 0700), 0);
    std::vector<std::string> lines = VSystem::ListFolder(m_root);
    // Directory order is not fixed, so the lines are sorted first; "<DIR>" comes before "<FILE>".
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"<DIR>  .", "<DIR>  ..", "<DIR>  d", "<FILE> f"}));
    const std::string text = VSystem::ListFolderText(m_root);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_NE(text.find("<FILE> f\n"), std::string::npos);
    const std::string names = VSystem::ListFolderNames(m_root);
    EXPECT_NE(names.find("d\n"), std::string::npos);
    EXPECT_NE(names.find("..\n"), std::string::npos);
    // Even an empty folder lists "." and "..", so an empty result means that the path could not be
    // listed as a folder.
    EXPECT_TRUE(VSystem::ListFolder(Path("missing")).empty());
    EXPECT_TRUE(VSystem::ListFolder(Path("f")).empty());
    EXPECT_EQ(VSystem::ListFolderNames(Path("f")), "");

    // Kept to go back to, since the temporary folder is removed after the test and other tests
    // build paths from the current folder.
    const std::string cwd = VSystem::CurrentDir();
    ASSERT_TRUE(VSystem::ChangeDir(m_root));
    EXPECT_EQ(VSystem::ListFolder("").size(), 4u);  // an empty path lists the current folder
    EXPECT_TRUE(VSystem::ChangeDir(cwd));
    EXPECT_FALSE(VSystem::ChangeDir(Path("missing")));
}

TEST_F(VSystemFiles, ReadWholeFileNeedsARegularFileWithinTheLimit) {
    // The length is given because the text holds a zero byte; without it the file would be only
    // "ab".
    Write("f", std::string("ab\0c", 4));
    ASSERT_EQ(mkdir(Path("d").c_str(), 0700), 0);
    std::string bytes = "old";
    EXPECT_FALSE(VSystem::ReadWholeFile(Path("d"), &bytes, 100));
    EXPECT_FALSE(VSystem::ReadWholeFile(Path("missing"), &bytes, 100));
    // The file has 4 bytes. A limit of 3 refuses it instead of cutting it short, and a limit of 4
    // accepts it, so the limit itself is still allowed. After a refusal the caller's string is
    // unchanged.
    EXPECT_FALSE(VSystem::ReadWholeFile(Path("f"), &bytes, 3));
    EXPECT_EQ(bytes, "old");
    EXPECT_TRUE(VSystem::ReadWholeFile(Path("f"), &bytes, 4));
    EXPECT_EQ(bytes, std::string("ab\0c", 4));
}

TEST_F(VSystemFiles, SaveFileAtomicReplacesWithMode0600AndCreatesFolders) {
    const std::string path = Path("new/deeper/settings.xml");
    ASSERT_TRUE(VSystem::SaveFileAtomic(path, "first", 5));
    EXPECT_EQ(Read("new/deeper/settings.xml"), "first");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the owner may read the file, and both folders made on the way get 0700, not just the
    // innermost one.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(Path("new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(Path("new/deeper").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The old file is opened up on purpose: after the next save the mode must be 0600 again and
    // not taken over from the file replaced.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(VSystem::SaveFileAtomic(path, "second", 6));
    EXPECT_EQ(Read("new/deeper/settings.xml"), "second");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Zero bytes are a valid content that leaves an empty file, not a failure.
    ASSERT_TRUE(VSystem::SaveFileAtomic(path, "", 0));
    EXPECT_EQ(Read("new/deeper/settings.xml"), "");
    // No temporary file is left behind.
    EXPECT_EQ(VSystem::ListFolder(Path("new/deeper")).size(), 3u);
}

TEST_F(VSystemFiles, AFailedSaveKeepsTheOldFile) {
    Write("keep", "old");
    // The target is a folder: the rename fails, nothing is left behind.
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0700), 0);
    EXPECT_FALSE(VSystem::SaveFileAtomic(Path("dir"), "x", 1));
    // A parent that is a file cannot be made a folder.
    EXPECT_FALSE(VSystem::SaveFileAtomic(Path("keep/child"), "x", 1));
    // A path that ends in a slash names no file to write.
    EXPECT_FALSE(VSystem::SaveFileAtomic(Path("dir/"), "x", 1));
    EXPECT_EQ(Read("keep"), "old");
    // The four entries are ".", "..", "keep" and "dir"; a fifth would be a temporary file left
    // over.
    EXPECT_EQ(VSystem::ListFolder(m_root).size(), 4u);
    // A write that fails halfway (file size limit; works for root too).
    {
        // The limit holds for every regular file this process writes, so the block keeps it to the
        // one save. Four of the 16 bytes fit before the write fails.
        FileSizeLimit limit(4);
        // Cleared first, so that a value left by the failed saves above cannot pass for this one's
        // cause.
        errno = 0;
        EXPECT_FALSE(VSystem::SaveFileAtomic(Path("keep"), "longer than four", 16));
        EXPECT_EQ(errno, EFBIG);  // the cause, not the clean-up's result
    }
    EXPECT_EQ(Read("keep"), "old");
    EXPECT_EQ(VSystem::ListFolder(m_root).size(), 4u);
}

// ---- folders of the programs ----

struct EnvGuard {
    // The value is copied, because the pointer from getenv may no longer be valid after a later
    // setenv.
    explicit EnvGuard(const char* name) : m_name(name) {
        const char* v = std::getenv(name);
        m_had = v != nullptr;
        if (v)
            m_value = v;
    }
    // A variable that was not set is removed again and not set to an empty text, as programs may
    // treat the two differently.
    ~EnvGuard() {
        if (m_had)
            setenv(m_name, m_value.c_str(), 1);
        else
            unsetenv(m_name);
    }
    // Only the pointer is kept, so the name must outlive the guard; a string literal does.
    const char* m_name;
    bool m_had = false;
    std::string m_value;
};

TEST(VSystemFolders, UserAndDataFolders) {
    // Both guards are made before the first change and so restore the variables even if a check
    // fails on the way.
    EnvGuard xdg("XDG_CONFIG_HOME");
    EnvGuard home("HOME");
    const std::string data = VSystem::CurrentDir() + "/data/";
    EXPECT_EQ(VSystem::DataFolder(), data);

    struct Case {
        const char* xdg;
        const char* home;
        std::string folder;
    };
    // The XDG folder counts only if it is an absolute path; a relative or empty one falls back to
    // .config under HOME. If HOME is unset or empty too, the data folder is used. A slash at the
    // end of either variable is not doubled.
    const Case cases[] = {
        {"/x/conf", "/home/u", "/x/conf/uvoremote/"},
        {"/x/conf/", "/home/u", "/x/conf/uvoremote/"},
        {"relative", "/home/u", "/home/u/.config/uvoremote/"},
        {"", "/home/u", "/home/u/.config/uvoremote/"},
        {nullptr, "/home/u/", "/home/u/.config/uvoremote/"},
        {nullptr, nullptr, data},
        {nullptr, "", data},
        {"relative", nullptr, data},
    };
    for (const Case& c : cases) {
        // A null in the table means unset, which is tried apart from an empty value.
        c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        const std::string where =
            std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)");
        EXPECT_EQ(VSystem::UserDataFolder(), c.folder) << where;
        // The look-up form says when only the data folder is left.
        std::string folder = "untouched";
        // Returns false when neither variable gives a folder and then must not write to the
        // string, which is why it starts with a text that no case expects.
        const bool found = VSystem::PerUserFolder(&folder);
        EXPECT_EQ(found, c.folder != data) << where;
        EXPECT_EQ(folder, found ? c.folder : "untouched") << where;
    }
}

TEST(VSystemFolders, ModuleFileNameIsThisProgram) {
    const std::string self = VSystem::ModuleFileName();
    // This is the file name of the built test program, so renaming that program means changing the
    // text here.
    EXPECT_EQ(VSystem::FileNamePart(self), "base_system_test");
    EXPECT_TRUE(VSystem::FileExists(self));
}

}  // namespace
