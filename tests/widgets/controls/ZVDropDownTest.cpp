// The drop-down: its reader of the parameter block without OpenGL; then
// rows of drop-downs bound through a real client to the in-process
// development server: the server's value selects its entry, a pick in the
// pop-up sends the entry's index, a read-only one shows grey and does not
// open, one without entries still follows its point, a value the entries do
// not reach selects nothing, and one without a value yet shows its first entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/VClock.h"
#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tests/widgets/ListTestSupport.h"
#include "tests/widgets/ServerTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"
#include "widgets/text/ZVComboBox.h"
#include "widgets/text/ZVComboScroll.h"
#include "widgets/text/ZVComboWin.h"
#include "widgets/controls/ZVDropDown.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/frame/ZVMessageBox.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWindow.h"

namespace {

using vaskel::vskZorClient;

// ---- the parameter block -----------------------------------------------------

std::vector<uint8_t> Block(int16_t ronly, const std::u16string& units) {
  std::vector<uint8_t> bytes(2 + 2 * units.size());
  std::memcpy(bytes.data(), &ronly, 2);
  for (size_t i = 0; i < units.size(); ++i) {
    bytes[2 + 2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
    bytes[3 + 2 * i] = static_cast<uint8_t>(units[i] >> 8);
  }
  return bytes;
}

struct BlockCase {
  const char* name;
  std::vector<uint8_t> block;
  std::vector<std::u16string> entries;
  bool readOnly;
};

class DropDownBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(DropDownBlock, EntriesAreThePiecesBeforeEachSeparatorWithinTheBlock) {
  const BlockCase& c = GetParam();
  const auto size = static_cast<int32_t>(c.block.size());
  EXPECT_EQ(ZVDropDown::ReadEntries(c.block.data(), size), c.entries);
  EXPECT_EQ(ZVDropDown::ReadOnly(c.block.data(), size), c.readOnly);
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DropDownBlock,
    ::testing::Values(
        BlockCase{"two", Block(0, std::u16string(u"A;B;") + u'\0'), {u"A", u"B"}, false},
        BlockCase{"read_only", Block(1, std::u16string(u"A;") + u'\0'), {u"A"}, true},
        BlockCase{"negative_ronly", Block(-1, std::u16string(u"A;") + u'\0'), {u"A"}, true},
        BlockCase{"empty_piece_is_an_entry", Block(0, std::u16string(u"A;;B;") + u'\0'), {u"A", u"", u"B"}, false},
        BlockCase{"text_after_the_last_separator", Block(0, std::u16string(u"A;tail") + u'\0'), {u"A"}, false},
        BlockCase{"stops_at_the_zero_unit", Block(0, std::u16string(u"A;") + u'\0' + u"B;"), {u"A"}, false},
        BlockCase{"no_zero_unit", Block(0, u"A;B;"), {u"A", u"B"}, false},
        BlockCase{"odd_last_byte", Cut(Block(0, u"A;B;"), 1), {u"A"}, false},
        BlockCase{"no_entries", Block(0, std::u16string(1, u'\0')), {}, false},
        BlockCase{"ronly_only", Block(1, u""), {}, true},
        BlockCase{"one_byte", {1}, {}, false},
        BlockCase{"empty", {}, {}, false}),
    [](const ::testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.name); });

TEST(DropDownBlockLimit, OnlyTheFirstEntriesAByteCanNameAreKept) {
  std::u16string units;
  for (int i = 0; i < 300; ++i) units += u"x;";
  const std::vector<uint8_t> block = Block(0, units);
  EXPECT_EQ(ZVDropDown::ReadEntries(block.data(), static_cast<int32_t>(block.size())).size(),
            ZVDropDown::MAX_ENTRIES);
  EXPECT_TRUE(ZVDropDown::ReadEntries(nullptr, 40).empty());
}

// ---- against the development server ------------------------------------------

const char kLogin[] = "home-pw";
enum Sid { kTwoSid = 301, kPastSid, kReadOnlySid, kEmptySid, kNoValueSid, kManySid, kDemoSid };

using zvtest::WaitUntil;

std::string Items(int count) {
  std::string items = "<parameters>";
  for (int i = 0; i < count; ++i) items += "<item>Item " + std::to_string(i) + "</item>";
  return items + "</parameters>";
}

struct Calls {
  std::vector<int> changes;
  static void Change(int index, void* user) { static_cast<Calls*>(user)->changes.push_back(index); }
};

class DropDownServerTest : public zvtest::ListTest {
 protected:
  explicit DropDownServerTest(int width = 320, int height = 480) : ListTest(width, height) {}
  void SetUp() override {
    ListTest::SetUp();
    if (HasFatalFailure()) return;
    zvdev::DevServerOptions options;
    options.password = kLogin;
    options.parameters[kTwoSid] = "\x01";
    options.parameters[kPastSid] = "\x05";
    options.parameters[kReadOnlySid] = std::string(1, '\0');
    options.parameters[kEmptySid] = "\x02";
    options.parameters[kManySid] = "\xff";
    options.parameters[kDemoSid] = "\x03";
    m_server = std::make_unique<zvdev::DevServer>(options);
    ASSERT_TRUE(m_server->Start());
    UIDataPoint::AttachClient(&m_client);
    ASSERT_TRUE(m_client.Connect("demo", kLogin, m_server->Address(), vaskel::DEFAULT_PORT));
  }
  void TearDown() override {
    ListTest::TearDown();
    m_client.Close();
    UIDataPoint::AttachClient(nullptr);
    if (m_server) m_server->Stop();
  }

