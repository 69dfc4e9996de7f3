// The shutter and the seeker in list rows on the probe function atlas: which
// third or half a press chooses at both screen sizes, which picture each
// state lights, and what each click sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/widgets/DeviceControlTestSupport.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/controls/ZVSeeker.h"
#include "widgets/controls/ZVShutter.h"

using zvtest::ServerChange;

namespace {

// Opens a shutter or a seeker in a list row, presses it at chosen pixels, and checks the atlas
// slots then drawn and the bytes logged for its points. The shutter keeps a state byte (1 down, 2
// hand, 3 up) that clicks and server values both set, and its picture stays lit. The seeker keeps
// no such state: a half is lit only while it is pressed, and each click sends again. Positions are
// measured on the open row, so the window is opened before anything is pressed.
constexpr int kSid = 5;
const std::string kShutter = "<shutter iid='101' pid='100' sid='5'>Blinds</shutter>";

class ShutterTest : public zvtest::DeviceControlTest {
 protected:
  ShutterTest() = default;
  // Lets BigShutterTest ask for another screen size; the shutter is 126 pixels wide on the default
  // screen and 163 on the 480 x 800 one.
  ShutterTest(int width, int height) : DeviceControlTest(width, height) {}
  // The slots shown at the centres of the down, hand and up pictures.
  std::vector<int> Shown() {
    const GLRect r = RectOf(0);
    const int y = (r.top + r.bottom) / 2;
    const int half = zvtest::kProbeW / 2;
    // The right edge of the control holds an inset without a picture, so the hand is centred in
    // the width that remains, half an inset left of the true middle.
    const int hand = (r.left + r.right) / 2 - g_control_inset / 2;
    return {SlotAt({r.left + half, y}), SlotAt({hand, y}), SlotAt({r.right - g_control_inset - half, y})};
  }
  // What a click at px sends, on a fresh point each time.
  std::string SentAt(int px) {
    Open(kShutter);
    zvtest::ChangeLog& log = Watch(0);
    log.values.clear();
    Tap(Inside(0u, px));
    // Falls back to an empty string when nothing was sent, so a dead click fails the comparison
    // instead of reading past an empty log. The value is copied before the window goes.
    const std::string sent = log.values.empty() ? "" : log.values[0];
    m_window->Destroy();
    Frame();
    return sent;
  }
};

class BigShutterTest : public ShutterTest {
 protected:
  BigShutterTest() : ShutterTest(480, 800) {}
};

TEST_F(ShutterTest, AThirdOfTheWidthChoosesTheCommand) {
  ASSERT_EQ(g_shutter_width, 126);
  // A third is 126 / 3 = 42 pixels. 41 is the last pixel of down, 42 to 84 belong to the hand, and
  // 85 is the first of up, so the upper border itself (2 * 42) still counts as the middle.
  const int px[] = {41, 42, 84, 85};
  const char* sent[] = {"\x01", "\x02", "\x02", "\x03"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(SentAt(px[i]), sent[i]) << px[i];
}

TEST_F(BigShutterTest, AThirdOfTheWidthChoosesTheCommand) {
  ASSERT_EQ(g_shutter_width, 163);
  // 163 / 3 is cut to 54, so the hand covers 54 to 108 and the pixel lost to rounding falls to the
  // right part, 109 to 162.
  const int px[] = {53, 54, 108, 109};
  const char* sent[] = {"\x01", "\x02", "\x02", "\x03"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(SentAt(px[i]), sent[i]) << px[i];
}

TEST_F(ShutterTest, EveryStateLightsItsPictureAndOthersNone) {
  Open(kShutter);
  struct Case {
    uint8_t state;
    std::vector<int> shown;
  };
  // States 4 and 200 stand for bytes outside 1 to 3: they light nothing and must also put out the
  // picture lit by the case before. 200 does not fit a signed char, so it checks that the byte is
  // not misread as negative.
  const std::vector<Case> cases{
      {0, {FUNC_ARROW_DOWN_OFF, FUNC_HAND_OFF, FUNC_ARROW_UP_OFF}},
      {1, {FUNC_ARROW_DOWN_ON, FUNC_HAND_OFF, FUNC_ARROW_UP_OFF}},
      {2, {FUNC_ARROW_DOWN_OFF, FUNC_HAND_ON, FUNC_ARROW_UP_OFF}},
      {3, {FUNC_ARROW_DOWN_OFF, FUNC_HAND_OFF, FUNC_ARROW_UP_ON}},
      {4, {FUNC_ARROW_DOWN_OFF, FUNC_HAND_OFF, FUNC_ARROW_UP_OFF}},
      {200, {FUNC_ARROW_DOWN_OFF, FUNC_HAND_OFF, FUNC_ARROW_UP_OFF}},
  };
  for (const Case& c : cases) {
    ServerChange(kSid, std::string(1, static_cast<char>(c.state)));
    Frame();
    // The cast makes a failure print the state as a number, not as a character.
    EXPECT_EQ(Shown(), c.shown) << int(c.state);
  }
  SaveScreenshot("shutter_probe");
}

TEST_F(ShutterTest, AClickLightsItsPictureAndAnEqualValueIsSentOnce) {
  Open(kShutter);
  zvtest::ChangeLog& log = Watch(0);
  const GLPoint middle = Inside(0u, g_shutter_width / 2);
  Tap(middle);
  EXPECT_EQ(Shown()[1], FUNC_HAND_ON);
  // The control already holds 2, so this second tap adds nothing to the log.
  Tap(middle);
  EXPECT_EQ(log.values, (std::vector<std::string>{"\x02"}));
  // The server's 3 replaces the clicked 2, so the next click on the hand is a change again and is
  // sent.
  ServerChange(kSid, "\x03");
  Frame();
  EXPECT_EQ(Shown()[2], FUNC_ARROW_UP_ON);
  // The pointer family clicks as well.
  PointerClick(middle.x, middle.y);
  Frame();
  EXPECT_EQ(log.values, (std::vector<std::string>{"\x02", "\x02"}));
  EXPECT_EQ(Shown()[1], FUNC_HAND_ON);
  // The lit picture stays until the server says otherwise.
  Frames(3);
  EXPECT_EQ(As<ZVShutter>(0)->GetState(), 2);
}

TEST_F(ShutterTest, APressThatScrollsTheListSendsNothing) {
  std::string widgets = kShutter;
  // Twelve more rows, with iids 102 to 113 and sids 20 to 31, make the list long enough to scroll.
  for (int i = 0; i < 12; ++i) {
    widgets += "<switch iid='" + std::to_string(102 + i) + "' pid='100' sid='" + std::to_string(20 + i) +
               "'>S</switch>";
  }
  Open(widgets);
  zvtest::ChangeLog& log = Watch(0);
  // Pixel 10 lies in the down third, so a release taken as a click would send 1 and leave the
  // state at 1 instead of 0.
  const GLPoint p = Inside(0u, 10);
  Press(p.x, p.y);
  Move(p.x, p.y + 30);
  Frame();
  Move(p.x, p.y + 31);
  Frame();
  Release(p.x, p.y + 31);
  Frame();
  EXPECT_TRUE(log.values.empty());
  EXPECT_EQ(As<ZVShutter>(0)->GetState(), 0);
}

class SeekerTest : public zvtest::DeviceControlTest {
 protected:
  GLPoint Back() { return Inside(0u, 10); }
  GLPoint Forward() { return Inside(0u, g_seeker_width - 10); }
  int ShownAt(int px) {
    const GLPoint p = Inside(0u, px);
    return SlotAt(p);
  }
};

TEST_F(SeekerTest, EachClickSendsTheByteOneToTheHalfsPoint) {
  Open("<seeker iid='101' pid='100' sid1='5' sid2='6'>Track</seeker>");
  // The second argument picks the point: 0 is sid1, the back half, and 1 is sid2, the forward
  // half.
  zvtest::ChangeLog& back = Watch(0, 0);
  zvtest::ChangeLog& forward = Watch(0, 1);
  EXPECT_EQ(ShownAt(zvtest::kProbeW / 2), FUNC_SEEKER_OFF);
  EXPECT_EQ(ShownAt(g_seeker_width - g_control_inset - zvtest::kProbeW / 2), FUNC_SEEKER_OFF);
  Press(Forward().x, Forward().y);
  Frame();
  EXPECT_EQ(ShownAt(g_seeker_width - g_control_inset - zvtest::kProbeW / 2), FUNC_SEEKER_ON);
  EXPECT_EQ(ShownAt(zvtest::kProbeW / 2), FUNC_SEEKER_OFF);
  Release(Forward().x, Forward().y);
  Frame();
  EXPECT_EQ(ShownAt(g_seeker_width - g_control_inset - zvtest::kProbeW / 2), FUNC_SEEKER_OFF);
  Tap(Forward());
  // Two clicks give two equal bytes: unlike the shutter, the seeker does not hold back a repeated
  // value.
  EXPECT_EQ(forward.values, (std::vector<std::string>{"\x01", "\x01"}));
  EXPECT_TRUE(back.values.empty());
  PointerClick(Back().x, Back().y);
  EXPECT_EQ(back.values, (std::vector<std::string>{"\x01"}));
  EXPECT_EQ(forward.values.size(), 2u);
}

TEST_F(SeekerTest, TheBackPictureIsTheForwardOneMirrored) {
  Open("<seeker iid='101' pid='100' sid1='5' sid2='6'>Track</seeker>");
  // The probe pictures are flat, so the mirroring shows in the texture
  // coordinates only: both halves show the same slot at their own edges.
  const GLRect r = RectOf(0);
  const int y = (r.top + r.bottom) / 2;
  EXPECT_EQ(SlotAt({r.left + 1, y}), FUNC_SEEKER_OFF);
  EXPECT_EQ(SlotAt({r.right - g_control_inset - 2, y}), FUNC_SEEKER_OFF);
  // Two pixels past the back picture no seeker slot is drawn, so the matches above come from
  // pictures at the edges and not from one stretched over the control.
  EXPECT_NE(SlotAt({r.left + zvtest::kProbeW + 2, y}), FUNC_SEEKER_OFF);
}

TEST_F(SeekerTest, WithOnePointItDrawsAndReactsButSendsNothing) {
  Describe("<seeker iid='101' pid='100' sid1='5' sid2='6'>Track</seeker>");
  UIBinding* binding = Binding(0);
  // The count is lowered after the description is parsed but before the window is built, so the
  // control is created with one point. It is raised again right after, and the clicks below still
  // send nothing.
  binding->m_point_count = 1;
  Open();
  binding->m_point_count = 2;  // the tree frees both
  zvtest::ChangeLog& back = Watch(0, 0);
  zvtest::ChangeLog& forward = Watch(0, 1);
  Press(Back().x, Back().y);
  Frame();
  EXPECT_EQ(ShownAt(zvtest::kProbeW / 2), FUNC_SEEKER_ON);
  Release(Back().x, Back().y);
  Tap(Forward());
  EXPECT_TRUE(back.values.empty());
  EXPECT_TRUE(forward.values.empty());
}

}  // namespace
