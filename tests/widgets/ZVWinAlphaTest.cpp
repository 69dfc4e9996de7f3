// A framed window's body over a known background: one blend of its colour,
// drawn directly, through its own surface, through a cell of the surface
// atlas, and faded by its quad's colour; and two stacked boxes, of which only
// the upper one's text may be seen.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "framework/gl/GLSurfaceAtlas.h"
#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/frame/ZVMessageBox.h"
#include "widgets/frame/ZVWinBase.h"

using zvtest::Rgba;

namespace {

class FramedWindow : public ZVWinBase {
public:
    FramedWindow() : ZVWinBase(nullptr, false) {}
};

// What one blend of (colour, alpha) over the background gives, each channel
// scaled by the quad's grey (255: none).
Rgba OneBlend(const Rgba& body, const Rgba& under, int grey = 255) {
    const double a = body.a / 255.0, g = grey / 255.0;
    auto mix = [&](uint8_t c, uint8_t u) {
        return uint8_t(std::lround(c * a * g + u * (1 - a)));
    };
    return Rgba{mix(body.r, under.r), mix(body.g, under.g), mix(body.b, under.b), 255};
}

class WinAlphaTest : public zvtest::WidgetTest {
protected:
    void TearDown() override {
        GLSurfaceAtlas::SetEnabled(true);
        zvtest::WidgetTest::TearDown();
    }
    // A window of w x h at (x, y) whose body covers its middle.
    FramedWindow* MakeWindow(int w, int h, int x, int y) {
        auto* window = new FramedWindow();
        window->Create(w, h, nullptr);
        window->SetPosition(x, y);
        return window;
    }
    Rgba Body(FramedWindow* window) {
        const std::array<uint8_t, 4> c = window->GetBackgroundColor();
        return Rgba{c[0], c[1], c[2], c[3]};
    }
};

struct Case {
    const char* name;
    bool buffered;
    bool atlas;  // a surface small enough for the shared atlas
    int grey;    // the quad's colour, as the menu's turn gives it
};

TEST_F(WinAlphaTest, BodyOverABackgroundIsOneBlendOfItsColour) {
    const Case cases[] = {
        {"direct", false, false, 255},
        {"own surface", true, false, 255},
        {"atlas cell", true, true, 255},
        {"own surface, dimmed", true, false, 128},
    };
    for (const Rgba under : {Rgba{0, 0, 255, 255}, Rgba{255, 255, 255, 255}, Rgba{200, 40, 0, 255}}) {
        SetClearColour(under);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(::testing::PrintToString(under));
            GLSurfaceAtlas::SetEnabled(c.atlas);
            const int w = c.atlas ? 120 : 200, h = c.atlas ? 120 : 300;
            FramedWindow* window = MakeWindow(w, h, 40, 60);
            if (c.buffered) window->SetBuffered(true);
            window->SetColor(uint8_t(c.grey), uint8_t(c.grey), uint8_t(c.grey), 255);
            Frame();
            Frame();
            const Rgba want = OneBlend(Body(window), under, c.buffered ? c.grey : 255);
            for (const auto& [x, y] : {std::pair{w / 2, h / 2}, std::pair{8, h / 2}, std::pair{w - 9, h * 2 / 3}})
                EXPECT_TRUE(zvtest::Near(At(40 + x, 60 + y), want, 2))
                    << "at " << x << "," << y << ": " << At(40 + x, 60 + y) << " want " << want;
            window->Destroy();
            Frame();
        }
    }
}

// The upper of two screen-filling boxes hides the lower one's text but for
// what one blend of its body lets through. Each box's lines stand on an opaque
// band, so the lower box has more lines than the upper one: those above and
// below the upper band lie under its plain body.
TEST_F(WinAlphaTest, StackedBoxesReadOneAtATime) {
    SetClearColour(Rgba{0, 0, 0, 255});
    auto* lower = new ZVMessageBox(Width(), Height(), 0, 0, u"uvo",
                                   u"Authentication\nfailed!\nAuthentication\nfailed!\nAuthentication", 1);
    Frame();
    Frame();
    const zvtest::Image alone = ReadFrame();
    auto* upper = new ZVMessageBox(Width(), Height(), 0, 0, u"uvo", u"Connection failed", 1);
    Frame();
    Frame();
    const zvtest::Image stacked = ReadFrame();
    // Where neither box paints text, the upper body lies over the lower box.
    const zvtest::Image upperAlone = [&] {
        lower->Destroy();
        Frame();
        Frame();
        return ReadFrame();
    }();
    const std::array<uint8_t, 4> c = upper->GetBackgroundColor();
    const Rgba body{c[0], c[1], c[2], c[3]};
    const Rgba plain = OneBlend(body, Rgba{0, 0, 0, 255});
    int checked = 0;
    for (int y = 40; y < Height() - 40; ++y) {
        for (int x = 4; x < Width() - 4; ++x) {
            // Only pixels the upper box leaves as its plain body, over lower text.
            if (!zvtest::Near(upperAlone.At(x, y), plain, 1)) continue;
            const Rgba under = alone.At(x, y);
            if (under.r < 128) continue;
            ++checked;
            const Rgba want = OneBlend(body, under);
            ASSERT_TRUE(zvtest::Near(stacked.At(x, y), want, 2))
                << "at " << x << "," << y << ": " << stacked.At(x, y) << " want " << want;
        }
    }
    EXPECT_GT(checked, 20);
}

}  // namespace