  // A window of the given rows; every bound point has had its answer.
  void Open(const std::string& widgets, int answered) {
    m_record = Tree(widgets);
    ASSERT_NE(m_record, nullptr);
    m_window = OpenWindow(m_record);
    Frames(3);
    ASSERT_TRUE(WaitUntil([&] {
      int count = 0;
      UIDataPoint::Lock();
      for (int32_t i = 0; i < m_record->m_widget_count; ++i) count += Point(i)->GetLength() > 0;
      UIDataPoint::Unlock();
      return count == answered;
    }));
    Frames(2);
  }
  UIDataPoint* Point(int row) { return m_record->m_widgets[row].m_binding.m_points[0]; }
  ZVDropDown* DropDown(int row) { return dynamic_cast<ZVDropDown*>(Control(m_window, row)); }
  ZVComboBox* Combo(int row) {
    ZVDropDown* dropDown = DropDown(row);
    return dropDown != nullptr ? dropDown->GetCombo() : nullptr;
  }

  std::vector<std::string> Changes(int sid) { return zvtest::ParameterChanges(*m_server, sid); }

  // Opens row's pop-up with a click, runs its opening on the test clock.
  void OpenPopup(int row) {
    ZVComboBox* combo = Combo(row);
    ASSERT_NE(combo, nullptr);
    combo->SetClock(&zvtest::TestNow);
    const GLRect r = combo->GetAbsoluteRect();
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Frames(2);
    zvtest::AdvanceTestNow(g_anim_base_ms / 8 + 10);
    Frames(3);
  }
  // Picks entry index of row's pop-up with a click on its line.
  void Pick(int row, int index) {
    OpenPopup(row);
    ZVComboWin* popup = Combo(row)->GetPopup();
    ASSERT_NE(popup, nullptr);
    const GLRect list = popup->GetScroll()->GetAbsoluteRect();
    const int line = ZVComboScroll::RowHeightFor(g_font_size);
    Click(list.left + 30, list.top + index * line + line / 2);
    Frame();
    for (int i = 0; i < 3; ++i) {
      zvtest::AdvanceTestNow(g_inertia_ms);
      Frames(2);
    }
  }
  // The brightest red of the combo box's left half: its text's colour.
  int TextBrightness(int row) {
    const GLRect r = Combo(row)->GetAbsoluteRect();
    const zvtest::Image image =
        zvtest::ReadBackBuffer(r.left, Height() - r.bottom, (r.right - r.left) / 2, r.bottom - r.top);
    int best = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) best = std::max(best, static_cast<int>(image.rgba[i]));
    return best;
  }

