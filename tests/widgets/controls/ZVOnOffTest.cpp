// The switch, power button, pulse and scene in list rows on the probe
// function atlas: which picture each state shows, what each gesture stores
// and sends, and what an unbound or positioned control does.
#include <gtest/gtest.h>

#include <string>

#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "tests/widgets/ListTestSupport.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/controls/ZVPower.h"
#include "widgets/controls/ZVPulse.h"
#include "widgets/controls/ZVScene.h"
#include "widgets/controls/ZVSwitch.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/list/ZVWList.h"
#include "widgets/list/ZVWindow.h"

using zvtest::ChangeLog;

namespace {

struct ToggleLog {
  std::vector<int> states;
  static void Record(uint8_t state, void* user) { static_cast<ToggleLog*>(user)->states.push_back(state); }
};

class OnOffTest : public zvtest::ListTest {
 protected:
  // One window with the given widgets; the change log watches row i's point.
  ZVWindow* Open(const std::string& widgets) {
    m_record = Tree(widgets);
    m_window = OpenWindow(m_record);
    Frames(3);
    return m_window;
  }
  UIDataPoint* Point(unsigned i) { return m_record->m_widgets[i].m_binding.m_points[0]; }
  void Watch(unsigned i) { Point(i)->SetChangeCallback(&ChangeLog::Record, &m_changes); }
  GLPoint Centre(unsigned i) { return PictureCentre(Control(m_window, i)); }
  int Shown(unsigned i) { return SlotAt(Centre(i)); }
  void TapControl(unsigned i) {
    const GLPoint p = Centre(i);
    Click(p.x, p.y);
    Frame();
  }

  UIWindowRecord* m_record = nullptr;
  ZVWindow* m_window = nullptr;
  ChangeLog m_changes;
};

struct PictureCase {
  const char* element;
  int rev;
  uint8_t value;
  int shown;       // slot drawn before the tap
  int afterTap;    // slot drawn after it (switch and power)
};

class PictureTable : public OnOffTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureTable, StateAndRevChooseThePicture) {
  const PictureCase c = GetParam();
  const std::string e = c.element;
  UIWindowRecord* record = Tree("<" + e + " iid='101' pid='100' sid='5' rev='" + std::to_string(c.rev) +
                                "'>Device</" + e + ">");
  UIDataPoint* point = record->m_widgets[0].m_binding.m_points[0];
  UIDataPoint::Lock();
  point->StoreByte(c.value);
  UIDataPoint::Unlock();
  m_record = record;
  m_window = OpenWindow(record);
  Frames(3);
  EXPECT_EQ(Shown(0), c.shown);
  if (e == "pulse") return;
  TapControl(0);
  EXPECT_EQ(Shown(0), c.afterTap);
  UIDataPoint::Lock();
  EXPECT_EQ(point->GetByte(), c.value ? 0 : 1);
  UIDataPoint::Unlock();
}

INSTANTIATE_TEST_SUITE_P(
    Controls, PictureTable,
    ::testing::Values(PictureCase{"switch", 0, 0, FUNC_SWITCH_OFF, FUNC_SWITCH_ON},
                      PictureCase{"switch", 0, 1, FUNC_SWITCH_ON, FUNC_SWITCH_OFF},
                      PictureCase{"switch", 1, 0, FUNC_SWITCH_ON, FUNC_SWITCH_OFF},
                      PictureCase{"switch", 1, 1, FUNC_SWITCH_OFF, FUNC_SWITCH_ON},
                      PictureCase{"power", 0, 0, FUNC_POWER_OFF, FUNC_POWER_ON},
                      PictureCase{"power", 1, 1, FUNC_POWER_OFF, FUNC_POWER_ON},
                      PictureCase{"pulse", 0, 0, FUNC_PULSE_OFF, 0},
                      PictureCase{"pulse", 1, 0, FUNC_PULSE_ON, 0}));

