// What the list, its rows and its bar compute without OpenGL: the kind table
// both the element factory and the row heights read, the scroll bar's
// geometry in both of its branches, and the function atlas's reader.
#include <gtest/gtest.h>

#include <string>

#include "model/UIRecords.h"
#include "widgets/ZVElementKinds.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/list/ZVScrollBarShape.h"

namespace {

// ---- kind table -------------------------------------------------------------

// The controls that fill their row: no caption, their own row height.
struct FillingKind {
  int32_t kind;
  ZVRowHeight height;
};
const FillingKind kFillingKinds[] = {
    {KIND_RGB, ROW_HEIGHT_RGB},
    {KIND_CAMERA, ROW_HEIGHT_LIST},
    {KIND_CHRTHERMO, ROW_HEIGHT_LIST},
    {KIND_WEB, ROW_HEIGHT_LIST},
};

TEST(ElementKinds, OnlyTheDeviceControlsAreBuiltAndEveryOtherKindIsAPlainRow) {
  // The range starts below zero because the lookup returns a reference for whatever number it is
  // given: a kind without a control still needs an entry, with a null make, a caption and the
  // default height.
  for (int kind = -1; kind <= 25; ++kind) {
    const ZVElementKind& entry = ZVFindElementKind(kind);
    const FillingKind* filling = nullptr;
    for (const FillingKind& f : kFillingKinds) {
      if (f.kind == kind) filling = &f;
    }
    if (filling != nullptr) {
      EXPECT_NE(entry.make, nullptr) << "kind " << kind;
      EXPECT_FALSE(entry.caption) << "kind " << kind;
      EXPECT_EQ(entry.height, filling->height) << "kind " << kind;
      // The arguments are told apart by value: 400 comes back for a row as high as the list and
      // 419 for the RGB row, while the two 60s, skin row and switch height, must have no influence
      // here.
      EXPECT_EQ(ZVRowHeightFor(kind, 400, 60, 60, 419), filling->height == ROW_HEIGHT_RGB ? 419 : 400)
          << "kind " << kind;
      // Filling kinds have a make but are not named in the list below, so going on would fail the
      // check against built.
      continue;
    }
    // A kind that gains a control has to be added here, or to kFillingKinds if it fills its row;
    // otherwise the comparison with make fails.
    const bool built = kind == KIND_SWITCH || kind == KIND_POWER || kind == KIND_PSWSWITCH ||
                       kind == KIND_PULSE ||
                       kind == KIND_SCENE || kind == KIND_SHUTTER || kind == KIND_THERMO ||
                       kind == KIND_SLIDER || kind == KIND_INFO || kind == KIND_GFXINFO ||
                       kind == KIND_LABELINFO || kind == KIND_TUNER || kind == KIND_SEEKER ||
                       kind == KIND_DROPDOWN;
    EXPECT_EQ(entry.make != nullptr, built) << "kind " << kind;
    EXPECT_TRUE(entry.caption) << "kind " << kind;
    EXPECT_EQ(entry.height, ROW_HEIGHT_DEFAULT) << "kind " << kind;
  }
}

struct HeightCase {
  int skinRow, switchHeight;
  int expected;
};

class RowHeights : public ::testing::TestWithParam<HeightCase> {};

// The expected height is the larger of the two inputs: 60 and 75 give 75, 90 and 60 give 90, and a
// skin row of 0 falls back to the switch's 60.
TEST_P(RowHeights, ARowIsNeverLowerThanASwitch) {
  const HeightCase c = GetParam();
  EXPECT_EQ(ZVRowHeightFor(KIND_SWITCH, 400, c.skinRow, c.switchHeight, 419), c.expected);
  // This kind is in neither list above, so the same rule is checked for a row without a control.
  EXPECT_EQ(ZVRowHeightFor(KIND_RGB_PRESET, 400, c.skinRow, c.switchHeight, 419), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Skins, RowHeights,
                         ::testing::Values(HeightCase{60, 60, 60},    // 320 x 480
                                           HeightCase{100, 100, 100},  // 480 x 800
                                           HeightCase{60, 75, 75},     // 800 x 600
                                           HeightCase{0, 60, 60},      // no skin rows
                                           HeightCase{90, 60, 90}));

// ---- scroll bar ---------------------------------------------------------------

constexpr int kBarW = 8, kBarH = 200;
const ZVSkinRect kSprite = {0, 0, 8, 10};   // 8 x 10
const ZVSkinUV kUV = {0.0f, 0.5f, 0.25f, 0.75f};

TEST(ScrollBarShape, FittingContentGivesABarAsLongAsTheList) {
  const ZVScrollBarShape s = ZVBuildScrollBarShape(kBarW, kBarH, kSprite, kUV, 64, 0);
  // t = H: a bar of H pixels, moving half a pixel's units per pixel.
  EXPECT_FLOAT_EQ(s.halfLength, 1.0f);
  EXPECT_FLOAT_EQ(s.factor, 1.0f / kBarH);
  EXPECT_FLOAT_EQ(s.Offset(0), 0.0f);
  // The view is 2 units high, so a pixel is 2 / 200 units. Half of the 8 pixel width is therefore
  // 8 / 200 = 0.04, and cap is likewise half the height of a 10 pixel cap, 0.05.
  EXPECT_FLOAT_EQ(s.halfWidth, 8.0f / kBarH);
  EXPECT_FLOAT_EQ(s.cap, 10.0f / kBarH);
}

TEST(ScrollBarShape, ShortOverflowShowsTheVisibleShareAndEndsAtTheBottom) {
  const int overflow = 100;  // t = 150 pixels
  const ZVScrollBarShape s = ZVBuildScrollBarShape(kBarW, kBarH, kSprite, kUV, 64, overflow);
  EXPECT_FLOAT_EQ(s.halfLength, 150.0f / kBarH);
  // The middle is what two 10 pixel caps leave of the bar: halfLength 0.75 less 2 x 0.05 gives
  // 0.65.
  EXPECT_FLOAT_EQ(s.mid, (150.0f - 20.0f) / kBarH);
  EXPECT_FLOAT_EQ(s.Offset(0) + s.halfLength, 1.0f);
  EXPECT_NEAR(s.Offset(overflow) - s.halfLength, -1.0f, 1e-6);
}

TEST(ScrollBarShape, LongOverflowKeepsAMinimumBarAndStillReachesTheBottom) {
  const int overflow = 4000;  // t <= 0
  const ZVScrollBarShape s = ZVBuildScrollBarShape(kBarW, kBarH, kSprite, kUV, 64, overflow);
  const float c = 10.0f / kBarH;
  // The ratio is 4000 / 200 = 20, so mid is 0.025 + 0.2 = 0.225 and halfLength 0.325. More
  // overflow shrinks only the first term, so halfLength stays above 6 caps, 0.3, which is a bar of
  // 60 pixels.
  EXPECT_FLOAT_EQ(s.mid, 0.5f / (overflow / float(kBarH)) + 4 * c);
  EXPECT_FLOAT_EQ(s.halfLength, 2 * c + s.mid);
  // The bar's centre can travel 2 - 0.65 = 1.35 units, spread over the 4000 pixels of overflow;
  // this is what brings its lower end to -1 at full scroll.
  EXPECT_FLOAT_EQ(s.factor, (2 - 2 * s.halfLength) / overflow);
  EXPECT_NEAR(s.Offset(overflow) - s.halfLength, -1.0f, 1e-6);
}

TEST(ScrollBarShape, CapsShowTheSpriteAndTheMiddleStretchesItsLowestRow) {
  const ZVScrollBarShape s = ZVBuildScrollBarShape(kBarW, kBarH, kSprite, kUV, 64, 100);
  // The caps reach outward by e = 0.025 + 0.01 = 0.035. With mid at 0.65 the upper cap runs from
  // 0.735 down to 0.635, and the lower one from -0.65 to -0.735.
  const float c = s.cap, e = c / 2 + 2.0f / kBarH;
  // One texel up from the sprite's lower edge in a texture 64 high. The four inner vertices share
  // this v, so the middle repeats a single row, and the lower cap, going back to vTop, is the
  // upper one mirrored.
  const float stretch = kUV.vBottom + 1.0f / 64;
  const float expected[8][5] = {
      {kUV.uLeft, kUV.vTop, -s.halfWidth, c + s.mid + e, 0},
      {kUV.uRight, kUV.vTop, s.halfWidth, c + s.mid + e, 0},
      {kUV.uLeft, stretch, -s.halfWidth, -c + s.mid + e, 0},
      {kUV.uRight, stretch, s.halfWidth, -c + s.mid + e, 0},
      {kUV.uLeft, stretch, -s.halfWidth, -s.mid, 0},
      {kUV.uRight, stretch, s.halfWidth, -s.mid, 0},
      {kUV.uLeft, kUV.vTop, -s.halfWidth, -c - s.mid - e, 0},
      {kUV.uRight, kUV.vTop, s.halfWidth, -c - s.mid - e, 0},
  };
  for (int v = 0; v < 8; ++v) {
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(s.vertices[v][i], expected[v][i]) << v << "/" << i;
  }
}

TEST(ScrollBarShape, AnEmptyWindowGivesNoBar) {
  // Every length is divided by the window height, so a height of 0 must yield a zero shape before
  // any division.
  const ZVScrollBarShape s = ZVBuildScrollBarShape(kBarW, 0, kSprite, kUV, 64, 100);
  EXPECT_EQ(s.halfLength, 0.0f);
}

// ---- function atlas description -------------------------------------------------

std::string Rect(int x, int y, int x1, int y1) {
  return "<x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y><x1>" +
         std::to_string(x1) + "</x1><y1>" + std::to_string(y1) + "</y1>";
}

// The children go in exactly the order given, which lets a test swap siblings without touching
// their rectangles.
std::string Pair(const char* name, const std::string& first, const std::string& second) {
  return std::string("<") + name + ">" + first + second + "</" + name + ">\r\n";
}

TEST(FuncAtlasReader, SlotsFollowTheTableWhateverTheOrderOfSiblings) {
  // In both texts psw_switch stands before switch, so a loose search for the shorter name would
  // stop at the wrong element and give an x1 of 3 or 7 instead of 42.
  const std::string offFirst =
      "<gfx_elements>" +
      Pair("psw_switch", "<off>" + Rect(1, 2, 3, 4) + "</off>", "<on>" + Rect(5, 6, 7, 8) + "</on>") +
      Pair("switch", "<off>" + Rect(10, 20, 42, 52) + "</off>", "<on>" + Rect(50, 20, 82, 52) + "</on>") +
      Pair("scene", "<off>" + Rect(0, 60, 30, 90) + "</off>", "<on>" + Rect(30, 60, 60, 90) + "</on>") +
      Pair("slider", "<sli_cursor>" + Rect(0, 100, 20, 130) + "</sli_cursor>",
           "<sli_bar>" + Rect(20, 100, 30, 130) + "</sli_bar>") +
      "<load_video>" + Rect(70, 70, 102, 102) + "</load_video></gfx_elements>";
  const std::string onFirst =
      "<gfx_elements><load_video>" + Rect(70, 70, 102, 102) + "</load_video>" +
      Pair("slider", "<sli_bar>" + Rect(20, 100, 30, 130) + "</sli_bar>",
           "<sli_cursor>" + Rect(0, 100, 20, 130) + "</sli_cursor>") +
      Pair("scene", "<on>" + Rect(30, 60, 60, 90) + "</on>", "<off>" + Rect(0, 60, 30, 90) + "</off>") +
      Pair("psw_switch", "<on>" + Rect(5, 6, 7, 8) + "</on>", "<off>" + Rect(1, 2, 3, 4) + "</off>") +
      Pair("switch", "<on>" + Rect(50, 20, 82, 52) + "</on>", "<off>" + Rect(10, 20, 42, 52) + "</off>") +
      "</gfx_elements>";
  // Neither array is cleared here: the reader has to fill each slot, including those whose element
  // is absent, for the comparison below to hold.
  ZVSkinRect a[FUNC_SLOT_COUNT], b[FUNC_SLOT_COUNT];
  ZVReadFuncAtlas(offFirst, a);
  ZVReadFuncAtlas(onFirst, b);
  for (int i = 0; i < FUNC_SLOT_COUNT; ++i) {
    EXPECT_EQ(a[i].x, b[i].x) << i;
    EXPECT_EQ(a[i].y, b[i].y) << i;
    EXPECT_EQ(a[i].x1, b[i].x1) << i;
    EXPECT_EQ(a[i].y1, b[i].y1) << i;
  }
  EXPECT_EQ(a[FUNC_PSW_SWITCH_ON].x, 5);    // on takes the lower slot
  EXPECT_EQ(a[FUNC_PSW_SWITCH_OFF].x, 1);
  EXPECT_EQ(a[FUNC_SWITCH_OFF].x1, 42);     // "<switch>" is not found inside "<psw_switch>"
  EXPECT_EQ(a[FUNC_SCENE_ON].x, 30);
  EXPECT_EQ(a[FUNC_SLIDER_BAR].x, 20);
  EXPECT_EQ(a[FUNC_LOAD_VIDEO].y1, 102);
  EXPECT_EQ(a[FUNC_PLUS_ON].x1, 0);         // absent element: zeros
}

TEST(FuncAtlasReader, TheExampleRectangleGivesTheExampleTextureCoordinates) {
  ZVSkinRect rects[FUNC_SLOT_COUNT] = {};
  rects[FUNC_SWITCH_OFF] = {10, 20, 42, 52};
  ZVSkinUV uv[FUNC_SLOT_COUNT];
  // The texture is 256 x 256 but the picture only 200 high, and v counts up from the picture's
  // bottom: u is 10 / 256 and 42 / 256, vTop is (200 - 20) / 256 and vBottom (200 - 52) / 256.
  ZVComputeFuncUV(rects, 256, 256, 200, uv);
  EXPECT_FLOAT_EQ(uv[FUNC_SWITCH_OFF].uLeft, 0.0390625f);
  EXPECT_FLOAT_EQ(uv[FUNC_SWITCH_OFF].uRight, 0.1640625f);
  EXPECT_FLOAT_EQ(uv[FUNC_SWITCH_OFF].vBottom, 0.578125f);
  EXPECT_FLOAT_EQ(uv[FUNC_SWITCH_OFF].vTop, 0.703125f);
  // A texture width of 0 must give zeros instead of a division, and must replace the coordinates
  // left by the first call.
  ZVComputeFuncUV(rects, 0, 256, 200, uv);
  EXPECT_EQ(uv[FUNC_SWITCH_OFF].uRight, 0.0f);
}

TEST(FuncAtlasReader, HostileValuesAreKeptInsideThePicture) {
  const std::string text =
      "<gfx_elements>" +
      Pair("switch", "<off><x>-2147483648</x><y>99999999999</y><x1>2147483647</x1><y1>12</y1></off>",
           "<on><x>50</x><y>40</y><x1>10</x1><y1>junk</y1></on>") +
      "</gfx_elements>";
  ZVSkinRect rects[FUNC_SLOT_COUNT];
  ZVReadFuncAtlas(text, rects);
  // The clamp has to come before any width is taken: 2147483647 minus -2147483648 does not fit in
  // an int.
  ZVClampFuncRects(rects, 128, 64);
  const ZVSkinRect& off = rects[FUNC_SWITCH_OFF];
  EXPECT_EQ(off.x, 0);
  EXPECT_EQ(off.x1, 128);
  // The start is limited to the picture's height of 64 first; y1, read as 12, is then raised to
  // meet it, since an end may not lie before its start.
  EXPECT_EQ(off.y, 64);
  EXPECT_EQ(off.y1, 64);  // reversed: empty
  const ZVSkinRect& on = rects[FUNC_SWITCH_ON];
  // Here x1 = 10 lies before x = 50, with both inside the picture, so the reversed order alone has
  // to make the rectangle empty.
  EXPECT_EQ(on.Width(), 0);
  EXPECT_EQ(on.Height(), 0);
  // The loop takes in the slots the text never mentions, which must also come out as valid,
  // possibly empty, rectangles within 128 x 64.
  for (const ZVSkinRect& r : rects) {
    EXPECT_GE(r.Width(), 0);
    EXPECT_GE(r.Height(), 0);
    EXPECT_LE(r.x1, 128);
    EXPECT_LE(r.y1, 64);
  }
}

}  // namespace