  vskZorClient m_client;
  std::unique_ptr<zvdev::DevServer> m_server;
  UIWindowRecord* m_record = nullptr;
  ZVWindow* m_window = nullptr;
};

const char kTwo[] =
    "<dropdown iid='101' pid='100' sid='301'><name>Mode</name>"
    "<parameters><item>A</item><item>B</item></parameters></dropdown>"
    "<dropdown iid='102' pid='100' sid='302'><name>Past</name>"
    "<parameters><item>A</item><item>B</item></parameters></dropdown>";

TEST_F(DropDownServerTest, TheServersEntryIsShownAndAPickSendsItsIndex) {
  Open(kTwo, 2);
  ASSERT_NE(Combo(0), nullptr);
  EXPECT_EQ(Combo(0)->GetSelection(), 1);
  EXPECT_EQ(Combo(0)->GetShownText(), u"B");
  // A value the entries do not reach selects nothing.
  EXPECT_EQ(Combo(1)->GetSelection(), -1);
  EXPECT_EQ(Combo(1)->GetShownText(), u"");
  SaveScreenshot("dropdown_rows");
  Pick(0, 0);
  Pick(1, 1);
  ASSERT_TRUE(WaitUntil([&] { return Changes(kTwoSid).size() == 1 && Changes(kPastSid).size() == 1; }));
  EXPECT_EQ(Changes(kTwoSid), std::vector<std::string>{std::string(1, '\0')});
  EXPECT_EQ(Changes(kPastSid), std::vector<std::string>{"\x01"});
  EXPECT_EQ(Combo(0)->GetShownText(), u"A");
  EXPECT_EQ(Combo(1)->GetShownText(), u"B");
}

// Also after an entry was shown: it must not stand for a value it is not.
TEST_F(DropDownServerTest, AServerValuePastTheEntriesSelectsNone) {
  Open(kTwo, 2);
  ASSERT_EQ(Combo(0)->GetShownText(), u"B");
  ASSERT_GT(m_server->PushParameterChange(kTwoSid, "\x05"), 0);
  ASSERT_TRUE(WaitUntil([&] { return Combo(0)->GetSelection() == -1; }));
  Frame();
  EXPECT_EQ(Combo(0)->GetShownText(), u"");
  EXPECT_EQ(Combo(0)->GetDrawnText(), u"");
  EXPECT_TRUE(Changes(kTwoSid).empty());
}

TEST_F(DropDownServerTest, AServerValueSelectsItsEntryAndSendsNothing) {
  Open(kTwo, 2);
  Calls calls;
  Combo(0)->SetChangeCallback(&Calls::Change, &calls);
  ASSERT_GT(m_server->PushParameterChange(kTwoSid, "\x01"), 0);  // the entry already shown
  ASSERT_GT(m_server->PushParameterChange(kTwoSid, std::string(1, '\0')), 0);
  ASSERT_TRUE(WaitUntil([&] { return Combo(0)->GetSelection() == 0; }));
  Frame();
  EXPECT_EQ(calls.changes, std::vector<int>{0});
  EXPECT_EQ(Combo(0)->GetShownText(), u"A");
  EXPECT_TRUE(Changes(kTwoSid).empty());
}

