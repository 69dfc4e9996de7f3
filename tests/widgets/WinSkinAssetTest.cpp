// The window skin: the element tree the widgets read, their own reader
// against an XML parser, and sprite sizes that fit the controls at 320 x 480
// (normal) and 480 x 800 (big).
#include "tests/widgets/SkinAssetSupport.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVWinSkin.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace skinasset;

// A screen size and the skin's own bar heights there; every other size comes
// from the layout at that screen size.
struct WinSizes {
  const char* form;
  int width, height;
  int bar;   // title bar: also a login arrow button's height
  int down;  // bottom band: the client bottom in a framed window
};

void PrintTo(const WinSizes& s, std::ostream* os) { *os << s.form; }

const WinSizes kWinSizes[] = {
    {"normal", 320, 480, 28, 12},
    {"big", 480, 800, 42, 18},
};

class WinSkinTest : public ::testing::TestWithParam<WinSizes> {
 protected:
  void SetUp() override {
    ComputeLayout(GetParam().width, GetParam().height);
    m_xml = g_win_xml_file;
    ASSERT_TRUE(m_skin.Load(m_xml));
  }
  std::string m_xml;  // in the data folder
  Skin m_skin;
};

TEST_P(WinSkinTest, TheWidgetsReaderFindsWhatAParserFinds) {
  ZVWinRects read;
  ASSERT_TRUE(ZVReadWinSkinFile(std::string(ZV_DATA_DIR "/") + m_xml, &read));
  // The loader refuses a skin whose frame leaves no room in the smallest
  // framed window.
  const FramedSize smallest = SmallestFramedWindow();
  EXPECT_TRUE(ZVWinSkinFrames(read, smallest.width, smallest.height));
  std::map<std::string, int> seen;
  for (int part = 0; part < WIN_PART_COUNT; ++part) {
    std::string path = ZVWinPartPath(part);
    int n = seen[path]++;
    Rect want = m_skin.At(n ? path + "#" + std::to_string(n) : path);
    const ZVSkinRect& got = read.rect[part];
    EXPECT_EQ((std::vector<int>{got.x, got.y, got.x1, got.y1}),
              (std::vector<int>{want.x, want.y, want.x1, want.y1}))
        << path;
  }
  EXPECT_EQ(read.scrollColor[0], m_skin.Value("scroll/color/r"));
  EXPECT_EQ(read.scrollColor[3], m_skin.Value("scroll/color/a"));
  EXPECT_EQ(read.closePos.x, m_skin.Value("close/pos/x"));
  EXPECT_EQ(read.closePos.y, m_skin.Value("close/pos/y"));
  EXPECT_EQ(read.expandPos.x, m_skin.Value("expand/pos/x"));
  EXPECT_EQ(read.expandPos.y, m_skin.Value("expand/pos/y"));
}

TEST_P(WinSkinTest, HoldsExactlyTheElementsTheWidgetsReadInTheirOrder) {
  std::vector<std::string> paths;
  ElementPaths(m_skin.parsed.RootElement(), "", &paths);
  std::vector<std::string> rectless;
  for (const std::string& p : paths) {
    const std::string tail = p.substr(p.rfind('/') + 1);
    bool rectLeaf = tail == "x" || tail == "y" || tail == "x1" || tail == "y1";
    if (!rectLeaf || p.find("/pos/") != std::string::npos) rectless.push_back(p);
  }
  const std::vector<std::string> expected = {
      "up", "up/corner", "up/strip", "down", "down/corner", "down/strip",
      "scroll", "scroll/up", "scroll/color", "scroll/color/r", "scroll/color/g", "scroll/color/b",
      "scroll/color/a", "close", "close/pos", "close/pos/x", "close/pos/y",
      "rows", "rows/row", "rows/row", "expand", "expand/pos", "expand/pos/x", "expand/pos/y",
      "button", "button/corner", "check_box", "check_box/box", "check_box/radio", "check_box/check",
      "check_box/check_star", "combo_box", "combo_box/up", "combo_box/down",
      "lrplus", "lrplus/arrow_up", "lrplus/arrow_down", "lrplus/plus_up", "lrplus/plus_down"};
  EXPECT_EQ(rectless, expected);
  EXPECT_EQ(m_skin.Rects().size(), 20u);
  // close and expand: own rectangle first, then pos.
  for (const char* e : {"close", "expand"}) {
    const TiXmlElement* el = m_skin.parsed.RootElement()->FirstChildElement(e);
    ASSERT_NE(el, nullptr);
    std::vector<std::string> order;
    for (const TiXmlElement* c = el->FirstChildElement(); c; c = c->NextSiblingElement()) order.push_back(c->Value());
    EXPECT_EQ(order, (std::vector<std::string>{"x", "y", "x1", "y1", "pos"})) << e;
  }
}

