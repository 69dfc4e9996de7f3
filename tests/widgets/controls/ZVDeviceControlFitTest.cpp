// The device controls drawn from the generated function atlas at both screen
// sizes: the widest set-point texts fit between minus and plus, the shutter's
// and the seeker's pictures stay apart, the slider's grab zone stays on its
// track, a caption and the value or state text beside it share the row and
// keep a gap wider than a word space between them whichever is cut, and a
// screenshot of one window holding each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "base/VSystem.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/DeviceControlTestSupport.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/controls/ZVLabel.h"
#include "widgets/controls/ZVLabelInfo.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/controls/ZVSlider.h"
#include "widgets/controls/ZVStepFormat.h"
#include "widgets/controls/ZVStepper.h"
#include "widgets/controls/ZVThermo.h"
#include "widgets/controls/ZVTuner.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/skin/ZVFontText.h"

using zvtest::FloatBytes;
using zvtest::ServerChange;

namespace {


constexpr int kSpare = 2;

class DeviceControlFitTest : public zvtest::DeviceControlTest, public ::testing::WithParamInterface<zvtest::ScreenSize> {
 protected:
  DeviceControlFitTest() : DeviceControlTest(GetParam().width, GetParam().height, zvtest::SkinSource::kGenerated) {}
  void SetUp() override {
    // The generated data folder must not receive the probe atlas.
    zvtest::WidgetTest::SetUp();
    zvtest::SetTestNow(1000);
    g_fahrenheit = 0;
  }
  void TearDown() override {
    DeviceControlTest::TearDown();
    ZVThermo::ResetValueFontKeeper();
    ZVTuner::ResetValueFontKeeper();
    g_fahrenheit = 0;
  }
  int SlotWidth(int slot) { return g_func_rects[slot].Width(); }
  // The first and last columns of control i (from its left edge) holding
  // the value text's blue, -1 when none: the atlas's greys and the rows'
  // dark blue-greys have far less blue over red.
  std::pair<int, int> TextColumns(unsigned i) {
    const GLRect r = RectOf(i);
    int first = -1, last = -1;
    for (int x = r.left; x < r.right; ++x) {
      for (int y = r.top; y < r.bottom; ++y) {
        const zvtest::Rgba c = At(x, y);
        if (c.b - c.r > 50) {
          if (first < 0) first = x - r.left;
          last = x - r.left;
          break;
        }
      }
    }
    return {first, last};
  }
};

TEST_P(DeviceControlFitTest, TheWidestSetPointTextsFitBetweenMinusAndPlus) {
  Describe("<thermo iid='101' pid='100' sid='5'><name>A</name></thermo>"
           "<thermo iid='102' pid='100' sid='6'><name>B</name></thermo>"
           "<tuner iid='103' pid='100' sid='7' step='0.01' decs='2'>C</tuner>");
  StoreFloat(0, 40.0f);   // 104.0 F
  StoreFloat(1, -10.0f);  // -10.0 C
  StoreFloat(2, -99.99f);
  Open();
  g_fahrenheit = 1;
  Frame();
  ASSERT_EQ(As<ZVStepper>(0)->GetText(), "104.0\xB0" "F");
  g_fahrenheit = 0;
  const std::string expected[] = {"104.0\xB0" "F", "-10.0\xB0" "C", "-99.99"};
  for (unsigned i = 0; i < 3; ++i) {
    g_fahrenheit = i == 0 ? 1 : 0;
    Frame();
    ASSERT_EQ(As<ZVStepper>(i)->GetText(), expected[i]);
    const auto [first, last] = TextColumns(i);
    ASSERT_GE(first, 0) << expected[i];
    EXPECT_GE(first, SlotWidth(FUNC_MINUS_OFF) + kSpare) << expected[i];
    EXPECT_LE(last, g_thermo_width - g_control_inset - SlotWidth(FUNC_PLUS_OFF) - 1 - kSpare) << expected[i];
    if (i == 0) SaveScreenshot("set_point_fit_fahrenheit");
  }
  SaveScreenshot("set_point_fit");
}

TEST_P(DeviceControlFitTest, TheShutterAndSeekerPicturesStayApart) {
  ASSERT_TRUE(ZVFuncObj::LoadFuncAtlas());
  // Shutter: down from the left edge, the hand centred half the inset left,
  // up the inset inside the right edge.
  const int down = SlotWidth(FUNC_ARROW_DOWN_OFF);
  const int hand = SlotWidth(FUNC_HAND_OFF);
  const int up = SlotWidth(FUNC_ARROW_UP_OFF);
  const int handLeft = g_shutter_width / 2 - g_control_inset / 2 - hand / 2;
  EXPECT_GE(handLeft - down, kSpare);
  EXPECT_GE(g_shutter_width - g_control_inset - up - (handLeft + hand), kSpare);
  EXPECT_LE(g_func_rects[FUNC_HAND_OFF].Height(), g_shutter_height);
  // Seeker: the back picture mirrored at the left, forward at the right.
  const int seeker = SlotWidth(FUNC_SEEKER_OFF);
  EXPECT_GE(g_seeker_width - g_control_inset - 2 * seeker, kSpare);
  EXPECT_LE(g_func_rects[FUNC_SEEKER_OFF].Height(), g_thermo_height);
}

TEST_P(DeviceControlFitTest, TheGrabZoneStaysWithinTheTrack) {
  Open("<slider iid='101' pid='100' sid='5'>Dimmer</slider>");
  auto* slider = As<ZVSlider>(0);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GrabWidth(), 4 * SlotWidth(FUNC_SLIDER_CURSOR));
  for (float v : {0.0f, 0.5f, 1.0f}) {
    slider->SetValueQuiet(v);
    EXPECT_GE(slider->GrabLeft(), 0) << v;
    EXPECT_LE(slider->GrabLeft() + slider->GrabWidth(), g_slider_width) << v;
  }
  EXPECT_LE(g_func_rects[FUNC_SLIDER_CURSOR].Height(), g_slider_height);
}

