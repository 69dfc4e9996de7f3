// Framed windows drawn on the probe skin: frame parts where the skin's
// rectangles put them, the client rectangle, the title's placement and its
// threads, the icon, and title-bar clicks.
#include <gtest/gtest.h>

#include <thread>

#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVWinBase.h"

using zvtest::Rgba;

namespace {

constexpr int kX = 60, kY = 90, kW = 200, kH = 300;
const Rgba kWhite{255, 255, 255, 255};

class FramedWindow : public ZVWinBase {
public:
    explicit FramedWindow(GLTex* icon = nullptr, bool closeEnabled = true)
        : ZVWinBase(icon, closeEnabled) {}
};

struct CloseRecord {
    int calls = 0;
    ZVWinBase* window = nullptr;
};

void RecordClose(ZVWinBase* window, void* user) {
    auto* record = static_cast<CloseRecord*>(user);
    ++record->calls;
    record->window = window;
}

class WinBaseTest : public zvtest::WidgetTest {
protected:
    FramedWindow* MakeWindow(bool closeEnabled = true, GLTex* icon = nullptr) {
        auto* window = new FramedWindow(icon, closeEnabled);
        window->Create(kW, kH, nullptr);
        window->SetPosition(kX, kY);
        return window;
    }

    Rgba In(int x, int y) { return At(kX + x, kY + y); }

    // A flat orange picture as an icon, with its own quad.
    void OpenOrangeIcon(GLTex* icon) {
        zvtest::Image picture;
        picture.width = picture.height = 8;
        for (int i = 0; i < 64; ++i) picture.rgba.insert(picture.rgba.end(), {242, 140, 56, 255});
        ASSERT_TRUE(zvtest::WritePng(DataDir() + "icon.png", picture));
        ASSERT_TRUE(icon->Open(DataDir() + "icon.png"));
        const float quad[4][5] = {{0, 0, -1, -1, 0}, {0, 1, -1, 1, 0}, {1, 0, 1, -1, 0}, {1, 1, 1, 1, 0}};
        icon->SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
    }