TEST_F(OnOffTest, AControlSitsAtTheRowsRightEdgeCentred) {
  Open("<switch iid='101' pid='100' sid='5'>A</switch>");
  int rw, rh, cw, ch;
  Row(m_window, 0)->GetSize(&rw, &rh);
  Control(m_window, 0)->GetSize(&cw, &ch);
  EXPECT_EQ(cw, g_switch_width);
  EXPECT_EQ(ch, g_switch_height);
  const GLRect r = Control(m_window, 0)->GetRect();
  EXPECT_EQ(r.left, rw - cw);
  EXPECT_EQ(r.top, (rh - ch) >> 1);
  SaveScreenshot("onoff_probe");
}

TEST_F(OnOffTest, AClickOnAPointHoldingTheNewValueSendsNothingButToggles) {
  Open("<switch iid='101' pid='100' sid='5'>A</switch>");
  auto* sw = dynamic_cast<ZVSwitch*>(Control(m_window, 0));
  ASSERT_NE(sw, nullptr);
  ToggleLog toggles;
  sw->SetToggleCallback(&ToggleLog::Record, &toggles);
  Watch(0);
  const GLPoint p = Centre(0);
  Press(p.x, p.y);
  // The server's 1 arrives between press and click; the control shows it.
  int sid = 5;
  UIDataPoint::OnServerChange(nullptr, &sid, "\x01", 1);
  EXPECT_EQ(sw->GetState(), 1);
  // The switch was off when pressed but sees 1 now: the click computes 0.
  Release(p.x, p.y);
  EXPECT_EQ(m_changes.values, (std::vector<std::string>{std::string(1, '\0')}));
  EXPECT_EQ(toggles.states, (std::vector<int>{0}));
  // The server says 1 again while the switch shows 0: the tap computes 1,
  // which the point holds already.
  UIDataPoint::OnServerChange(nullptr, &sid, "\x01", 1);
  sw->SetState(0);
  TapControl(0);
  EXPECT_EQ(m_changes.values.size(), 1u);
  EXPECT_EQ(toggles.states, (std::vector<int>{0, 1}));
  EXPECT_EQ(Shown(0), FUNC_SWITCH_ON);
}

TEST_F(OnOffTest, SetStateShowsAndSetValueSendsWithoutTheCallback) {
  Open("<switch iid='101' pid='100' sid='5'>A</switch>");
  auto* sw = dynamic_cast<ZVSwitch*>(Control(m_window, 0));
  ToggleLog toggles;
  sw->SetToggleCallback(&ToggleLog::Record, &toggles);
  Watch(0);
  sw->SetState(1);
  Frame();
  EXPECT_EQ(Shown(0), FUNC_SWITCH_ON);
  EXPECT_TRUE(m_changes.values.empty());
  sw->SetValue(7);
  EXPECT_EQ(m_changes.values, (std::vector<std::string>{"\x01"}));
  EXPECT_TRUE(toggles.states.empty());
}

TEST_F(OnOffTest, ADragBegunOnASwitchScrollsAndTogglesNothing) {
  std::string widgets;
  for (int i = 0; i < 12; ++i) {
    widgets += "<switch iid='" + std::to_string(101 + i) + "' pid='100' sid='" + std::to_string(5 + i) +
               "'>S</switch>";
  }
  Open(widgets);
  Watch(0);
  const GLPoint p = Centre(0);
  const int top0 = ScreenRectOf(Row(m_window, 0)).top;
  Press(p.x, p.y);
  Move(p.x, p.y + 30);
  Frame();
  Move(p.x, p.y + 31);
  Frame();
  EXPECT_FALSE(Control(m_window, 0)->IsPressed());
  Release(p.x, p.y + 31);
  Frame();
  EXPECT_TRUE(m_changes.values.empty());
  EXPECT_EQ(dynamic_cast<ZVSwitch*>(Control(m_window, 0))->GetState(), 0);
  // It did scroll (past the top, so it bounces back afterwards).
  EXPECT_GT(ScreenRectOf(Row(m_window, 0)).top, top0);
}

