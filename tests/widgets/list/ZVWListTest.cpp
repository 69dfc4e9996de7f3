// Windows of rows on the probe skins under Xvfb: the rows the factory builds
// for every kind, their heights, captions, pending mark and item callback,
// and the list's drag, bounce and scroll bar driven through the window
// manager on the test clock.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "tests/widgets/ListTestSupport.h"
#include "widgets/ZVElementKinds.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/list/ZVWList.h"
#include "widgets/list/ZVWScroll.h"
#include "widgets/skin/ZVWinSkin.h"
#include "widgets/list/ZVWindow.h"

using zvtest::Rgba;

namespace {

std::string Switches(int count, int firstSid = 500) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string id = std::to_string(101 + i);
    text += "<switch iid='" + id + "' pid='100' sid='" + std::to_string(firstSid + i) + "'>Light " +
            std::to_string(i) + "</switch>";
  }
  return text;
}

// What the item callback saw.
struct ItemLog {
  int calls = 0;
  bool controlExisted = false;
  ZVWindow* window = nullptr;
};

void RecordItem(void* user) {
  auto* log = static_cast<ItemLog*>(user);
  ++log->calls;
  ZVWList* list = log->window->GetList();
  ZVWElement* last = list->GetRow(list->GetRowCount() - 1);
  log->controlExisted = last != nullptr && last->GetControl() != nullptr;
}

struct OpenLog {
  int calls = 0;
  UIWindowRecord* sub = nullptr;
};

void RecordOpen(UIWindowRecord* sub, void* user) {
  auto* log = static_cast<OpenLog*>(user);
  ++log->calls;
  log->sub = sub;
}

class ListWindowTest : public zvtest::ListTest {
 protected:
  // A window with item and open callbacks.
  ZVWindow* OpenLogged(UIWindowRecord* record) {
    m_items.window = new ZVWindow(record, Width(), Height(), 0, 0, nullptr, nullptr, &RecordItem,
                                  &m_items, &RecordOpen, &m_opens);
    Frame();
    m_items.window->GetList()->SetClock(&zvtest::TestNow);
    Frames(3);
    return m_items.window;
  }
  int RowTop(ZVWindow* window, unsigned i) { return ScreenRectOf(Row(window, i)).top; }

  ItemLog m_items;
  OpenLog m_opens;
};

TEST_F(ListWindowTest, EveryKindGetsItsControlCaptionAndHeight) {
  UIWindowRecord* record = Tree(Switches(25));
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->m_widget_count, 25);
  // Kinds 0 to 24 on the same switch points: the factory reads the binding's
  // kind, the heights the record's.
  for (int kind = 0; kind < 25; ++kind) {
    record->m_widgets[kind].m_kind = kind;
    record->m_widgets[kind].m_binding.m_kind = kind;
  }
  ZVWindow* window = OpenWindow(record);
  Frames(3);
  const int rowHeight = std::max(zvtest::ProbeRects().rect[WIN_ROW_0].Height(), g_switch_height);
  int listWidth, listHeight;
  window->GetList()->GetSize(&listWidth, &listHeight);
  int top = 0;
  for (int kind = 0; kind < 25; ++kind) {
    ZVWElement* row = Row(window, kind);
    ASSERT_NE(row, nullptr) << kind;
    const ZVElementKind& entry = ZVFindElementKind(kind);
    EXPECT_EQ(row->GetControl() != nullptr, entry.make != nullptr) << "kind " << kind;
    EXPECT_EQ(row->IsCaptionEnabled(), entry.caption) << "kind " << kind;
    const int expected = entry.height == ROW_HEIGHT_RGB    ? g_rgb_height
                         : entry.height == ROW_HEIGHT_LIST ? listHeight
                                                           : rowHeight;
    int w, h;
    row->GetSize(&w, &h);
    EXPECT_EQ(h, expected) << "kind " << kind;
    EXPECT_EQ(row->GetRect().top, top) << "kind " << kind;
    top += h;
  }
  EXPECT_EQ(window->GetList()->GetContentHeight(), top);
}

TEST_F(ListWindowTest, TheItemCallbackComesOnceAfterTheLastControlExists) {
  for (int rows : {1, 6}) {
    m_items = ItemLog();
    ZVWindow* window = OpenLogged(Tree(Switches(rows)));
    EXPECT_EQ(m_items.calls, 1) << rows << " rows";
    EXPECT_TRUE(m_items.controlExisted) << rows << " rows";
    Frames(2);
    EXPECT_EQ(m_items.calls, 1) << rows << " rows";
    window->Destroy();
    Frame();
  }
}

