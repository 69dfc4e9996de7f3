// Message boxes on the probe skin: lines cut at "\n" and broken at spaces to
// the box, their placement, the OK button's place and clicks, the cross, mode
// 0, text from a worker before and after creation (never waiting, never
// touching the font cache off the render thread), a huge text, and a skin
// without its description; on the generated skin at both screen forms, a
// long server warning, each level's text over bright stripes, and texts of
// more lines than fit (never over the bar, the frame or OK; the band grown;
// the lines set closer before any is cut).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/VSystem.h"
#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVMessageBox.h"
#include "widgets/skin/ZVSkinQuad.h"

using zvtest::Rgba;

namespace {

const Rgba kWhite{255, 255, 255, 255};

struct DestroyRecord {
    int calls = 0;
};

void RecordDestroy(GLWindow*, void* user) { ++static_cast<DestroyRecord*>(user)->calls; }

// The pixels the font's line reaches (its ascent and descent): no box sets
// its lines closer. Render thread.
int FontLineHeight() {
    GLText font;
    font.SetFont(VSystem::DataFolder() + g_font_file, g_font_size);
    return font.GetPixelLineAbove() + font.GetPixelLineBelow();
}

class MessageBoxTest : public zvtest::WidgetTest {
protected:
    ZVMessageBox* FullScreen(const char16_t* text, int mode = ZVMessageBox::MODE_OK) {
        auto* box = new ZVMessageBox(Width(), Height(), 0, 0, u"Notice", text, mode);
        box->SetOnDestroy(RecordDestroy, &destroyed);
        return box;
    }

    // The OK button's rectangle in a full-screen box.
    GLRect OkRect() {
        const int hb = zvtest::ProbeRects().rect[WIN_BUTTON_CORNER].Height();
        const int hd = zvtest::ProbeRects().rect[WIN_DOWN_CORNER].Height();
        const int x = (Width() - 80) / 2, y = Height() - hb - hd - 5;
        return GLRect{x, y, x + 80, y + hb};
    }

