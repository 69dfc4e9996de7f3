// The device controls' atlas against the controls' sizes at 320 x 480 and
// 480 x 800: every element of the control table, each picture inside the
// control that holds it, the stretched bar end, light tinted pictures.
#include "tests/widgets/SkinAssetSupport.h"
#include "widgets/skin/ZVLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace skinasset;

// A screen size; the control sizes come from the layout there.
struct FuncSizes {
  const char* form;
  int width, height;
};

void PrintTo(const FuncSizes& s, std::ostream* os) { *os << s.form; }

const FuncSizes kFuncSizes[] = {
    {"normal", 320, 480},
    {"big", 480, 800},
};

const char* const kPairs[] = {"plus", "minus", "hand", "switch", "power", "psw_switch", "pulse",
                              "gfxinfo", "arrow_down", "arrow_up", "scene", "seeker"};

class FuncSkinTest : public ::testing::TestWithParam<FuncSizes> {
 protected:
  void SetUp() override {
    ComputeLayout(GetParam().width, GetParam().height);
    ASSERT_TRUE(m_skin.Load(g_func_xml_file));
    ASSERT_TRUE(m_pixels.Load(g_func_image_file));
  }
  Rect Off(const char* e) const { return m_skin.At(std::string(e) + "/off"); }
  Skin m_skin;
  Pixels m_pixels;
};

TEST_P(FuncSkinTest, HoldsEveryElementOfTheControlTable) {
  std::vector<std::string> paths;
  ElementPaths(m_skin.parsed.RootElement(), "", &paths);
  std::vector<std::string> elements;
  for (const std::string& p : paths) {
    std::string tail = p.substr(p.rfind('/') + 1);
    if (tail != "x" && tail != "y" && tail != "x1" && tail != "y1") elements.push_back(p);
  }
  std::vector<std::string> expected;
  for (const char* e : kPairs) {
    if (e == std::string("scene")) expected.insert(expected.end(), {"slider", "slider/sli_cursor", "slider/sli_bar"});
    expected.insert(expected.end(), {e, std::string(e) + "/off", std::string(e) + "/on"});
  }
  expected.push_back("load_video");
  EXPECT_EQ(elements, expected);
  EXPECT_EQ(m_skin.Rects().size(), 27u);
  for (const char* e : kPairs) {
    Rect off = Off(e), on = m_skin.At(std::string(e) + "/on");
    EXPECT_EQ(off.W(), on.W()) << e;
    EXPECT_EQ(off.H(), on.H()) << e;
  }
}

TEST_P(FuncSkinTest, PicturesFitTheControlsThatDrawThem) {
  const int h = g_switch_height;
  // One right-aligned picture in a switch-sized control.
  for (const char* e : {"switch", "power", "psw_switch", "pulse", "gfxinfo", "scene"}) {
    EXPECT_LE(Off(e).W() + g_control_inset, g_switch_width) << e;
    EXPECT_LE(Off(e).H(), h) << e;
  }
  // The switch also sits in the weekly program's 33 x 42 control and the
  // RGB control's 48-pixel-high one.
  if (g_screen_height <= 640) {
    EXPECT_LE(Off("switch").W(), 33);
    EXPECT_LE(Off("switch").H(), 42);
  }
  EXPECT_LE(Off("switch").H(), 48);
  // Shutter: down at the left, stop half an inset left of the centre, up at the right.
  for (const char* e : {"arrow_down", "hand", "arrow_up"}) {
    EXPECT_LE(3 * Off(e).W(), g_shutter_width - g_control_inset) << e;
    EXPECT_LE(Off(e).H(), h) << e;
  }
  // Thermostat: minus, the value text, plus.
  EXPECT_LE(Off("minus").W() + Off("plus").W() + g_control_inset + 5 * g_value_font_size / 2, g_thermo_width);
  EXPECT_LE(Off("plus").H(), h);
  // Seeker: back (mirrored) and forward.
  EXPECT_LE(2 * Off("seeker").W() + g_control_inset, g_seeker_width);
  EXPECT_LE(Off("seeker").H(), h);
  // Slider: the grab zone and both bar ends inside the track.
  Rect cursor = m_skin.At("slider/sli_cursor"), bar = m_skin.At("slider/sli_bar");
  EXPECT_LE(cursor.H(), h);
  EXPECT_LE(4 * cursor.W(), g_slider_width / 2);
  EXPECT_LE(2 * bar.W() + cursor.W(), g_slider_width);
  EXPECT_LE(bar.H(), cursor.H());
  EXPECT_LE(m_skin.At("load_video").H(), h);
}

TEST_P(FuncSkinTest, BarEndStretchesItsLastColumn) {
  Rect bar = m_skin.At("slider/sli_bar");
  ASSERT_GE(bar.W(), 2);
  for (int y = bar.y; y < bar.y1; ++y)
    EXPECT_TRUE(std::equal(m_pixels.At(bar.x1 - 1, y), m_pixels.At(bar.x1 - 1, y) + 4, m_pixels.At(bar.x1 - 2, y)))
        << "row " << y;
}

TEST_P(FuncSkinTest, TintedPicturesAreLight) {
  // The lamp and the scene are tinted by modulation: every painted pixel is
  // light, so the tint shows as given (and untinted they read on a dark row).
  for (const char* e : {"gfxinfo", "scene"})
    for (const char* state : {"/off", "/on"}) {
      Rect r = m_skin.At(std::string(e) + state);
      int painted = 0;
      for (int y = r.y; y < r.y1; ++y)
        for (int x = r.x; x < r.x1; ++x) {
          const uint8_t* p = m_pixels.At(x, y);
          if (p[3] == 0) continue;
          ++painted;
          ASSERT_GE(std::min({p[0], p[1], p[2]}), 200) << e << state << " at " << x << "," << y;
        }
      EXPECT_GT(painted, r.W() * r.H() / 10) << e << state;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FuncSkinTest, ::testing::ValuesIn(kFuncSizes),
                         [](const ::testing::TestParamInfo<FuncSizes>& i) { return std::string(i.param.form); });


}  // namespace