TEST_F(OnOffTest, APulseSendsWhileHeldAndTheIdleValueOnEveryKindOfRelease) {
  Open("<pulse iid='101' pid='100' sid='5'>Bell</pulse>"
       "<pulse iid='102' pid='100' sid='6' rev='1'>Gate</pulse>");
  Watch(0);
  const GLPoint p = Centre(0);
  // A right press writes nothing; its release writes the idle value, which
  // the unforced setter keeps only because the point was empty.
  Press(p.x, p.y, GLW_BUTTON_RIGHT);
  EXPECT_TRUE(m_changes.values.empty());
  Release(p.x, p.y, GLW_BUTTON_RIGHT);
  EXPECT_EQ(m_changes.values, (std::vector<std::string>{std::string(1, '\0')}));
  Press(p.x, p.y, GLW_BUTTON_RIGHT);
  Release(p.x, p.y, GLW_BUTTON_RIGHT);
  EXPECT_EQ(m_changes.values.size(), 1u);
  // Held: 1 and the on picture; the capture keeps the list still.
  m_changes.values.clear();
  const int top0 = ScreenRectOf(Row(m_window, 0)).top;
  Press(p.x, p.y);
  Frame();
  EXPECT_EQ(Shown(0), FUNC_PULSE_ON);
  Move(p.x, p.y + 60);
  Frame();
  EXPECT_EQ(ScreenRectOf(Row(m_window, 0)).top, top0);
  // Released far away: the capture brings the release to the pulse.
  Release(p.x, p.y + 60);
  Frame();
  EXPECT_EQ(Shown(0), FUNC_PULSE_OFF);
  // A release lost with the focus also lets go.
  Press(p.x, p.y);
  LostRelease(p.x, p.y);
  EXPECT_EQ(m_changes.values,
            (std::vector<std::string>{"\x01", std::string(1, '\0'), "\x01", std::string(1, '\0')}));
  // rev 1: 0 while held, 1 when let go; the on picture while held.
  Watch(1);
  m_changes.values.clear();
  const GLPoint q = Centre(1);
  Press(q.x, q.y);
  Frame();
  EXPECT_EQ(Shown(1), FUNC_PULSE_ON);
  Release(q.x, q.y);
  EXPECT_EQ(m_changes.values, (std::vector<std::string>{std::string(1, '\0'), "\x01"}));
}

TEST_F(OnOffTest, APulseDestroyedWhileHeldLetsGo) {
  Open("<pulse iid='101' pid='100' sid='5'>Bell</pulse>");
  Watch(0);
  const GLPoint p = Centre(0);
  Press(p.x, p.y);
  m_window->Destroy();
  Frame();
  EXPECT_EQ(m_changes.values, (std::vector<std::string>{"\x01", std::string(1, '\0')}));
}

TEST_F(OnOffTest, EverySceneClickSendsOneAgain) {
  Open("<scene iid='101' pid='100' sid='5' color='123456'>Movie</scene>");
  Watch(0);
  const GLPoint p = Centre(0);
  Press(p.x, p.y);
  Frame();
  EXPECT_EQ(Shown(0), -1);  // tinted: no longer the probe's own colour
  auto* scene = dynamic_cast<ZVScene*>(Control(m_window, 0));
  EXPECT_TRUE(scene->LooksPressed());
  Release(p.x, p.y);
  EXPECT_FALSE(scene->LooksPressed());
  TapControl(0);
  EXPECT_EQ(m_changes.values, (std::vector<std::string>{"\x01", "\x01"}));
}

TEST_F(OnOffTest, TheSceneReadsItsColourBytesAsRedGreenBlue) {
  Open("<scene iid='101' pid='100' sid='5' color='123456'>Movie</scene>"
       "<scene iid='102' pid='100' sid='6'>Plain</scene>");
  const UIBinding& binding = m_record->m_widgets[0].m_binding;
  ASSERT_EQ(binding.m_params_size, 4);
  EXPECT_EQ(std::vector<uint8_t>(binding.m_params, binding.m_params + 4),
            (std::vector<uint8_t>{0x56, 0x34, 0x12, 0xFF}));
  auto* tinted = dynamic_cast<ZVScene*>(Control(m_window, 0));
  const uint8_t* c = tinted->GetTint();
  EXPECT_EQ(c[0], 0x56);
  EXPECT_EQ(c[1], 0x34);
  EXPECT_EQ(c[2], 0x12);
  const zvtest::Rgba probe = zvtest::FuncProbeColor(FUNC_SCENE_OFF);
  const zvtest::Rgba expected{uint8_t(probe.r * 0x56 / 255), uint8_t(probe.g * 0x34 / 255),
                              uint8_t(probe.b * 0x12 / 255), 255};
  EXPECT_TRUE(zvtest::Near(At(Centre(0).x, Centre(0).y), expected, 3)) << At(Centre(0).x, Centre(0).y);
  EXPECT_EQ(Shown(1), FUNC_SCENE_OFF);  // no parameters: no tint
}

