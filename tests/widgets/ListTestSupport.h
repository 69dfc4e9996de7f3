// Test support for lists, rows and device controls: a probe function atlas
// (every slot a flat colour of its own, so a pixel tells which picture was
// drawn), interface trees parsed from a few lines of description, a clock
// the test moves, and pointer moves through the window manager.
//
//   class MyRowTest : public zvtest::ListTest {};
//   TEST_F(MyRowTest, ShowsASwitch) {
//     UIWindowRecord* record = Tree("<switch iid='101' pid='100' sid='5'>Light</switch>");
//     ZVWindow* window = OpenWindow(record);
//     Frames(3);
//     EXPECT_EQ(SlotAt(PictureCentre(Control(window, 0))), FUNC_SWITCH_OFF);
//   }
//
// Threads: the test's thread only, as WidgetTest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/gl/GLRect.h"
#include "model/UIRecords.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/skin/ZVFuncAtlas.h"

class ZVWindow;
class ZVWElement;
class ZVWListElement;

namespace zvtest {

// Probe pictures: slot i is kProbeW x kProbeH pixels (the slider's two and
// the spinner too), filled with FuncProbeColor(i).
constexpr int kProbeW = 40;
constexpr int kProbeH = 32;
Rgba FuncProbeColor(int slot);
// The slot whose probe colour is c (within a small tolerance); -1 for none.
int FuncSlotOf(const Rgba& c);
// Writes func.xml, func_big.xml, icons_func.vpg and icons_func_big.vpg of
// the probe into folder (with a final "/"); image false leaves the pictures
// out. False on a write failure.
bool WriteFuncProbe(const std::string& folder, bool image = true);

// Polls pred every 5 ms until it holds (true) or ms have passed (false):
// for what another thread, such as the client's receive thread, brings.
bool WaitUntil(const std::function<bool()>& pred, int ms = 10000);

// The test clock of every tween a test's list and bar run on.
uint32_t TestNow();
void SetTestNow(uint32_t ms);
void AdvanceTestNow(uint32_t ms);

// Collects the bytes a point's local changes stored (the change callback).
struct ChangeLog {
  std::vector<std::string> values;
  static void Record(const uint8_t* value, int length, int kind, int sid, void* user);
};

class ListTest : public WidgetTest {
protected:
  explicit ListTest(int width = 320, int height = 480, SkinSource source = SkinSource::kProbe)
      : WidgetTest(width, height, source) {}
  void SetUp() override;
  void TearDown() override;

  // Parses a description whose widgets (pid 100) follow the given lines and
  // returns window 100, opened from icon 10 of main; the tree lives until
  // the test's windows are gone. extra adds elements after the window's.
  UIWindowRecord* Tree(const std::string& widgets);
  // A full-screen ZVWindow of record on the test clock, created by the next frames.
  ZVWindow* OpenWindow(UIWindowRecord* record, int width = 0, int height = 0);
  void Frames(int count);
  void Move(int x, int y);
  void PointerMove(int x, int y, int id = 1);

  // Row i of the window's list and its control (null when none).
  ZVWElement* Row(ZVWindow* window, unsigned i);
  ZVWListElement* Control(ZVWindow* window, unsigned i);
  // A window's rectangle in main-window pixels.
  GLRect ScreenRectOf(GLWindow* window);
  // The centre of a row control's right-aligned picture, main-window pixels.
  GLPoint PictureCentre(ZVWListElement* control);
  int SlotAt(const GLPoint& p) { return FuncSlotOf(At(p.x, p.y)); }

private:
  std::vector<UIMenuRecord*> m_trees;
};

}  // namespace zvtest
