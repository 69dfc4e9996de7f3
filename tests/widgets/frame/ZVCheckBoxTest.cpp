// Check boxes on the probe skin: the styles' marks and click rules, what
// does not toggle, the press tint, the disabled caption, and a checked state
// set from another thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/ControlHost.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/frame/ZVCheckBox.h"
#include "widgets/skin/ZVLayout.h"

using zvtest::Rgba;

namespace {

constexpr int kHostX = 10, kHostY = 40;
constexpr int kCX = 20, kCY = 80, kCW = 200;

class CheckBoxTest : public zvtest::WidgetTest {
protected:
    explicit CheckBoxTest(zvtest::SkinSource source = zvtest::SkinSource::kProbe)
        : WidgetTest(320, 480, source) {}

    ZVCheckBox* MakeBox(int style, const char16_t* caption = nullptr) {
        ZVCheckBox* box = nullptr;
        new zvtest::ControlHost(kHostX, kHostY, 300, 400, [&](zvtest::ControlHost* host) {
            box = new ZVCheckBox(kCW, kCX, kCY, caption, style, host);
        });
        Frame();
        Frame();
        return box;
    }

    int X(int x) { return kHostX + kCX + x; }
    int Y(int y) { return kHostY + kCY + y; }
    Rgba Mark() {
        Frame();
        const int side = zvtest::ProbeRects().rect[WIN_CHECK_BOX].Height();
        return At(X(side / 2), Y(side / 2));
    }
    void ClickBox(int button = GLW_BUTTON_LEFT) { Click(X(5), Y(5), button); }
};

struct StyleCase {
    int style;
    int markPart;
    bool afterOne, afterTwo;
};

TEST_F(CheckBoxTest, StylesMarksAndClicks) {
    const StyleCase cases[] = {
        {ZVCheckBox::STYLE_CHECK, WIN_CHECK_CHECK, true, false},
        {ZVCheckBox::STYLE_RADIO, WIN_CHECK_RADIO, true, true},
        {ZVCheckBox::STYLE_STAR, WIN_CHECK_STAR, true, false},
        {7, WIN_CHECK_BOX, true, true},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.style);
        ZVCheckBox* box = MakeBox(c.style);
        int w, h;
        box->GetSize(&w, &h);
        EXPECT_EQ(h, zvtest::ProbeRects().rect[WIN_CHECK_BOX].Height());
        EXPECT_FALSE(box->IsChecked());
        EXPECT_EQ(Mark(), zvtest::ProbeColor(WIN_CHECK_BOX));
        ClickBox();
        EXPECT_EQ(box->IsChecked(), c.afterOne);
        EXPECT_EQ(Mark(), zvtest::ProbeColor(c.markPart));
        ClickBox();
        EXPECT_EQ(box->IsChecked(), c.afterTwo);
        g_window_manager.DestroyAll();
        g_window_manager.ProcessFrame();
    }
}

TEST_F(CheckBoxTest, WhatDoesNotToggle) {
    ZVCheckBox* box = MakeBox(ZVCheckBox::STYLE_CHECK);
    const Rgba plain = zvtest::ProbeColor(WIN_CHECK_BOX);
    const Rgba tinted{uint8_t(plain.r * 197 / 255), uint8_t(plain.g * 216 / 255), plain.b, 255};
    // The right button neither tints nor arms.
    Press(X(5), Y(5), GLW_BUTTON_RIGHT);
    EXPECT_EQ(Mark(), plain);
    Release(X(5), Y(5), GLW_BUTTON_RIGHT);
    EXPECT_FALSE(box->IsChecked());
    // A left press tints; released outside, the tint goes and nothing toggles.
    Press(X(5), Y(5));
    EXPECT_TRUE(zvtest::Near(Mark(), tinted, 2)) << Mark();
    Release(X(kCW + 50), Y(5));
    EXPECT_EQ(Mark(), plain);
    EXPECT_FALSE(box->IsChecked());
    // A lost release clears the tint and toggles nothing.
    Press(X(5), Y(5));
    LostRelease(X(5), Y(5));
    EXPECT_EQ(Mark(), plain);
    EXPECT_FALSE(box->IsChecked());
    // The pointer family: down arms, a click acts, up clears.
    PointerClick(X(5), Y(5), 2);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(Mark(), zvtest::ProbeColor(WIN_CHECK_CHECK));
}

// The caption's brightest pixel: white when enabled, the grey 100 when
// disabled (text edges are blended, the stems reach the colour); a disabled
// box gets no input.
TEST_F(CheckBoxTest, DisabledCaptionIsGrey) {
    ZVCheckBox* box = MakeBox(ZVCheckBox::STYLE_CHECK, u"Fahrenheit");
    auto brightest = [this]() {
        const int side = zvtest::ProbeRects().rect[WIN_CHECK_BOX].Height();
        int top = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = side; x < kCW; ++x) top = std::max<int>(top, At(X(x), Y(y)).g);
        }
        return top;
    };
    Frame();
    EXPECT_GT(brightest(), 230);
    std::thread worker([box] {
        GLWindowLock lock;
        if (GLIsWindow(box)) box->SetEnabled(false);
    });
    worker.join();
    Frame();
    EXPECT_NEAR(brightest(), 100, 6);
    ClickBox();
    EXPECT_FALSE(box->IsChecked());
}

TEST_F(CheckBoxTest, CheckedFromAnotherThreadIsDrawn) {
    ZVCheckBox* box = MakeBox(ZVCheckBox::STYLE_STAR);
    std::thread worker([box] {
        GLWindowLock lock;
        if (GLIsWindow(box)) box->SetChecked(true);
    });
    worker.join();
    EXPECT_EQ(Mark(), zvtest::ProbeColor(WIN_CHECK_STAR));
}

// Without the skin's description the box is a flat square 2 x g_font_size
// high, as the button is, and still toggles and shows its mark and caption.
class CheckBoxNoSkinTest : public CheckBoxTest {
protected:
    CheckBoxNoSkinTest() : CheckBoxTest(zvtest::SkinSource::kFontsOnly) {}
};

TEST_F(CheckBoxNoSkinTest, AFlatBoxStandsInForTheSkin) {
    ZVCheckBox* box = MakeBox(ZVCheckBox::STYLE_CHECK, u"Fahrenheit");
    const int side = 2 * g_font_size;
    EXPECT_EQ(ZVCheckBox::GetBoxHeight(), side);
    int w, h;
    box->GetSize(&w, &h);
    EXPECT_EQ(h, side);
    const Rgba face{217, 222, 227, 255}, accent{61, 165, 244, 255};
    Frame();
    EXPECT_EQ(At(X(2), Y(2)), face);
    EXPECT_EQ(At(X(side / 2), Y(side / 2)), face);
    EXPECT_NE(At(X(side / 2), Y(side + 2)), face);  // no taller than its side
    ClickBox();
    EXPECT_TRUE(box->IsChecked());
    Frame();
    EXPECT_EQ(At(X(side / 2), Y(side / 2)), accent);
    EXPECT_EQ(At(X(2), Y(2)), face);
    // The caption stands right of the box.
    int caption = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = side; x < kCW; ++x) caption += At(X(x), Y(y)).g > 200 ? 1 : 0;
    }
    EXPECT_GT(caption, 10);
    SaveScreenshot("checkbox_no_skin");
    ClickBox();
    EXPECT_FALSE(box->IsChecked());
}

}  // namespace
