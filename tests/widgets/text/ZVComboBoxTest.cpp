// The combo box and its pop-up: the placement arithmetic without OpenGL;
// then on the probe window skin under Xvfb, input through the window
// manager and the tweens on the test clock: where the
// pop-up opens and how it grows, which row a click picks after scrolling,
// what presses outside, in the overshoot and while closing do, and that a
// box destroyed while open takes its pop-up and the capture with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/ControlHost.h"
#include "tests/widgets/ListTestSupport.h"
#include "widgets/text/ZVComboBox.h"
#include "widgets/text/ZVComboScroll.h"
#include "widgets/text/ZVComboWin.h"
#include "widgets/skin/ZVLayout.h"

namespace {

using zvtest::AdvanceTestNow;
using zvtest::Rgba;

constexpr int kBoxX = 20, kBoxWidth = 200;

struct Calls {
  std::vector<int> changes, selects;
  static void Change(int index, void* user) { static_cast<Calls*>(user)->changes.push_back(index); }
  static void Select(int index, void* user) { static_cast<Calls*>(user)->selects.push_back(index); }
};

std::u16string ItemText(int i) {
  const std::string text = "Item " + std::to_string(i);
  return std::u16string(text.begin(), text.end());
}

class ComboTest : public zvtest::ListTest {
 protected:
  // A box at (kBoxX, y) in a full-screen host with count items, on the test
  // clock, its callbacks logged.
  // The items are "Item <i>" but for those given in texts, at their index.
  ZVComboBox* MakeBox(int count, int y, int selection = -1, std::vector<std::u16string> texts = {}) {
    m_host = new zvtest::ControlHost(0, 0, Width(), Height(), [&, count, y, selection, texts](zvtest::ControlHost* host) {
      m_box = new ZVComboBox(kBoxWidth, g_dropdown_height, kBoxX, y, DataDir() + g_font_file, g_font_size, host);
      for (int i = 0; i < count; ++i) {
        m_box->AddItem(i < static_cast<int>(texts.size()) && !texts[i].empty() ? texts[i] : ItemText(i));
      }
      m_box->SetSelection(selection);
      m_box->SetClock(&zvtest::TestNow);
      m_box->SetChangeCallback(&Calls::Change, &m_calls);
      m_box->SetSelectCallback(&Calls::Select, &m_calls);
    });
    Frames(3);
    return m_box;
  }
  GLRect BoxRect() { return m_box->GetAbsoluteRect(); }
  // A click on the box and the opening run to its end.
  ZVComboWin* OpenFully() {
    const GLRect r = BoxRect();
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Frames(2);
    AdvanceTestNow(g_anim_base_ms / 8 + 10);
    Frames(3);
    return m_box->GetPopup();
  }
  ZVComboScroll* List() { return m_box->GetPopup() != nullptr ? m_box->GetPopup()->GetScroll() : nullptr; }
  GLRect ListRect() { return List()->GetAbsoluteRect(); }
  // A point of the list, x and y relative to its top-left corner.
  GLPoint InList(int x, int y) {
    const GLRect r = ListRect();
    return GLPoint{r.left + x, r.top + y};
  }
  void ClickInList(int x, int y) {
    const GLPoint p = InList(x, y);
    Click(p.x, p.y);
    Frame();
  }
  // A drag of the list by dy pixels (positive: the content moves up) that
  // ends without a flick: the last move repeats the position after a frame.
  void DragList(int startY, int dy) {
    const GLPoint p = InList(40, startY);
    Press(p.x, p.y);
    for (int step = 1; step <= 4; ++step) {
      Move(p.x, p.y - dy * step / 4);
      Frame();
    }
    Move(p.x, p.y - dy);
    Release(p.x, p.y - dy);
    Frame();
  }
  // Runs every tween to its end.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      AdvanceTestNow(g_inertia_ms);
      Frames(2);
    }
  }
  int Scrolled() { return List()->GetPosition(); }
  // The brightest red of the box's left half: its text's colour.
  int TextBrightness() {
    const GLRect r = BoxRect();
    const zvtest::Image image =
        zvtest::ReadBackBuffer(r.left, Height() - r.bottom, (r.right - r.left) / 2, r.bottom - r.top);
    int best = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) best = std::max(best, static_cast<int>(image.rgba[i]));
    return best;
  }

  // The rightmost column of near-white (text) pixels in rows top..bottom-1
  // of the frame, from left up to right-1; -1 when there is none.
  int RightmostTextColumn(int left, int right, int top, int bottom) {
    const zvtest::Image image = zvtest::ReadBackBuffer(left, Height() - bottom, right - left, bottom - top);
    int found = -1;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const Rgba p = image.At(x, y);
        if (p.r >= 200 && p.g >= 200 && p.b >= 200) found = std::max(found, left + x);
      }
    }
    return found;
  }

  zvtest::ControlHost* m_host = nullptr;
  ZVComboBox* m_box = nullptr;
  Calls m_calls;
};