TEST_F(ListWindowTest, AWindowWithoutWidgetsIsReadyToo) {
  ZVWindow* window = OpenLogged(Tree(""));
  EXPECT_EQ(window->GetList()->GetRowCount(), 0u);
  EXPECT_EQ(m_items.calls, 1);
  Frames(2);
  EXPECT_EQ(m_items.calls, 1);
}

// A skin row taller than any surface (a driver whose texture limit lies
// below the skin's rows, or just at the largest window): the row is never
// made or is made, and either way the window is ready once.
TEST_F(ListWindowTest, AWindowWhoseRowsCannotBeMadeIsReadyAllTheSame) {
  ASSERT_TRUE(ZVLoadWinSkin());
  for (int rowHeight : {GLWindow::kMaxSide + 1, GLWindow::kMaxSide}) {
    ZVSkinRect& row = g_win_rects.rect[WIN_ROW_0];
    const ZVSkinRect kept = row;
    row.y1 = row.y + rowHeight;
    m_items = ItemLog();
    ZVWindow* window = OpenLogged(Tree(Switches(2)));
    row = kept;
    EXPECT_EQ(m_items.calls, 1) << rowHeight;
    Frames(2);
    EXPECT_EQ(m_items.calls, 1) << rowHeight;
    window->Destroy();
    Frame();
  }
}

TEST_F(ListWindowTest, ATapOpensASubWindowOnceAndADragOpensNothing) {
  UIWindowRecord* record = Tree(Switches(8) +
                                "<window iid='150' pid='101'>Settings</window>"
                                "<switch iid='151' pid='150' sid='600'>Inner</switch>");
  ASSERT_NE(record->m_widgets[0].m_subwindow, nullptr);
  ZVWindow* window = OpenLogged(record);
  const GLRect row = ScreenRectOf(Row(window, 0));
  const int x = row.left + 40, y = row.top + 20;  // on the caption, away from the switch
  Press(x, y);
  Move(x, y + 10);
  Release(x, y + 10);
  EXPECT_EQ(m_opens.calls, 1);
  EXPECT_EQ(m_opens.sub, record->m_widgets[0].m_subwindow);
  // A row without a sub-window opens nothing.
  const GLRect second = ScreenRectOf(Row(window, 1));
  Click(second.left + 40, second.top + 20);
  EXPECT_EQ(m_opens.calls, 1);
  // Eleven pixels are a drag: every row and control forgets its press.
  Press(x, y + 30);
  Move(x, y + 30 - 11);
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_FALSE(Row(window, i)->IsPressed()) << i;
    EXPECT_FALSE(Control(window, i)->IsPressed()) << i;
  }
  Release(x, y + 30 - 11);
  EXPECT_EQ(m_opens.calls, 1);
}

TEST_F(ListWindowTest, ADragScrollsTheRowsAndPastTheTopBouncesBack) {
  ZVWindow* window = OpenLogged(Tree(Switches(12)));
  const int top0 = RowTop(window, 0);
  const int x = ScreenRectOf(Row(window, 0)).left + 40;
  Press(x, 300);
  Move(x, 250);
  Frame();
  Move(x, 200);
  Frame();
  EXPECT_EQ(RowTop(window, 0), top0 - 100);
  ZVWScroll* bar = window->GetList()->GetScrollBar();
  EXPECT_TRUE(bar->IsVisible());
  Release(x, 200);  // last step 50: an inertia
  Frames(1);
  // Drag down past the top; the bounce takes a sixth of the base duration.
  Press(x, 100);
  Move(x, 150);
  Frame();
  Move(x, 400);
  Frame();
  EXPECT_GT(RowTop(window, 0), top0);
  Release(x, 400);
  Frame();
  zvtest::AdvanceTestNow(g_anim_base_ms / 6 - 1);
  Frame();
  EXPECT_GT(RowTop(window, 0), top0);
  zvtest::AdvanceTestNow(1);
  Frames(2);
  EXPECT_EQ(RowTop(window, 0), top0);
  // The finished bounce fades the bar out, hidden after an eighth of the base.
  EXPECT_TRUE(bar->IsFading());
  zvtest::AdvanceTestNow(g_anim_base_ms / 8);
  Frames(2);
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_EQ(bar->GetAlpha(), 0);
}

