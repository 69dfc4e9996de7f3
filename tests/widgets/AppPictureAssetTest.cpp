// The application's pictures at the sizes their screens give them: menu
// icon sheets, welcome screen, menu strip buttons, background, window icon.
#include "tests/widgets/SkinAssetSupport.h"
#include "widgets/skin/ZVLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace skinasset;

Pixels LoadPicture(const std::string& name) {
  Pixels p;
  p.Load(name);
  return p;
}

// A screen size and one of the two menu sheets; the file and the cell size
// come from the layout there.
struct MenuSheet {
  const char* name;
  int width, height;
  bool pressed;
};

void PrintTo(const MenuSheet& s, std::ostream* os) { *os << s.name; }

const MenuSheet kMenuSheets[] = {
    {"up", 320, 480, false}, {"down", 320, 480, true}, {"up_big", 480, 800, false}, {"down_big", 480, 800, true}};

class MenuSheetTest : public ::testing::TestWithParam<MenuSheet> {};

TEST_P(MenuSheetTest, TenWhiteCellsARowAndTheDemoCellsDrawn) {
  ComputeLayout(GetParam().width, GetParam().height);
  struct { int cellW, cellH; } s = {g_menu_cell_width, g_menu_cell_height};
  Pixels p = LoadPicture(GetParam().pressed ? g_menu_down_file : g_menu_up_file);
  ASSERT_EQ(p.width, 10 * s.cellW);
  ASSERT_EQ(p.height % s.cellH, 0);
  ASSERT_GE(p.height / s.cellH, 2);
  // The demo description's menus use cells 0-13.
  for (int cell = 0; cell < 14; ++cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    int x0 = (cell % 10) * s.cellW, y0 = (cell / 10) * s.cellH;
    int left = s.cellW, right = -1, top = s.cellH, bottom = -1;
    for (int y = 0; y < s.cellH; ++y)
      for (int x = 0; x < s.cellW; ++x) {
        const uint8_t* px = p.At(x0 + x, y0 + y);
        if (px[3] < 128) continue;
        // White, so that the icon colour tints it unchanged.
        ASSERT_GE(std::min({px[0], px[1], px[2]}), 200) << x << "," << y;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    ASSERT_GE(right, 0) << "an empty cell";
    // Centred, an even margin of about a fifth of the cell (the pressed
    // backdrop reaches closer to the edge).
    int margin = s.cellW / 14;
    EXPECT_GE(left, margin);
    EXPECT_GE(top, margin);
    EXPECT_LT(right, s.cellW - margin);
    EXPECT_LT(bottom, s.cellH - margin);
    EXPECT_NEAR(left + right, s.cellW - 1, s.cellW / 8);
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, MenuSheetTest, ::testing::ValuesIn(kMenuSheets),
                         [](const ::testing::TestParamInfo<MenuSheet>& i) { return std::string(i.param.name); });

TEST(AppPictures, FitTheScreensThatShowThem) {
  // Welcome screen at 320 x 480: logo from a tenth of the height down to the
  // START button (top 202), buttons of half the gray picture 77 apart, the
  // maker's mark between "discover UVO" (top 380) and 3 % above the bottom.
  Pixels gray = LoadPicture("gray-button.vpg"), dark = LoadPicture("dark-button.vpg");
  EXPECT_EQ(gray.width, dark.width);
  EXPECT_EQ(gray.height, dark.height);
  EXPECT_EQ(gray.width % 2, 0);
  EXPECT_LE(gray.width / 2, 320 - 40);
  EXPECT_LT(gray.height, 279 - 202);
  // Each caption is drawn 38 px below its button's top, 10 px high: it must
  // lie under the button, not on it.
  EXPECT_LE(gray.height, 38 - 5);
  Pixels uvo = LoadPicture("uvo.vpg"), vaskel = LoadPicture("vaskel.vpg");
  EXPECT_LE(uvo.width, 320);
  EXPECT_LE(48 + uvo.height, 202);
  EXPECT_LE(vaskel.width, 320);
  EXPECT_LE(380 + gray.height + vaskel.height, 480 - 480 * 3 / 200);
  // Menu strip buttons: two looks of the return button's size (the
  // settings button's big one a row higher).
  ComputeLayout(320, 480);
  const int backW = 2 * g_back_width, backH = g_back_height;
  ComputeLayout(480, 800);
  const int backBigW = 2 * g_back_width, backBigH = g_back_height;
  struct Size { const char* name; int w, h; } sizes[] = {
      {"menu_return.vpg", backW, backH}, {"menu_return_big.vpg", backBigW, backBigH},
      {"settings.vpg", backW, backH}, {"settings_big.vpg", backBigW, backBigH + 1}};
  for (const Size& s : sizes) {
    Pixels p = LoadPicture(s.name);
    EXPECT_EQ(p.width, s.w) << s.name;
    EXPECT_EQ(p.height, s.h) << s.name;
  }
  // The background runs from the palette's top colour to its bottom one.
  Pixels fondo = LoadPicture("fondo.vpg");
  ASSERT_GT(fondo.height, 1);
  const uint8_t* top = fondo.At(0, 0);
  const uint8_t* bottom = fondo.At(0, fondo.height - 1);
  EXPECT_NEAR(top[0], 0x1B, 2);
  EXPECT_NEAR(top[2], 0x30, 2);
  EXPECT_NEAR(bottom[0], 0x0F, 2);
  EXPECT_NEAR(bottom[2], 0x1A, 2);
  EXPECT_EQ(top[3], 255);
  Pixels icon = LoadPicture("window_icon.vpg");
  EXPECT_EQ(icon.width, icon.height);
}


}  // namespace