TEST_F(DropDownServerTest, AReadOnlyOneIsGreyDoesNotOpenAndStillFollowsTheServer) {
  Open("<dropdown iid='101' pid='100' sid='303' ronly='1'><name>State</name>"
       "<parameters><item>Standby</item><item>Heating</item></parameters></dropdown>",
       1);
  ASSERT_NE(Combo(0), nullptr);
  EXPECT_TRUE(DropDown(0)->IsReadOnly());
  EXPECT_EQ(Combo(0)->GetShownText(), u"Standby");
  const int grey = TextBrightness(0);
  EXPECT_GT(grey, 100);
  EXPECT_LE(grey, 180);
  OpenPopup(0);
  EXPECT_EQ(Combo(0)->GetPopup(), nullptr);
  ASSERT_GT(m_server->PushParameterChange(kReadOnlySid, "\x01"), 0);
  ASSERT_TRUE(WaitUntil([&] { return Combo(0)->GetShownText() == u"Heating"; }));
  EXPECT_TRUE(Changes(kReadOnlySid).empty());
}

TEST_F(DropDownServerTest, OneWithoutEntriesShowsNothingButItsPointFollowsTheServer) {
  Open("<dropdown iid='101' pid='100' sid='304'><name>Empty</name><parameters/></dropdown>", 1);
  ASSERT_NE(DropDown(0), nullptr);
  EXPECT_EQ(Combo(0), nullptr);
  ASSERT_GT(m_server->PushParameterChange(kEmptySid, "\x04"), 0);
  ASSERT_TRUE(WaitUntil([&] {
    UIDataPoint::Lock();
    const bool updated = Point(0)->GetLength() == 1 && Point(0)->GetByte() == 4;
    UIDataPoint::Unlock();
    return updated;
  }));
}

// A point without a value reads as byte 0: the first entry shows (not an
// empty box) until the server's value arrives, and nothing is sent.
TEST_F(DropDownServerTest, WithoutAValueTheFirstEntryShowsUntilOneArrives) {
  Open("<dropdown iid='101' pid='100' sid='305'><name>Late</name>"
       "<parameters><item>A</item><item>B</item></parameters></dropdown>",
       0);
  ASSERT_NE(Combo(0), nullptr);
  EXPECT_EQ(Combo(0)->GetSelection(), 0);
  EXPECT_EQ(Combo(0)->GetShownText(), u"A");
  Frame();
  SaveScreenshot("dropdown_no_value");
  ASSERT_GT(m_server->PushParameterChange(kNoValueSid, "\x01"), 0);
  ASSERT_TRUE(WaitUntil([&] { return Combo(0)->GetSelection() == 1; }));
  EXPECT_EQ(Combo(0)->GetShownText(), u"B");
  EXPECT_TRUE(Changes(kNoValueSid).empty());
}

TEST_F(DropDownServerTest, ThreeHundredEntriesGiveTheFirst256AndTheLastOneIsReached) {
  Open("<dropdown iid='101' pid='100' sid='306'><name>Many</name>" + Items(300) + "</dropdown>", 1);
  ASSERT_NE(Combo(0), nullptr);
  EXPECT_EQ(Combo(0)->GetItemCount(), 256);
  EXPECT_EQ(Combo(0)->GetShownText(), u"Item 255");
}

// The demo's own entries at both skin sizes.
class DropDownSizeTest : public DropDownServerTest, public ::testing::WithParamInterface<zvtest::ScreenSize> {
 protected:
  DropDownSizeTest() : DropDownServerTest(GetParam().width, GetParam().height) {}
};

const char kDemoDropDown[] =
    "<dropdown iid='109' pid='100' sid='307' ronly='0'><name>Ceiling light mode</name>"
    "<parameters><item>Off</item><item>Reading</item><item>Evening; warm white</item>"
    "<item>Party</item></parameters></dropdown>";

TEST_P(DropDownSizeTest, TheDemosEntryWithASemicolonKeepsTheLaterOnesInPlace) {
  Open(kDemoDropDown, 1);
  ASSERT_NE(Combo(0), nullptr);
  EXPECT_EQ(Combo(0)->GetItemCount(), 4);
  EXPECT_EQ(Combo(0)->GetShownText(), u"Party");
  OpenPopup(0);
  Frame();
  SaveScreenshot("dropdown_demo_open");
}

