// What a framed window does with a half-present skin: a picture without its
// description gives an unframed window (and is kept), the next window after
// the description appears is framed; a missing picture is tried again; a
// description whose frame does not fit every framed window the client opens
// is refused as a missing one is, and the demo's windows open unframed in the
// plain look.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>

#include "base/VSystem.h"
#include "framework/gl/GLWindowManager.h"
#include "model/ParseInterface.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/colour/ZVRGBSpectrum.h"
#include "widgets/frame/ZVWinBase.h"
#include "widgets/list/ZVWList.h"
#include "widgets/list/ZVWindow.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVRGBSkin.h"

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


std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(VSystem::ReadWholeFile(path, &bytes, 1 << 20)) << path;
    return bytes;
}

// The generated data folder, but for the window skin's descriptions, which
// each case writes: the generated one with every rectangle replaced.
class WinSkinRefusedTest : public zvtest::WidgetTest,
                           public ::testing::WithParamInterface<zvtest::ScreenSize> {
protected:
    WinSkinRefusedTest()
        : WidgetTest(GetParam().width, GetParam().height, zvtest::SkinSource::kFontsOnly) {}

    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        namespace fs = std::filesystem;
        for (const fs::directory_entry& entry : fs::directory_iterator(ZV_DATA_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name == "win.xml" || name == "win_big.xml") continue;
            std::error_code exists;  // the fonts are there already
            fs::create_symlink(entry.path(), DataDir() + name, exists);
        }
    }

    void TearDown() override {
        g_window_manager.DestroyAll();
        g_window_manager.ProcessFrame();
        ZVReleaseFuncAtlas();
        ZVReleaseRGBSkin();
        ZVReleaseSpectrum();
        if (m_tree) FreeInterface(m_tree);
        WidgetTest::TearDown();
    }

    void WriteDescription(const std::string& rect) {
        const std::string name = g_win_xml_file;
        static const std::regex kRect(
            R"(<x>\d+</x>\s*<y>\d+</y>\s*<x1>\d+</x1>\s*<y1>\d+</y1>)");
        const std::string text =
            std::regex_replace(Read(std::string(ZV_DATA_DIR "/") + name), kRect, rect);
        ASSERT_NE(text.find(rect), std::string::npos);
        std::ofstream(DataDir() + name, std::ios::binary) << text;
    }

    UIWindowRecord* LivingRoom() {
        if (!m_tree) m_tree = ParseInterface(Read(DataDir() + "demo.xml").c_str());
        return m_tree && m_tree->m_icon_count > 0 ? m_tree->m_icons[0].m_window : nullptr;
    }

    static void CountReady(void* user) { ++*static_cast<int*>(user); }

    UIMenuRecord* m_tree = nullptr;
};

// Every part as large as a picture can be, or of a negative size: no window
// could hold the frame, and a list window with no room (or more room than any
// surface) would never be made, so the window would never open. A frame that
// fits the menu's windows but leaves the password window (160 or 240 pixels
// high) no room is refused as well: the menu's windows open unframed too.
TEST_P(WinSkinRefusedTest, ADescriptionWhoseFrameDoesNotFitEveryFramedWindowIsRefused) {
    const struct {
        const char* name;
        std::string rect;
        bool fitsMenuWindow;
        const char* shot;
    } skins[] = {
        {"every part 65536 x 65536", "<x>0</x><y>0</y><x1>65536</x1><y1>65536</y1>", false,
         "huge"},
        {"every part -131072 x -131072", "<x>131072</x><y>131072</y><x1>0</x1><y1>0</y1>", false,
         "negative"},
        {"every part 10 x 150", "<x>0</x><y>0</y><x1>10</x1><y1>150</y1>", true, "tall"},
    };
    UIWindowRecord* record = LivingRoom();
    ASSERT_NE(record, nullptr);
    for (const auto& skin : skins) {
        SCOPED_TRACE(skin.name);
        ASSERT_NO_FATAL_FAILURE(WriteDescription(skin.rect));
        ZVWinRects written;
        ASSERT_TRUE(ZVReadWinSkinFile(DataDir() + g_win_xml_file, &written));
        EXPECT_EQ(ZVWinSkinFrames(written, g_window_width, g_window_height), skin.fitsMenuWindow);
        ::testing::internal::CaptureStderr();
        int ready[2] = {0, 0};
        ZVWindow* windows[2];
        for (int i = 0; i < 2; ++i) {
            windows[i] = new ZVWindow(record, g_window_width, g_window_height, g_window_left,
                                      g_window_top, nullptr, nullptr, &CountReady, &ready[i], nullptr,
                                      nullptr);
            for (int f = 0; f < 3; ++f) Frame();
        }
        const std::string reports = ::testing::internal::GetCapturedStderr();
        // Once, with the file's name, however many windows try.
        const std::string refusal = "cannot read the description " + DataDir() + g_win_xml_file;
        EXPECT_NE(reports.find(refusal), std::string::npos) << reports;
        EXPECT_EQ(reports.find(refusal), reports.rfind(refusal)) << reports;
        EXPECT_FALSE(ZVWinSkinDescribed());
        for (int i = 0; i < 2; ++i) {
            ZVWindow* window = windows[i];
            EXPECT_EQ(ready[i], 1) << "window " << i;
            EXPECT_FALSE(window->IsFramed());
            EXPECT_EQ(window->GetBarHeight(), 0);
            // The list fills the window inside its two side borders, its rows
            // from the window's top.
            ZVWList* list = window->GetList();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->GetAbsoluteRect(),
                      (GLRect{g_window_left + 2, g_window_top, g_window_left + g_window_width - 2,
                              g_window_top + g_window_height}));
            ASSERT_EQ(list->GetRowCount(), static_cast<unsigned>(record->m_widget_count));
            EXPECT_EQ(list->GetRow(0)->GetAbsoluteRect().top, g_window_top);
            EXPECT_NE(list->GetRow(list->GetRowCount() - 1)->GetControl(), nullptr);
        }
        // Neither the windows nor their rows paint a frame or a shade.
        for (int row = 0; row < 2; ++row) {
            const GLRect r = windows[1]->GetList()->GetRow(row)->GetAbsoluteRect();
            EXPECT_EQ(AtIn(r, 4, 4), ClearColour()) << "row " << row;
        }
        SaveScreenshot(std::string("refused_skin_") + skin.shot);
        for (ZVWindow* window : windows) window->Destroy();
        Frame();
        ZVReleaseWinSkin();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinSkinRefusedTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

}  // namespace