    // Rows (below the title bar) holding near-white text pixels.
    std::pair<int, int> TextRows() {
        const zvtest::Image frame = ReadFrame();
        int first = -1, last = -1;
        const int bar = zvtest::ProbeRects().rect[WIN_UP_CORNER].Height();
        for (int y = bar; y < OkRect().top; ++y) {
            for (int x = 0; x < Width(); ++x) {
                if (!zvtest::Near(frame.At(x, Height() - 1 - y), kWhite, 40)) continue;
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
        return {first, last};
    }

    DestroyRecord destroyed;
};

TEST_F(MessageBoxTest, TextIsCutIntoLines) {
    const struct {
        const char16_t* text;
        size_t lines;
    } cases[] = {
        {u"Connection lost\nOk to login", 2}, {u"Connection lost\nOk to login\n", 2},
        {u"a\n\nb", 3}, {u"", 0}, {nullptr, 0}, {u"\n", 1}, {u"one", 1}, {u"a\nb\nc\n\n", 4},
    };
    for (const auto& c : cases) {
        ZVMessageBox* box = FullScreen(c.text);
        Frame();
        EXPECT_EQ(box->GetBuiltLineCount(), c.lines) << (c.text ? "text" : "null");
        box->Destroy();
        Frame();
    }
}

TEST_F(MessageBoxTest, OneLineSitsAtTheCentre) {
    FullScreen(u"Hello");
    Frame();
    auto [first, last] = TextRows();
    ASSERT_GE(first, 0) << "no text drawn";
    EXPECT_NEAR((first + last) / 2, Height() / 2, 4);
}

// Lines step 5 font sizes over the screen height, in the box's units: in a
// full-screen box 2.5 font sizes of pixels apart; with n lines the first sits
// n / 2 - 5 / 4 steps above the centre, so two lines sit a quarter step and
// a step and a quarter below it.
TEST_F(MessageBoxTest, LinesStepDownFromTheCentre) {
    FullScreen(u"First\nSecond");
    Frame();
    auto [first, last] = TextRows();
    ASSERT_GE(first, 0);
    const int step = g_font_size * 5 / 2;
    EXPECT_NEAR(last - first, step + g_font_size * 3 / 4, g_font_size / 2);
    EXPECT_NEAR((first + last) / 2, Height() / 2 + step * 3 / 4, g_font_size / 2);
}

TEST_F(MessageBoxTest, OkButtonPlacedAndClosesOnALeftClick) {
    ZVMessageBox* box = FullScreen(u"Saved");
    Frame();
    const GLRect ok = OkRect();
    const Rgba face = zvtest::ProbeColor(WIN_BUTTON_CORNER);
    EXPECT_EQ(At(ok.left + 2, ok.top + 2), face);
    EXPECT_EQ(At(ok.right - 3, ok.bottom - 3), face);
    EXPECT_NE(At(ok.left - 2, ok.top + 2), face);
    EXPECT_NE(At(ok.left + 2, ok.bottom + 1), face);
    // The right button closes nothing.
    Click(ok.left + 10, ok.top + 5, GLW_BUTTON_RIGHT);
    Frame();
    EXPECT_TRUE(GLIsWindow(box));
    Click(ok.left + 10, ok.top + 5);
    EXPECT_EQ(destroyed.calls, 0);  // destroyed by the next pass, not in the click
    Frame();
    EXPECT_EQ(destroyed.calls, 1);
    EXPECT_FALSE(GLIsWindow(box));
}

TEST_F(MessageBoxTest, PointerClickOnOkCloses) {
    ZVMessageBox* box = FullScreen(u"Saved");
    Frame();
    PointerClick(OkRect().left + 10, OkRect().top + 5, 4);
    Frame();
    EXPECT_FALSE(GLIsWindow(box));
    EXPECT_EQ(destroyed.calls, 1);
}

TEST_F(MessageBoxTest, ModeZeroHasNoButton) {
    ZVMessageBox* box = FullScreen(u"Connecting...", ZVMessageBox::MODE_PROGRESS);
    Frame();
    const GLRect ok = OkRect();
    EXPECT_NE(At(ok.left + 2, ok.top + 2), zvtest::ProbeColor(WIN_BUTTON_CORNER));
    Click(ok.left + 10, ok.top + 5);
    PointerClick(ok.left + 10, ok.top + 5);
    Frame();
    EXPECT_TRUE(GLIsWindow(box));
    EXPECT_EQ(box->GetChildCount(), 0u);
}

// A worker holding the window lock (as the connection threads do) sets the
// text before the render thread has created the box: it returns at once and
// the first frame shows the new text. After creation the same call only
// stores (in Debug builds a font-cache call from the worker would abort).
TEST_F(MessageBoxTest, TextFromAWorkerNeverWaits) {
    ZVMessageBox* box = FullScreen(u"first");
    std::thread before([box] {
        GLWindowLock lock;
        if (GLIsWindow(box)) box->SetText(u"replaced\nbefore creation\nthree");
    });
    before.join();
    Frame();
    EXPECT_EQ(box->GetBuiltLineCount(), 3u);
    EXPECT_EQ(box->GetText(), u"replaced\nbefore creation\nthree");
    std::thread after([box] {
        GLWindowLock lock;
        if (GLIsWindow(box)) box->SetText(std::u16string(u"after \u20AC"));
    });
    after.join();
    EXPECT_EQ(box->GetBuiltLineCount(), 3u);  // cut only by the next paint
    Frame();
    EXPECT_EQ(box->GetBuiltLineCount(), 1u);
    EXPECT_GE(TextRows().first, 0);
}

// A hostile text: only the lines that fit in the box are built, the last
// with dots; the whole text is kept.
TEST_F(MessageBoxTest, HugeTextBuildsOnlyVisibleLines) {
    std::u16string text;
    for (int i = 0; i < 100000; ++i) text += u"line\n";
    text += std::u16string(5000, u'x');
    ZVMessageBox* box = FullScreen(u"");
    box->SetText(text);
    Frame();
    const std::vector<std::u16string> lines = box->GetBuiltLines();
    ASSERT_GT(lines.size(), 2u);
    EXPECT_LE(lines.size(), size_t(Height() / FontLineHeight()));
    EXPECT_EQ(lines.front(), u"line");
    EXPECT_EQ(lines.back(), u"line...");
    EXPECT_EQ(box->GetText().size(), text.size());
    // One visible line far longer than the box draws, cut, without harm.
    box->SetText(std::u16string(200000, u'y'));
    Frame();
    ASSERT_EQ(box->GetBuiltLineCount(), 1u);
    EXPECT_EQ(box->GetBuiltLines()[0].substr(0, 3), u"yyy");
}

// The band's form takes a null text as none, as the constructor does.
TEST_F(MessageBoxTest, ABandBoxWithANullTextHasNone) {
    ZVMessageBox* box = nullptr;
    ASSERT_NO_THROW(box = ZVMessageBox::NewInBand(u"Login", nullptr, ZVMessageBox::MODE_PROGRESS));
    Frame();
    EXPECT_EQ(box->GetText(), u"");
    EXPECT_EQ(box->GetBuiltLineCount(), 0u);
    const GLRect at = box->GetScreenRect();
    EXPECT_EQ(at.right - at.left, g_band_width);
    EXPECT_EQ(at.bottom - at.top, g_band_height);
}

TEST_F(MessageBoxTest, TextColour) {
    ZVMessageBox* box = FullScreen(u"Hello");
    box->SetTextColor(255, 0, 0, 255);
    Frame();
    int red = 0;
    const zvtest::Image frame = ReadFrame();
    for (int y = Height() / 2 - g_font_size; y < Height() / 2 + g_font_size; ++y) {
        for (int x = 0; x < Width(); ++x) {
            const Rgba p = frame.At(x, Height() - 1 - y);
            red += p.r > 200 && p.g < 60 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10);
}

const char16_t* const kLongWarning =
    u"A very long server warning text that goes on and on and will surely not fit on one line "
    u"of a 320 pixel wide box";

// Near-white columns of the text rows (below the bar, above OK) that lie
// outside [left, right).
int TextOutside(const zvtest::Image& frame, int height, int top, int bottom, int left, int right) {
    int outside = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (x >= left && x < right) continue;
            outside += zvtest::Near(frame.At(x, height - 1 - y), kWhite, 40) ? 1 : 0;
        }
    }
    return outside;
}

std::u16string Joined(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (const std::u16string& line : lines) text += (text.empty() ? u"" : u" ") + line;
    return text;
}

// Lines wider than the box break at spaces to its width, after each "\n";
// every word is drawn, and none outside the box.
TEST_F(MessageBoxTest, ALongLineBreaksAtSpacesInsideTheBox) {
    ZVMessageBox* box = FullScreen(kLongWarning);
    Frame();
    const std::vector<std::u16string> lines = box->GetBuiltLines();
    EXPECT_GT(lines.size(), 2u);
    EXPECT_EQ(Joined(lines), kLongWarning);
    const int bar = zvtest::ProbeRects().rect[WIN_UP_CORNER].Height();
    EXPECT_EQ(TextOutside(ReadFrame(), Height(), bar, OkRect().top, 4, Width() - 4), 0);
    EXPECT_GT(TextRows().first, 0);

    box->SetText(std::u16string(u"Server notice\n") + kLongWarning + u"\n\nend");
    Frame();
    const std::vector<std::u16string> parts = box->GetBuiltLines();
    ASSERT_EQ(parts.size(), lines.size() + 3);
    EXPECT_EQ(parts[0], u"Server notice");
    EXPECT_EQ(std::vector<std::u16string>(parts.begin() + 1, parts.end() - 2), lines);
    EXPECT_EQ(parts[parts.size() - 2], u"");
    EXPECT_EQ(parts.back(), u"end");
}

// A word wider than a line has a line of its own, cut with dots; so has a
// line of nothing but spaces (it stays one empty line).
TEST_F(MessageBoxTest, AWordWiderThanALineIsCutWithDots) {
    ZVMessageBox* box = FullScreen((u"Go " + std::u16string(100, u'W') + u" now").c_str());
    Frame();
    const std::vector<std::u16string> lines = box->GetBuiltLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], u"Go");
    EXPECT_EQ(lines[1].substr(0, 3), u"WWW");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), u"...");
    EXPECT_EQ(lines[2], u"now");
    const int bar = zvtest::ProbeRects().rect[WIN_UP_CORNER].Height();
    EXPECT_EQ(TextOutside(ReadFrame(), Height(), bar, OkRect().top, 4, Width() - 4), 0);
    box->SetText(u"a\n" + std::u16string(400, u' ') + u"\nb");
    Frame();
    EXPECT_EQ(box->GetBuiltLines(), (std::vector<std::u16string>{u"a", u"", u"b"}));
}