// An entry's descenders hang below its line: the last one ("Party") must
// still end above the pop-up's bottom frame, with a clear pixel row between,
// and the first must not rise onto the box above.
TEST_P(DropDownSizeTest, ThePopupsEntriesStayInsideItsFrame) {
  Open(kDemoDropDown, 1);
  OpenPopup(0);
  ZVComboWin* popup = Combo(0)->GetPopup();
  ASSERT_NE(popup, nullptr);
  const GLRect frame = popup->GetAbsoluteRect();
  ASSERT_EQ(frame.bottom - frame.top, 4 * ZVComboScroll::RowHeightFor(g_font_size) + 2);
  const int border = frame.bottom - 1;
  // Rows holding text: white on the black pop-up, whose frame is grey 95.
  std::vector<int> ink;
  for (int y = frame.top; y < frame.bottom; ++y) {
    for (int x = frame.left + 1; x < frame.right - 1; ++x) {
      const zvtest::Rgba c = At(x, y);
      if (std::min({c.r, c.g, c.b}) > 150) {
        ink.push_back(y);
        break;
      }
    }
  }
  ASSERT_FALSE(ink.empty());
  EXPECT_GT(ink.front(), frame.top);
  EXPECT_LT(ink.back(), border - 1) << "the last entry's ink reaches row " << ink.back() << ", the frame is row "
                                    << border;
  SaveScreenshot("dropdown_popup_frame");
}

// A person's double tap on the box, 30 to 400 ms apart: the first press
// opens the list, the second meets the list it opened, drawn or still to
// come, below the box or growing up over it near the screen's bottom, and
// neither closes it nor presses an entry (the last one, "Party", stayed
// drawn pressed); nothing is picked or sent.
TEST_P(DropDownSizeTest, ADoubleTapOpensTheListAndPressesNoEntry) {
  Open(kDemoDropDown, 1);
  ZVComboBox* combo = Combo(0);
  ASSERT_NE(combo, nullptr);
  combo->SetClock(&zvtest::TestNow);
  uint32_t at = VClock::NowMs();
  for (bool nearTheBottom : {false, true}) {
    if (nearTheBottom) {
      // The window lower down, its row just above the screen's bottom.
      m_window->SetPosition(0, Height() - 10 - combo->GetAbsoluteRect().bottom);
      Frames(2);
    }
    const GLRect r = combo->GetAbsoluteRect();
    GLPoint p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const std::pair<int, int> cases[] = {{30, 0}, {30, 2}, {60, 0}, {60, 2}, {150, 2}, {400, 2}};
    for (const auto& [gap, framesBetween] : cases) {
      SCOPED_TRACE(std::string(nearTheBottom ? "near the bottom" : "below the box") + ", gap " +
                   std::to_string(gap) + ", frames between " + std::to_string(framesBetween));
      at += 10000;  // far from the last case's taps
      auto tap = [&](uint32_t pressed) {
        g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0,
                                           GLArrival{g_window_manager.GetEndedPasses(), pressed});
        g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &p, 0,
                                         GLArrival{g_window_manager.GetEndedPasses(), pressed + 40});
      };
      tap(at);
      Frames(framesBetween);  // the list comes up under the finger, or is still to come
      tap(at + 40 + gap);
      Frames(2);
      zvtest::AdvanceTestNow(g_anim_base_ms / 8 + 10);
      Frames(3);
      ZVComboWin* popup = combo->GetPopup();
      if (popup == nullptr) {
        ADD_FAILURE() << "the second tap closed the list";
        continue;
      }
      EXPECT_EQ(popup->IsBelow(), !nearTheBottom);
      EXPECT_FALSE(popup->GetScroll()->IsHighlightOn()) << "entry " << popup->GetScroll()->GetHighlightRow();
      EXPECT_EQ(combo->GetShownText(), u"Party");
      if (gap == 60 && framesBetween == 0)
        SaveScreenshot(nearTheBottom ? "dropdown_double_tap_above" : "dropdown_double_tap_below");
      // Closed with a tap outside, a second after.
      Click(2, nearTheBottom ? 2 : Height() - 2);
      for (int i = 0; i < 3; ++i) {
        zvtest::AdvanceTestNow(g_anim_base_ms);
        Frames(2);
      }
      ASSERT_EQ(combo->GetPopup(), nullptr);
    }
  }
  EXPECT_TRUE(Changes(307).empty());
}