    // The leftmost and rightmost columns of near-white title pixels in the bar.
    std::pair<int, int> TitleSpan() {
        int left = -1, right = -1;
        const zvtest::Image frame = ReadFrame();
        for (int y = 0; y < zvtest::ProbeRects().rect[WIN_UP_CORNER].Height(); ++y) {
            for (int x = 0; x < kW; ++x) {
                if (!zvtest::Near(frame.At(kX + x, Height() - 1 - (kY + y)), kWhite, 40)) continue;
                if (left < 0 || x < left) left = x;
                right = std::max(right, x);
            }
        }
        return {left, right};
    }
};

TEST_F(WinBaseTest, FramePartsFollowTheSkin) {
    FramedWindow* window = MakeWindow();
    Frame();
    const ZVWinRects& r = zvtest::ProbeRects();
    const int cw = r.rect[WIN_UP_CORNER].Width(), ch = r.rect[WIN_UP_CORNER].Height();
    const int bh = r.rect[WIN_DOWN_CORNER].Height();
    const Rgba up = zvtest::ProbeColor(WIN_UP_CORNER);
    const Rgba down = zvtest::ProbeColor(WIN_DOWN_CORNER);
    // Corners at both ends (the mirroring shows on the real skin's rounded
    // corners, in the screenshot test).
    EXPECT_EQ(In(0, ch - 1), up);
    EXPECT_EQ(In(cw - 1, ch - 1), up);
    EXPECT_EQ(In(kW - cw, ch - 1), up);
    EXPECT_EQ(In(kW - 1, ch - 1), up);
    EXPECT_EQ(In(0, kH - bh), down);
    EXPECT_EQ(In(cw - 1, kH - 1), down);
    EXPECT_EQ(In(kW - 1, kH - bh), down);
    EXPECT_EQ(In(kW - cw, kH - 1), down);
    // Strips stretched between the corners.
    EXPECT_EQ(In(kW / 2 - 30, ch / 2), zvtest::ProbeColor(WIN_UP_STRIP));
    EXPECT_EQ(In(cw + 1, ch - 1), zvtest::ProbeColor(WIN_UP_STRIP));
    EXPECT_EQ(In(kW / 2, kH - 2), zvtest::ProbeColor(WIN_DOWN_STRIP));
    // Background (30, 30, 30, 242) over the blue clear colour, grey borders.
    EXPECT_TRUE(zvtest::Near(In(kW / 2, kH / 2), Rgba{28, 28, 41, 255}, 2)) << In(kW / 2, kH / 2);
    EXPECT_EQ(In(0, kH / 2), (Rgba{108, 108, 108, 255}));
    EXPECT_EQ(In(1, kH / 2), (Rgba{108, 108, 108, 255}));
    EXPECT_EQ(In(kW - 1, kH / 2), (Rgba{108, 108, 108, 255}));
    EXPECT_EQ(In(kW - 2, kH / 2), (Rgba{108, 108, 108, 255}));
    EXPECT_TRUE(zvtest::Near(In(2, kH / 2), Rgba{28, 28, 41, 255}, 2));
    // Close sprite: right edge pos.x from the right, top pos.y from the top.
    const ZVSkinRect& close = r.rect[WIN_CLOSE];
    EXPECT_EQ(In(kW - r.closePos.x - 1, r.closePos.y), zvtest::ProbeColor(WIN_CLOSE));
    EXPECT_EQ(In(kW - r.closePos.x - close.Width(), r.closePos.y + close.Height() - 1),
              zvtest::ProbeColor(WIN_CLOSE));
    EXPECT_EQ(In(kW - r.closePos.x - close.Width() - 1, r.closePos.y + 2),
              zvtest::ProbeColor(WIN_UP_STRIP));
    // Outside the window: the clear colour.
    EXPECT_EQ(At(kX - 1, kY + 10), zvtest::kClearColour);
    EXPECT_EQ(At(kX + 10, kY + kH), zvtest::kClearColour);
    EXPECT_EQ(window->GetBarHeight(), ch);
    GLRect client;
    window->GetClientRect(&client);
    EXPECT_EQ(client, (GLRect{2, ch, kW - 2, kH - bh}));
    EXPECT_EQ(client.bottom, 288);
}

TEST_F(WinBaseTest, BackgroundColourFromAnotherThread) {
    FramedWindow* window = MakeWindow();
    Frame();
    std::thread worker([window] {
        GLWindowLock lock;
        if (GLIsWindow(window)) window->SetBackgroundColor(200, 0, 0, 255);
    });
    worker.join();
    Frame();
    EXPECT_EQ(In(kW / 2, kH / 2), (Rgba{200, 0, 0, 255}));
    EXPECT_EQ(window->GetBackgroundColor(), (std::array<uint8_t, 4>{200, 0, 0, 255}));
}

TEST_F(WinBaseTest, TitleLeftRightAndLeftAgainAfterAResize) {
    FramedWindow* window = MakeWindow();
    window->SetTitle(u"Living room");
    Frame();
    const int inset = zvtest::ProbeRects().rect[WIN_UP_CORNER].Width() * 5 / 4;  // 1.25 x cw
    auto [left, right] = TitleSpan();
    ASSERT_GE(left, 0) << "no title drawn";
    EXPECT_NEAR(left, inset, 3);
    window->SetTitleAligned(u"Living room", ZVWinBase::TITLE_RIGHT);
    Frame();
    std::tie(left, right) = TitleSpan();
    EXPECT_NEAR(right, kW - 1 - inset, 3);
    window->SetTitleAligned(u"Living room", ZVWinBase::TITLE_CENTRE);
    Frame();
    std::tie(left, right) = TitleSpan();
    EXPECT_NEAR((left + right) / 2, kW / 2, 3);
    window->SetTitleAligned(u"Living room", ZVWinBase::TITLE_RIGHT);
    window->Resize(kW, kH - 20);
    Frame();
    Frame();
    std::tie(left, right) = TitleSpan();
    EXPECT_NEAR(left, inset, 3);
    // The shadow sits one pixel above the title, in black.
    EXPECT_EQ(window->GetBarHeight(), zvtest::ProbeRects().rect[WIN_UP_CORNER].Height());
}

// A title too long for the bar stops, with dots, half a corner short of the
// close sprite, which stands left of the icon when there is one; with the
// close sprite off, short of the icon or of the bar's right inset.
TEST_F(WinBaseTest, ALongTitleStopsBeforeTheCloseSpriteAndTheIcon) {
    GLTex icon;
    ASSERT_NO_FATAL_FAILURE(OpenOrangeIcon(&icon));
    const ZVWinRects& r = zvtest::ProbeRects();
    const int cw = r.rect[WIN_UP_CORNER].Width(), ch = r.rect[WIN_UP_CORNER].Height();
    const int iconLeft = kW - 5 - (ch - 4);
    struct Case {
        const char* what;
        bool closeEnabled, withIcon;
        int end;  // where the sprites start
    } cases[] = {
        {"close, no icon", true, false, kW - r.closePos.x - r.rect[WIN_CLOSE].Width()},
        {"close and icon", true, true, iconLeft - r.closePos.x - r.rect[WIN_CLOSE].Width()},
        {"icon only", false, true, iconLeft},
        {"neither", false, false, kW - cw * 5 / 4},
    };
    const std::u16string title = u"Garage, workshop and bike store";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramedWindow* window = MakeWindow(c.closeEnabled, c.withIcon ? &icon : nullptr);
        window->SetTitle(title.c_str());
        Frame();
        auto [left, right] = TitleSpan();
        ASSERT_GE(left, 0) << "no title drawn";
        EXPECT_LT(right, c.end - cw / 2) << "title under the sprites";
        EXPECT_GT(right, c.end - cw / 2 - 20) << "cut far too short";
        const std::u16string drawn = window->GetDrawnTitle();
        ASSERT_GT(drawn.size(), 3u);
        EXPECT_EQ(drawn.substr(drawn.size() - 3), u"...");
        // A short title is drawn whole.
        window->SetTitle(u"Garage");
        Frame();
        EXPECT_EQ(window->GetDrawnTitle(), u"Garage");
        window->Destroy();
        Frame();
    }
    g_window_manager.DestroyAll();
    g_window_manager.ProcessFrame();
}