// The cross in the bar closes the box as OK does, with the mouse's left
// button or any pointer; a box without OK has no cross and stays.
TEST_F(MessageBoxTest, TheCrossClosesTheBoxAsOkDoes) {
    const ZVSkinRect& cross = zvtest::ProbeRects().rect[WIN_CLOSE];
    const ZVSkinPos& pos = zvtest::ProbeRects().closePos;
    const int x = Width() - pos.x - cross.Width() / 2, y = pos.y + cross.Height() / 2;
    ASSERT_GT(cross.Width(), 0);
    ASSERT_LT(y, zvtest::ProbeRects().rect[WIN_UP_CORNER].Height());
    for (bool pointer : {false, true}) {
        destroyed = DestroyRecord();
        ZVMessageBox* box = FullScreen(u"Saved");
        Frame();
        EXPECT_EQ(At(x, y), zvtest::ProbeColor(WIN_CLOSE));
        Click(x, y, GLW_BUTTON_RIGHT);
        Frame();
        EXPECT_TRUE(GLIsWindow(box));
        if (pointer) {
            PointerClick(x, y, 3);
        } else {
            Click(x, y);
        }
        Frame();
        EXPECT_FALSE(GLIsWindow(box)) << pointer;
        EXPECT_EQ(destroyed.calls, 1) << pointer;
    }
    ZVMessageBox* progress = FullScreen(u"Connecting...", ZVMessageBox::MODE_PROGRESS);
    Frame();
    EXPECT_NE(At(x, y), zvtest::ProbeColor(WIN_CLOSE));
    Click(x, y);
    PointerClick(x, y);
    Frame();
    EXPECT_TRUE(GLIsWindow(progress));
}

