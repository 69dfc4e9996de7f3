// The edit field under Xvfb with the real fonts: text given before creation,
// scrolling that keeps the caret inside, Delete not moving the text, the
// blink across the millisecond clock's wrap. Keys arrive as the input layer
// dispatches them to the focus window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/VSystem.h"
#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/text/ZVEdit.h"
#include "widgets/skin/ZVLayout.h"

using zvtest::Rgba;

namespace {

constexpr int kX = 20, kY = 100, kW = 200, kH = 20;
const Rgba kCaret{0, 255, 255, 255};

class EditTest : public zvtest::WidgetTest {
protected:
    void SetUp() override {
        s_now = 1000;
        zvtest::WidgetTest::SetUp();
    }

    // The field's clock stands still at s_now, so the caret blinks only
    // when a test moves the time on, however slowly the frames run.
    static uint32_t Now() { return s_now; }

    ZVEdit* MakeEdit() {
        auto* edit = new ZVEdit(kW, kH, kX, kY, VSystem::DataFolder() + g_font_file,
                                g_font_size, nullptr);
        edit->SetClock(&Now);
        return edit;
    }

    void Focus() {
        Click(kX + kW / 2, kY + kH / 2);
        Frame();
    }

    void Type(int key, const char16_t* chars) {
        g_window_manager.DispatchKeyDown(key, nullptr, chars);
        g_window_manager.DispatchKeyUp(key, nullptr, chars);
    }

    static inline uint32_t s_now = 1000;

    static bool IsText(const Rgba& c) { return c.r > 60 && !zvtest::Near(c, kCaret, 40); }

    // First field column, from the left, holding a text pixel; -1 for none.
    int FirstTextColumn() {
        for (int x = 0; x < kW; ++x) {
            for (int y = 0; y < kH; ++y) {
                if (IsText(At(kX + x, kY + y))) return x;
            }
        }
        return -1;
    }

    // Last field column holding a text pixel; -1 for none.
    int LastTextColumn() {
        for (int x = kW; x-- > 0;) {
            for (int y = 0; y < kH; ++y) {
                if (IsText(At(kX + x, kY + y))) return x;
            }
        }
        return -1;
    }

