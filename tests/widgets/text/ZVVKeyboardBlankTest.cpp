// A keyboard without its layout file and skin (a data folder with only the
// fonts): the keys are blank and send nothing, the special keys send a zero
// definition, func changes nothing, and nothing breaks. Its own process: the
// layout is loaded once per run.
#include <gtest/gtest.h>

#include "base/VSystem.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/text/ZVEdit.h"
#include "widgets/skin/ZVKeyboardSkin.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/text/ZVVKeyboard.h"

namespace {

class BlankKeyboardTest : public zvtest::WidgetTest {
protected:
    BlankKeyboardTest() : WidgetTest(320, 480, zvtest::SkinSource::kFontsOnly) {}
};

TEST_F(BlankKeyboardTest, KeysWithoutLayoutOrSkinSendNothing) {
    auto* edit = new ZVEdit(280, 20, 20, 40, VSystem::DataFolder() + g_font_file, g_font_size,
                            nullptr);
    auto* keyboard = new ZVVKeyboard(g_keyboard_width, g_keyboard_height, 0,
                                     Height() - g_keyboard_height, nullptr);
    Frame();
    Frame();
    Click(30, 50);
    edit->SetText(u"ab");
    EXPECT_FALSE(ZVKeyboardSkinLoaded());
    ASSERT_EQ(keyboard->GetCharKeys().size(), ZV_KEYS_PER_SET);
    // Every cell of the four rows, the func key twice.
    const GLRect kb = keyboard->GetAbsoluteRect();
    const int top = kb.top + ((g_keyboard_height - 4 * g_key_height) >> 1);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 10; ++column) {
            const int x = kb.left + column * g_key_width + g_key_width / 2;
            const int y = top + row * g_key_height + g_key_height / 2;
            Press(x, y);
            Release(x, y);
            Frame();
        }
    }
    EXPECT_EQ(keyboard->GetKeySet(), 0);
    EXPECT_EQ(edit->GetText(), u"ab");
    EXPECT_TRUE(edit->HasFocus());
    SaveScreenshot("keyboard_blank");
}

}  // namespace
