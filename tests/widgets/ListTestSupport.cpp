/*
 * Lets a test tell from one pixel which picture a control drew: it writes an atlas of flat
 * colours, one per slot, and turns a colour read back into its slot. The description and the
 * painted picture both take their positions from CellOf, so they agree. SetUp writes these files
 * before a test opens its windows; Tree then parses a small interface, and OpenWindow shows it
 * with its list on a clock that only the test moves. TearDown destroys the windows first, then the
 * atlas and the trees.
 */
#include "tests/widgets/ListTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "framework/gl/GLWindowManager.h"
#include "model/ParseInterface.h"
#include "model/UIDataPoint.h"
#include "tools/skinpack/SkinImage.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/list/ZVWList.h"
#include "widgets/list/ZVWindow.h"

namespace zvtest {

namespace {

// Slot i's cell in the probe picture: eight to a shelf, with transparent
// space between, so filtering at a picture's edge never reaches a neighbour.
constexpr int kCellW = kProbeW + 8;
constexpr int kCellH = kProbeH + 8;
constexpr int kPerShelf = 8;

struct ProbeCell {
  int x, y;
};

// The offset of 4 centres the picture in its cell, leaving 8 clear pixels between neighbours. Slot
// 10 is column 2 of shelf 1, so its picture starts at x 100, y 44.
ProbeCell CellOf(int slot) { return {(slot % kPerShelf) * kCellW + 4, (slot / kPerShelf) * kCellH + 4}; }

// x1 and y1 are one past the last painted pixel: slot 10 spans x 100 to 140 and y 44 to 76.
std::string Leaves(int slot) {
  const ProbeCell c = CellOf(slot);
  return "<x>" + std::to_string(c.x) + "</x><y>" + std::to_string(c.y) + "</y><x1>" +
         std::to_string(c.x + kProbeW) + "</x1><y1>" + std::to_string(c.y + kProbeH) + "</y1>";
}

struct ProbeElement {
  const char* name;
  const char* first;
  int firstSlot;
  const char* second;
  int secondSlot;
};

const ProbeElement kProbeElements[] = {
    {"plus", "off", FUNC_PLUS_OFF, "on", FUNC_PLUS_ON},
    {"minus", "off", FUNC_MINUS_OFF, "on", FUNC_MINUS_ON},
    {"hand", "off", FUNC_HAND_OFF, "on", FUNC_HAND_ON},
    {"switch", "off", FUNC_SWITCH_OFF, "on", FUNC_SWITCH_ON},
    {"power", "off", FUNC_POWER_OFF, "on", FUNC_POWER_ON},
    {"psw_switch", "off", FUNC_PSW_SWITCH_OFF, "on", FUNC_PSW_SWITCH_ON},
    {"pulse", "off", FUNC_PULSE_OFF, "on", FUNC_PULSE_ON},
    {"gfxinfo", "off", FUNC_GFXINFO_OFF, "on", FUNC_GFXINFO_ON},
    {"arrow_down", "off", FUNC_ARROW_DOWN_OFF, "on", FUNC_ARROW_DOWN_ON},
    {"arrow_up", "off", FUNC_ARROW_UP_OFF, "on", FUNC_ARROW_UP_ON},
    {"slider", "sli_cursor", FUNC_SLIDER_CURSOR, "sli_bar", FUNC_SLIDER_BAR},
    {"scene", "off", FUNC_SCENE_OFF, "on", FUNC_SCENE_ON},
    {"seeker", "off", FUNC_SEEKER_OFF, "on", FUNC_SEEKER_ON},
};

std::string ProbeDescription() {
  std::string text = "<gfx_elements>\r\n";
  for (const ProbeElement& e : kProbeElements) {
    text += std::string("<") + e.name + "><" + e.first + ">" + Leaves(e.firstSlot) + "</" +
            e.first + "><" + e.second + ">" + Leaves(e.secondSlot) + "</" + e.second + "></" +
            e.name + ">\r\n";
  }
  // The spinner has a single picture and no child elements, so it does not fit the table of pairs.
  text += "<load_video>" + Leaves(FUNC_LOAD_VIDEO) + "</load_video>\r\n</gfx_elements>\r\n";
  return text;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

uint32_t g_test_now = 1000;

}  // namespace

// Slot 10 gives red 90, green 180, blue 100. Red rises by 7 a slot, more than twice the tolerance
// of 3 in FuncSlotOf, so neighbouring slots stay distinct; it fits a byte up to slot 33.
Rgba FuncProbeColor(int slot) {
  return Rgba{uint8_t(20 + 7 * slot), uint8_t(230 - 5 * slot), uint8_t((slot * 47) % 200 + 30), 255};
}

int FuncSlotOf(const Rgba& c) {
  for (int slot = 0; slot < FUNC_SLOT_COUNT; ++slot) {
    if (Near(c, FuncProbeColor(slot), 3)) return slot;
  }
  return -1;
}

bool WriteFuncProbe(const std::string& folder, bool image) {
  const std::string text = ProbeDescription();
  if (!WriteText(folder + "func.xml", text) || !WriteText(folder + "func_big.xml", text)) return false;
  if (!image) return true;
  // Four shelves of eight give 384 x 160 pixels and room for 32 slots; more slots need another
  // shelf.
  skinpack::SkinImage picture(kPerShelf * kCellW, 4 * kCellH);
  for (int slot = 0; slot < FUNC_SLOT_COUNT; ++slot) {
    const ProbeCell cell = CellOf(slot);
    const Rgba c = FuncProbeColor(slot);
    for (int y = 0; y < kProbeH; ++y) {
      for (int x = 0; x < kProbeW; ++x) picture.Set(cell.x + x, cell.y + y, {c.r, c.g, c.b, 255});
    }
  }
  std::string error;
  return picture.WritePng(folder + "icons_func.vpg", &error) &&
         picture.WritePng(folder + "icons_func_big.vpg", &error);
}

bool WaitUntil(const std::function<bool()>& pred, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look, for a condition that came true during the final sleep or when ms is 0.
  return pred();
}

uint32_t TestNow() { return g_test_now; }
void SetTestNow(uint32_t ms) { g_test_now = ms; }
void AdvanceTestNow(uint32_t ms) { g_test_now += ms; }

void ChangeLog::Record(const uint8_t* value, int length, int, int, void* user) {
  // Copies by length, so zero bytes inside a value are kept; user is the log given with the
  // callback.
  static_cast<ChangeLog*>(user)->values.emplace_back(reinterpret_cast<const char*>(value), length);
}

void ListTest::SetUp() {
  WidgetTest::SetUp();
  // A fatal failure in the base SetUp returns only from that function, so it must be checked here.
  if (HasFatalFailure()) return;
  SetTestNow(1000);
  g_demo_mode = 0;
  ASSERT_TRUE(WriteFuncProbe(DataDir()));
}

void ListTest::TearDown() {
  // Controls and rows hold the atlas's name and the trees' records: both go
  // after the windows.
  g_window_manager.DestroyAll();
  g_window_manager.ProcessFrame();
  ZVReleaseFuncAtlas();
  for (UIMenuRecord* tree : m_trees) FreeInterface(tree);
  m_trees.clear();
  g_demo_mode = 0;
  WidgetTest::TearDown();
}

UIWindowRecord* ListTest::Tree(const std::string& widgets) {
  const std::string text =
      "<uinterface><main iid='1'><icon iid='10' pid='1' index='0'>Room</icon>"
      "<window iid='100' pid='10'>Room</window>" +
      widgets + "</main></uinterface>";
  UIMenuRecord* root = ParseInterface(text.c_str());
  if (root == nullptr) return nullptr;
  // The returned window record belongs to this tree, so the root is kept until TearDown frees it.
  m_trees.push_back(root);
  // Null when the text does not parse or the tree has no icon, so a test can check its
  // description.
  return root->m_icon_count > 0 ? root->m_icons[0].m_window : nullptr;
}

ZVWindow* ListTest::OpenWindow(UIWindowRecord* record, int width, int height) {
  auto* window = new ZVWindow(record, width > 0 ? width : Width(), height > 0 ? height : Height(),
                              0, 0, nullptr, nullptr);
  // The list exists after the window's creation: give it the clock then.
  Frame();
  if (window->GetList() != nullptr) window->GetList()->SetClock(&TestNow);
  return window;
}

void ListTest::Frames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

void ListTest::Move(int x, int y) {
  GLPoint p{x, y};
  g_window_manager.DispatchMouseMove(&p, 0);
}

void ListTest::PointerMove(int x, int y, int id) {
  GLPoint p{x, y};
  g_window_manager.DispatchPointerMove(id, &p);
}

ZVWElement* ListTest::Row(ZVWindow* window, unsigned i) {
  return window->GetList() != nullptr ? window->GetList()->GetRow(i) : nullptr;
}

ZVWListElement* ListTest::Control(ZVWindow* window, unsigned i) {
  ZVWElement* row = Row(window, i);
  // A missing row gives a null control instead of being dereferenced.
  return row != nullptr ? row->GetControl() : nullptr;
}

GLRect ListTest::ScreenRectOf(GLWindow* window) { return window->GetAbsoluteRect(); }

GLPoint ListTest::PictureCentre(ZVWListElement* control) {
  const GLRect r = ScreenRectOf(control);
  // Right edge 300 and inset 8 give x 272. The half width is the probe picture's, so the point is
  // the centre only for pictures kProbeW wide.
  return GLPoint{r.right - g_control_inset - kProbeW / 2, (r.top + r.bottom) / 2};
}

}  // namespace zvtest
