// The state lamp, the state label and the value label in list rows: the
// lamp's tint by value, the texts taken from parameters and values whatever
// their sizes, where the texts end, and updates from another thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/VSystem.h"
#include "tests/widgets/DeviceControlTestSupport.h"
#include "widgets/controls/ZVGfxInfo.h"
#include "widgets/controls/ZVLabel.h"
#include "widgets/controls/ZVLabelInfo.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/skin/ZVLayout.h"

using zvtest::ServerChange;

namespace {

constexpr int kSid = 5;

zvtest::Rgba Tinted(int slot, int r, int g, int b) {
  const zvtest::Rgba c = zvtest::FuncProbeColor(slot);
  return {uint8_t(c.r * r / 255), uint8_t(c.g * g / 255), uint8_t(c.b * b / 255), 255};
}

std::string Units(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

class InfoTest : public zvtest::DeviceControlTest {
 protected:
  explicit InfoTest(int width = 320, int height = 480) : DeviceControlTest(width, height) {}
  zvtest::Rgba LampColour() { return At(PictureCentre(Control(m_window, 0)).x, PictureCentre(Control(m_window, 0)).y); }
  // Columns of control i holding anything but its background (its top-left
  // pixel), counted from its left edge; -1 when none.
  int LastInkColumn(unsigned i) {
    const GLRect r = RectOf(i);
    const zvtest::Rgba background = At(r.left, r.top);
    int last = -1;
    for (int x = r.left; x < r.right; ++x) {
      for (int y = r.top; y < r.bottom; ++y) {
        if (!zvtest::Near(At(x, y), background, 8)) {
          last = x - r.left;
          break;
        }
      }
    }
    return last;
  }
  // The column of control i, from its left edge, 6 pixels inside its right
  // edge: where a right-aligned text's ink ends.
  int TextEndColumn(unsigned i) {
    const GLRect r = RectOf(i);
    return r.right - r.left - 7;
  }
};

TEST_F(InfoTest, TheLampTintsItsPictureByValueUnderModulate) {
  Open("<gfxinfo iid='101' pid='100' sid='5' color0='FF0000' color1='00FF00'>Door</gfxinfo>");
  EXPECT_TRUE(zvtest::Near(LampColour(), Tinted(FUNC_GFXINFO_OFF, 255, 0, 0), 3));
  for (uint8_t value : {1, 200}) {
    ServerChange(kSid, std::string(1, static_cast<char>(value)));
    Frame();
    EXPECT_TRUE(zvtest::Near(LampColour(), Tinted(FUNC_GFXINFO_ON, 0, 255, 0), 3)) << int(value);
  }
  ServerChange(kSid, std::string(1, '\0'));
  Frame();
  EXPECT_TRUE(zvtest::Near(LampColour(), Tinted(FUNC_GFXINFO_OFF, 255, 0, 0), 3));
}

TEST_F(InfoTest, ALampWithFewerThanEightParameterBytesIsUntinted) {
  Describe("<gfxinfo iid='101' pid='100' sid='5' color0='FF0000' color1='00FF00'>Door</gfxinfo>");
  zvtest::ReplaceParams(Binding(0), std::string("\x00\x00\xFF\x00", 4));
  Open();
  EXPECT_TRUE(zvtest::Near(LampColour(), zvtest::FuncProbeColor(FUNC_GFXINFO_OFF), 3));
}

TEST_F(InfoTest, TheStateLabelShowsItsTextInItsColourEndingSixPixelsBeforeTheEdge) {
  Open("<labelinfo iid='101' pid='100' sid='5' color0='FF0000' color1='00FF00' text0='Closed' "
       "text1='Open'>Window</labelinfo>"
       "<labelinfo iid='102' pid='100' sid='6' color0='FF0000' color1='00FF00' text0='Closed'>Gate</labelinfo>");
  auto* label = As<ZVLabelInfo>(0);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(0), u"Closed");
  EXPECT_EQ(label->GetText(1), u"Open");
  // Right-aligned: the ink ends within a pixel or two of 6 pixels from the edge.
  EXPECT_NEAR(LastInkColumn(0), TextEndColumn(0), 2);
  ServerChange(kSid, "\x01");
  ServerChange(6, "\x01");
  Frame();
  EXPECT_NEAR(LastInkColumn(0), TextEndColumn(0), 2);
  // No text1: nothing is drawn while the value is set.
  EXPECT_EQ(As<ZVLabelInfo>(1)->GetText(1), u"");
  EXPECT_EQ(LastInkColumn(1), -1);
  ServerChange(6, std::string(1, '\0'));
  Frame();
  EXPECT_GT(LastInkColumn(1), 0);
  SaveScreenshot("labels_probe");
}

struct ParamsCase {
  std::string params;  // after the two colour words
  std::u16string text0, text1;
};

TEST_F(InfoTest, TheStateLabelCopiesItsTextsWithinTheParameters) {
  const std::string colours("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8);
  const std::vector<ParamsCase> cases{
      {Units(u"Ab") + std::string(2, '\0') + Units(u"Cd") + std::string(2, '\0'), u"Ab", u"Cd"},
      {Units(u"Ab") + std::string(2, '\0'), u"Ab", u""},
      {Units(u"Abc").substr(0, 5), u"Ab", u""},  // cut inside text0, an odd byte left
      {Units(u"Ab") + std::string(2, '\0') + Units(u"C"), u"Ab", u"C"},  // text1 without its 0
      {"", u"", u""},
  };
  for (const ParamsCase& c : cases) {
    Describe("<labelinfo iid='101' pid='100' sid='5' text0='x' text1='y'>Window</labelinfo>");
    zvtest::ReplaceParams(Binding(0), colours + c.params);
    Open();
    auto* label = As<ZVLabelInfo>(0);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(0), c.text0) << c.params.size();
    EXPECT_EQ(label->GetText(1), c.text1) << c.params.size();
    m_window->Destroy();
    Frame();
  }
  // Fewer than the colour words: no texts.
  Describe("<labelinfo iid='101' pid='100' sid='5' text0='x' text1='y'>Window</labelinfo>");
  zvtest::ReplaceParams(Binding(0), colours.substr(0, 6));
  Open();
  EXPECT_EQ(As<ZVLabelInfo>(0)->GetText(0), u"");
}

TEST_F(InfoTest, TheValueLabelShowsTheBytesToTheFirstZeroOrTheEnd) {
  Open("<info iid='101' pid='100' sid='5'>Hours</info>");
  auto* label = As<ZVLabel>(0);
  ASSERT_NE(label, nullptr);
  // Never given a value: nothing.
  EXPECT_EQ(label->GetText(), u"");
  EXPECT_EQ(LastInkColumn(0), -1);
  ServerChange(kSid, "abcde");
  Frame();
  EXPECT_EQ(label->GetText(), u"abcde");
  EXPECT_NEAR(LastInkColumn(0), TextEndColumn(0), 2);
  ServerChange(kSid, std::string("ab\0cd", 5));
  Frame();
  EXPECT_EQ(label->GetText(), u"ab");
  ServerChange(kSid, std::string(1, '\0'));
  Frame();
  EXPECT_EQ(label->GetText(), u"");
  EXPECT_EQ(LastInkColumn(0), -1);
  // The euro sign takes the fonts' slot 0x80.
  ServerChange(kSid, "\xE2\x82\xAC" "5");
  Frame();
  EXPECT_EQ(label->GetText(), u"\x80" "5");
  // Invalid UTF-8: a stand-in for the bad byte, and the rest shows.
  ServerChange(kSid, "a\xFF");
  Frame();
  EXPECT_EQ(label->GetText(), u"a?");
  EXPECT_NEAR(LastInkColumn(0), TextEndColumn(0), 2);
  // A huge value is cut.
  ServerChange(kSid, std::string(1 << 20, 'w'));
  Frame();
  EXPECT_EQ(label->GetText().size(), ZVLabel::MAX_UNITS);
}

TEST_F(InfoTest, AValueStoredBeforeCreationIsPlacedWhenTheLabelIsCreated) {
  Describe("<info iid='101' pid='100' sid='5'>Hours</info>");
  UIDataPoint::Lock();
  Point(0)->StoreValue("1234 h", 6);
  UIDataPoint::Unlock();
  Open();
  EXPECT_EQ(As<ZVLabel>(0)->GetText(), u"1234 h");
  EXPECT_NEAR(LastInkColumn(0), TextEndColumn(0), 2);
}

TEST_F(InfoTest, UpdatesOnAnotherThreadOnlyStoreTheText) {
  Open("<info iid='101' pid='100' sid='5'>Hours</info>");
  // The font cache asserts (Debug) that it is called on one thread only.
  std::thread receiver([] {
    for (int i = 0; i < 200; ++i) ServerChange(kSid, "value " + std::to_string(i));
  });
  for (int i = 0; i < 20; ++i) Frame();
  receiver.join();
  Frame();
  EXPECT_EQ(As<ZVLabel>(0)->GetText(), u"value 199");
  EXPECT_NEAR(LastInkColumn(0), TextEndColumn(0), 2);
}

// A value too wide for its share of the row: cut with dots where it would
// reach the caption as drawn beside it, still ending 6 pixels before the edge.

class InfoSizeTest : public InfoTest, public ::testing::WithParamInterface<zvtest::ScreenSize> {
 protected:
  InfoSizeTest() : InfoTest(GetParam().width, GetParam().height) {}
  // The last column of the row holding anything but the row's background,
  // across the control's height, in frame; -1 when none.
  int LastRowInkColumn(const zvtest::Image& frame) {
    const GLRect row = ScreenRectOf(Control(m_window, 0)->GetParent());
    const GLRect control = RectOf(0);
    const zvtest::Rgba background = At(control.left, control.top);
    int last = -1;
    for (int x = row.left; x < row.right; ++x) {
      for (int y = control.top; y < control.bottom; ++y) {
        if (!zvtest::Near(frame.At(x, Height() - 1 - y), background, 8)) {
          last = x;
          break;
        }
      }
    }
    return last;
  }
  // The row as drawn now without its control: its caption as cut beside the text.
  zvtest::Image CaptionAlone() {
    Control(m_window, 0)->SetVisible(false);
    Frame();
    const zvtest::Image frame = ReadFrame();
    Control(m_window, 0)->SetVisible(true);
    Frame();
    return frame;
  }
  // The first column where the two frames differ across the control's height; -1 when none.
  int FirstChangedColumn(const zvtest::Image& before, const zvtest::Image& after) {
    const GLRect control = RectOf(0);
    for (int x = 0; x < Width(); ++x) {
      for (int y = control.top; y < control.bottom; ++y) {
        if (!zvtest::Near(before.At(x, Height() - 1 - y), after.At(x, Height() - 1 - y), 8)) return x;
      }
    }
    return -1;
  }
};

const char kLongValue[] = "North wall sensor 4: 21.5 degrees, calibrated in March, battery at 87 percent ok";
const char kCaption[] = "Outside temperature, \xC2\xB0" "C";

// shown is a start of kLongValue followed by dots.
void ExpectCutWithDots(const std::u16string& shown) {
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  const std::u16string start = shown.substr(0, shown.size() - 3);
  EXPECT_EQ(VSystem::Utf8ToWide(std::string(kLongValue)).substr(0, start.size()), start);
}

TEST_P(InfoSizeTest, ALongValueCutsWithDotsWhereItWouldReachItsCaption) {
  ASSERT_EQ(std::string(kLongValue).size(), 80u);
  Open(std::string("<info iid='101' pid='100' sid='5'>") + kCaption + "</info>");
  ServerChange(kSid, kLongValue);
  Frame();
  auto* label = As<ZVLabel>(0);
  ASSERT_NE(label, nullptr);
  ExpectCutWithDots(label->GetShownText());
  const zvtest::Image withValue = ReadFrame();
  const zvtest::Image captionOnly = CaptionAlone();
  const int captionEnd = LastRowInkColumn(captionOnly);
  ASSERT_GT(captionEnd, 0);
  const int valueStart = FirstChangedColumn(captionOnly, withValue);
  EXPECT_GT(valueStart, captionEnd + g_control_inset) << "the value starts at column " << valueStart << ", the caption ends at "
                                        << captionEnd;
  EXPECT_NEAR(LastInkColumn(0), TextEndColumn(0), 2);
  SaveScreenshot("info_long_value");
  // A short value is shown whole.
  ServerChange(kSid, "-3.5");
  Frame();
  EXPECT_EQ(label->GetShownText(), u"-3.5");
  EXPECT_NEAR(LastInkColumn(0), TextEndColumn(0), 2);
}

TEST_P(InfoSizeTest, ALongStateTextCutsWithDotsWhereItWouldReachItsCaption) {
  Open(std::string("<labelinfo iid='101' pid='100' sid='5' color0='FFFFFF' text0='") + kLongValue + "'>" + kCaption +
       "</labelinfo>");
  auto* label = As<ZVLabelInfo>(0);
  ASSERT_NE(label, nullptr);
  ExpectCutWithDots(label->GetShownText(0));
  const zvtest::Image withText = ReadFrame();
  SaveScreenshot("labelinfo_long_text");
  const zvtest::Image captionOnly = CaptionAlone();
  const int captionEnd = LastRowInkColumn(captionOnly);
  ASSERT_GT(captionEnd, 0);
  const int textStart = FirstChangedColumn(captionOnly, withText);
  EXPECT_GT(textStart, captionEnd + g_control_inset) << "the text starts at column " << textStart << ", the caption ends at "
                                       << captionEnd;
}

INSTANTIATE_TEST_SUITE_P(Sizes, InfoSizeTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

}  // namespace
