// The window skin's description reader against hand-written tagged text: the
// twenty rectangles in their order, the scroll colour and both pos pairs, what
// the textual search makes of a badly ordered file, and hostile values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "framework/gl/GLWindow.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVWinSkin.h"

namespace {

// Rectangle i is (i, 100 + i, 10 + i, 200 + i) so every part is told apart.
std::string Rect(int i) {
    return "<x>" + std::to_string(i) + "</x><y>" + std::to_string(100 + i) + "</y><x1>" +
           std::to_string(10 + i) + "</x1><y1>" + std::to_string(200 + i) + "</y1>";
}

std::string Element(const std::string& name, const std::string& content) {
    return "<" + name + ">" + content + "</" + name + ">\r\n";
}

std::string GoodDescription() {
    return Element(
        "gfx_elements",
        Element("up", Element("corner", Rect(0)) + Element("strip", Rect(1))) +
            Element("down", Element("corner", Rect(2)) + Element("strip", Rect(3))) +
            Element("scroll", Element("up", Rect(4)) +
                                  Element("color", "<r>1</r><g>2</g><b>3</b><a>4</a>")) +
            Element("close", Rect(5) + Element("pos", "<x>7</x><y>8</y>")) +
            Element("rows", Element("row", Rect(6)) + Element("row", Rect(7))) +
            Element("expand", Rect(8) + Element("pos", "<x>9</x><y>10</y>")) +
            Element("button", Element("corner", Rect(9))) +
            Element("check_box", Element("box", Rect(10)) + Element("radio", Rect(11)) +
                                     Element("check", Rect(12)) +
                                     Element("check_star", Rect(13))) +
            Element("combo_box", Element("up", Rect(14)) + Element("down", Rect(15))) +
            Element("lrplus", Element("arrow_up", Rect(16)) + Element("arrow_down", Rect(17)) +
                                  Element("plus_up", Rect(18)) + Element("plus_down", Rect(19))));
}

TEST(WinSkinReaderTest, ReadsEveryPartInOrder) {
    ZVWinRects rects;
    ZVReadWinSkin(GoodDescription(), &rects);
    for (int i = 0; i < WIN_PART_COUNT; ++i) {
        SCOPED_TRACE(ZVWinPartPath(i));
        EXPECT_EQ(rects.rect[i].x, i);
        EXPECT_EQ(rects.rect[i].y, 100 + i);
        EXPECT_EQ(rects.rect[i].x1, 10 + i);
        EXPECT_EQ(rects.rect[i].y1, 200 + i);
    }
    EXPECT_EQ(rects.scrollColor[0], 1);
    EXPECT_EQ(rects.scrollColor[1], 2);
    EXPECT_EQ(rects.scrollColor[2], 3);
    EXPECT_EQ(rects.scrollColor[3], 4);
    EXPECT_EQ(rects.closePos.x, 7);
    EXPECT_EQ(rects.closePos.y, 8);
    EXPECT_EQ(rects.expandPos.x, 9);
    EXPECT_EQ(rects.expandPos.y, 10);
}

TEST(WinSkinReaderTest, PartPathsNameTheElements) {
    EXPECT_STREQ(ZVWinPartPath(WIN_UP_CORNER), "up/corner");
    EXPECT_STREQ(ZVWinPartPath(WIN_ROW_1), "rows/row");
    EXPECT_STREQ(ZVWinPartPath(WIN_CHECK_STAR), "check_box/check_star");
    EXPECT_STREQ(ZVWinPartPath(WIN_PLUS_DOWN), "lrplus/plus_down");
    EXPECT_STREQ(ZVWinPartPath(WIN_PART_COUNT), "");
    EXPECT_STREQ(ZVWinPartPath(-1), "");
}

// The search is textual: a combo box listed before the frame makes the
// frame's up and down read the combo box's (which hold no corner), and a pos
// before a close's own x gives the close the pos's x. The packer must keep
// the order; this pins why.
TEST(WinSkinReaderTest, OrderMattersToTheTextualSearch) {
    std::string text = GoodDescription();
    const std::string combo =
        Element("combo_box", Element("up", Rect(14)) + Element("down", Rect(15)));
    text.erase(text.find(combo), combo.size());
    text.insert(text.find("<gfx_elements>") + 14, combo);
    const std::string close = Rect(5) + Element("pos", "<x>7</x><y>8</y>");
    text.replace(text.find(close), close.size(), Element("pos", "<x>7</x><y>8</y>") + Rect(5));
    ZVWinRects rects;
    ZVReadWinSkin(text, &rects);
    EXPECT_EQ(rects.rect[WIN_UP_CORNER].y1, 0);
    EXPECT_EQ(rects.rect[WIN_DOWN_CORNER].y1, 0);
    EXPECT_EQ(rects.rect[WIN_COMBO_DOWN].y1, 215);
    EXPECT_EQ(rects.rect[WIN_CLOSE].x, 7);
    EXPECT_EQ(rects.closePos.x, 7);
}

TEST(WinSkinReaderTest, MissingAndMalformedLeavesReadAsZero) {
    ZVWinRects rects;
    ZVReadWinSkin(Element("gfx_elements", Element("up", Element("corner", "<x>abc</x><y>12</y>"))),
                  &rects);
    EXPECT_EQ(rects.rect[WIN_UP_CORNER].x, 0);
    EXPECT_EQ(rects.rect[WIN_UP_CORNER].y, 12);
    EXPECT_EQ(rects.rect[WIN_UP_CORNER].x1, 0);
    for (int i = WIN_UP_STRIP; i < WIN_PART_COUNT; ++i) EXPECT_EQ(rects.rect[i].Height(), 0);
    // Outside the root nothing is read.
    ZVReadWinSkin(Element("up", Element("corner", Rect(3))), &rects);
    EXPECT_EQ(rects.rect[WIN_UP_CORNER].x1, 0);
}

// Values from a file: colours clamp to a byte, coordinates to the largest
// picture, so that no sprite (a row's shade sets the row's height) is larger
// than a window can be.
TEST(WinSkinReaderTest, HostileValuesAreBounded) {
    ZVWinRects rects;
    ZVReadWinSkin(
        Element("gfx_elements",
                Element("up", Element("corner", "<x>-99999999999</x><y>0</y><x1>99999999999</x1>"
                                                "<y1>2147483647</y1>")) +
                    Element("scroll", Element("color", "<r>300</r><g>-5</g><b>255</b><a>x</a>")) +
                    Element("close", "<x>0</x><y>0</y><x1>1</x1><y1>1</y1>"
                                     "<pos><x>-99999999</x><y>99999999</y></pos>") +
                    Element("rows", Element("row", "<x>0</x><y>-65536</y><x1>8</x1><y1>65536</y1>"))),
        &rects);
    EXPECT_EQ(rects.rect[WIN_UP_CORNER].x, 0);
    EXPECT_EQ(rects.rect[WIN_UP_CORNER].x1, WIN_SKIN_COORD_LIMIT);
    EXPECT_EQ(rects.rect[WIN_UP_CORNER].Width(), WIN_SKIN_COORD_LIMIT);
    EXPECT_EQ(rects.rect[WIN_UP_CORNER].Height(), WIN_SKIN_COORD_LIMIT);
    EXPECT_EQ(rects.rect[WIN_ROW_0].Height(), WIN_SKIN_COORD_LIMIT);
    EXPECT_LE(WIN_SKIN_COORD_LIMIT, GLWindow::kMaxSide);
    EXPECT_EQ(rects.closePos.x, -WIN_SKIN_COORD_LIMIT);
    EXPECT_EQ(rects.closePos.y, WIN_SKIN_COORD_LIMIT);
    EXPECT_EQ(rects.scrollColor[0], 255);
    EXPECT_EQ(rects.scrollColor[1], 0);
    EXPECT_EQ(rects.scrollColor[2], 255);
    EXPECT_EQ(rects.scrollColor[3], 0);
}

// A frame fits a window when its parts have sizes, the title bar and the
// bottom leave a row between them and a bar's corners stand side by side;
// every part as large as the reader lets it be, or of a negative size, fits
// none. Parts of no size are an empty frame, which fits.
TEST(WinSkinReaderTest, AFrameFitsAWindowOnlyWithRoomInside) {
    const struct {
        const char* name;
        ZVSkinRect upCorner, upStrip, downCorner, downStrip;
        bool fits;
    } cases[] = {
        {"the normal skin's sizes", {0, 0, 14, 28}, {14, 0, 15, 28}, {0, 28, 14, 40}, {14, 28, 15, 40}, true},
        {"no sizes at all", {}, {}, {}, {}, true},
        {"one row left", {0, 0, 10, 250}, {0, 0, 1, 250}, {0, 0, 10, 49}, {0, 0, 1, 49}, true},
        {"no row left", {0, 0, 10, 250}, {0, 0, 1, 250}, {0, 0, 10, 50}, {0, 0, 1, 50}, false},
        {"a strip taller than its corner", {0, 0, 10, 20}, {0, 0, 1, 260}, {0, 0, 10, 40}, {0, 0, 1, 40}, false},
        {"corners filling the width", {0, 0, 150, 20}, {}, {0, 0, 150, 10}, {}, true},
        {"bottom corners overlapping", {0, 0, 10, 20}, {}, {0, 0, 151, 10}, {}, false},
        {"every part the largest", {0, 0, 16384, 16384}, {0, 0, 16384, 16384}, {0, 0, 16384, 16384},
         {0, 0, 16384, 16384}, false},
        {"every part negative", {16384, 16384, 0, 0}, {16384, 16384, 0, 0}, {16384, 16384, 0, 0},
         {16384, 16384, 0, 0}, false},
        {"one strip a column short", {0, 0, 10, 20}, {5, 0, 4, 20}, {0, 0, 10, 10}, {0, 0, 1, 10}, false},
    };
    for (const auto& c : cases) {
        ZVWinRects rects{};
        rects.rect[WIN_UP_CORNER] = c.upCorner;
        rects.rect[WIN_UP_STRIP] = c.upStrip;
        rects.rect[WIN_DOWN_CORNER] = c.downCorner;
        rects.rect[WIN_DOWN_STRIP] = c.downStrip;
        EXPECT_EQ(ZVWinSkinFrames(rects, 300, 300), c.fits) << c.name;
    }
}

TEST(WinSkinReaderTest, ReadsAFileAndRefusesAMissingOne) {
    char folder[] = "/tmp/zv_skin_reader_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/win.xml";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string text = GoodDescription();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    ZVWinRects rects;
    ASSERT_TRUE(ZVReadWinSkinFile(path, &rects));
    EXPECT_EQ(rects.rect[WIN_PLUS_DOWN].y1, 219);
    EXPECT_FALSE(ZVReadWinSkinFile(std::string(folder) + "/missing.xml", &rects));
    EXPECT_EQ(rects.rect[WIN_UP_CORNER].x1, 0);
    EXPECT_FALSE(ZVReadWinSkinFile(folder, &rects));  // a folder is no description
    std::remove(path.c_str());
    rmdir(folder);
}

// u and v follow the picture at the top of a padded power-of-two texture.
TEST(WinSkinReaderTest, TextureRectanglesFromPixels) {
    ZVWinRects rects{};
    rects.rect[WIN_CLOSE] = ZVSkinRect{16, 10, 48, 30};
    ZVSkinUV uv[WIN_PART_COUNT];
    ZVComputeWinUV(rects, 64, 128, 100, uv);
    EXPECT_FLOAT_EQ(uv[WIN_CLOSE].uLeft, 0.25f);
    EXPECT_FLOAT_EQ(uv[WIN_CLOSE].uRight, 0.75f);
    EXPECT_FLOAT_EQ(uv[WIN_CLOSE].vTop, 1 - (10 + 28) / 128.0f);
    EXPECT_FLOAT_EQ(uv[WIN_CLOSE].vBottom, 1 - (30 + 28) / 128.0f);
    ZVComputeWinUV(rects, 0, 0, 0, uv);
    EXPECT_EQ(uv[WIN_CLOSE].uRight, 0.0f);
}

// Text for the fonts: the euro sign moves to the fonts' slot 0x80, nothing
// else changes, and the limit cuts in units.
TEST(FontTextTest, EuroSignTakesTheFontsSlot) {
    EXPECT_EQ(ZVFontText(u"12 \u20AC"), std::u16string(u"12 \u0080"));
    EXPECT_EQ(ZVFontText(std::u16string(u"\u20AC\u20AC")), std::u16string(u"\u0080\u0080"));
    EXPECT_EQ(ZVFontText(u"\u00E4\u00DF"), std::u16string(u"\u00E4\u00DF"));
    EXPECT_EQ(ZVFontText(static_cast<const char16_t*>(nullptr)), u"");
    EXPECT_EQ(ZVFontText(u"abcdef", 3), u"abc");
    EXPECT_EQ(ZVFontText(std::u16string(u"ab\u20ACdef"), 3), std::u16string(u"ab\u0080"));
}

}  // namespace