// A box that comes over the open list covers it: a tap on the box's body
// where an entry lies presses and picks nothing, and its first OK answers
// it with the list still open (the list's tap-outside rule closed the list
// and kept the box). Once the box is gone, the list takes its taps again.
TEST_P(DropDownSizeTest, ABoxOverTheOpenListTakesItsOwnTaps) {
  Open(kDemoDropDown, 1);
  OpenPopup(0);
  ZVComboWin* popup = Combo(0)->GetPopup();
  ASSERT_NE(popup, nullptr);
  const GLRect list = popup->GetScroll()->GetAbsoluteRect();
  const int line = ZVComboScroll::RowHeightFor(g_font_size);
  const GLPoint reading{list.left + 30, list.top + line + line / 2};
  auto* box = new ZVMessageBox(Width(), Height(), 0, 0, u"Notice", u"The server says hello", ZVMessageBox::MODE_OK);
  Frames(3);
  Click(reading.x, reading.y);
  Frames(2);
  EXPECT_FALSE(popup->GetScroll()->IsHighlightOn());
  EXPECT_EQ(Combo(0)->GetShownText(), u"Party");
  ASSERT_TRUE(GLIsWindow(box));
  SaveScreenshot("dropdown_box_over_list");
  GLWindow* ok = nullptr;
  for (unsigned i = 0; i < box->GetChildCount(); ++i) {
    if (dynamic_cast<ZVButton*>(box->GetChild(i)) != nullptr) ok = box->GetChild(i);
  }
  ASSERT_NE(ok, nullptr);
  const GLRect okRect = ok->GetAbsoluteRect();
  Click((okRect.left + okRect.right) / 2, (okRect.top + okRect.bottom) / 2);
  Frames(3);
  EXPECT_FALSE(GLIsWindow(box));
  ASSERT_EQ(Combo(0)->GetPopup(), popup);
  SaveScreenshot("dropdown_list_after_box");
  Click(reading.x, reading.y);
  ASSERT_TRUE(WaitUntil([&] { return !Changes(307).empty(); }));
  EXPECT_EQ(Changes(307), std::vector<std::string>{"\x01"});
  EXPECT_EQ(Combo(0)->GetShownText(), u"Reading");
}

INSTANTIATE_TEST_SUITE_P(Sizes, DropDownSizeTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

// The combo box goes with the window while the receive thread keeps
// delivering: no update may reach either once they are gone (ASan).
TEST_F(DropDownServerTest, AWindowClosedWhileUpdatesArriveLeavesNothingBehind) {
  Open(kTwo, 2);
  std::atomic<bool> stop{false};
  std::thread pusher([&] {
    for (int i = 0; !stop.load(); ++i) {
      m_server->PushParameterChange(kTwoSid, std::string(1, static_cast<char>(i & 1)));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  Frames(3);
  m_window->Destroy();
  Frames(3);
  stop = true;
  pusher.join();
  ASSERT_GT(m_server->PushParameterChange(kTwoSid, "\x07"), 0);
  EXPECT_TRUE(WaitUntil([&] {
    UIDataPoint::Lock();
    const bool last = Point(0)->GetLength() == 1 && Point(0)->GetByte() == 7;
    UIDataPoint::Unlock();
    return last;
  }));
}

}  // namespace