    // The one field column lit in the caret's colour over the font's height
    // around the middle, with no other cyan pixel in the field; -1 when no
    // caret is drawn, -2 for anything else cyan.
    int CaretColumn() {
        int column = -1;
        int cyan = 0;
        for (int x = 0; x < kW; ++x) {
            for (int y = 0; y < kH; ++y) {
                if (!zvtest::Near(At(kX + x, kY + y), kCaret, 40)) continue;
                ++cyan;
                if (column != -1 && column != x) return -2;
                column = x;
            }
        }
        if (column < 0) return -1;
        const int half = g_font_size / 2 - 1;
        for (int y = kH / 2 - half; y < kH / 2 + half; ++y) {
            if (!zvtest::Near(At(kX + column, kY + y), kCaret, 40)) return -2;
        }
        return cyan <= g_font_size + 1 ? column : -2;
    }
};

TEST_F(EditTest, TextGivenBeforeCreationShows) {
    ZVEdit* edit = MakeEdit();
    edit->SetText(u"Hello");
    Frame();
    Frame();
    EXPECT_GE(FirstTextColumn(), 0);
    EXPECT_LE(FirstTextColumn(), 3);  // the text starts at the left edge
    EXPECT_EQ(At(kX + kW - 3, kY + 3), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(edit->GetText(), u"Hello");
    // A new window takes the focus: the caret stands just after the text.
    const int caret = CaretColumn();
    EXPECT_GT(caret, LastTextColumn());
    EXPECT_LE(caret, LastTextColumn() + 3);
    SaveScreenshot("edit_text");
}

TEST_F(EditTest, EmptyTextBeforeCreationClearsAnEarlierOne) {
    ZVEdit* edit = MakeEdit();
    edit->SetText(u"Hello");
    edit->SetText(u"");
    Frame();
    Frame();
    EXPECT_EQ(FirstTextColumn(), -1);
    EXPECT_EQ(edit->GetText(), u"");
}

TEST_F(EditTest, LongTextKeepsTheCaretInsideAndScrollsBack) {
    ZVEdit* edit = MakeEdit();
    Frame();
    Focus();
    for (int i = 0; i < 40; ++i) Type(87, u"W");
    Frame();
    EXPECT_GT(edit->GetScrollX(), 0.0f);
    // The caret on the last column, the background still filling the field,
    // the text cut at both edges.
    EXPECT_EQ(CaretColumn(), kW - 1);
    EXPECT_EQ(At(kX + 1, kY + 1), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(At(kX + kW - 2, kY + 1), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(At(kX + kW + 2, kY + kH / 2), zvtest::kClearColour);
    EXPECT_EQ(At(kX - 2, kY + kH / 2), zvtest::kClearColour);
    EXPECT_LE(FirstTextColumn(), 3);
    SaveScreenshot("edit_scrolled");
    for (int i = 0; i < 40; ++i) Type(37, nullptr);
    Frame();
    EXPECT_EQ(edit->GetCaretIndex(), 0);
    EXPECT_EQ(edit->GetScrollX(), 0.0f);
    EXPECT_EQ(CaretColumn(), 0);
    EXPECT_LE(FirstTextColumn(), 3);
}

TEST_F(EditTest, DeleteKeepsTheTextInPlace) {
    ZVEdit* edit = MakeEdit();
    edit->SetText(u"WWWWWW");
    Frame();
    Focus();
    for (int i = 0; i < 3; ++i) Type(37, nullptr);
    Frame();
    const int before = FirstTextColumn();
    ASSERT_GE(before, 0);
    Type(46, nullptr);
    Frame();
    EXPECT_EQ(edit->GetText(), u"WWWWW");
    EXPECT_EQ(FirstTextColumn(), before);
}

TEST_F(EditTest, PasswordShowsStarsAndGivesThePlainText) {
    ZVEdit* edit = MakeEdit();
    edit->SetText(u"abc");
    edit->SetPassword(true);
    Frame();
    Frame();
    EXPECT_EQ(edit->GetText(), u"abc");
    EXPECT_GE(FirstTextColumn(), 0);
    SaveScreenshot("edit_password");
}

// A long text shown and scrolled, then masked, then replaced by a short
// one: each time the view follows the caret over what is now shown.
TEST_F(EditTest, MaskingOrReplacingAScrolledTextShowsTheTextAndTheCaret) {
    ZVEdit* edit = MakeEdit();
    edit->SetText(std::u16string(100, u'W'));
    Frame();
    Frame();
    ASSERT_EQ(CaretColumn(), kW - 1);
    edit->SetPassword(true);
    Frame();
    EXPECT_EQ(CaretColumn(), kW - 1);
    EXPECT_GE(FirstTextColumn(), 0);
    EXPECT_GE(LastTextColumn(), kW - 10);
    SaveScreenshot("edit_masked_long");
    edit->SetPassword(false);
    Frame();
    EXPECT_EQ(CaretColumn(), kW - 1);
    EXPECT_GE(LastTextColumn(), kW - 20);
    edit->SetText(u"Hi");
    Frame();
    EXPECT_GE(FirstTextColumn(), 0);
    EXPECT_LE(FirstTextColumn(), 3);
    EXPECT_GT(CaretColumn(), LastTextColumn());
    EXPECT_EQ(edit->GetScrollX(), 0.0f);
}

TEST_F(EditTest, CaretBlinksAcrossTheClockWrap) {
    s_now = 0u - 100;  // 100 ms before the millisecond clock wraps
    MakeEdit();
    Frame();
    Focus();
    Frame();
    EXPECT_EQ(CaretColumn(), 0);
    s_now += 400;  // not yet half a second
    Frame();
    EXPECT_EQ(CaretColumn(), 0);
    s_now += 200;  // past the wrap, 600 ms after the focus
    Frame();        // still drawn, then flips off
    Frame();
    EXPECT_EQ(CaretColumn(), -1);
    s_now += 600;
    Frame();
    Frame();
    EXPECT_EQ(CaretColumn(), 0);
}

}  // namespace

// Fields of the login's height at both screen sizes beside one three times
// as tall, each with the same text: the short field shows every row of ink
// the tall one does, descenders included ("gypsy" read "qvpsv" at 480 x 800,
// its descenders cut at the field's bottom edge; at 320 x 480 the cedilla
// lost its last row).
class EditInkTest : public zvtest::WidgetTest,
                    public ::testing::WithParamInterface<zvtest::ScreenSize> {
protected:
    EditInkTest() : WidgetTest(GetParam().width, GetParam().height) {}

    static constexpr int kTallHeight = 3 * kH;
    static constexpr int kTallY = kY + 2 * kH;

    ZVEdit* MakeEdit(int height, int y, const std::u16string& text) {
        auto* edit = new ZVEdit(kW, height, kX, y, VSystem::DataFolder() + g_font_file,
                                g_font_size, nullptr);
        edit->SetText(text);
        return edit;
    }

    // The rows of a field holding text, relative to the field's top.
    std::vector<int> InkRows(int top, int height) {
        std::vector<int> rows;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < kW; ++x) {
                const Rgba c = At(kX + x, top + y);
                if (c.r > 60 && !zvtest::Near(c, kCaret, 40)) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }
};

TEST_P(EditInkTest, TheFieldShowsItsTextWholeDescendersIncluded) {
    const struct {
        const char* name;
        std::u16string text;
    } cases[] = {{"gypsy", u"gypsy"}, {"jpqg", u"jpqg"}, {"accents", u"\u00c9gypt fa\u00e7ade"}};
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        ZVEdit* field = MakeEdit(kH, kY, text);
        ZVEdit* tall = MakeEdit(kTallHeight, kTallY, text);
        Frame();
        Frame();
        const std::vector<int> shown = InkRows(kY, kH);
        const std::vector<int> whole = InkRows(kTallY, kTallHeight);
        ASSERT_FALSE(whole.empty());
        ASSERT_GT(whole.front(), 0);
        ASSERT_LT(whole.back(), kTallHeight - 1);
        EXPECT_EQ(shown.size(), whole.size());
        EXPECT_EQ(shown.back() - shown.front(), whole.back() - whole.front());
        if (text == u"gypsy") SaveScreenshot("edit_descenders");
        field->Destroy();
        tall->Destroy();
        Frame();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditInkTest, zvtest::BothScreens(), zvtest::ScreenSizeName);