TEST(ComboPlacement, RowsListHeightAndSide) {
  EXPECT_EQ(ZVComboScroll::RowHeightFor(14), 18);
  EXPECT_EQ(ZVComboScroll::RowHeightFor(18), 23);
  EXPECT_EQ(ZVComboScroll::RowHeightFor(0), 1);  // never a division by zero
  struct Case {
    int items, boxTop, screen;
    int listHeight;
    bool below;
    int y;
  };
  const int box = 20;
  const Case cases[] = {
      {30, 40, 480, 254, true, 60},     // 18 + 13 x 18 rows, plus the border
      {3, 40, 480, 56, true, 60},
      {3, 403, 480, 56, true, 423},     // 56 + 423 < 480
      {3, 404, 480, 56, false, 404},    // reaches the bottom: above, from the box's top
      {0, 40, 480, 2, true, 60},
      {300, 40, 800, 18 + 22 * 18 + 2, true, 60},
  };
  for (const Case& c : cases) {
    const ZVComboPlacement p = ZVComboPlacement::For(c.items, 18, c.screen, GLRect{10, c.boxTop, 210, c.boxTop + box});
    EXPECT_EQ(p.listHeight, c.listHeight) << c.items << " at " << c.boxTop;
    EXPECT_EQ(p.below, c.below) << c.items << " at " << c.boxTop;
    EXPECT_EQ(p.y, c.y) << c.items << " at " << c.boxTop;
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.width, 200);
  }
}

struct PlaceCase {
  const char* name;
  int items, boxY;
  int popupHeight;  // list plus border
  bool below;
  int scroll;       // how far the list scrolls at most
};