TEST_P(WinSkinTest, SpritesFitTheControlsThatDrawThem) {
  const WinSizes& s = GetParam();
  const Skin& k = m_skin;
  // Title bar, with the close sprite inside it.
  EXPECT_EQ(k.At("up/corner").H(), s.bar);
  EXPECT_EQ(k.At("up/strip").H(), s.bar);
  Rect close = k.At("close");
  EXPECT_GE(k.Value("close/pos/y"), 0);
  EXPECT_LE(k.Value("close/pos/y") + close.H(), s.bar);
  EXPECT_GE(k.Value("close/pos/x"), 0);
  // Bottom band.
  EXPECT_EQ(k.At("down/corner").H(), s.down);
  EXPECT_EQ(k.At("down/strip").H(), s.down);
  // Buttons: two end caps fit the 80-pixel OK button; a cap under 26 wide at the normal size.
  Rect button = k.At("button/corner");
  EXPECT_LE(2 * button.W(), 80);
  if (g_screen_height <= 640) {
    EXPECT_LT(button.W(), 26);
  }
  EXPECT_GE(button.H(), g_font_size + 8);  // the label fits
  EXPECT_GE(button.W(), 3);               // a cap and a column to stretch
  // Check boxes: square, no wider than the login's, the marks the same size.
  Rect box = k.At("check_box/box");
  EXPECT_EQ(box.W(), box.H());
  EXPECT_LE(box.W(), g_login_check_width);
  for (const char* mark : {"check_box/radio", "check_box/check", "check_box/check_star"}) {
    EXPECT_EQ(k.At(mark).W(), box.W()) << mark;
    EXPECT_EQ(k.At(mark).H(), box.H()) << mark;
  }
  // Rows as high as the switch controls they centre.
  EXPECT_EQ(k.At("rows/row").H(), g_switch_height);
  EXPECT_EQ(k.At("rows/row#1").H(), g_switch_height);
  // The row's sub-window arrow inside the row (its top 5 % of the row lower).
  Rect expand = k.At("expand");
  EXPECT_LE(k.Value("expand/pos/y") + expand.H() + g_switch_height / 20, g_switch_height);
  EXPECT_GE(k.Value("expand/pos/y"), 0);
  // Combo box: the drop-down's height; open sprite on the closed one's picture rows.
  Rect up = k.At("combo_box/up"), down = k.At("combo_box/down");
  EXPECT_EQ(up.H(), g_dropdown_height);
  EXPECT_EQ(down.y, up.y);
  EXPECT_EQ(down.y1, up.y1);
  // Login arrows and plus inside a login arrow button.
  for (const char* p : {"lrplus/arrow_up", "lrplus/arrow_down", "lrplus/plus_up", "lrplus/plus_down"}) {
    EXPECT_LE(k.At(p).H(), s.bar) << p;
    EXPECT_LE(k.At(p).W(), g_login_width / 4) << p;
  }
  // The scroll bar: a visible colour.
  EXPECT_GT(k.Value("scroll/color/a"), 0);
  EXPECT_GT(k.At("scroll/up").H(), 2);  // a cap above the stretched last row
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinSkinTest, ::testing::ValuesIn(kWinSizes),
                         [](const ::testing::TestParamInfo<WinSizes>& i) { return std::string(i.param.form); });


}  // namespace
