// The window-size file as the client reads it: full screen, the screen size,
// or two numbers by their leading digits with the minimum size as fallback.

#include "base/WindowSizeFile.h"

#include <climits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "base/VTagDocument.h"
#include "tests/base/BaseTestFiles.h"

// Sits in the global namespace because gtest finds it by argument-dependent lookup on WindowSize.
// The kind prints as its enum number.
void PrintTo(const WindowSize& s, std::ostream* out) {
    *out << static_cast<int>(s.kind) << ":" << s.width << "x" << s.height;
}

namespace {

class WindowSizeFileTest : public TempFolder {};

TEST_F(WindowSizeFileTest, ReadsKindsAndNumbersWithTheClientsRules) {
    struct Case {
        const char* text;  // null: no file
        WindowSize size;
    };
    constexpr auto kNumbers = WindowSizeKind::Numbers;
    const WindowSize kMin {kNumbers, 320, 480};
    // A refused value drops the whole pair, not just the bad half: 319 by 800 gives 320x480, not
    // 320x800. The limits themselves pass, and too many digits saturate at INT_MAX instead of
    // falling back.
    const Case cases[] = {
        {nullptr, kMin},
        {"", kMin},
        {"<width>full</width><height>full</height>", {WindowSizeKind::FullScreen, 320, 480}},
        {"<width>max</width><height>max</height>", {WindowSizeKind::ScreenSize, 320, 480}},
        {"<width>full</width><height>max</height>", kMin},
        {"<width>full</width><height>800</height>", kMin},
        {"<width>Full</width><height>Full</height>", kMin},
        {"<width>1024</width>\r\n<height>768</height>\r\n", {kNumbers, 1024, 768}},
        {"<width>1024abc</width><height>768</height>", {kNumbers, 1024, 768}},
        {"<width> +1024</width><height>0768</height>", {kNumbers, 1024, 768}},
        {"<width>320</width><height>480</height>", kMin},
        {"<width>319</width><height>800</height>", kMin},
        {"<width>800</width><height>479</height>", kMin},
        {"<width>-1024</width><height>768</height>", kMin},
        {"<width>1024</width>", kMin},
        {"<width>99999999999</width><height>768</height>", {kNumbers, INT_MAX, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // Clears the previous case's file, so that the null case really reads a missing one.
        VSystem::DeleteFile(Path("ostyle.xml"));
        if (c.text) {
            VTagDocument doc;
            // Goes through the document so that the file gets the encoded form the reader expects.
            doc.SetText(c.text);
            ASSERT_TRUE(doc.SaveEncoded(Path("ostyle.xml")));
        }
        EXPECT_EQ(ReadWindowSizeFile(Path("ostyle.xml")), c.size);
    }
    // A folder where the file should be, and a file of another form.
    ASSERT_TRUE(VSystem::MakeDir(Path("folder.xml"), false));
    EXPECT_EQ(ReadWindowSizeFile(Path("folder.xml")), kMin);
    // The same text reads as 1024x768 once encoded; written raw it must give the minimum.
    Write("raw.xml", "<width>1024</width><height>768</height>");
    EXPECT_EQ(ReadWindowSizeFile(Path("raw.xml")), kMin);
}

TEST_F(WindowSizeFileTest, WritesExactlyTheTwoElements) {
    ASSERT_TRUE(WriteWindowSizeFile(Path("u/ostyle.xml"), "max", "max"));
    VTagDocument doc;
    ASSERT_TRUE(doc.LoadEncoded(Path("u/ostyle.xml")));
    // Compares the whole text, since looking up the two values would miss an extra element or a
    // lost line break.
    EXPECT_EQ(doc.GetText(), "<width>max</width>\r\n<height>max</height>\r\n");
}

}  // namespace