TEST_P(DeviceControlFitTest, AWindowOfEveryControlAsAUserSeesIt) {
  Describe("<shutter iid='101' pid='100' sid='5'>Blinds</shutter>"
           "<thermo iid='102' pid='100' sid='6' step='0.5'><name>Heating</name></thermo>"
           "<slider iid='103' pid='100' sid='7'>Dimmer</slider>"
           "<tuner iid='104' pid='100' sid='8' step='1' decs='0'>Volume</tuner>"
           "<seeker iid='105' pid='100' sid1='9' sid2='10'>Track</seeker>"
           "<gfxinfo iid='106' pid='100' sid='11' color0='00C853' color1='FF1744'>Door</gfxinfo>"
           "<labelinfo iid='107' pid='100' sid='12' color0='00C853' color1='FFAB00' text0='Closed' "
           "text1='Open'>Window</labelinfo>"
           "<info iid='108' pid='100' sid='13'>Power</info>");
  Open();
  ServerChange(5, "\x02");
  ServerChange(6, FloatBytes(21.5f));
  ServerChange(7, FloatBytes(0.6f));
  ServerChange(8, FloatBytes(12.0f));
  ServerChange(11, "\x01");
  ServerChange(12, "\x01");
  ServerChange(13, "1.2 kW");
  Frames(2);
  // The forward half held.
  const GLRect seeker = RectOf(4);
  Press(seeker.right - 12, (seeker.top + seeker.bottom) / 2);
  Frame();
  SaveScreenshot("device_controls");
  Release(seeker.right - 12, (seeker.top + seeker.bottom) / 2);
}

// A caption and the value (info) or state text (labelinfo, text0) beside it.
struct ShareCase {
  bool state;
  const char* caption;
  const char* text;
  bool whole;  // the text shows whole; else it is cut with dots
};

const char kLongValue[] = "North wall sensor 4: 21.5 degrees, calibrated in March, battery at 87 percent ok";

// pred holds for a pixel of column x in rect (main-window pixels) of frame.
template <class Pred>
bool ColumnHolds(const zvtest::Image& frame, const GLRect& rect, int x, Pred pred) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    if (pred(x, frame.height - 1 - y)) return true;
  }
  return false;
}

