// Every frame of a menu's flick, its inertia and its bounce, read back: each
// cell that lies in the frame's view is drawn there. The atlas is a flat
// white picture and each cell is tinted a colour of its own, so a pixel tells
// which cell drew it; the menu's clock is the test's own, stepped one frame
// period at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "app/AppFolders.h"
#include "app/ZVMenu.h"
#include "framework/gl/GLWindowManager.h"
#include "model/UIRecords.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/skin/ZVLayout.h"

using zvtest::Rgba;

namespace {

constexpr int kCells = 12;
constexpr int kFrameMs = 16;

std::atomic<uint32_t> s_now{1000};
uint32_t TestClock() { return s_now.load(); }

Rgba Tint(int i) { return Rgba{uint8_t(40 + 17 * i), uint8_t(230 - 15 * i), uint8_t(i % 2 ? 60 : 200), 255}; }

struct ScreenSize {
    int width, height;
};

class MenuFramesTest : public zvtest::WidgetTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    MenuFramesTest() : WidgetTest(GetParam().width, GetParam().height, zvtest::SkinSource::kFontsOnly) {}
    void SetUp() override {
        WidgetTest::SetUp();
        ZVMenu::SetTweenClock(TestClock);
        g_data_folder = DataDir();
        WriteWhiteAtlas(g_menu_up_file);
        WriteWhiteAtlas(g_menu_down_file);
        icons.resize(kCells);
        for (int i = 0; i < kCells; ++i) {
            const Rgba t = Tint(i);
            icons[size_t(i)].m_index = i;
            icons[size_t(i)].m_color = uint32_t(t.r) << 16 | uint32_t(t.g) << 8 | t.b;
        }
        record.m_icons = icons.data();
        record.m_icon_count = kCells;
    }
    void TearDown() override {
        WidgetTest::TearDown();
        g_menu_up_atlas.Release();
        g_menu_down_atlas.Release();
        ZVMenu::SetTweenClock(nullptr);
    }
    void WriteWhiteAtlas(const char* name) {
        zvtest::Image white;
        white.width = 10 * g_menu_cell_width;
        white.height = 2 * g_menu_cell_height;
        white.rgba.assign(size_t(white.width) * size_t(white.height) * 4, 255);
        ASSERT_TRUE(zvtest::WritePng(DataDir() + name, white));
    }
    void Move(int x, int y) {
        GLPoint p{x, y};
        g_window_manager.DispatchMouseMove(&p, 1);
    }
    // One frame a period later; then every cell in the view it was drawn
    // with shows its tint in the middle of its visible part.
    void StepAndCheck(ZVMenu* menu, int frame) {
        s_now += kFrameMs;
        Frame();
        float x, y, z;
        menu->GetCamera()->GetAppliedEye(&x, &y, &z);
        const double half = double(g_menu_cell_height) / Height();  // in units of the menu
        const double first = 1 - half;
        for (int i = 0; i < kCells; ++i) {
            // The cell's top and bottom in pixels from the menu's top.
            const double centre = first - 2 * half * i;
            const double top = (y + 1 - (centre + half)) * Height() / 2;
            const double bottom = top + g_menu_cell_height;
            const int from = int(std::ceil(std::max(0.0, top))), to = int(std::min(double(Height()), bottom));
            if (to - from < 6) continue;
            const int probe = (from + to) / 2;
            if (!zvtest::Near(At(Width() / 2, probe), Tint(i), 2)) SaveScreenshot("menu-frame-missing-cell");
            ASSERT_TRUE(zvtest::Near(At(Width() / 2, probe), Tint(i), 2))
                << "frame " << frame << ", cell " << i << " at y " << probe << ": " << At(Width() / 2, probe)
                << " (eye " << y << ")";
        }
    }
    // A flick through ys, then frames until the inertia and the bounce ended;
    // the first frame after the release, the one that moves most, is kept.
    void FlickAndWatch(ZVMenu* menu, const std::string& name, std::initializer_list<int> ys) {
        const int x = Width() / 2;
        Press(x, *ys.begin());
        for (int y : ys) {
            Move(x, y);
            StepAndCheck(menu, -1);
        }
        Release(x, *(ys.end() - 1));
        ASSERT_TRUE(menu->GetInertiaTween().IsRunning());
        for (int frame = 0; frame < 200; ++frame) {
            ASSERT_NO_FATAL_FAILURE(StepAndCheck(menu, frame));
            if (frame == 0) SaveScreenshot(name);
            if (!menu->GetInertiaTween().IsRunning() && !menu->GetBounceTween().IsRunning()) return;
        }
        FAIL() << "the flick never came to rest";
    }

    std::vector<UIIconRecord> icons;
    UIMenuRecord record{};
};

TEST_P(MenuFramesTest, EveryCellInViewIsDrawnThroughAFlickUpAndDown) {
    auto* menu = new ZVMenu(Width(), Height(), 0, 0, &record, false);
    Frame();
    ASSERT_EQ(menu->GetEntryCount(), kCells);
    SCOPED_TRACE("up");
    const int h = Height();
    ASSERT_NO_FATAL_FAILURE(FlickAndWatch(menu, "menu-flick-up", {h - 80, h - 100, h - 140, h - 190, h - 250}));
    EXPECT_NEAR(menu->GetCameraY(), menu->GetMinY(), 1e-4);  // it ran into the end and bounced
    SCOPED_TRACE("down");
    ASSERT_NO_FATAL_FAILURE(FlickAndWatch(menu, "menu-flick-down", {80, 100, 140, 190, 250}));
    EXPECT_NEAR(menu->GetCameraY(), menu->GetMaxY(), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuFramesTest, ::testing::Values(ScreenSize{320, 480}, ScreenSize{480, 800}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
