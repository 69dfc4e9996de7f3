// Screenshots of what the user sees, at 320 x 480 and 480 x 800, on the
// build's generated skin: a framed window with a title, a message box, a
// pressed button and the check styles, combo boxes with a long entry.
// Written under screenshots/ in the test's output folder for a person to
// look at; the checks only make sure the pictures show the controls.
#include <gtest/gtest.h>

#include "base/VSystem.h"
#include "tests/widgets/ControlHost.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/frame/ZVCheckBox.h"
#include "widgets/text/ZVComboBox.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVMessageBox.h"

namespace {

class ScreenshotTest : public zvtest::WidgetTest,
                       public ::testing::WithParamInterface<zvtest::ScreenSize> {
protected:
    ScreenshotTest()
        : WidgetTest(GetParam().width, GetParam().height, zvtest::SkinSource::kGenerated) {}

    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(VSystem::FileExists(DataDir() + g_win_xml_file)) << g_win_xml_file;
        SetClearColour(kScreen);
    }

    // The screen background of the palette, as the client's fondo starts.
    static constexpr zvtest::Rgba kScreen{27, 36, 48, 255};

    void Save(const std::string& name) { EXPECT_NE(SaveScreenshot(name), "") << name; }
};

// The rounded corners are transparent at the window's outer corners, on the
// right too, where the corner sprites are mirrored.
TEST_P(ScreenshotTest, FramedWindow) {
    const int x = g_window_left, y = g_window_top, w = g_window_width, h = g_window_height / 2;
    new zvtest::ControlHost(x, y, w, h,
                            [](zvtest::ControlHost* host) { host->SetTitle(u"Living room"); });
    Frame();
    Frame();
    Save("framed_window");
    EXPECT_EQ(At(x, y), kScreen);
    EXPECT_EQ(At(x + w - 1, y), kScreen);
    EXPECT_EQ(At(x, y + h - 1), kScreen);
    EXPECT_EQ(At(x + w - 1, y + h - 1), kScreen);
    EXPECT_NE(At(x + w / 2, y), kScreen);
    EXPECT_NE(At(x + w / 2, y + h - 1), kScreen);
}

TEST_P(ScreenshotTest, MessageBox) {
    new ZVMessageBox(g_screen_width, g_screen_height, 0, 0, u"Server message",
                     u"Connection lost\nOk to login\nPrice 12 \u20AC", ZVMessageBox::MODE_OK);
    Frame();
    Frame();
    Save("message_box");
}

TEST_P(ScreenshotTest, PressedButtonAndCheckStyles) {
    ZVButton* pressed = nullptr;
    const int rowHeight = g_font_size * 3;
    new zvtest::ControlHost(4, 4, g_screen_width - 8, g_screen_height - 8,
                            [&](zvtest::ControlHost* host) {
        host->SetTitle(u"Settings");
        const int x = g_font_size, w = g_screen_width - 8 - 2 * g_font_size;
        int y = host->GetBarHeight() + g_font_size;
        new ZVButton(w / 2 - 4, x, y, u"Normal", host);
        pressed = new ZVButton(w / 2 - 4, x + w / 2 + 4, y, u"Pressed", host);
        y += rowHeight + g_font_size;
        const char16_t* captions[] = {u"Check", u"Radio", u"Star favourite", u"Box only"};
        for (int style = 0; style < 4; ++style) {
            auto* box = new ZVCheckBox(w, x, y, captions[style], style, host);
            box->SetChecked(true);
            y += rowHeight;
        }
        auto* unchecked = new ZVCheckBox(w, x, y, u"Unchecked", 0, host);
        (void)unchecked;
        y += rowHeight;
        auto* disabled = new ZVCheckBox(w, x, y, u"Disabled", 0, host);
        disabled->SetEnabled(false);
    });
    Frame();
    Frame();
    ASSERT_NE(pressed, nullptr);
    GLRect r = pressed->GetAbsoluteRect();
    Press(r.left + 10, r.top + 5);
    Frame();
    Save("controls");
    Release(r.left + 10, r.top + 5);
}

// A long entry stops, with dots, before the box's arrow; a short one is whole.
TEST_P(ScreenshotTest, ComboBoxesWithALongAndAShortEntry) {
    ZVComboBox* boxes[2] = {};
    new zvtest::ControlHost(4, 4, g_screen_width - 8, g_screen_height / 2,
                            [&](zvtest::ControlHost* host) {
        host->SetTitle(u"Heating mode");
        const char16_t* entries[2] = {u"Comfort while at home, economy at night and away",
                                      u"Off"};
        for (int i = 0; i < 2; ++i) {
            boxes[i] = new ZVComboBox(g_screen_width * 2 / 3, g_dropdown_height, g_font_size,
                                      host->GetBarHeight() + g_font_size + i * 2 * g_dropdown_height,
                                      DataDir() + g_font_file, g_font_size, host);
            boxes[i]->AddItem(entries[i]);
            boxes[i]->SetSelection(0);
        }
    });
    Frame();
    Frame();
    Save("combo_boxes");
    ASSERT_NE(boxes[0], nullptr);
    const std::u16string cut = boxes[0]->GetDrawnText();
    EXPECT_EQ(cut.substr(cut.size() < 3 ? 0 : cut.size() - 3), u"...");
    EXPECT_EQ(boxes[1]->GetDrawnText(), u"Off");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenshotTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

}  // namespace