TEST_F(ListWindowTest, ShortContentHasABarAsLongAsTheListAndDragsBack) {
  ZVWindow* window = OpenLogged(Tree(Switches(2)));
  ZVWList* list = window->GetList();
  EXPECT_EQ(list->GetKinetics().GetMinScroll(), 0.0f);
  EXPECT_FLOAT_EQ(list->GetScrollBar()->GetHalfLength(), 1.0f);
  const int top0 = RowTop(window, 0);
  const int x = ScreenRectOf(Row(window, 0)).left + 40;
  Press(x, 300);
  Move(x, 200);
  Frame();
  Release(x, 200);
  zvtest::AdvanceTestNow(g_anim_base_ms / 6);
  Frames(3);
  EXPECT_EQ(RowTop(window, 0), top0);
}

TEST_F(ListWindowTest, AnotherWindowsCaptureKeepsTheListStill) {
  ZVWindow* window = OpenLogged(Tree(Switches(12)));
  const int top0 = RowTop(window, 0);
  const int x = ScreenRectOf(Row(window, 0)).left + 40;
  window->SetCapture(true);  // a slider being dragged elsewhere holds the pointer
  Press(x, 300);
  Move(x, 200);
  Frame();
  window->SetCapture(false);
  Release(x, 200);
  Frames(2);
  EXPECT_EQ(RowTop(window, 0), top0);
}

TEST_F(ListWindowTest, ARightReleaseAfterAFlickThrowsNothing) {
  ZVWindow* window = OpenLogged(Tree(Switches(20)));
  const int x = ScreenRectOf(Row(window, 0)).left + 40;
  Press(x, 300);
  Move(x, 250);
  Frame();
  Move(x, 240);
  Frame();
  Release(x, 240);
  zvtest::AdvanceTestNow(g_inertia_ms);
  Frames(3);
  const int rested = RowTop(window, 0);
  Press(x, 300, GLW_BUTTON_RIGHT);
  Release(x, 300, GLW_BUTTON_RIGHT);
  zvtest::AdvanceTestNow(g_inertia_ms);
  Frames(3);
  EXPECT_EQ(RowTop(window, 0), rested);
}

TEST_F(ListWindowTest, EuroCaptionsUseTheFontsEuroSlot) {
  UIWindowRecord* record = Tree("<info iid='101' pid='100' sid='5'>\xE2\x82\xAC</info>");
  ASSERT_EQ(record->m_widgets[0].m_title[0], u'\u20AC');
  ZVWindow* window = OpenLogged(record);
  EXPECT_EQ(record->m_widgets[0].m_title[0], char16_t(0x80));
  EXPECT_EQ(record->m_widgets[0].m_title[1], 0);
  // The glyph is drawn: white pixels on the row's left.
  const GLRect row = ScreenRectOf(Row(window, 0));
  int white = 0;
  for (int y = row.top; y < row.bottom; ++y) {
    for (int x = row.left; x < row.left + 80; ++x) white += zvtest::Near(At(x, y), {255, 255, 255, 255}, 60);
  }
  EXPECT_GT(white, 10);
  SaveScreenshot("euro_caption");
}

// A caption too long for its row ends with dots before the control; a value
// label's window is wider than its text, so its caption runs on.
TEST_F(ListWindowTest, ALongCaptionIsCutBeforeItsControl) {
  const std::string longTitle = "A caption much too long to fit beside any control at all";
  UIWindowRecord* record = Tree("<switch iid='101' pid='100' sid='5'>" + longTitle + "</switch>" +
                                "<info iid='102' pid='100' sid='6'>" + longTitle + "</info>");
  ZVWindow* window = OpenLogged(record);
  // White caption pixels of a row between two columns.
  auto CaptionPixels = [this](const GLRect& row, int from, int to) {
    int white = 0;
    for (int y = row.top; y < row.bottom; ++y) {
      for (int x = from; x < to; ++x) white += zvtest::Near(At(x, y), {255, 255, 255, 255}, 60);
    }
    return white;
  };
  const GLRect row = ScreenRectOf(Row(window, 0));
  const GLRect control = ScreenRectOf(Control(window, 0));
  EXPECT_GT(CaptionPixels(row, row.left, control.left), 10);
  EXPECT_EQ(CaptionPixels(row, control.left - 3, row.right), 0);
  const GLRect labelRow = ScreenRectOf(Row(window, 1));
  const GLRect label = ScreenRectOf(Control(window, 1));
  EXPECT_GT(CaptionPixels(labelRow, label.left, labelRow.right), 10);
  SaveScreenshot("long_captions");
}

