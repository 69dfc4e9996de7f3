// The demo's weekly heating program against the development server as the
// run command starts it: the demo's description and the values of
// data/demo-values.txt. A set point moved by hand is sent as the whole week
// when the window goes, and the window opened again shows it.
#include "app/LoginFlow.h"
#include "app/ZVMBack.h"
#include "app/ZVMenu.h"
#include "model/UIRecords.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"
#include "widgets/controls/ZVSlider.h"
#include "widgets/list/ZVWList.h"
#include "widgets/list/ZVWindow.h"
#include "widgets/program/ZVChrTemp.h"
#include "widgets/program/ZVChrThermo.h"
#include "widgets/skin/ZVLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/AppHarness.h"  // last: X defines bare names

namespace {

using apptest::AppRun;

constexpr int kProgramSid = 170;  // demo.xml's weekly heating program
constexpr int kHeatingCell = 3;   // the main menu's "Heating"
constexpr float kWanted = 26.5f;  // set for Monday 00:00

std::string Celsius(float t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f\xB0" "C", static_cast<double>(t));
  return text;
}

// Day d, hour h of a week's value; 0 when it holds no such hour.
float HourOf(const std::string& week, int day, int hour) {
  float t = 0;
  const size_t at = 1 + 4 * size_t(ZVChrThermo::HOURS * day + hour);
  if (at + 4 <= week.size()) std::memcpy(&t, week.data() + at, 4);
  return t;
}

// The program of the open window, made and not going; null without one.
// The caller holds the window manager's lock.
ZVChrThermo* OpenProgram() {
  unsigned count = 0;
  GLWindow* const* windows = GLGetWindowList(&count);
  for (unsigned i = 0; i < count; ++i)
    if (auto* p = dynamic_cast<ZVChrThermo*>(windows[i]); p && p->GetState() != GLW_STATE_DESTROY) {
      ZVChrTemp* last = p->GetHour(ZVChrThermo::HOURS - 1);
      return last && last->GetSlider() ? p : nullptr;
    }
  return nullptr;
}

// The length of the program point's value in the standing tree (-1: none).
int ProgramValueLength() {
  UIDataPoint::Lock();
  int length = -1;
  const UIMenuRecord* root = g_interface.load();
  for (int i = 0; root && i < root->m_icon_count; ++i) {
    const UIWindowRecord* w = root->m_icons[i].m_window;
    for (int j = 0; w && j < w->m_widget_count; ++j) {
      const UIBinding& b = w->m_widgets[j].m_binding;
      if (w->m_widgets[j].m_kind == KIND_CHRTHERMO && b.m_point_count > 0) length = b.m_points[0]->GetLength();
    }
  }
  UIDataPoint::Unlock();
  return length;
}

class WeeklyProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (app) {
      EXPECT_TRUE(app->Stop());
    }
    if (server) server->Stop();
  }

  // Logged in to a development server that holds what the run command's does.
  void Start(const std::string& name, int width, int height) {
    zvdev::DevServerOptions options;
    options.user = "tester";
    options.password = "pw";
    options.data[1] = apptest::DemoText();
    std::string why;
    ASSERT_TRUE(zvdev::LoadParameters(std::string(ZV_DATA_DIR) + "/demo-values.txt", &options.parameters, &why))
        << why;
    ASSERT_TRUE(options.parameters.count(kProgramSid));
    week = options.parameters[kProgramSid];
    server = std::make_unique<zvdev::DevServer>(options);
    ASSERT_TRUE(server->Start());
    app = std::make_unique<AppRun>(name);
    app->Settings(true, false);
    app->WindowSize(width, height);
    ASSERT_TRUE(app->Start());
    RequestConnect("tester", "pw", server->Address().c_str());
    ASSERT_TRUE(e2e::Eventually([] {
      GLWindowLock hold;
      ZVMenu* m = g_main_menu.load();
      return m && GLIsWindow(m) && m->GetEntryCount() > kHeatingCell;
    }));
    // The point has the server's week before its window opens, as a person
    // finds it some seconds after the login.
    ASSERT_TRUE(e2e::Eventually([] { return ProgramValueLength() == ZVChrThermo::VALUE_SIZE; }));
  }

  // "Heating" tapped in the main menu; its window has come in and its list
  // has been dragged up to its end, where the program stands whole.
  ZVChrThermo* OpenHeating(int width) {
    int cell = 0;
    {
      // The menu may stand scrolled since the last window came back.
      GLWindowLock hold;
      ZVMenu* m = g_main_menu.load();
      cell = m->GetAbsoluteRect().top + m->GetTopOffset() + g_menu_cell_height * kHeatingCell +
          g_menu_cell_height / 2 + int(std::lround(m->GetCameraY() / m->GetUnitsPerPixel()));
    }
    app->Tap(width / 2, cell);
    if (!e2e::Eventually([] {
          GLWindowLock hold;
          ZVWindow* w = g_open_window.load();
          return w && GLIsWindow(w) && w->GetRect().left == g_window_left && OpenProgram();
        }))
      return nullptr;
    GLRect list;
    {
      GLWindowLock hold;
      list = g_open_window.load()->GetList()->GetAbsoluteRect();
    }
    ZVChrThermo* program = nullptr;
    // Still for two frame passes: the list's tweens do not tell the whole
    // way back from past its end.
    auto settled = [&](GLRect* shown) {
      GLRect last{};
      return e2e::Eventually([&] {
        app->WaitFrames();
        GLWindowLock hold;
        const ZVKineticScroll& k = g_open_window.load()->GetList()->GetKinetics();
        program = OpenProgram();
        if (!program || k.IsMoving() || k.IsTracking()) return false;
        const GLRect now = program->GetAbsoluteRect();
        const bool still = now.top == last.top && now.bottom == last.bottom;
        last = now;
        *shown = now;
        return still;
      });
    };
    // Drags up on the rows above the program (never on it), slowly so that
    // no flick follows, until it stands whole.
    GLRect p;
    for (int drag = 0; drag < 8; ++drag) {
      if (!settled(&p)) return nullptr;
      // As tall as the list, it stands whole at the list's end, give or take
      // the pixel the camera's units round to.
      if (p.bottom <= list.bottom + 1) return p.top >= list.top - 1 ? program : nullptr;
      const int x = (list.left + list.right) / 2, to = list.top + 4;
      int y = std::min(p.top, list.bottom) - 6;
      if (y < list.top + 10) return nullptr;  // no row above it left to drag on
      app->Press(x, y);
      while (y - 20 > to) app->MoveTo(x, y -= 20);
      for (; y > to; y -= 2) app->MoveTo(x, y);
      app->ReleaseAt(x, y);
    }
    return nullptr;
  }

  // The return button: the window goes.
  void CloseWindow() {
    GLRect back;
    {
      GLWindowLock hold;
      back = g_main_menu.load()->GetBackButton()->GetAbsoluteRect();
    }
    app->Tap((back.left + back.right) / 2, (back.top + back.bottom) / 2);
    ASSERT_TRUE(e2e::Eventually([] {
      GLWindowLock hold;
      return !g_open_window.load() && !OpenProgram();
    }));
    // The menu back home: its cells at their places again.
    ASSERT_TRUE(e2e::Eventually([&] {
      GLWindowLock hold;
      ZVMenu* m = g_main_menu.load();
      return m->GetRect().left == (g_screen_width - g_menu_cell_width) / 2 && m->AreLabelsShown() &&
             !m->GetBounceTween().IsRunning() && !m->GetInertiaTween().IsRunning();
    }));
    app->WaitFrames();
  }

  // Monday 00:00's cursor dragged, as a finger does, to the place nearest
  // to the wanted set point; the hour's value once released.
  float DragFirstHourTo(ZVChrThermo* program, float wanted) {
    ZVSlider* slider = nullptr;
    GLRect r;
    int from = 0;
    {
      GLWindowLock hold;
      slider = program->GetHour(0)->GetSlider();
      r = slider->GetAbsoluteRect();
      from = r.left + slider->GrabLeft() + slider->GrabWidth() / 2;
    }
    const int track = r.right - r.left;
    int to = r.left;
    for (int x = 0; x <= track; ++x) {
      const float t = ZVChrTemp::ToTemperature(float(x) / float(track));
      if (std::fabs(t - wanted) < std::fabs(ZVChrTemp::ToTemperature(float(to - r.left) / float(track)) - wanted))
        to = r.left + x;
    }
    const int y = (r.top + r.bottom) / 2;
    app->Press(from, y);
    for (int step = 1; step <= 4; ++step) app->MoveTo(from + (to - from) * step / 4, y);
    app->ReleaseAt(to, y);
    app->WaitFrames();
    GLWindowLock hold;
    return program->GetHour(0)->GetValue();
  }

  // The weekly programs the client sent, in order.
  std::vector<std::string> SentWeeks() {
    std::vector<std::string> weeks;
    for (const zvdev::DevRecord& r : server->Records())
      if (!r.login && r.code == vaskel::CMD_KREL_PARAMETER_CHANGE && r.body.size() >= 4 &&
          zvdev::ReadInt32(r.body, 0) == kProgramSid)
        weeks.push_back(r.body.substr(4));
    return weeks;
  }

  std::unique_ptr<AppRun> app;
  std::unique_ptr<zvdev::DevServer> server;
  std::string week;  // the server's, from the values file
};

