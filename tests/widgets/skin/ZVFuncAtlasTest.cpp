// The function atlas under Xvfb: loading through the production loader,
// placing a control in its row, and what a missing picture does.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/widgets/ListTestSupport.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/list/ZVWindow.h"

namespace {

// Exercises the function atlas in steps: loading straight into a local GLTex, placing a control in
// a real list row, and opening windows with and without the picture on disk. Rectangles and
// coordinates are read from global tables, not from the GLTex.
class FuncAtlasTest : public zvtest::ListTest {};

TEST_F(FuncAtlasTest, LoadsTheProbeIntoTablesOfTextureCoordinates) {
  GLTex atlas;
  const std::string dir = DataDir();
  EXPECT_FALSE(LoadFuncAtlasFiles(atlas, nullptr, (dir + "func.xml").c_str()));
  EXPECT_FALSE(LoadFuncAtlasFiles(atlas, dir + "icons_func.vpg", dir + "missing.xml"));
  EXPECT_FALSE(LoadFuncAtlasFiles(atlas, dir + "missing.vpg", dir + "func.xml"));
  // None of the three failed loads may leave a texture behind, whichever path was at fault.
  EXPECT_EQ(atlas.GetTexture(), 0u);
  ASSERT_TRUE(LoadFuncAtlasFiles(atlas, dir + "icons_func.vpg", dir + "func.xml"));
  EXPECT_NE(atlas.GetTexture(), 0u);
  const ZVSkinRect& r = g_func_rects[FUNC_SCENE_ON];
  EXPECT_EQ(r.Width(), zvtest::kProbeW);
  const float texW = atlas.GetTexWidth(), texH = atlas.GetTexHeight();
  // Padding counts from the top: a 200-pixel picture in a 256-pixel texture has pad 56, so y = 0
  // gives v = 1 - 56/256, about 0.78.
  const float pad = texH - atlas.GetImageHeight();
  EXPECT_FLOAT_EQ(g_func_uv[FUNC_SCENE_ON].uLeft, r.x / texW);
  EXPECT_FLOAT_EQ(g_func_uv[FUNC_SCENE_ON].vTop, 1 - (r.y + pad) / texH);
  atlas.Release();
}

TEST_F(FuncAtlasTest, PlaceInRowPutsAControlAtTheRowsRightEdge) {
  ASSERT_EQ(g_switch_width, 64);
  ASSERT_EQ(g_switch_height, 60);
  // A window four pixels wider than the list: rows of 320 x 60.
  ZVWindow* window = OpenWindow(Tree("<switch iid='101' pid='100' sid='5'>A</switch>"), 324, 480);
  Frames(3);
  int w, h;
  Row(window, 0)->GetSize(&w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 60);
  const GLRect r = Control(window, 0)->GetRect();
  // Row width less switch width: 320 - 64 = 256. The top is 0 because both are 60 high.
  EXPECT_EQ(r.left, 256);
  EXPECT_EQ(r.top, 0);
  EXPECT_FALSE(ZVFuncObj::PlaceInRow(nullptr));
}

TEST_F(FuncAtlasTest, WithoutThePictureRowsShowNoPicturesUntilItArrives) {
  std::remove((DataDir() + "icons_func.vpg").c_str());
  ZVWindow* first = OpenWindow(Tree("<switch iid='101' pid='100' sid='5'>A</switch>"));
  Frames(3);
  ASSERT_NE(Control(first, 0), nullptr);
  EXPECT_EQ(SlotAt(PictureCentre(Control(first, 0))), -1);
  EXPECT_EQ(g_func_atlas.GetTexture(), 0u);
  first->Destroy();
  Frame();
  // The file returns only after the first window is gone, so the second opening has to try the
  // load again.
  ASSERT_TRUE(zvtest::WriteFuncProbe(DataDir()));
  ZVWindow* second = OpenWindow(Tree("<switch iid='101' pid='100' sid='5'>A</switch>"));
  Frames(3);
  EXPECT_EQ(SlotAt(PictureCentre(Control(second, 0))), FUNC_SWITCH_OFF);
}

}  // namespace
