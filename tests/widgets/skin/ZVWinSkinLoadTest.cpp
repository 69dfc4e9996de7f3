// What a framed window does with a half-present skin: a picture without its
// description gives an unframed window (and is kept), the next window after
// the description appears is framed; a missing picture is tried again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/frame/ZVWinBase.h"

using zvtest::Rgba;

namespace {

class PlainFramed : public ZVWinBase {
public:
    PlainFramed() : ZVWinBase(nullptr) {}
};

class WinSkinLoadTest : public zvtest::WidgetTest {
protected:
    WinSkinLoadTest() : WidgetTest(320, 480, zvtest::SkinSource::kFontsOnly) {}

    PlainFramed* MakeWindow() {
        auto* window = new PlainFramed;
        window->Create(200, 200, nullptr);
        window->SetPosition(20, 20);
        return window;
    }

    // The probe skin in a side folder, moved into data/ piece by piece.
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        m_probe = DataDir() + "probe/";
        ASSERT_EQ(mkdir(m_probe.c_str(), 0700), 0);
        ASSERT_TRUE(zvtest::WriteProbeSkin(m_probe));
    }

    void Bring(const char* name) {
        ASSERT_EQ(std::rename((m_probe + name).c_str(), (DataDir() + name).c_str()), 0) << name;
    }

private:
    std::string m_probe;
};

TEST_F(WinSkinLoadTest, PictureWithoutDescriptionThenBoth) {
    Bring("win_elements.vpg");
    ::testing::internal::CaptureStderr();
    PlainFramed* first = MakeWindow();
    Frame();
    MakeWindow()->Destroy();
    Frame();
    const std::string reports = ::testing::internal::GetCapturedStderr();
    // Reported once, with the file's name, however many windows try.
    EXPECT_NE(reports.find("data/win.xml"), std::string::npos) << reports;
    EXPECT_EQ(reports.find("win.xml"), reports.rfind("win.xml")) << reports;
    EXPECT_FALSE(first->IsFramed());
    EXPECT_EQ(first->GetBarHeight(), 0);
    EXPECT_EQ(At(25, 25), zvtest::kClearColour);  // nothing painted
    EXPECT_NE(g_win_atlas.GetTexture(), 0u);       // the picture is kept
    const GLuint atlas = g_win_atlas.GetTexture();
    EXPECT_FALSE(ZVWinSkinDescribed());

    Bring("win.xml");
    first->Destroy();
    PlainFramed* second = MakeWindow();
    Frame();
    EXPECT_TRUE(second->IsFramed());
    EXPECT_EQ(second->GetBarHeight(), zvtest::ProbeRects().rect[WIN_UP_CORNER].Height());
    EXPECT_EQ(At(22, 30), zvtest::ProbeColor(WIN_UP_CORNER));
    EXPECT_EQ(g_win_atlas.GetTexture(), atlas);
}

TEST_F(WinSkinLoadTest, MissingPictureIsTriedAgain) {
    Bring("win.xml");
    PlainFramed* first = MakeWindow();
    Frame();
    EXPECT_TRUE(first->IsFramed());  // described: framed, drawn without a texture
    EXPECT_EQ(g_win_atlas.GetTexture(), 0u);
    Bring("win_elements.vpg");
    first->Destroy();
    MakeWindow();
    Frame();
    EXPECT_NE(g_win_atlas.GetTexture(), 0u);
    EXPECT_EQ(At(22, 30), zvtest::ProbeColor(WIN_UP_CORNER));
    EXPECT_GT(g_win_uv[WIN_UP_CORNER].uRight, 0.0f);
}

TEST_F(WinSkinLoadTest, NothingThereLeavesEveryWindowUnframed) {
    PlainFramed* window = MakeWindow();
    Frame();
    Frame();
    EXPECT_FALSE(window->IsFramed());
    GLRect client;
    window->GetClientRect(&client);
    EXPECT_EQ(client, (GLRect{2, 0, 198, 200}));
}

}  // namespace
