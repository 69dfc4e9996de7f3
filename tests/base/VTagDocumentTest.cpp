/*
 * Checks a document that keeps tagged text in one string, together with a search position that
 * GetValue moves forward. The search tests read values in a fixed order, because each result
 * depends on the name asked before and on how far that walk has come. The writer tests append
 * elements and compare the exact text. The file tests save in one of four forms (text, raw,
 * UTF-16, encoded), then compare the bytes on disk or load them into a second document. They also
 * require a failed load or save to leave the old content as it was.
 */
#include "base/VTagDocument.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/base/BaseTestFiles.h"

namespace {

// The text held by the checked-in encoded file; both programs must read it.
const char kGoldenText[] =
    "<width>320</width>\r\n<height>480</height>\r\n<name>caf\xC3\xA9 \x80\xFF\x01</name>\r\n";

// Lays out a word lowest byte first, whatever the byte order of the machine. The cast to unsigned
// keeps the shift well defined for negative words: -1 gives FF FF FF FF, and 104729 (0x19919)
// gives 19 99 01 00.
std::string Le32(int32_t w) {
    std::string bytes(4, '\0');
    for (int k = 0; k < 4; ++k)
        bytes[k] = static_cast<char>((static_cast<uint32_t>(w) >> (8 * k)) & 0xFF);
    return bytes;
}

// Lays out UTF-16 units low byte first, so a leading U+FEFF becomes the bytes FF FE.
std::string Le16(std::u16string units) {
    std::string bytes;
    for (char16_t u : units) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

// ---- search ----

TEST(VTagDocumentSearch, RepeatedNamesWalkTheElementsThenStartAgain) {
    VTagDocument doc;
    doc.SetText("<item>one</item><other>x</other><item>two</item>\r\n<item>three</item>");
    EXPECT_EQ(doc.GetValue("item"), "one");
    EXPECT_EQ(doc.GetValue("item"), "two");
    EXPECT_EQ(doc.GetValue("item"), "three");
    // The empty result marks the end of the walk and also rewinds it, which is why the same call
    // then gives "one" again.
    EXPECT_EQ(doc.GetValue("item"), "");
    EXPECT_EQ(doc.GetValue("item"), "one");
    // Another name in between restarts the search.
    EXPECT_EQ(doc.GetValue("other"), "x");
    EXPECT_EQ(doc.GetValue(std::string("item")), "one");
}

// A long walk continues from the last element: every item once, in order,
// whatever other elements lie between them, then "" and the start again.
TEST(VTagDocumentSearch, LongWalksReturnEveryItemInOrder) {
    constexpr int kItems = 20000;
    VTagDocument doc;
    for (int i = 0; i < kItems; ++i) {
        doc.AddElement("item", std::to_string(i));
        if (i % 3 == 0)
            doc.AddElement("other", "<item>x");  // an opening tag inside another value
    }
    // Hands the document its own text, so SetText has to cope with an argument that may refer to
    // the string it is replacing.
    doc.SetText(doc.GetText());
    // The second round starts without another SetText: it relies on the "" that ended the first
    // round having rewound the search.
    for (int round = 0; round < 2; ++round) {
        int i = 0;
        // An empty value ends the loop, so the walk works only because no item here is empty.
        for (std::string v = doc.GetValue("item"); !v.empty(); v = doc.GetValue("item"), ++i) {
            if (i % 3 == 1) {
                // The opening tag inside "other" is found first and its value runs to the next closing tag.
                ASSERT_EQ(v, "x</other>\r\n<item>" + std::to_string(i)) << i;
            } else {
                ASSERT_EQ(v, std::to_string(i)) << i;
            }
        }
        // The stray opening tags add no results, since each one swallows the real item behind it.
        // The last index, 19999, leaves 1 when divided by 3, so even the last "other" has an item
        // after it.
        EXPECT_EQ(i, kItems);
    }
}

// Every row gets a fresh document, but the steps within a row share one search position, so their
// order matters. An empty element, a missing one and one without a closing tag all give "", so a
// caller can't tell them apart by the value. In the row holding elements, asking for "c" after
// "row" restarts at the beginning and so finds an element inside the value already returned.
TEST(VTagDocumentSearch, EdgeCases) {
    struct Step {
        const char* name;
        const char* value;
    };
    struct Case {
        const char* what;
        const char* text;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a, b, a gives the first a twice", "<a>1</a><b>2</b><a>3</a>",
         {{"a", "1"}, {"b", "2"}, {"a", "1"}}},
        {"empty element", "<e></e>", {{"e", ""}}},
        {"opening tag without closing tag, then from the start", "<a>1</a><a>open",
         {{"a", "1"}, {"a", ""}, {"a", "1"}}},
        {"tag with attributes", "<a x=\"1\">v</a>", {{"a", ""}}},
        {"nested same name ends at the first closing tag", "<a>x<a>y</a>z</a>",
         {{"a", "x<a>y"}}},
        {"value holding elements", "<row><c>1</c></row>", {{"row", "<c>1</c>"}, {"c", "1"}}},
        {"missing element", "<a>1</a>", {{"b", ""}, {"a", "1"}}},
        {"closing tag before opening", "</a><a>v</a>", {{"a", "v"}}},
        {"no text", "", {{"a", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VTagDocument doc;
        doc.SetText(c.text);
        for (const Step& s : c.steps)
            EXPECT_EQ(doc.GetValue(s.name), s.value) << s.name;
    }
}

TEST(VTagDocumentSearch, SetTextRestartsTheSearch) {
    VTagDocument doc;
    doc.SetText("<a>1</a><a>2</a>");
    EXPECT_EQ(doc.GetValue("a"), "1");
    doc.SetText(std::string("<a>new</a><a>second</a>"));
    // A position kept at 8, just past the old "<a>1</a>", would skip the new first element and
    // give "second".
    EXPECT_EQ(doc.GetValue("a"), "new");
    doc.SetText(static_cast<const char*>(nullptr));
    EXPECT_EQ(doc.GetText(), "");
}

// ---- writers ----

TEST(VTagDocumentWriters, ElementsEndWithCrLf) {
    VTagDocument doc;
    doc.AddElement("width", "320");
    EXPECT_EQ(doc.GetText(), "<width>320</width>\r\n");
    // 7 for the opening tag, 3 for the value, 8 for the closing tag and 2 for the line end.
    EXPECT_EQ(doc.GetLength(), 20u);
    doc.OpenElement("login");
    doc.AddElement(std::string("user"), std::string("ann"));
    doc.CloseElement(std::string("login"));
    EXPECT_STREQ(doc.CStr(), "<width>320</width>\r\n<login>\r\n<user>ann</user>\r\n</login>\r\n");
    // The line end written by OpenElement lies inside the element, so the value starts with it.
    EXPECT_EQ(doc.GetValue("login"), "\r\n<user>ann</user>\r\n");
}

TEST(VTagDocumentWriters, WritersDoNotMoveTheSearch) {
    VTagDocument doc;
    doc.SetText("<a>1</a>");
    EXPECT_EQ(doc.GetValue("a"), "1");
    doc.AddElement("a", "2");
    // The first read left the search behind element 1, where the new element is appended. A writer
    // that rewound the search would make this "1" again.
    EXPECT_EQ(doc.GetValue("a"), "2");
}

TEST(VTagDocumentWriters, SetTextWideUsesTheLocalMapping) {
    VTagDocument doc;
    doc.SetTextWide(u"\uFEFF<a>caf\u00E9</a>");
    EXPECT_EQ(doc.GetText(), "<a>caf\xE9</a>");
    // The euro sign has no counterpart in the local mapping, and one such character empties the
    // whole text. LoadUnicode differs: it reports failure and keeps the old text.
    doc.SetTextWide(u"<a>5 \u20AC</a>");
    EXPECT_EQ(doc.GetText(), "");
}

// ---- stored forms ----

using VTagDocumentFiles = TempFolder;

TEST_F(VTagDocumentFiles, EncodedRoundTripOfEveryByteIsFourTimesTheLength) {
    std::string text;
    // Starts at 1 because a decoded 0 ends the text, so a 0 byte could not survive the round trip.
    // The 255 characters take 1020 bytes on disk.
    for (int b = 1; b <= 255; ++b)
        text.push_back(static_cast<char>(b));
    VTagDocument doc;
    doc.SetText(text);
    ASSERT_TRUE(doc.SaveEncoded(Path("all.xml")));
    EXPECT_EQ(Read("all.xml").size(), 4 * text.size());
    VTagDocument back;
    ASSERT_TRUE(back.LoadEncoded(Path("all.xml")));
    EXPECT_EQ(back.GetText(), text);

    VTagDocument empty;
    ASSERT_TRUE(empty.SaveEncoded(Path("empty.xml")));
    EXPECT_EQ(Read("empty.xml"), "");
    // An empty file is a valid empty document, not a failure. Loading into the document that still
    // holds 255 characters shows that they are replaced.
    ASSERT_TRUE(back.LoadEncoded(Path("empty.xml")));
    EXPECT_EQ(back.GetText(), "");
}

TEST_F(VTagDocumentFiles, TrailingBytesOfAnEncodedFileAreIgnored) {
    VTagDocument doc;
    doc.SetText("<a>xy</a>");
    ASSERT_TRUE(doc.SaveEncoded(Path("f.xml")));
    // The 9 characters take 36 bytes; the 3 added ones don't fill another 4-byte word and are
    // dropped.
    Write("cut.xml", Read("f.xml") + "\x01\x02\x03");
    VTagDocument back;
    ASSERT_TRUE(back.LoadEncoded(Path("cut.xml")));
    EXPECT_EQ(back.GetText(), "<a>xy</a>");
}

// The constants of the encoded form are shared with the configurator and with
// every file ever saved: this file pins them.
TEST_F(VTagDocumentFiles, GoldenEncodedFile) {
    const std::string golden = std::string(ZV_SOURCE_DIR) + "/tests/base/golden_encoded.xml";
    VTagDocument doc;
    ASSERT_TRUE(doc.LoadEncoded(golden));
    EXPECT_EQ(doc.GetText(), kGoldenText);
    EXPECT_EQ(doc.GetValue("width"), "320");

    // Saving the loaded text again must reproduce the golden file byte for byte, which pins the
    // encoder as well as the decoder.
    doc.SaveEncoded(Path("again.xml"));
    std::string expected;
    ASSERT_TRUE(VSystem::ReadWholeFile(golden, &expected, 1 << 20));
    EXPECT_EQ(Read("again.xml"), expected);
}

TEST_F(VTagDocumentFiles, ArbitraryWordsLoadWithoutOverflow) {
    // Extreme words (the sanitizers check the arithmetic), then a word that
    // decodes to 0 and ends the text.
    std::string bytes = Le32(INT32_MIN) + Le32(INT32_MAX) + Le32(-1) + Le32(104729 + 65 * 7919) +
                        Le32(104729) + Le32(104729 + 66 * 7919);
    Write("words.xml", bytes);
    VTagDocument doc;
    ASSERT_TRUE(doc.LoadEncoded(Path("words.xml")));
    // Six words give four characters: the three extreme words each yield one, 104729 + 65 * 7919 =
    // 619464 yields 'A' (65), and the plain 104729 ends the text, so the last word adds nothing.
    EXPECT_EQ(doc.GetLength(), 4u);
    EXPECT_EQ(doc.GetText().back(), 'A');
}

TEST_F(VTagDocumentFiles, RawAndTextForms) {
    VTagDocument doc;
    doc.SetText("<a>1</a>\r\n");
    ASSERT_TRUE(doc.SaveRaw(Path("raw.xml")));
    ASSERT_TRUE(doc.SaveRaw(std::string(Path("raw2.xml"))));
    ASSERT_TRUE(doc.SaveText(Path("text.xml")));
    EXPECT_EQ(Read("raw.xml"), "<a>1</a>\r\n");
    EXPECT_EQ(Read("raw2.xml"), "<a>1</a>\r\n");
    // SaveText adds one line feed after the text, while SaveRaw writes the text alone.
    EXPECT_EQ(Read("text.xml"), "<a>1</a>\r\n\n");
    // The explicit length, 8 + 1 + 8, is needed because a string built from the bare literal would
    // stop at the 0 byte.
    Write("nul.xml", std::string("<a>1</a>\0<b>2</b>", 17));
    VTagDocument back;
    ASSERT_TRUE(back.LoadText(Path("nul.xml")));
    EXPECT_EQ(back.GetText(), "<a>1</a>");  // the text ends at the first 0 byte
}

TEST_F(VTagDocumentFiles, Utf16Form) {
    VTagDocument doc;
    doc.SetText("<a>caf\xE9</a>");
    ASSERT_TRUE(doc.SaveUnicode(Path("u.xml").c_str()));
    EXPECT_EQ(Read("u.xml"), Le16(u"\uFEFF<a>caf\u00E9</a>"));
    VTagDocument back;
    ASSERT_TRUE(back.LoadUnicode(Path("u.xml")));
    EXPECT_EQ(back.GetText(), "<a>caf\xE9</a>");

    // Typographic quotes become ESC, a 0 unit ends the text, an odd byte is ignored.
    Write("q.xml", Le16(u"\uFEFF\u2018x\u2019") + Le16(std::u16string(1, u'\0')) + Le16(u"y") + "z");
    ASSERT_TRUE(back.LoadUnicode(Path("q.xml")));
    EXPECT_EQ(back.GetText(), "\x1Bx\x1B");
    // Without the leading mark the units are still read low byte first.
    Write("nobom.xml", Le16(u"plain"));
    ASSERT_TRUE(back.LoadUnicode(Path("nobom.xml")));
    EXPECT_EQ(back.GetText(), "plain");
}

TEST_F(VTagDocumentFiles, Utf16TextThatDoesNotConvertFailsAndKeepsTheDocument) {
    Write("euro.xml", Le16(u"\uFEFF<a>5 \u20AC</a>"));
    VTagDocument doc;
    doc.SetText("<keep>1</keep>");
    // The conversion has to succeed as a whole before the document is touched.
    EXPECT_FALSE(doc.LoadUnicode(Path("euro.xml")));
    EXPECT_EQ(doc.GetText(), "<keep>1</keep>");
}

TEST_F(VTagDocumentFiles, LoadersNeedARegularFileAndKeepTheDocumentOnFailure) {
    // Linux lets a folder be opened for reading, so a successful open alone does not prove that
    // the path is a regular file.
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0700), 0);
    using Loader = bool (VTagDocument::*)(const std::string&);
    // The pointer type selects the std::string overload of each loader; the const char* overloads
    // get their null checks at the end of the test.
    const Loader loaders[] = {&VTagDocument::LoadText, &VTagDocument::LoadUnicode,
                              &VTagDocument::LoadEncoded};
    for (const Loader load : loaders) {
        VTagDocument doc;
        doc.SetText("<keep>1</keep>");
        // Moves the search past the only element, so that a load that rewound it would show up
        // below as "1".
        EXPECT_EQ(doc.GetValue("keep"), "1");
        EXPECT_FALSE((doc.*load)(Path("dir")));
        EXPECT_FALSE((doc.*load)(Path("missing")));
        EXPECT_FALSE((doc.*load)(std::string()));
        EXPECT_EQ(doc.GetText(), "<keep>1</keep>");
        EXPECT_EQ(doc.GetValue("keep"), "");  // the search position was kept too
    }
    VTagDocument doc;
    EXPECT_FALSE(doc.LoadText(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(doc.LoadEncoded(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(doc.LoadUnicode(static_cast<const char*>(nullptr)));
}

TEST_F(VTagDocumentFiles, EverySaverIsAtomicWithMode0600) {
    using Saver = bool (VTagDocument::*)(const char*) const;
    const Saver savers[] = {&VTagDocument::SaveText, &VTagDocument::SaveRaw,
                            &VTagDocument::SaveUnicode, &VTagDocument::SaveEncoded};
    VTagDocument doc;
    doc.SetText("<settings><show_login>true</show_login></settings>");
    int n = 0;
    for (const Saver save : savers) {
        SCOPED_TRACE(n);
        // The test never makes the "user" folder itself, yet after the save it must exist with
        // mode 0700.
        const std::string name = "user/settings" + std::to_string(n++) + ".xml";
        EXPECT_TRUE((doc.*save)(Path(name).c_str()));
        struct stat st {};
        ASSERT_EQ(stat(Path(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(stat(Path("user").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        // A save that fails halfway keeps the old file whole.
        Write("old", "previous");
        {
            // The text is 50 bytes long, so every form exceeds the limit. The inner block ends the
            // limit before the next saver runs.
            FileSizeLimit limit(3);
            EXPECT_FALSE((doc.*save)(Path("old").c_str()));
        }
        EXPECT_EQ(Read("old"), "previous");
        EXPECT_FALSE((doc.*save)(nullptr));
        EXPECT_FALSE((doc.*save)(""));
    }
    // The four settings files lie inside "user", so a temporary left beside "old" would raise this
    // count.
    EXPECT_EQ(VSystem::ListFolder(m_root).size(), 4u);  // ".", "..", user, old: no temporaries
}

}  // namespace
