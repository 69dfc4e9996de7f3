// The configurator's file logic without a display, on real files in a
// temporary per-user folder: what a save writes for what the dialog holds,
// what the dialog shows for a file, and that both agree with the client's
// reader.

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/VSystem.h"
#include "base/VTagDocument.h"
#include "base/WindowSizeFile.h"
#include "configurator/WholeNumber.h"
#include "configurator/WindowSizeChoice.h"
#include "tests/base/BaseTestFiles.h"

// For the failure messages (gtest looks beside the type).
void PrintTo(const WindowSize& s, std::ostream* out) {
    *out << static_cast<int>(s.kind) << ":" << s.width << "x" << s.height;
}

namespace {

// The sizes beside the two special kinds are the minimum, because the reader reports 320x480
// whenever the file gives no usable numbers.
const WindowSize kDefault {WindowSizeKind::Numbers, 320, 480};
const WindowSize kFull {WindowSizeKind::FullScreen, 320, 480};
const WindowSize kMax {WindowSizeKind::ScreenSize, 320, 480};

TEST(WholeNumber, OnlyASignAndAsciiDigitsThatFit) {
    struct Case {
        const char* text;
        int value;
    };
    // Refusal is 0, so it can't be told from a typed "0". Out-of-range numbers are refused rather
    // than clamped: 2147483647 passes, 2147483648 gives 0. The lowest int is written as a
    // subtraction because 2147483648 does not fit an int before the minus is applied.
    const Case cases[] = {
        {"0", 0}, {"320", 320}, {"+320", 320}, {"-320", -320}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", 0}, {"-2147483649", 0}, {"99999999999", 0}, {"99999999999999999999999", 0},
        {"", 0}, {"+", 0}, {"-", 0}, {"+-1", 0}, {"1024a", 0}, {" 1024", 0}, {"1024 ", 0},
        {"10 24", 0}, {"\t1024", 0}, {"$400", 0}, {"0x400", 0}, {"1e3", 0}, {"<b>", 0},
        {"\xEF\xBC\x91\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x94", 0},  // fullwidth 1024
        {"\xD9\xA1\xD9\xA0\xD9\xA2\xD9\xA4", 0},                  // Arabic-Indic 1024
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WholeNumberOrZero(c.text), c.value) << "'" << c.text << "'";
        // A text that passes means the same number to the client's reader.
        if (c.value != 0) {
            // Only accepted texts are compared. Refused ones may differ on purpose: "1024a" is 0
            // here, while the client's reader goes by leading digits.
            EXPECT_EQ(VSystem::SafeAtoi(c.text), c.value) << c.text;
        }
    }
}

class WindowSizeFiles : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        m_file = Path("config/uvoremote/ostyle.xml");
    }
    std::string m_file;
};

