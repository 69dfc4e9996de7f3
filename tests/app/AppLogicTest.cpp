// The application's plain rules, without a display: the window the program
// opens with, and the menu atlas's cells.
#include "app/StartupWindow.h"
#include "app/ZVMenu.h"
#include "base/VTagDocument.h"
#include "base/WindowSizeFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace {

struct SizeCase {
  const char* name;
  const char* width;   // null: no file
  const char* height;
  int wantWidth, wantHeight;
  bool fullScreen, atOrigin;
};

// The window-size file as the configurator writes it, read by the shared
// reader, planned on a 1280 x 1024 screen whose window manager draws a frame
// of 3 + 3 by 22 + 3.
TEST(StartupWindowTest, WindowSizeFileCases) {
  const SizeCase cases[] = {
      {"numbers", "1024", "768", 1024, 768, false, false},
      {"leading digits", "1024abc", "768", 1024, 768, false, false},
      {"too narrow", "300", "900", 320, 480, false, false},
      {"too low", "800", "479", 320, 480, false, false},
      {"full and max", "full", "max", 320, 480, false, false},
      {"both full", "full", "full", 1280, 1024, true, false},
      {"both max", "max", "max", 1274, 999, false, true},
      {"missing", nullptr, nullptr, 320, 480, false, false},
      {"huge", "100000", "99999", 1280, 1024, false, false},
      {"above the screen", "2000", "600", 1280, 600, false, false},
  };
  const std::string dir = std::filesystem::temp_directory_path().string() + "/zv_app_ostyle";
  std::filesystem::create_directories(dir);
  const ScreenSize screen{1280, 1024};
  const FrameExtents frame{3, 3, 22, 3};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/ostyle.xml";
    std::filesystem::remove(path);
    if (c.width) {
      VTagDocument doc;
      doc.AddElement("width", c.width);
      doc.AddElement("height", c.height);
      ASSERT_TRUE(doc.SaveEncoded(path));
    }
    const StartupWindow plan = PlanStartupWindow(ReadWindowSizeFile(path), screen, frame);
    EXPECT_EQ(plan.width, c.wantWidth);
    EXPECT_EQ(plan.height, c.wantHeight);
    EXPECT_EQ(plan.fullScreen, c.fullScreen);
    EXPECT_EQ(plan.atOrigin, c.atOrigin);
  }
  // An unknown screen keeps the numbers; "max" without a screen stays small.
  EXPECT_EQ(PlanStartupWindow({WindowSizeKind::Numbers, 1024, 768}, {}, {}).width, 1024);
  EXPECT_EQ(PlanStartupWindow({WindowSizeKind::ScreenSize, 320, 480}, {}, {}).height, 480);
  std::filesystem::remove_all(dir);
}

// Cells of a 1000 x 204 atlas (two rows of ten 100 x 102 cells) in a
// 1024 x 256 texture; rows are stored bottom-up.
TEST(MenuAtlasCellTest, CellsInsideTheAtlasAndNothingElse) {
  struct Case {
    int index;
    bool drawn;
    float s0, t0;
  } cases[] = {
      {0, true, 0, 102.0f / 256},        {9, true, 900.0f / 1024, 102.0f / 256},
      {10, true, 0, 0},                  {13, true, 300.0f / 1024, 0},
      {19, true, 900.0f / 1024, 0},      {20, false, 0, 0},
      {-1, false, 0, 0},                 {INT_MAX, false, 0, 0},
      {INT_MIN, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    MenuCellCoords cell{};
    ASSERT_EQ(MenuAtlasCell(1024, 256, 204, 100, 102, c.index, &cell), c.drawn);
    if (!c.drawn) continue;
    EXPECT_FLOAT_EQ(cell.s0, c.s0);
    EXPECT_FLOAT_EQ(cell.t0, c.t0);
    EXPECT_FLOAT_EQ(cell.s1 - cell.s0, 100.0f / 1024);
    EXPECT_FLOAT_EQ(cell.t1 - cell.t0, 102.0f / 256);
  }
  // No atlas (a failed load): no texture size, no picture, no division by 0.
  MenuCellCoords cell{};
  EXPECT_FALSE(MenuAtlasCell(0, 0, 0, 100, 102, 0, &cell));
  EXPECT_FALSE(MenuAtlasCell(1024, 256, 50, 100, 102, 0, &cell));  // not one whole row
}

}  // namespace
