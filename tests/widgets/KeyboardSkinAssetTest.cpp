// The on-screen keyboard's skin: the eleven elements, each key face and
// icon fitted to its key cells.
#include "tests/widgets/SkinAssetSupport.h"
#include "widgets/skin/ZVLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace skinasset;

// The keyboard skin against the layout's key cells. The normal pair serves
// screens up to 640 wide (the tightest: 320 x 480, keys of 32 x 46), the big
// pair wider ones (the tightest: 641 x 480, keys of 64 x 46).
struct KeyboardSizes {
  const char* form;
  int width, height;
};

void PrintTo(const KeyboardSizes& s, std::ostream* os) { *os << s.form; }

const KeyboardSizes kKeyboardSizes[] = {
    {"normal", 320, 480},
    {"big", 641, 480},
};

class KeyboardSkinTest : public ::testing::TestWithParam<KeyboardSizes> {};

TEST_P(KeyboardSkinTest, HoldsTheElevenElementsSizedForTheirKeys) {
  ComputeLayout(GetParam().width, GetParam().height);
  const int kw = g_key_width, kh = g_key_height;
  Skin skin;
  ASSERT_TRUE(skin.Load(g_screen_width >= 641 ? "keyboard_gfx_big.xml" : "keyboard_gfx.xml"));
  std::vector<std::string> names;
  for (const auto& [path, r] : skin.Rects()) names.push_back(path);
  const std::vector<std::string> expected = {"background", "key", "key_large", "key_space", "icon_shift",
                                             "icon_func", "icon_canc", "icon_backspace", "icon_enter",
                                             "icon_right", "icon_left"};
  EXPECT_EQ(names, expected);
  struct Fit { const char* face; int columns; } faces[] = {{"key", 1}, {"key_large", 2}, {"key_space", 4}};
  for (const Fit& f : faces) {
    EXPECT_LE(skin.At(f.face).W(), f.columns * kw) << f.face;
    EXPECT_GE(3 * skin.At(f.face).W(), 2 * f.columns * kw) << f.face;  // keys, not islands
    EXPECT_LE(skin.At(f.face).H(), kh) << f.face;
  }
  for (size_t i = 4; i < expected.size(); ++i) {
    EXPECT_LE(skin.At(expected[i]).W(), skin.At("key").W()) << expected[i];
    EXPECT_LE(skin.At(expected[i]).H(), skin.At("key").H()) << expected[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeyboardSkinTest, ::testing::ValuesIn(kKeyboardSizes),
                         [](const ::testing::TestParamInfo<KeyboardSizes>& i) { return std::string(i.param.form); });


}  // namespace