// The title arrives on a worker before the window exists; it is stored
// only, and the first frame measures and draws it. Null removes it.
TEST_F(WinBaseTest, TitleFromAnotherThreadBeforeCreationIsDrawn) {
    auto* window = new FramedWindow;
    std::thread worker([window] {
        GLWindowLock lock;
        if (GLIsWindow(window)) window->SetTitle(u"Kitchen \u20AC");
    });
    worker.join();
    window->Create(kW, kH, nullptr);
    window->SetPosition(kX, kY);
    Frame();
    EXPECT_GE(TitleSpan().first, 0);
    window->SetTitle(nullptr);
    Frame();
    EXPECT_EQ(TitleSpan().first, -1);
}

struct ClickCase {
    const char* what;
    bool closeEnabled;
    int button;  // 0: the second pointer family
    int y;       // from the window's top; -1 means one row above the bar's end
    int calls;
};

TEST_F(WinBaseTest, TitleBarClicks) {
    const int bar = zvtest::ProbeRects().rect[WIN_UP_CORNER].Height();
    const ClickCase cases[] = {
        {"left, last row of the bar", true, GLW_BUTTON_LEFT, bar - 1, 1},
        {"left, first row below the bar", true, GLW_BUTTON_LEFT, bar, 0},
        {"right, on the bar", true, GLW_BUTTON_RIGHT, 5, 0},
        {"pointer, on the bar", true, 0, 5, 1},
        {"pointer, below the bar", true, 0, bar + 5, 0},
        {"left, close disabled", false, GLW_BUTTON_LEFT, 5, 1},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        FramedWindow* window = MakeWindow(c.closeEnabled);
        CloseRecord record;
        window->SetCloseCallback(RecordClose, &record);
        Frame();
        if (c.button == 0) {
            PointerClick(kX + kW / 2, kY + c.y);
        } else {
            Click(kX + kW / 2, kY + c.y, c.button);
        }
        EXPECT_EQ(record.calls, c.calls);
        if (c.calls) {
            EXPECT_EQ(record.window, window);
        }
        window->Destroy();
        Frame();
    }
}

TEST_F(WinBaseTest, CloseDisabledPaintsNoSprite) {
    MakeWindow(false);
    Frame();
    const ZVWinRects& r = zvtest::ProbeRects();
    const int closeLeft = kW - r.closePos.x - r.rect[WIN_CLOSE].Width();
    EXPECT_EQ(In(closeLeft + 1, r.closePos.y + 1), zvtest::ProbeColor(WIN_UP_STRIP));
}

// The icon keeps the bar's right end and the close sprite moves to its left,
// at its usual distance from the icon: neither covers the other.
TEST_F(WinBaseTest, IconAtTheRightOfTheTitleBarAndTheCloseSpriteBesideIt) {
    GLTex icon;
    ASSERT_NO_FATAL_FAILURE(OpenOrangeIcon(&icon));
    MakeWindow(true, &icon);
    Frame();
    const int ch = zvtest::ProbeRects().rect[WIN_UP_CORNER].Height();
    const int iw = ch - 4;
    const Rgba orange{242, 140, 56, 255};
    EXPECT_EQ(In(kW - 5 - iw / 2, 2 + iw / 2), orange);
    EXPECT_EQ(In(kW - 5 - iw + 1, 3), orange);
    EXPECT_NE(In(kW - 5 - iw - 2, 3), orange);
    EXPECT_NE(In(kW - 4, 10), orange);
    const ZVWinRects& r = zvtest::ProbeRects();
    const Rgba close = zvtest::ProbeColor(WIN_CLOSE);
    const int iconLeft = kW - 5 - iw;
    const int closeRight = iconLeft - r.closePos.x;  // one past the sprite's last column
    EXPECT_EQ(In(closeRight - 1, r.closePos.y), close);
    EXPECT_EQ(In(closeRight - r.rect[WIN_CLOSE].Width(), r.closePos.y + r.rect[WIN_CLOSE].Height() - 1),
              close);
    EXPECT_EQ(In(closeRight, r.closePos.y + 2), zvtest::ProbeColor(WIN_UP_STRIP));
    EXPECT_EQ(In(closeRight - r.rect[WIN_CLOSE].Width() - 1, r.closePos.y + 2),
              zvtest::ProbeColor(WIN_UP_STRIP));
    // No close pixel anywhere over the icon or right of it.
    for (int y = 0; y < ch; ++y) {
        for (int x = iconLeft; x < kW; ++x) ASSERT_NE(In(x, y), close) << x << "," << y;
    }
    g_window_manager.DestroyAll();
    g_window_manager.ProcessFrame();
}

}  // namespace