// The first and last columns of rect where pred holds for a pixel of frame;
// {-1, -1} when none.
template <class Pred>
std::pair<int, int> ColumnsWhere(const zvtest::Image& frame, const GLRect& rect, Pred pred) {
  int first = -1, last = -1;
  for (int x = rect.left; x < rect.right; ++x) {
    if (!ColumnHolds(frame, rect, x, pred)) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

// The most columns in a run where pred holds for no pixel of rect, between
// columns.first and columns.second: a text's widest word space in ink.
template <class Pred>
int WidestBlank(const zvtest::Image& frame, const GLRect& rect, std::pair<int, int> columns, Pred pred) {
  int widest = 0, run = 0;
  for (int x = columns.first; x <= columns.second; ++x) {
    run = ColumnHolds(frame, rect, x, pred) ? 0 : run + 1;
    widest = std::max(widest, run);
  }
  return widest;
}

// shown is text, or a start of it (at least minimum units) and dots.
void ExpectWholeOrCut(const std::u16string& shown, const std::u16string& text, size_t minimum) {
  if (shown == text) return;
  ASSERT_GE(shown.size(), minimum + 3)
      << "only \"" << VSystem::WideToUtf8(shown) << "\" of \"" << VSystem::WideToUtf8(text) << "\"";
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  EXPECT_EQ(text.substr(0, shown.size() - 3), shown.substr(0, shown.size() - 3));
}

class CaptionShareTest : public DeviceControlFitTest {
 protected:
  void OpenCases(const std::vector<ShareCase>& cases) {
    std::string widgets;
    for (size_t i = 0; i < cases.size(); ++i) {
      const ShareCase& c = cases[i];
      const std::string ids =
          "iid='" + std::to_string(101 + i) + "' pid='100' sid='" + std::to_string(Sid(i)) + "'";
      widgets += c.state ? "<labelinfo " + ids + " color0='FFAB00' color1='00C853' text0='" + c.text +
                               "' text1='Open'>" + c.caption + "</labelinfo>"
                         : "<info " + ids + ">" + c.caption + "</info>";
    }
    Describe(widgets);
    m_window = OpenWindow(m_record, g_window_width, g_window_height);
    Frames(3);
  }
  static int Sid(size_t i) { return 5 + static_cast<int>(i); }
  // The rows' font, as their captions and texts are drawn in.
  GLText& Font() {
    if (!m_fontSet) m_fontSet = m_font.SetFont(VSystem::DataFolder() + g_font_file, g_font_size);
    EXPECT_TRUE(m_fontSet);
    return m_font;
  }
  // The pixels kept between a caption and a text beside it: a word space and
  // the layout's inset of a control's content.
  int TextGap() { return Font().GetPixelWidth(u" ") + g_control_inset; }
  std::u16string ShownText(unsigned i, bool state) {
    return state ? As<ZVLabelInfo>(i)->GetShownText(0) : As<ZVLabel>(i)->GetShownText();
  }
  // Every row as drawn now, and its captions alone (the controls hidden).
  std::pair<zvtest::Image, zvtest::Image> ReadRows(unsigned rows) {
    const zvtest::Image shown = ReadFrame();
    for (unsigned i = 0; i < rows; ++i) Control(m_window, i)->SetVisible(false);
    Frame();
    const zvtest::Image captions = ReadFrame();
    for (unsigned i = 0; i < rows; ++i) Control(m_window, i)->SetVisible(true);
    Frame();
    return {shown, captions};
  }
  // Row i shows its caption and text apart, by the gap and by more than any
  // word space of either in ink, the text ending 6 pixels inside the row's
  // right edge; where the caption is cut it gives way no further than the
  // text needs. gap, when given, receives the columns between them.
  void ExpectApart(unsigned i, const zvtest::Image& shown, const zvtest::Image& captions, int* gap = nullptr) {
    ZVWElement* row = Row(m_window, i);
    const GLRect r = ScreenRectOf(row);
    // Ink is any pixel a user can tell from what lies under it: the caption's
    // (its dots' faint edges too) from the plain shade left of it, the text's
    // from the row without its control.
    const zvtest::Rgba shade = captions.At(r.left + 4, captions.height - 1 - (r.top + r.bottom) / 2);
    const auto captionInk = [&](int x, int y) { return !zvtest::Near(captions.At(x, y), shade, 8); };
    const auto textInk = [&](int x, int y) { return !zvtest::Near(shown.At(x, y), captions.At(x, y), 8); };
    const auto caption = ColumnsWhere(captions, r, captionInk);
    const auto text = ColumnsWhere(shown, r, textInk);
    ASSERT_GE(caption.first, 0) << "row " << i << ": no caption";
    ASSERT_GE(text.first, 0) << "row " << i << ": no text";
    // Columns without ink between the caption's last and the text's first.
    const int apart = text.first - caption.second - 1;
    if (gap != nullptr) *gap = apart;
    EXPECT_GE(apart, TextGap())
        << "row " << i << ": the caption ends at " << caption.second << ", the text starts at " << text.first;
    // Else caption and text read as one phrase.
    const int words = std::max(WidestBlank(captions, r, caption, captionInk), WidestBlank(shown, r, text, textInk));
    EXPECT_GT(apart, words) << "row " << i << ": a word space of its caption or text is as wide";
    EXPECT_EQ(RectOf(i).right, r.right) << "row " << i;
    EXPECT_NEAR(text.second, r.right - 7, 2) << "row " << i;
    if (row->GetShownCaption() == ZVFontText(row->GetRecord()->m_title)) return;
    EXPECT_LE(apart, TextGap() + 2 * g_font_size)
        << "row " << i << ": the caption gave way more than its text needs";
  }

 private:
  GLText m_font;
  bool m_fontSet = false;
};

TEST_P(CaptionShareTest, ACaptionGivesWayFirstSoThatAShortValueShowsWhole) {
  const std::vector<ShareCase> cases{
      {false, "Ground floor hallway temperature", "21.5", true},
      {false, "Outside temperature north, \xC2\xB0" "C", "-12.5", true},
      {true, "Window", "Window closed", true},
      {false, "Hours", "1234 h", true},
      {false, "Outside temperature, \xC2\xB0" "C", kLongValue, false},
      {true, "Outside temperature, \xC2\xB0" "C", kLongValue, false},
  };
  OpenCases(cases);
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].state) ServerChange(Sid(i), cases[i].text);
  }
  // One frame: the caption is fitted to a new value in the frame that shows it.
  Frame();
  SaveScreenshot("caption_beside_value");
  const auto [shown, captions] = ReadRows(static_cast<unsigned>(cases.size()));
  for (unsigned i = 0; i < cases.size(); ++i) {
    const ShareCase& c = cases[i];
    const std::u16string text = VSystem::Utf8ToWide(std::string(c.text));
    if (c.whole) {
      EXPECT_EQ(ShownText(i, c.state), text) << "row " << i;
    } else {
      // An 80-character text takes its share and leaves the caption its own.
      ExpectWholeOrCut(ShownText(i, c.state), text, 8);
      EXPECT_NE(ShownText(i, c.state), text) << "row " << i;
    }
    ZVWElement* row = Row(m_window, i);
    ExpectWholeOrCut(row->GetShownCaption(), ZVFontText(row->GetRecord()->m_title), 8);
    ExpectApart(i, shown, captions);
  }
  // Short captions and values both show whole.
  EXPECT_EQ(Row(m_window, 2)->GetShownCaption(), u"Window");
  EXPECT_EQ(Row(m_window, 3)->GetShownCaption(), u"Hours");
}