// Without the skin's description the box is unframed, but its OK button is
// 2 x g_font_size high with a flat face, so it can still be closed.
class MessageBoxNoSkinTest : public zvtest::WidgetTest {
protected:
    MessageBoxNoSkinTest() : WidgetTest(320, 480, zvtest::SkinSource::kFontsOnly) {}
};

TEST_F(MessageBoxNoSkinTest, OkStillCloses) {
    DestroyRecord destroyed;
    auto* box = new ZVMessageBox(320, 480, 0, 0, u"Error", u"No skin", ZVMessageBox::MODE_OK);
    box->SetOnDestroy(RecordDestroy, &destroyed);
    Frame();
    EXPECT_FALSE(box->IsFramed());
    const int hb = 2 * g_font_size;
    EXPECT_EQ(ZVButton::GetFaceHeight(), hb);
    const int x = (320 - 80) / 2, y = 480 - hb - 5;
    EXPECT_EQ(At(x + 3, y + 2), (Rgba{217, 222, 227, 255}));
    EXPECT_NE(At(x + 3, y - 2), (Rgba{217, 222, 227, 255}));
    Click(x + 10, y + 5);
    Frame();
    EXPECT_EQ(destroyed.calls, 1);
}

// Vertical stripes of bright colours (white, yellow, cyan, green, magenta,
// red, blue, black) over the whole screen, under the boxes.
class Stripes : public GLWindow {
public:
    Stripes(int width, int height) {
        Create(width, height, nullptr);
        SetPosition(0, 0);
    }
    void OnCreate(GLWindow*, GLCamera*) override {
        static const uint8_t colours[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255},
                                              {0, 255, 0},     {255, 0, 255}, {255, 0, 0},
                                              {0, 0, 255},     {0, 0, 0}};
        const float a = GetAspect();
        std::vector<ZVColorVertex> vertices;
        for (int i = 0; i < 8; ++i) {
            const float l = -a + 2 * a * i / 8, r = -a + 2 * a * (i + 1) / 8;
            const uint8_t* c = colours[i];
            const std::pair<float, float> corners[6] = {{l, -1}, {l, 1}, {r, -1},
                                                        {r, -1}, {l, 1}, {r, 1}};
            for (const auto& corner : corners) {
                vertices.push_back(ZVColorVertex{{c[0], c[1], c[2], 255}, corner.first, corner.second});
            }
        }
        m_quads.SetVertices(vertices.data(), static_cast<unsigned>(vertices.size()), GL_TRIANGLES,
                            GL_C4UB_V2F);
    }
    void OnPaint(GLWindow*, GLCamera*, int) override { m_quads.Draw(); }

private:
    GLObj m_quads;
};