class ComboPlaceTest : public ComboTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ComboPlaceTest, ThePopupOpensBelowOrAboveAtItsHeight) {
  const PlaceCase c = GetParam();
  ASSERT_EQ(g_font_size, 14);  // rows of 18 pixels at 480
  MakeBox(c.items, c.boxY);
  ZVComboWin* popup = OpenFully();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(m_box->IsOpen());
  EXPECT_EQ(popup->GetListHeight(), c.popupHeight);
  EXPECT_EQ(popup->IsBelow(), c.below);
  const GLRect box = BoxRect(), r = popup->GetAbsoluteRect();
  EXPECT_EQ(r.bottom - r.top, c.popupHeight);
  EXPECT_EQ(r.left, box.left);
  EXPECT_EQ(r.right - r.left, kBoxWidth);
  if (c.below) {
    EXPECT_EQ(r.top, box.bottom);
  } else {
    EXPECT_EQ(r.bottom, box.top);
  }
  const ZVComboScroll* list = popup->GetScroll();
  EXPECT_EQ(list->GetRowHeight(), 18);
  EXPECT_EQ(list->GetVisibleHeight(), c.popupHeight - 2);
  const ZVKineticScroll& k = list->GetKinetics();
  EXPECT_EQ(std::lround(-k.GetMinScroll() / k.GetUnitsPerPixel()), c.scroll);
  // The list scrolls exactly that far: dragged far past the end, it settles there.
  DragList(c.popupHeight - 10, 600);
  Settle();
  EXPECT_EQ(Scrolled(), c.scroll);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComboPlaceTest,
    ::testing::Values(PlaceCase{"thirty_below", 30, 40, 254, true, 288},
                      PlaceCase{"three_below", 3, 40, 56, true, 0},
                      PlaceCase{"three_near_the_bottom", 3, 430, 56, false, 0},
                      PlaceCase{"thirty_low_on_the_screen", 30, 300, 254, false, 288},
                      PlaceCase{"one_row_touching_the_bottom", 1, 440, 20, false, 0}),
    [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

TEST_F(ComboTest, ThePopupGrowsOpenAndShrinksShut) {
  MakeBox(30, 300);  // opens upwards
  const GLRect box = BoxRect();
  Click(box.left + 10, box.top + 5);
  Frames(2);
  ZVComboWin* popup = m_box->GetPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_LE(popup->GetAbsoluteRect().bottom - popup->GetAbsoluteRect().top, 2);
  // Half-way the pop-up still overlaps the box by two pixels.
  AdvanceTestNow(g_anim_base_ms / 16);
  Frames(2);
  GLRect r = popup->GetAbsoluteRect();
  EXPECT_GT(r.bottom - r.top, 2);
  EXPECT_LT(r.bottom - r.top, 254);
  EXPECT_EQ(r.bottom, box.top + 2);
  AdvanceTestNow(g_anim_base_ms / 8);
  Frames(2);
  r = popup->GetAbsoluteRect();
  EXPECT_EQ(r.bottom - r.top, 254);
  EXPECT_EQ(r.bottom, box.top);
  // An outside press closes it over the shorter close time.
  Click(300, 470);
  Frames(2);
  EXPECT_TRUE(popup->IsClosing());
  AdvanceTestNow(g_anim_base_ms / 24);
  Frames(2);
  ASSERT_TRUE(GLIsWindow(popup));
  r = popup->GetAbsoluteRect();
  EXPECT_LT(r.bottom - r.top, 254);
  AdvanceTestNow(g_anim_base_ms / 12);
  Frames(3);
  EXPECT_FALSE(GLIsWindow(popup));
  EXPECT_EQ(m_box->GetPopup(), nullptr);
  EXPECT_FALSE(m_box->IsOpen());
  EXPECT_EQ(GLGetCapture(), nullptr);
  EXPECT_TRUE(m_calls.selects.empty());
}

TEST_F(ComboTest, TheClosedAndTheOpenBoxShowTheirSprites) {
  MakeBox(3, 40, 1);
  const GLRect box = BoxRect();
  const int spriteX = box.right - 3, midY = (box.top + box.bottom) / 2;
  EXPECT_EQ(At(spriteX, midY), zvtest::ProbeColor(WIN_COMBO_UP));
  EXPECT_EQ(At(box.left + 1, box.top + 1), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(m_box->GetShownText(), u"Item 1");
  EXPECT_GE(TextBrightness(), 250);
  // The list's second row, right of its text, below the box.
  const GLPoint empty{box.left + 1 + kBoxWidth - 30, box.bottom + 1 + 18 + 9};
  const Rgba behind = At(empty.x, empty.y);
  OpenFully();
  EXPECT_EQ(At(spriteX, midY), zvtest::ProbeColor(WIN_COMBO_DOWN));
  // The translucent pop-up darkens what lies behind it; a press lights its row.
  const Rgba dimmed = At(empty.x, empty.y);
  EXPECT_LE(dimmed.r, behind.r * 40 / 255 + 3);
  EXPECT_LE(dimmed.g, behind.g * 40 / 255 + 3);
  EXPECT_LE(dimmed.b, behind.b * 40 / 255 + 3);
  Press(empty.x, empty.y);
  Frame();
  EXPECT_EQ(At(empty.x, empty.y), (Rgba{80, 100, 120, 255}));
  EXPECT_EQ(List()->GetHighlightRow(), 1);
}

// A long item is cut, with dots, where it would run under the box's arrow,
// and in the pop-up where it would run under the scroll bar (a long list)
// or up to the right edge (a short one); a short item is drawn whole.
TEST_F(ComboTest, ALongItemStopsBeforeTheArrowAndTheScrollBar) {
  const std::u16string kLong = u"Wohnzimmerdeckenbeleuchtungsschalter";
  for (int count : {30, 3}) {
    SCOPED_TRACE(count);
    MakeBox(count, 40, 0, {kLong, u"", u"Cafe \u20AC"});
    const GLRect box = BoxRect();
    const int spriteLeft = box.right - zvtest::ProbeRects().rect[WIN_COMBO_UP].Width();
    const std::u16string drawn = m_box->GetDrawnText();
    ASSERT_GT(drawn.size(), 3u);
    EXPECT_EQ(drawn.substr(drawn.size() - 3), u"...");
    EXPECT_EQ(kLong.compare(0, drawn.size() - 3, drawn, 0, drawn.size() - 3), 0);
    EXPECT_EQ(m_box->GetShownText(), kLong);  // only the drawing is cut
    const int textRight = RightmostTextColumn(box.left, spriteLeft, box.top, box.bottom);
    EXPECT_GT(textRight, spriteLeft - 30) << "cut far too short";
    EXPECT_LT(textRight, spriteLeft - 2) << "text under the arrow";
    OpenFully();
    ZVComboScroll* list = List();
    ASSERT_NE(list, nullptr);
    const GLRect rows = ListRect();
    const int barWidth = zvtest::ProbeRects().rect[WIN_SCROLL_UP].Width();
    const int end = count == 30 ? rows.right - barWidth - 1 : rows.right;
    const int rowRight = RightmostTextColumn(rows.left, rows.right, rows.top, rows.top + 18);
    EXPECT_GT(rowRight, end - 40) << "cut far too short";
    EXPECT_LT(rowRight, end - 4) << "row text under the bar or at the edge";
    EXPECT_EQ(list->GetDrawnItem(0).substr(list->GetDrawnItem(0).size() - 3), u"...");
    EXPECT_EQ(list->GetDrawnItem(1), u"Item 1");
    EXPECT_EQ(list->GetDrawnItem(2).size(), 6u);  // the euro sign as the fonts' code
    SaveScreenshot(count == 30 ? "combo_long_item_scrolling" : "combo_long_item");
    m_host->Destroy();
    Frames(3);
  }
}

TEST_F(ComboTest, AClickAfterScrollingFortyPixelsPicksTheRowUnderIt) {
  MakeBox(30, 40);
  OpenFully();
  DragList(200, 40);
  ASSERT_EQ(Scrolled(), 40);
  EXPECT_TRUE(m_calls.selects.empty());  // the drag's release picked nothing
  const int y = 18 + 5;                  // the second visible row
  ClickInList(30, y);
  EXPECT_EQ(m_calls.selects, std::vector<int>{(40 + y) / 18});
  EXPECT_EQ(m_calls.changes, std::vector<int>{(40 + y) / 18});
  EXPECT_EQ(m_box->GetSelection(), 3);
  EXPECT_EQ(m_box->GetShownText(), u"Item 3");
  ASSERT_NE(m_box->GetPopup(), nullptr);
  EXPECT_TRUE(m_box->GetPopup()->IsClosing());
  Settle();
  EXPECT_EQ(m_box->GetPopup(), nullptr);
  EXPECT_EQ(GLGetCapture(), nullptr);
}

TEST_F(ComboTest, TheLastRowAtTheEndOfTheListIsPicked) {
  MakeBox(30, 40);
  OpenFully();
  DragList(200, 600);
  Settle();
  ClickInList(30, List()->GetVisibleHeight() - 3);
  EXPECT_EQ(m_calls.selects, std::vector<int>{29});
}

struct OvershootCase {
  const char* name;
  int drag;   // positive: the content pulled up past its end
  int pressY;  // in the list, while the view is still overshot
};

class ComboOvershootTest : public ComboTest, public ::testing::WithParamInterface<OvershootCase> {};

// The view bounces back on the tween clock, which stands still here: the
// press finds the gap the overshoot left and picks nothing.
TEST_P(ComboOvershootTest, APressInTheOvershootGapPicksNothing) {
  const OvershootCase c = GetParam();
  MakeBox(3, 40, 0);
  OpenFully();
  DragList(c.drag > 0 ? 45 : 5, c.drag);
  ClickInList(30, c.pressY);
  EXPECT_TRUE(m_calls.selects.empty());
  EXPECT_TRUE(m_calls.changes.empty());
  EXPECT_EQ(m_box->GetSelection(), 0);
  ASSERT_NE(m_box->GetPopup(), nullptr);
  EXPECT_TRUE(m_box->GetPopup()->IsClosing());
}

INSTANTIATE_TEST_SUITE_P(Cases, ComboOvershootTest,
                         ::testing::Values(OvershootCase{"below_the_last_row", 30, 50},
                                           OvershootCase{"above_the_first_row", -30, 10}),
                         [](const ::testing::TestParamInfo<OvershootCase>& i) { return std::string(i.param.name); });

TEST_F(ComboTest, PickingTheSelectedItemOrPressingOutsideClosesAndCallsNothing) {
  MakeBox(5, 40, 2);
  OpenFully();
  ClickInList(30, 2 * 18 + 9);
  EXPECT_TRUE(m_box->GetPopup()->IsClosing());
  Settle();
  EXPECT_EQ(m_box->GetPopup(), nullptr);
  OpenFully();
  Click(300, 470);
  Frame();
  Settle();
  EXPECT_EQ(m_box->GetPopup(), nullptr);
  EXPECT_TRUE(m_calls.selects.empty());
  EXPECT_TRUE(m_calls.changes.empty());
  EXPECT_EQ(m_box->GetSelection(), 2);
}

struct DragCase {
  int move;
  bool picks;
};

class ComboDragTest : public ComboTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ComboDragTest, ADragBeyondTheThresholdHidesTheHighlightAndPicksNothing) {
  MakeBox(30, 40);
  OpenFully();
  const GLPoint p = InList(30, 9);
  Press(p.x, p.y);
  Move(p.x, p.y + GetParam().move);
  Frame();
  EXPECT_EQ(List()->IsHighlightOn(), GetParam().picks);
  Release(p.x, p.y + GetParam().move);
  Frame();
  EXPECT_EQ(m_calls.selects, GetParam().picks ? std::vector<int>{0} : std::vector<int>{});
  EXPECT_EQ(m_box->GetPopup()->IsClosing(), GetParam().picks);
}

INSTANTIATE_TEST_SUITE_P(Moves, ComboDragTest,
                         ::testing::Values(DragCase{10, true}, DragCase{11, false}, DragCase{-11, false}));

TEST_F(ComboTest, PressesWhileClosingAreIgnored) {
  MakeBox(5, 40);
  OpenFully();
  ClickInList(30, 18 + 9);
  ClickInList(30, 3 * 18 + 9);
  Click(300, 470);
  Settle();
  EXPECT_EQ(m_calls.selects, std::vector<int>{1});
  EXPECT_EQ(m_box->GetSelection(), 1);
  EXPECT_EQ(m_box->GetPopup(), nullptr);
}

TEST_F(ComboTest, ABoxDestroyedWhileOpenTakesItsPopupAndTheCapture) {
  MakeBox(5, 40);
  ZVComboWin* popup = OpenFully();
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(GLGetCapture(), nullptr);
  const GLPoint row = InList(30, 9);
  m_host->Destroy();
  Frames(2);
  EXPECT_FALSE(GLIsWindow(popup));
  EXPECT_EQ(GLGetCapture(), nullptr);
  Click(row.x, row.y);
  Frames(2);
  EXPECT_TRUE(m_calls.selects.empty());
  EXPECT_TRUE(m_calls.changes.empty());
}

TEST_F(ComboTest, AnEmptyOrDisabledBoxOpensNothing) {
  MakeBox(0, 40);
  const GLRect box = BoxRect();
  Click(box.left + 10, box.top + 5);
  Frames(2);
  EXPECT_EQ(m_box->GetPopup(), nullptr);
  EXPECT_EQ(GLGetCapture(), nullptr);
  m_box->AddItem(u"One");
  m_box->SetSelection(0);
  m_box->SetEnabled(false);
  Frame();
  const int grey = TextBrightness();
  EXPECT_GT(grey, 100);
  EXPECT_LE(grey, 180);
  Click(box.left + 10, box.top + 5);
  PointerDown(box.left + 10, box.top + 5);
  PointerUp(box.left + 10, box.top + 5);
  Frames(2);
  EXPECT_EQ(m_box->GetPopup(), nullptr);
  m_box->SetEnabled(true);
  Frame();
  EXPECT_GE(TextBrightness(), 250);
}

TEST_F(ComboTest, SelectionOutsideTheItemsChangesNothingAndAnyThreadMaySetIt) {
  MakeBox(3, 40, 1);
  for (int index : {-1, 3, 100}) m_box->SetSelection(index);
  EXPECT_EQ(m_box->GetSelection(), 1);
  EXPECT_TRUE(m_calls.changes.empty());
  // The receive thread's road: no font, no window-manager lock there.
  std::thread other([this] { m_box->SetSelection(2); });
  other.join();
  EXPECT_EQ(m_calls.changes, std::vector<int>{2});
  Frame();
  EXPECT_EQ(m_box->GetShownText(), u"Item 2");
  EXPECT_GE(TextBrightness(), 250);
  // The narrow forms are in the local code page.
  m_box->AddItem("caf\xe9");
  EXPECT_EQ(m_box->GetItem(3), u"caf\u00e9");
  EXPECT_EQ(m_box->GetItemString(3), "caf\xe9");
  EXPECT_EQ(m_box->GetItem(4), u"");
  m_box->RemoveItem(0);
  EXPECT_EQ(m_box->GetSelection(), 1);
  EXPECT_EQ(m_box->GetItem(1), u"Item 2");
}

TEST_F(ComboTest, ThePointerFamilyOpensAndPicksLikeTheMouse) {
  MakeBox(5, 40);
  const GLRect box = BoxRect();
  PointerDown(box.left + 10, box.top + 5);
  PointerUp(box.left + 10, box.top + 5);
  Frames(2);
  AdvanceTestNow(g_anim_base_ms / 8 + 10);
  Frames(3);
  ASSERT_NE(m_box->GetPopup(), nullptr);
  const GLPoint p = InList(30, 4 * 18 + 9);
  PointerDown(p.x, p.y);
  PointerUp(p.x, p.y);
  Frame();
  EXPECT_EQ(m_calls.selects, std::vector<int>{4});
}

TEST_F(ComboTest, ALongListDrawsOnlyTheRowsInView) {
  MakeBox(256, 40);
  OpenFully();
  const int rows = List()->GetVisibleHeight() / List()->GetRowHeight();
  EXPECT_LE(List()->GetDrawnCount(), rows + 1);
  DragList(200, 6000);
  Settle();
  EXPECT_EQ(Scrolled(), 256 * 18 - List()->GetVisibleHeight());
  EXPECT_LE(List()->GetDrawnCount(), rows + 1);
  ClickInList(30, List()->GetVisibleHeight() - 3);
  EXPECT_EQ(m_calls.selects, std::vector<int>{255});
}

}  // namespace