// A short caption beside a long value or state text: the text is what is
// cut, and its first word must not read as the caption's next one.
TEST_P(CaptionShareTest, AShortCaptionKeepsTheGapBeforeALongTextCutBesideIt) {
  const char kWide[] = "Wide WWWW values that never fit beside it";
  OpenCases({{false, "Short", kWide, false}, {true, "Short", kWide, false}});
  ServerChange(Sid(0), kWide);
  Frame();
  SaveScreenshot("short_caption_beside_cut_text");
  const auto [shown, captions] = ReadRows(2);
  for (unsigned i = 0; i < 2; ++i) {
    const std::u16string text = VSystem::Utf8ToWide(std::string(kWide));
    ExpectWholeOrCut(ShownText(i, i == 1), text, 8);
    EXPECT_NE(ShownText(i, i == 1), text) << "row " << i;
    EXPECT_EQ(Row(m_window, i)->GetShownCaption(), u"Short") << "row " << i;
    ExpectApart(i, shown, captions);
  }
}

// How close the cut text comes to the other depends on where the cut falls:
// only a value of the right width leaves the cut one no more room than its
// start, its dots and the gap take. The cut never ends on a space, so its
// possible ends lie at most a space and a letter apart; values one pixel
// apart in width over as many pixels bring the cut that close once, whether
// a caption is cut beside its value (row 0) or a value beside its caption
// (row 1). At the closest cut the two stand no further apart than the gap
// and the blank sides of the dots and the dash, a pixel each.
TEST_P(CaptionShareTest, ACutCaptionOrValueComesNoCloserThanTheGapAtValuesOfEveryWidth) {
  struct Cut {
    const char* caption;
    int units;  // of the value, whose first kSteps step from "." to "-"
  };
  const Cut cuts[] = {{"Outside temperature at the north wall, \xC2\xB0" "C", 20}, {"Short", 120}};
  constexpr int kSteps = 20;
  OpenCases({{false, cuts[0].caption, "", true}, {false, cuts[1].caption, "", true}});
  // A "-" is one pixel wider than a "." at both sizes.
  ASSERT_EQ(Font().GetPixelWidth(u"-") - Font().GetPixelWidth(u"."), 1);
  const std::u16string title = ZVFontText(Row(m_window, 0)->GetRecord()->m_title);
  int widest = Font().GetPixelWidth(u"-");
  for (char16_t unit : title) widest = std::max(widest, Font().GetPixelWidth(std::u16string(1, unit)));
  ASSERT_GE(kSteps + 1, Font().GetPixelWidth(u" ") + widest);
  const auto valueOf = [&](unsigned i, int dashes) {
    return std::string(dashes, '-') + std::string(cuts[i].units - dashes, '.');
  };
  int closest[2] = {0, 0}, closestGap[2] = {INT_MAX, INT_MAX};
  for (int dashes = 0; dashes <= kSteps; ++dashes) {
    SCOPED_TRACE(dashes);
    for (unsigned i = 0; i < 2; ++i) ServerChange(Sid(i), valueOf(i, dashes));
    Frame();
    ASSERT_NE(Row(m_window, 0)->GetShownCaption(), title);
    ASSERT_EQ(As<ZVLabel>(0)->GetShownText(), VSystem::Utf8ToWide(valueOf(0, dashes)));
    ASSERT_EQ(Row(m_window, 1)->GetShownCaption(), u"Short");
    ASSERT_NE(As<ZVLabel>(1)->GetShownText(), VSystem::Utf8ToWide(valueOf(1, dashes)));
    const auto [shown, captions] = ReadRows(2);
    for (unsigned i = 0; i < 2; ++i) {
      int gap = INT_MAX;
      ExpectApart(i, shown, captions, &gap);
      if (gap >= closestGap[i]) continue;
      closest[i] = dashes;
      closestGap[i] = gap;
    }
  }
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_LE(closestGap[i], TextGap() + 2) << "row " << i << ": the cut never came as close as the gap";
  }
  ServerChange(Sid(0), valueOf(0, closest[0]));
  ServerChange(Sid(1), valueOf(1, closest[1]));
  Frame();
  SaveScreenshot("cut_closest_to_other_text");
}