// Takes each input through the whole chain: the dialog's values become two texts, the texts become
// a file, and the client's reader gets the expected size from it.
TEST_F(WindowSizeFiles, SavedTextsAndWhatTheClientReadsBack) {
    struct Case {
        const char* width;
        const char* height;
        bool maxed;
        bool full;
        const char* saved_width;
        const char* saved_height;
        WindowSize read;
    };
    // One bad entry resets both numbers, as 300 by 768 is saved as 320 by 480. Surrounding spaces
    // are trimmed, but a tab or a line break makes the entry invalid. An accepted entry keeps its
    // typed form, so "+1024" and "0768" reach the file as they are. 99999999999 is replaced before
    // saving, although the reader alone would turn it into INT_MAX. With a box ticked the entries
    // don't matter, not even "<b>".
    const Case cases[] = {
        {"320", "480", false, false, "320", "480", kDefault},  // untouched
        {"1024", "768", false, false, "1024", "768", {WindowSizeKind::Numbers, 1024, 768}},
        {" 1024 ", "768", false, false, "1024", "768", {WindowSizeKind::Numbers, 1024, 768}},
        {"+1024", "0768", false, false, "+1024", "0768", {WindowSizeKind::Numbers, 1024, 768}},
        {"2147483647", "2147483647", false, false, "2147483647", "2147483647",
         {WindowSizeKind::Numbers, 2147483647, 2147483647}},  // the client clamps it
        {"300", "768", false, false, "320", "480", kDefault},
        {"1024", "400", false, false, "320", "480", kDefault},
        {"1024a", "768", false, false, "320", "480", kDefault},
        {"", "768", false, false, "320", "480", kDefault},
        {"10 24", "768", false, false, "320", "480", kDefault},
        {"$400", "768", false, false, "320", "480", kDefault},
        {"99999999999", "768", false, false, "320", "480", kDefault},
        {"-1024", "768", false, false, "320", "480", kDefault},
        {"\xEF\xBC\x91\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x94", "768", false, false, "320", "480",
         kDefault},
        {"<b>", "768", false, false, "320", "480", kDefault},
        {"1024", "768\r\n", false, false, "320", "480", kDefault},
        {"\t1024", "768", false, false, "320", "480", kDefault},
        {"1024", "768", true, false, "max", "max", kMax},
        {"1024", "768", false, true, "full", "full", kFull},
        {"<b>", "", false, true, "full", "full", kFull},
        {"1024", "768", true, true, "full", "full", kFull},  // full screen wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.width + "' '" + c.height + "'" + (c.maxed ? " max" : "") +
                     (c.full ? " full" : ""));
        const WindowSizeTexts texts = ChooseWindowSizeTexts({c.width, c.height, c.maxed, c.full});
        EXPECT_EQ(texts.width, c.saved_width);
        EXPECT_EQ(texts.height, c.saved_height);
        ASSERT_TRUE(WriteWindowSizeFile(m_file, texts.width, texts.height));
        VTagDocument doc;
        ASSERT_TRUE(doc.LoadEncoded(m_file));
        // The exact text matters here: reading back would not tell "+1024" from "1024".
        EXPECT_EQ(doc.GetText(), std::string("<width>") + c.saved_width + "</width>\r\n<height>" +
                                     c.saved_height + "</height>\r\n");
        EXPECT_EQ(ReadWindowSizeFile(m_file), c.read);
    }
}

// Checks two things for each file: what the dialog shows, and that saving those values untouched
// leaves the client with the same size as before. The bytes themselves may change: "1024abc" is
// shown and saved as "1024", and both read as 1024.
TEST_F(WindowSizeFiles, WhatTheDialogShowsAndAnUnchangedSaveKeepsTheChoice) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        const char* width;
        const char* height;
        bool maxed;
        bool full;
    };
    const auto encoded = [](const std::string& text) { return VTagDocument::EncodeText(text); };
    const auto file = [&](const std::string& w, const std::string& h) {
        return encoded("<width>" + w + "</width>\r\n<height>" + h + "</height>\r\n");
    };
    const std::string junk = "\x13\x7f\xff\x80\x00\x01\x02\x03\xfe\xed\xfa\xce\xde\xad\xbe";
    const Case cases[] = {
        {"missing", "", "320", "480", false, false},
        {"folder", "", "320", "480", false, false},
        {"junk", std::string(junk.data(), 15), "320", "480", false, false},
        {"full", file("full", "full"), "320", "480", false, true},
        {"max", file("max", "max"), "320", "480", true, false},
        {"full max", file("full", "max"), "320", "480", false, false},
        {"numbers", file("1024", "768"), "1024", "768", false, false},
        {"letters after", file("1024abc", "768"), "1024", "768", false, false},
        {"narrow", file("319", "800"), "320", "480", false, false},
        {"low", file("800", "479"), "320", "480", false, false},
        {"width alone", encoded("<width>1024</width>\r\n"), "320", "480", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the last case left, a file or a folder, so that "missing" finds nothing at
        // the path.
        VSystem::DeleteFolder(Path("config"), true);
        ASSERT_TRUE(VSystem::MakeDirChain(VSystem::FolderPart(m_file)));
        // Told apart by name, because its bytes are empty just like those of "missing".
        const bool folder = std::string(c.name) == "folder";
        if (folder) {
            ASSERT_TRUE(VSystem::MakeDirChain(m_file));
        } else if (!c.bytes.empty()) {
            ASSERT_TRUE(VSystem::SaveFileAtomic(m_file, c.bytes.data(), c.bytes.size()));
        }
        // Has to be read before the save below replaces the file.
        const WindowSize before = ReadWindowSizeFile(m_file);
        const WindowSizeDialogValues shown = DialogValuesFromFile(m_file);
        EXPECT_EQ(shown.width, c.width);
        EXPECT_EQ(shown.height, c.height);
        EXPECT_EQ(shown.maxed, c.maxed);
        EXPECT_EQ(shown.full_screen, c.full);

        // A folder at that path would stop the file from being written. Its earlier reading is
        // still a fair comparison, since the dialog's 320 by 480 gives the same size.
        if (folder) {
            VSystem::DeleteFolder(m_file, true);
        }
        const WindowSizeTexts texts = ChooseWindowSizeTexts(shown);
        ASSERT_TRUE(WriteWindowSizeFile(m_file, texts.width, texts.height));
        EXPECT_EQ(ReadWindowSizeFile(m_file), before);
    }
}