// Monday 00:00 set to 26.5 by hand: nothing goes while the window stands;
// its close sends the whole week once, with that hour changed and every
// other as the server gave it, and the server keeps it. Opened again, the
// program shows 26.5 at 00:00.
TEST_F(WeeklyProgramTest, AnEditIsSentWhenTheWindowGoesAndShownWhenItOpensAgain) {
  for (auto [width, height] : {std::pair{320, 480}, std::pair{480, 800}}) {
    const std::string tag = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(tag);
    ASSERT_NO_FATAL_FAILURE(Start("weekly-program-" + tag, width, height));
    ZVChrThermo* program = OpenHeating(width);
    ASSERT_NE(program, nullptr);
    {
      GLWindowLock hold;
      EXPECT_TRUE(program->IsOn());
      ASSERT_EQ(program->GetSelectedDay(), 0);
      EXPECT_EQ(program->GetHour(0)->GetText(), Celsius(HourOf(week, 0, 0)));
      EXPECT_EQ(program->GetHour(8)->GetText(), Celsius(HourOf(week, 0, 8)));
    }
    ASSERT_TRUE(app->Shoot("weekly-program-served", tag));

    const float edited = DragFirstHourTo(program, kWanted);
    app->WaitFrames();
    {
      GLWindowLock hold;
      EXPECT_EQ(program->GetHour(0)->GetText(), Celsius(kWanted));
    }
    ASSERT_TRUE(app->Shoot("weekly-program-edited", tag));
    EXPECT_TRUE(SentWeeks().empty()) << "sent before the window went";

    ASSERT_NO_FATAL_FAILURE(CloseWindow());
    ASSERT_TRUE(e2e::Eventually([&] { return !SentWeeks().empty(); }));
    std::string expected = week;
    std::memcpy(&expected[1], &edited, 4);
    const std::vector<std::string> sent = SentWeeks();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), size_t(ZVChrThermo::VALUE_SIZE));
    EXPECT_EQ(Celsius(HourOf(sent[0], 0, 0)), Celsius(kWanted));
    EXPECT_EQ(sent[0], expected) << "every other hour as the server gave it";
    // The server records a change before it stores it.
    std::string stored;
    EXPECT_TRUE(e2e::Eventually([&] { return server->Parameter(kProgramSid, &stored) && stored == expected; }))
        << "the server did not keep the week";

    program = OpenHeating(width);
    ASSERT_NE(program, nullptr);
    {
      GLWindowLock hold;
      EXPECT_EQ(program->GetHour(0)->GetText(), Celsius(kWanted));
      EXPECT_EQ(program->GetHour(1)->GetText(), Celsius(HourOf(week, 0, 1)));
    }
    ASSERT_TRUE(app->Shoot("weekly-program-reopened", tag));
    EXPECT_TRUE(app->Stop());
    app.reset();
    server->Stop();
    server.reset();
  }
}

}  // namespace