TEST_F(ListWindowTest, APendingPointMarksItsRowUntilTheServerAnswers) {
  UIWindowRecord* record = Tree(Switches(3));
  ZVWindow* window = OpenLogged(record);
  const GLRect row = ScreenRectOf(Row(window, 1));
  const Rgba mark{255, 200, 0, 255};
  EXPECT_NE(At(row.left, row.top + 30), mark);
  record->m_widgets[1].m_binding.m_points[0]->SetByte(1);  // no server: stays pending
  Frame();
  EXPECT_EQ(At(row.left, row.top + 30), mark);
  EXPECT_NE(At(row.left + 1, row.top + 30), mark);
  EXPECT_NE(At(row.left, ScreenRectOf(Row(window, 0)).top + 30), mark);
  int sid = 501;
  UIDataPoint::OnServerChange(nullptr, &sid, "\x01", 1);
  Frame();
  EXPECT_NE(At(row.left, row.top + 30), mark);
}

// A row that opens a sub-window keeps its arrow clear of its control, for
// every kind whose control sits beside a caption, at both skin sizes.
class SubWindowRowTest : public zvtest::ListTest, public ::testing::WithParamInterface<zvtest::ScreenSize> {
 protected:
  SubWindowRowTest() : ListTest(GetParam().width, GetParam().height) {}
};

TEST_P(SubWindowRowTest, TheArrowAndTheControlStayApart) {
  const ZVSkinRect& arrow = g_win_rects.rect[WIN_EXPAND];
  int checked = 0;
  for (int kind = 0; kind <= KIND_WEB; ++kind) {
    const ZVElementKind& entry = ZVFindElementKind(kind);
    if (entry.make == nullptr || !entry.caption) continue;
    ++checked;
    UIWindowRecord* record = Tree(Switches(1) + "<window iid='150' pid='101'>Sub</window>");
    ASSERT_NE(record->m_widgets[0].m_subwindow, nullptr);
    // The factory reads the binding's kind, the height the record's.
    record->m_widgets[0].m_kind = kind;
    record->m_widgets[0].m_binding.m_kind = kind;
    ZVWindow* window = OpenWindow(record);
    Frames(3);
    ASSERT_NE(Control(window, 0), nullptr) << "kind " << kind;
    int w, h;
    Row(window, 0)->GetSize(&w, &h);
    const int arrowLeft = w - g_win_rects.expandPos.x - arrow.Width();
    const GLRect control = Control(window, 0)->GetRect();
    EXPECT_LE(control.right, arrowLeft) << "kind " << kind;
    EXPECT_GE(control.left, 0) << "kind " << kind;
    // The arrow shows whole: nothing of the control is drawn over it.
    const GLRect row = ScreenRectOf(Row(window, 0));
    const int y = row.top + g_win_rects.expandPos.y + h / 40 + arrow.Height() / 2;
    int covered = 0;
    for (int x = row.left + arrowLeft + 1; x < row.left + arrowLeft + arrow.Width() - 1; ++x) {
      covered += At(x, y) != zvtest::ProbeColor(WIN_EXPAND);
    }
    EXPECT_EQ(covered, 0) << "kind " << kind;
    if (kind == KIND_SWITCH) SaveScreenshot("sub_window_switch");
    window->Destroy();
    Frame();
  }
  EXPECT_EQ(checked, 14);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SubWindowRowTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

class ListWindow800x600Test : public zvtest::ListTest {
 protected:
  ListWindow800x600Test() : ListTest(800, 600) {}
};

TEST_F(ListWindow800x600Test, RowsAreAsHighAsTheirControls) {
  ASSERT_LT(zvtest::ProbeRects().rect[WIN_ROW_0].Height(), 75);
  ZVWindow* window = OpenWindow(Tree(Switches(3)));
  Frames(3);
  for (unsigned i = 0; i < 3; ++i) {
    int w, h, cw, ch;
    Row(window, i)->GetSize(&w, &h);
    Control(window, i)->GetSize(&cw, &ch);
    EXPECT_EQ(h, 75);
    EXPECT_EQ(ch, 75);
    EXPECT_EQ(Control(window, i)->GetRect().top, 0);
  }
}

}  // namespace