TEST_P(CaptionShareTest, TheCaptionIsFittedAgainWhenTheValueChanges) {
  OpenCases({{false, "Outside temperature, \xC2\xB0" "C", "", true}});
  const std::u16string title = ZVFontText(Row(m_window, 0)->GetRecord()->m_title);
  EXPECT_EQ(Row(m_window, 0)->GetShownCaption(), title);
  ServerChange(5, kLongValue);
  Frame();
  EXPECT_NE(Row(m_window, 0)->GetShownCaption(), title);
  ServerChange(5, "-3.5");
  Frame();
  EXPECT_EQ(As<ZVLabel>(0)->GetShownText(), u"-3.5");
  EXPECT_EQ(Row(m_window, 0)->GetShownCaption(), title);
  const auto [shown, captions] = ReadRows(1);
  ExpectApart(0, shown, captions);
  ServerChange(5, std::string(1, '\0'));
  Frame();
  EXPECT_EQ(As<ZVLabel>(0)->GetShownText(), u"");
  EXPECT_EQ(Row(m_window, 0)->GetShownCaption(), title);
}

// The receive thread may store a value at any moment of a frame: one that
// comes after the row has fitted and drawn its caption waits for the next
// frame, so that the label never draws a text the caption was not fitted to.
TEST_P(CaptionShareTest, AValueStoredAfterTheCaptionWasDrawnWaitsForTheNextFrame) {
  OpenCases({{false, "Ground floor hallway temperature", "", true}});
  ServerChange(5, "21.5");
  Frame();
  const std::u16string caption = Row(m_window, 0)->GetShownCaption();
  // The row's paint callback runs after its caption is drawn, before its label.
  bool due = true;
  Row(m_window, 0)->SetOnPaint([](GLWindow*, GLCamera*, int, void* user) {
    auto* due = static_cast<bool*>(user);
    if (!*due) return;
    *due = false;
    ServerChange(5, kLongValue);
  }, &due);
  Frame();
  ASSERT_FALSE(due);
  EXPECT_EQ(Row(m_window, 0)->GetShownCaption(), caption);
  EXPECT_EQ(As<ZVLabel>(0)->GetShownText(), u"21.5");
  Frame();
  EXPECT_NE(As<ZVLabel>(0)->GetShownText(), u"21.5");
  const auto [shown, captions] = ReadRows(1);
  ExpectApart(0, shown, captions);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptionShareTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

INSTANTIATE_TEST_SUITE_P(Sizes, DeviceControlFitTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

}  // namespace