TEST_F(OnOffTest, UnboundControlsOnlyChangeTheirOwnState) {
  UIWindowRecord* record = Tree("<switch iid='101' pid='100' sid='5'>A</switch>"
                                "<power iid='102' pid='100' sid='6'>B</power>"
                                "<pulse iid='103' pid='100' sid='7'>C</pulse>"
                                "<scene iid='104' pid='100' sid='8'>D</scene>");
  // A description may give a binding without points: hide them from the rows.
  std::vector<int32_t> counts;
  for (int i = 0; i < 4; ++i) {
    counts.push_back(record->m_widgets[i].m_binding.m_point_count);
    record->m_widgets[i].m_binding.m_point_count = 0;
    record->m_widgets[i].m_binding.m_points[0]->SetChangeCallback(&ChangeLog::Record, &m_changes);
  }
  m_record = record;
  m_window = OpenWindow(record);
  Frames(3);
  auto* sw = dynamic_cast<ZVSwitch*>(Control(m_window, 0));
  ToggleLog toggles;
  sw->SetToggleCallback(&ToggleLog::Record, &toggles);
  for (unsigned i = 0; i < 4; ++i) TapControl(i);
  EXPECT_EQ(Shown(0), FUNC_SWITCH_ON);
  EXPECT_EQ(Shown(1), FUNC_POWER_ON);
  EXPECT_EQ(Shown(2), FUNC_PULSE_OFF);
  EXPECT_EQ(Shown(3), FUNC_SCENE_OFF);
  EXPECT_EQ(toggles.states, (std::vector<int>{1}));
  EXPECT_TRUE(m_changes.values.empty());
  g_window_manager.DestroyAll();
  g_window_manager.ProcessFrame();
  for (int i = 0; i < 4; ++i) record->m_widgets[i].m_binding.m_point_count = counts[i];
}

TEST_F(OnOffTest, APositionedSwitchCentresItsPicture) {
  UIWindowRecord* record = Tree("");
  m_window = OpenWindow(record);
  UIDataPoint point(KIND_SWITCH, 9);
  auto* sw = new ZVSwitch(100, 80, 60, 100, &point, m_window);
  Frames(3);
  const GLRect r = ScreenRectOf(sw);
  EXPECT_EQ(SlotAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2}), FUNC_SWITCH_OFF);
  EXPECT_EQ(SlotAt({r.left + 50 - zvtest::kProbeW / 2 + 2, r.top + 40}), FUNC_SWITCH_OFF);
  EXPECT_EQ(SlotAt({r.right - 3, r.top + 40}), -1);
  // Bound: the server's value shows.
  int sid = 9;
  UIDataPoint::OnServerChange(nullptr, &sid, "\x01", 1);
  Frame();
  EXPECT_EQ(SlotAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2}), FUNC_SWITCH_ON);
  // The switch goes before its point.
  m_window->Destroy();
  Frame();
}

TEST_F(OnOffTest, AReplacedControlsDestructorLeavesTheNewOneBound) {
  UIWindowRecord* record = Tree("<switch iid='101' pid='100' sid='5'>A</switch>");
  ZVWindow* old = OpenWindow(record);
  Frames(3);
  // The window record is opened again while the old window is still there:
  // its control takes the point's update callback, then the old one goes.
  ZVWindow* reopened = OpenWindow(record);
  Frames(3);
  old->Destroy();
  Frame();
  int sid = 5;
  UIDataPoint::OnServerChange(nullptr, &sid, "\x01", 1);
  EXPECT_EQ(dynamic_cast<ZVSwitch*>(Control(reopened, 0))->GetState(), 1);
}

}  // namespace
