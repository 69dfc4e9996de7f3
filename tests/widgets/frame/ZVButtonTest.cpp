// Push buttons on the probe skin, driven through the window manager: the
// face's caps and middle, the press tint and every way it is cleared, the
// label, the pointer family.
#include <gtest/gtest.h>

#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/ControlHost.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/frame/ZVButton.h"

using zvtest::Rgba;

namespace {

constexpr int kHostX = 10, kHostY = 40;
constexpr int kBX = 90, kBY = 100, kBW = 120;  // the button inside the host

Rgba Tinted(Rgba c) { return Rgba{uint8_t(c.r * 197 / 255), uint8_t(c.g * 216 / 255), c.b, 255}; }

class ButtonTest : public zvtest::WidgetTest {
protected:
    ZVButton* MakeButton(const char16_t* label) {
        ZVButton* button = nullptr;
        new zvtest::ControlHost(kHostX, kHostY, 300, 400, [&](zvtest::ControlHost* host) {
            button = new ZVButton(kBW, kBX, kBY, label, host);
            button->SetOnClick(CountClick, &clicks);
        });
        Frame();
        Frame();
        return button;
    }

    static void CountClick(GLWindow*, int, const GLPoint*, int, void* user) {
        ++*static_cast<int*>(user);
    }

    // Main-window pixel of a button pixel.
    int X(int x) { return kHostX + kBX + x; }
    int Y(int y) { return kHostY + kBY + y; }
    Rgba Face(int x = 6, int y = 3) {
        Frame();
        return At(X(x), Y(y));
    }

    int clicks = 0;
};

TEST_F(ButtonTest, FaceFromTheCornerSprite) {
    ZVButton* button = MakeButton(u"Press");
    int w, h;
    button->GetSize(&w, &h);
    EXPECT_EQ(w, kBW);
    EXPECT_EQ(h, zvtest::ProbeRects().rect[WIN_BUTTON_CORNER].Height());
    EXPECT_EQ(ZVButton::GetCornerWidth(), zvtest::ProbeRects().rect[WIN_BUTTON_CORNER].Width());
    EXPECT_EQ(ZVButton::GetFaceHeight(), h);
    const Rgba face = zvtest::ProbeColor(WIN_BUTTON_CORNER);
    EXPECT_EQ(At(X(2), Y(h / 2)), face);         // left cap
    EXPECT_EQ(At(X(kBW / 2 + 30), Y(3)), face);  // stretched middle
    EXPECT_EQ(At(X(kBW - 3), Y(h / 2)), face);   // right cap
    EXPECT_NE(At(X(kBW), Y(h / 2)), face);
    EXPECT_NE(At(X(2), Y(h)), face);
}

// Label pixels differ from the flat probe face; a button without a label
// shows its face only.
TEST_F(ButtonTest, LabelDrawnOnlyWhenGiven) {
    for (const char16_t* label : {u"Press", static_cast<const char16_t*>(nullptr), u""}) {
        ZVButton* button = MakeButton(label);
        int w, h;
        button->GetSize(&w, &h);
        const Rgba face = zvtest::ProbeColor(WIN_BUTTON_CORNER);
        int dark = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) dark += zvtest::Near(At(X(x), Y(y)), face, 24) ? 0 : 1;
        }
        if (label && *label) {
            EXPECT_GT(dark, 20);
        } else {
            EXPECT_EQ(dark, 0);
        }
        g_window_manager.DestroyAll();
        g_window_manager.ProcessFrame();
    }
}

TEST_F(ButtonTest, PressTintsAndEveryReleaseClears) {
    MakeButton(u"OK");
    const Rgba face = zvtest::ProbeColor(WIN_BUTTON_CORNER);
    // A click: tinted while held, cleared by the release, one click.
    Press(X(10), Y(10));
    EXPECT_TRUE(zvtest::Near(Face(), Tinted(face), 2)) << Face();
    Release(X(10), Y(10));
    EXPECT_EQ(Face(), face);
    EXPECT_EQ(clicks, 1);
    // Released outside: cleared, no click.
    Press(X(10), Y(10));
    Release(X(kBW + 40), Y(10));
    EXPECT_EQ(Face(), face);
    EXPECT_EQ(clicks, 1);
    // A release that never came: cleared, no click.
    Press(X(10), Y(10));
    LostRelease(X(10), Y(10));
    EXPECT_EQ(Face(), face);
    EXPECT_EQ(clicks, 1);
    // The right button does not tint.
    Press(X(10), Y(10), GLW_BUTTON_RIGHT);
    EXPECT_EQ(Face(), face);
    Release(X(10), Y(10), GLW_BUTTON_RIGHT);
    // The pointer family tints and clears for any id.
    PointerDown(X(10), Y(10), 3);
    EXPECT_TRUE(zvtest::Near(Face(), Tinted(face), 2));
    PointerUp(X(10), Y(10), 3);
    EXPECT_EQ(Face(), face);
}

}  // namespace