// The constants of the encoded form come from this program's own compile of
// the tagged-text document; the golden file starts with the same two elements.
TEST_F(WindowSizeFiles, DefaultSaveMatchesTheGoldenFile) {
    std::string golden;
    ASSERT_TRUE(VSystem::ReadWholeFile(std::string(ZV_SOURCE_DIR) + "/tests/base/golden_encoded.xml",
                                       &golden, 1 << 20));
    const WindowSizeTexts texts = ChooseWindowSizeTexts({"320", "480", false, false});
    ASSERT_TRUE(WriteWindowSizeFile(m_file, texts.width, texts.height));
    std::string saved;
    ASSERT_TRUE(VSystem::ReadWholeFile(m_file, &saved, 1 << 20));
    ASSERT_EQ(saved.size(), 42u * 4);
    // Only the start is compared, because the golden file goes on after these two elements.
    EXPECT_EQ(saved, golden.substr(0, 42 * 4));
}

// Points the per-user folder at a path that doesn't exist yet, then checks the mode of each folder
// made on the way and of the file itself.
TEST_F(WindowSizeFiles, AFreshFolderIsPrivate) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned. After that, old only
    // tells whether the variable was set.
    const std::string kept = old ? old : "";
    setenv("XDG_CONFIG_HOME", Path("a/b").c_str(), 1);
    std::string folder;
    const bool found = VSystem::PerUserFolder(&folder);
    // Restored before the first assertion: a failing ASSERT leaves the function at once and would
    // pass the changed variable on to later tests.
    old ? setenv("XDG_CONFIG_HOME", kept.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(found);
    // The trailing slash is part of the result, and the file name is appended to it directly
    // below.
    EXPECT_EQ(folder, Path("a/b/uvoremote/"));
    ASSERT_TRUE(WriteWindowSizeFile(folder + kWindowSizeFileName, "1024", "768"));
    for (const char* made : {"a", "a/b", "a/b/uvoremote"}) {
        struct stat st {};
        // The parents count as well: a and a/b must be as private as the last folder.
        ASSERT_EQ(stat(Path(made).c_str(), &st), 0) << made;
        // The mask drops the file type but keeps the set-id and sticky bits, so those must be
        // clear too.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
    struct stat st {};
    ASSERT_EQ(stat((folder + kWindowSizeFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(WindowSizeFiles, AFailedSaveReturnsFalseAndKeepsTheOldBytes) {
    ASSERT_TRUE(WriteWindowSizeFile(m_file, "800", "600"));
    std::string old;
    ASSERT_TRUE(VSystem::ReadWholeFile(m_file, &old, 1 << 20));
    {
        // The new text has 43 characters, 172 bytes once encoded, so the write hits the limit of
        // 64 partway. The block confines the limit to this one save.
        FileSizeLimit limit(64);
        // Cleared first, so that EFBIG can only come from this call. It must still be set on
        // return, since the reason in the failure text is built from an errno value.
        errno = 0;
        EXPECT_FALSE(WriteWindowSizeFile(m_file, "1024", "768"));
        EXPECT_EQ(errno, EFBIG);
    }
    std::string now;
    ASSERT_TRUE(VSystem::ReadWholeFile(m_file, &now, 1 << 20));
    EXPECT_EQ(now, old);
    // The listing includes "." and "..", so three entries mean that only the saved file is there.
    EXPECT_EQ(VSystem::ListFolder(VSystem::FolderPart(m_file)).size(), 3u)
        << "a temporary file was left";
}

// With an error number the text ends in a colon and the system's reason; with 0 both are left out.
// The expected reason comes from strerror, as its wording depends on the platform.
TEST(WindowSizeSaveFailure, TextNamesTheFileAndTheReason) {
    EXPECT_EQ(SaveFailureText("/x/ostyle.xml", EFBIG),
              std::string("The window size could not be saved to /x/ostyle.xml: ") +
                  std::strerror(EFBIG) + ".");
    EXPECT_EQ(SaveFailureText("/x/ostyle.xml", 0),
              "The window size could not be saved to /x/ostyle.xml.");
}

}  // namespace