// Each level's colour as the client gives its boxes.
struct Level {
    const char* name;
    uint8_t rgba[4];
};
const Level kLevels[] = {{"plain", {30, 30, 30, 242}},
                         {"warning", {200, 80, 30, 200}},
                         {"error", {255, 0, 0, 150}},
                         {"reconnect", {200, 0, 0, 200}}};

double Luminance(const Rgba& c) {
    auto linear = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(const Rgba& a, const Rgba& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Server messages as the client shows them (full screen, OK, the level's
// colour) on the generated skin at both screen forms.
class MessageBoxScreenTest : public zvtest::WidgetTest,
                             public ::testing::WithParamInterface<zvtest::ScreenSize> {
protected:
    MessageBoxScreenTest()
        : WidgetTest(GetParam().width, GetParam().height, zvtest::SkinSource::kGenerated) {}

    ZVMessageBox* ServerBox(const Level& level, const char16_t* text) {
        auto* box = new ZVMessageBox(Width(), Height(), 0, 0, u"Warning", text, ZVMessageBox::MODE_OK);
        const uint8_t* c = level.rgba;
        box->SetBackgroundColor(c[0], c[1], c[2], c[3]);
        Frame();
        Frame();
        return box;
    }
    // The OK button's top in a box of that height, on the loaded skin.
    static int OkTopIn(int height) {
        return height - ZVButton::GetFaceHeight() - g_win_rects.rect[WIN_DOWN_CORNER].Height() - 5;
    }
    // Rows below the bar and above OK holding near-white pixels.
    std::vector<int> TextRows(const zvtest::Image& frame, ZVMessageBox* box) {
        std::vector<int> rows;
        const int okTop = OkTopIn(Height());
        for (int y = box->GetBarHeight(); y < okTop; ++y) {
            for (int x = 0; x < Width(); ++x) {
                if (!zvtest::Near(frame.At(x, Height() - 1 - y), kWhite, 40)) continue;
                rows.push_back(y);
                break;
            }
        }
        return rows;
    }
};

TEST_P(MessageBoxScreenTest, ALongWarningShowsEveryWordInsideTheBox) {
    ZVMessageBox* box = ServerBox(kLevels[1], kLongWarning);
    const std::vector<std::u16string> lines = box->GetBuiltLines();
    EXPECT_GT(lines.size(), 1u);
    EXPECT_EQ(Joined(lines), kLongWarning);
    GLRect client;
    box->GetClientRect(&client);
    const zvtest::Image frame = ReadFrame();
    const std::vector<int> rows = TextRows(frame, box);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(TextOutside(frame, Height(), rows.front(), rows.back() + 1, client.left + 1,
                          client.right - 1), 0);
    SaveScreenshot("message_long_warning");
}

// Over bright stripes each level keeps its colour and its translucency,
// and its text stands on the same opaque ground whatever lies under the
// box: the text rows read the same with the stripes and without them, and
// white on that ground has a contrast of at least 3.5.
TEST_P(MessageBoxScreenTest, EveryLevelKeepsItsTextLegibleOverAnyBackground) {
    auto* stripes = new Stripes(Width(), Height());
    for (const Level& level : kLevels) {
        SCOPED_TRACE(level.name);
        stripes->SetVisible(true);
        ZVMessageBox* box = ServerBox(level, kLongWarning);
        const zvtest::Image striped = ReadFrame();
        SaveScreenshot(std::string("message_level_") + level.name);
        stripes->SetVisible(false);
        Frame();
        const zvtest::Image plain = ReadFrame();
        const std::vector<int> rows = TextRows(plain, box);
        ASSERT_FALSE(rows.empty());
        GLRect client;
        box->GetClientRect(&client);
        int differing = 0;
        Rgba brightest{0, 0, 0, 255};
        for (int y = rows.front(); y <= rows.back(); ++y) {
            for (int x = client.left; x < client.right; ++x) {
                const Rgba p = striped.At(x, Height() - 1 - y);
                differing += zvtest::Near(p, plain.At(x, Height() - 1 - y), 3) ? 0 : 1;
                if (Luminance(p) > Luminance(brightest)) brightest = p;
            }
        }
        EXPECT_EQ(differing, 0);
        const Rgba ground = striped.At(client.left + 1, Height() - 1 - rows.front());
        EXPECT_GE(Contrast(brightest, ground), 3.5) << brightest << " on " << ground;
        EXPECT_TRUE(zvtest::Near(ground, Rgba{level.rgba[0], level.rgba[1], level.rgba[2], 255}, 3))
            << ground;
        // Away from the text the box still shows what lies under it.
        const int y = box->GetBarHeight() + 4;
        ASSERT_LT(y, rows.front() - g_font_size);
        int through = 0;
        for (int x = client.left; x < client.right; ++x) {
            through += zvtest::Near(striped.At(x, Height() - 1 - y), plain.At(x, Height() - 1 - y), 3) ? 0 : 1;
        }
        EXPECT_GT(through, 0);
        box->Destroy();
        Frame();
    }
}

// "Line 1\nLine 2..." up to count: lines without descenders, so that the
// rows of one line never touch the next one's even in a band box.
std::u16string NumberedLines(int count) {
    std::u16string text;
    for (int i = 1; i <= count; ++i) {
        text += (i > 1 ? u"\n" : u"") + std::u16string(u"Line ");
        for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
    }
    return text;
}

// count lines whose glyphs reach the font's ascent and its descent.
std::u16string AccentedLines(int count) {
    std::u16string text;
    for (int i = 1; i <= count; ++i) text += (i > 1 ? u"\n" : u"") + std::u16string(u"\u00c9gypt gypsy \u00c7a");
    return text;
}

// A server warning of 621 characters, as the tour met it.
std::u16string LongServerWarning() {
    const std::u16string sentence =
        u"The heating circuit of the first floor reports a pressure below its minimum. ";
    std::u16string text;
    while (text.size() < 621) text += sentence;
    text.resize(621);
    return text;
}

// Where a box's lines put ink, in screen pixels: the rows holding any, their
// runs (one a line, runs one blank row apart joined: the dot of an "i", an
// accent over its capital), and the columns reached. Accented lines set as
// close as they go keep only one row clear: their rows are checked whole.
struct Ink {
    std::vector<int> rows;
    std::vector<std::pair<int, int>> lines;  // first and last row of each run
    int left = -1, right = -1;               // leftmost and rightmost column
};

// Screens at both sizes on the generated skin, a box's lines found as the
// pixels that change when the text turns transparent (the band behind the
// lines stays): they must all lie inside the room the box leaves for text.
class MessageBoxFillTest : public MessageBoxScreenTest {
protected:
    // A few frames: the box is created, then grown where its lines need it.
    void Settle() {
        for (int i = 0; i < 3; ++i) Frame();
    }

    Ink InkOf(ZVMessageBox* box) {
        box->SetTextColor(255, 255, 255, 255);
        Frame();
        const zvtest::Image shown = ReadFrame();
        box->SetTextColor(255, 255, 255, 0);
        Frame();
        const zvtest::Image hidden = ReadFrame();
        box->SetTextColor(255, 255, 255, 255);
        Frame();
        Ink ink;
        for (int y = 0; y < Height(); ++y) {
            bool any = false;
            for (int x = 0; x < Width(); ++x) {
                const int row = Height() - 1 - y;
                if (zvtest::Near(shown.At(x, row), hidden.At(x, row), 40)) continue;
                any = true;
                if (ink.left < 0 || x < ink.left) ink.left = x;
                ink.right = std::max(ink.right, x);
            }
            if (!any) continue;
            if (ink.lines.empty() || y - ink.rows.back() > 2) {
                ink.lines.push_back({y, y});
            } else {
                ink.lines.back().second = y;
            }
            ink.rows.push_back(y);
        }
        return ink;
    }

    // The rows [top, bottom) and columns [left, right) of the screen that
    // the box leaves for its text: below the bar, inside the frame, above OK.
    GLRect TextRoom(ZVMessageBox* box, bool ok) {
        const GLRect at = box->GetScreenRect();
        GLRect client;
        box->GetClientRect(&client);
        const int height = at.bottom - at.top;
        const int okTop = OkTopIn(height);
        return GLRect{at.left + client.left, at.top + client.top, at.left + client.right,
                      at.top + (ok ? okTop : client.bottom)};
    }

    // Every line inside the room, each drawn (none hidden under OK), and
    // either every word of text shown or the box full with its last line
    // ending in dots, the lines before it the text's own.
    void ExpectFilledInside(ZVMessageBox* box, const std::u16string& text, bool ok,
                            bool* cut) {
        const Ink ink = InkOf(box);
        const GLRect room = TextRoom(box, ok);
        const std::vector<std::u16string> lines = box->GetBuiltLines();
        ASSERT_FALSE(ink.rows.empty());
        EXPECT_GE(ink.rows.front(), room.top) << "text over the title bar";
        EXPECT_LT(ink.rows.back(), room.bottom) << "text over the frame or OK";
        EXPECT_GE(ink.left, room.left);
        EXPECT_LT(ink.right, room.right);
        EXPECT_EQ(ink.lines.size(), lines.size()) << "lines drawn where they cannot be seen";
        std::u16string flat = text;
        std::replace(flat.begin(), flat.end(), u'\n', u' ');
        *cut = Joined(lines) != flat;
        if (!*cut) return;
        ASSERT_GE(lines.size(), 2u);
        const std::u16string& last = lines.back();
        ASSERT_GE(last.size(), 3u);
        EXPECT_EQ(last.substr(last.size() - 3), u"...");
        std::vector<std::u16string> before(lines.begin(), lines.end() - 1);
        const std::u16string shown = Joined(before) + u" " + last.substr(0, last.size() - 3);
        EXPECT_EQ(flat.substr(0, shown.size()), shown);
        // Full: one more line, a step lower, would not have fitted.
        const int step = (ink.lines.back().first - ink.lines.front().first) /
                         static_cast<int>(ink.lines.size() - 1);
        EXPECT_LT(room.bottom - ink.rows.back(), step + g_font_size);
        EXPECT_LT(ink.rows.front() - room.top, step + g_font_size);
    }
};

TEST_P(MessageBoxFillTest, LinesThatDoNotFitEndWithDotsAndNoneLeavesTheBox) {
    const struct {
        const char* name;
        std::u16string text;
    } cases[] = {{"15_lines", NumberedLines(15)},
                 {"20_lines", NumberedLines(20)},
                 {"621_characters", LongServerWarning()},
                 {"40_lines", NumberedLines(40)},
                 {"20_accented_lines", AccentedLines(20)}};
    bool anyCut = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = new ZVMessageBox(Width(), Height(), 0, 0, u"Server Warning", c.text.c_str(),
                                     ZVMessageBox::MODE_OK);
        Settle();
        SaveScreenshot(std::string("message_full_") + c.name);
        bool cut = false;
        ExpectFilledInside(box, c.text, true, &cut);
        anyCut = anyCut || cut;
        box->Destroy();
        Frame();
    }
    EXPECT_TRUE(anyCut);
}

// The centred half-height band grows, about its centre and inside the
// screen, until its lines fit or it is as tall as the screen; its OK button
// (the password switch's box has one) keeps to the bottom.
TEST_P(MessageBoxFillTest, ABandBoxGrowsTowardTheWholeScreen) {
    const struct {
        const char* name;
        std::u16string text;
        int mode;
    } cases[] = {{"short", u"Connecting...", ZVMessageBox::MODE_PROGRESS},
                 {"20_lines", NumberedLines(20), ZVMessageBox::MODE_PROGRESS},
                 {"40_lines", NumberedLines(40), ZVMessageBox::MODE_PROGRESS},
                 {"20_lines_ok", NumberedLines(20), ZVMessageBox::MODE_OK}};
    const int half = Height() / 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = new ZVMessageBox(Width() - 40, half, 20, (Height() - half) / 2, u"Login",
                                     c.text.c_str(), c.mode);
        Settle();
        SaveScreenshot(std::string("message_band_") + c.name);
        const GLRect at = box->GetScreenRect();
        const int height = at.bottom - at.top;
        EXPECT_EQ(at.left, 20);
        EXPECT_EQ(at.right, Width() - 20);
        EXPECT_GE(at.top, 0);
        EXPECT_LE(at.bottom, Height());
        EXPECT_NEAR(at.top + height / 2, Height() / 2, 1);
        const bool ok = c.mode == ZVMessageBox::MODE_OK;
        bool cut = false;
        ExpectFilledInside(box, c.text, ok, &cut);
        if (c.text.size() < 20) {
            EXPECT_EQ(height, half);
        } else {
            EXPECT_GT(height, half);
        }
        EXPECT_EQ(cut, height == Height()) << height;
        if (ok) {
            ASSERT_EQ(box->GetChildCount(), 1u);
            EXPECT_EQ(box->GetChild(0)->GetRect().top, OkTopIn(height));
        }
        box->Destroy();
        Frame();
    }
}

// The text's "\n" lines.
std::vector<std::u16string> LinesOf(const std::u16string& text) {
    std::vector<std::u16string> lines(1);
    for (char16_t c : text) {
        if (c == u'\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// Lines that do not fit the screen at their usual step come closer, on a
// step of whole pixels, before any is cut: 15 lines show whole at both sizes
// and 3 keep the usual step (2.5 font sizes in a full-screen box); a text
// that does not fit even so ends with dots, its lines as close as they go:
// the font's line apart, with a row clear between one line's cedillas and
// the next one's accents. Each line's ink is found as the rows its first
// line puts ink in when it stands alone, repeated a step lower each time.
TEST_P(MessageBoxFillTest, LinesComeCloserBeforeAnyIsCut) {
    enum Shown { kAtTheUsualStep, kWhole, kCut };
    const struct {
        const char* name;
        std::u16string text;
        Shown shown;
    } cases[] = {{"3_lines", NumberedLines(3), kAtTheUsualStep},
                 {"15_lines", NumberedLines(15), kWhole},
                 {"40_lines", NumberedLines(40), kCut},
                 {"40_accented_lines", AccentedLines(40), kCut}};
    const int usual = g_font_size * 5 / 2;
    const int closest = FontLineHeight();
    auto show = [this](const std::u16string& text) {
        auto* box = new ZVMessageBox(Width(), Height(), 0, 0, u"Server Warning", text.c_str(),
                                     ZVMessageBox::MODE_OK);
        Settle();
        return box;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::u16string> all = LinesOf(c.text);
        ZVMessageBox* box = show(c.text);
        SaveScreenshot(std::string("message_closer_") + c.name);
        const std::vector<std::u16string> lines = box->GetBuiltLines();
        const Ink ink = InkOf(box);
        const GLRect room = TextRoom(box, true);
        box->SetText(all[0]);
        Settle();
        const Ink alone = InkOf(box);
        box->Destroy();
        Frame();
        ASSERT_GE(lines.size(), 2u);
        ASSERT_FALSE(ink.rows.empty());
        ASSERT_FALSE(alone.rows.empty());
        EXPECT_GE(ink.rows.front(), room.top) << "text over the title bar";
        EXPECT_LT(ink.rows.back(), room.bottom) << "text over the frame or OK";

        const int reach = alone.rows.back() - alone.rows.front() + 1;
        const int span = ink.rows.back() - ink.rows.front() + 1;
        const int steps = static_cast<int>(lines.size()) - 1;
        ASSERT_EQ((span - reach) % steps, 0) << "lines on an uneven step";
        const int step = (span - reach) / steps;
        std::vector<int> rows;
        for (int i = 0; i <= steps; ++i) {
            const int shift = ink.rows.front() - alone.rows.front() + i * step;
            for (int row : alone.rows) rows.push_back(row + shift);
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        EXPECT_EQ(ink.rows, rows) << "a line not drawn whole";
        EXPECT_GT(step, reach) << "lines touch";
        EXPECT_GE(step, closest);
        EXPECT_LE(step, usual);
        if (c.shown != kCut) {
            EXPECT_EQ(lines, all);
            if (c.shown == kAtTheUsualStep) {
                EXPECT_EQ(step, usual);
            }
            continue;
        }
        // As close as they go (a row and a pixel of hinting past the font's
        // line), and full: a text of one line more than it shows is cut too.
        EXPECT_LE(step, closest + 2);
        ASSERT_LT(lines.size(), all.size());
        EXPECT_EQ(std::vector<std::u16string>(lines.begin(), lines.end() - 1),
                  std::vector<std::u16string>(all.begin(), all.begin() + steps));
        EXPECT_EQ(lines.back(), all[steps] + u"...");
        std::u16string oneMore = all[0];
        for (int i = 1; i <= steps + 1; ++i) oneMore += u"\n" + all[i];
        ZVMessageBox* more = show(oneMore);
        EXPECT_EQ(more->GetBuiltLines(), lines);
        more->Destroy();
        Frame();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, MessageBoxFillTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

INSTANTIATE_TEST_SUITE_P(Screens, MessageBoxScreenTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

}  // namespace
