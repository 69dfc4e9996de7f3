/*
 * Edits a week held as 168 floats, of which the rows show the 24 of the selected day. A received
 * value goes through Take into m_program and raises m_stale; the next OnPaint hands it to the rows
 * and switch. Edits travel the other way, from the row and switch callbacks into m_program and
 * m_onoff, and set m_changed, which OnDestroy checks before storing the week. The data lock covers
 * this shared state, and m_day is changed under it too.
 */
#include "widgets/program/ZVChrThermo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/gl/GLEnv.h"
#include "model/UIDataPoint.h"
#include "widgets/program/ZVChrTDay.h"
#include "widgets/program/ZVChrTemp.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVScrollPanel.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/controls/ZVSwitch.h"
#include "widgets/list/ZVWElement.h"

namespace {

constexpr int kDayHeight = 25;
constexpr int kSwitchWidth = 33, kSwitchHeight = 42, kSwitchBottom = 45;
// With H = 400 the day buttons take 0 to 25, the panel 25 to 353, the dividing lines lie near 354,
// and the switch takes 355 to 397.
constexpr int kPanelMargin = 72;  // day buttons above, switch band below
constexpr int kSmallScreen = 640;
const char16_t* const kDayLabels[ZVChrThermo::DAYS] = {u"M", u"T", u"W", u"T", u"F", u"S", u"S"};

// Releases the data lock on each way out of a scope, early returns included. The lock is static to
// UIDataPoint, not one per point, so keep the holds short.
struct DataLock {
  DataLock() { UIDataPoint::Lock(); }
  ~DataLock() { UIDataPoint::Unlock(); }
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;
};

ZVChrThermo* Of(void* user) { return static_cast<ZVChrThermo*>(user); }

// The cast holds because this handler is installed only on the ZVChrTDay buttons made in OnCreate.
void DayClick(GLWindow* day, int, const GLPoint*, int, void* user) {
  Of(user)->SelectDay(static_cast<ZVChrTDay*>(day));
}
void DayPointerClick(GLWindow* day, int, const GLPoint*, void* user) {
  Of(user)->SelectDay(static_cast<ZVChrTDay*>(day));
}
void HourChanged(float value, int index, void* user) { Of(user)->OnHourChanged(value, index); }
void SwitchToggled(uint8_t on, void* user) { Of(user)->OnSwitchToggled(on); }

// Hours 0 to 23 print as exactly five characters, 7 as "07:00", which is why text + 5 ends the
// copy.
std::u16string HourLabel(int hour) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:00", hour);
  return std::u16string(text, text + 5);
}

}  // namespace

// The defaults are filled in first, so the week is complete even without a point or with a value
// of another length. A null row gives size 0 by 0, for which OnCreate builds nothing.
ZVChrThermo::ZVChrThermo(ZVWElement* row, UIBinding* binding) {
  std::fill(std::begin(m_program), std::end(m_program), DEFAULT_TEMPERATURE);
  m_inRow = 1;
  m_point = ZVFuncObj::BoundPoint(binding);
  int w = 0, h = 0;
  if (row != nullptr) row->GetSize(&w, &h);
  if (m_point != nullptr) {
    // Read and install under one hold: a week arriving later is followed,
    // and none falls between the two.
    DataLock lock;
    if (m_point->GetLength() == VALUE_SIZE) Take(m_point->GetBytes());
    m_point->SetUpdateCallback(&ZVChrThermo::OnValueUpdate, this);
  }
  Create(w, h, row);
}

// Covers an object deleted without OnDestroy: the point must not keep a callback to a dead
// control. Edits are stored only by OnDestroy.
ZVChrThermo::~ZVChrThermo() {
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVChrThermo::OnValueUpdate, this);
}

void ZVChrThermo::Take(const uint8_t* value) {
  m_onoff = value[0] != 0 ? 1 : 0;
  // The floats start at byte 1, unaligned, so they are copied rather than read in place. Day 2,
  // hour 7 is index 2 * 24 + 7 = 55, at byte 1 + 4 * 55 = 221.
  std::memcpy(m_program, value + 1, sizeof m_program);
  // A set point that is no number (a week of 0xFF bytes) would show as
  // "nan" and go back to the server with the next edit.
  for (float& t : m_program) {
    if (!std::isfinite(t)) t = DEFAULT_TEMPERATURE;
  }
  m_stale = true;
}

// The window argument is the pointer given to SetUpdateCallback, hence the cast. Other lengths are
// dropped whole, because Take reads 673 bytes unchecked.
void ZVChrThermo::OnValueUpdate(const uint8_t* value, int length, int, int, GLWindow* window) {
  if (value == nullptr || length != VALUE_SIZE) return;
  static_cast<ZVChrThermo*>(window)->Take(value);
}

// Outside the week the result is 0, which a caller cannot tell from a stored 0.
float ZVChrThermo::GetTemperature(int day, int hour) const {
  if (day < 0 || day >= DAYS || hour < 0 || hour >= HOURS) return 0;
  DataLock lock;
  return m_program[day * HOURS + hour];
}

bool ZVChrThermo::IsOn() const {
  DataLock lock;
  return m_onoff != 0;
}

bool ZVChrThermo::IsChanged() const {
  DataLock lock;
  return m_changed != 0;
}

int ZVChrThermo::GetSelectedDay() const {
  DataLock lock;
  return m_day;
}

void ZVChrThermo::OnCreate(GLWindow*, GLCamera*) {
  int W, H;
  GetSize(&W, &H);
  if (W <= 0 || H <= 0) return;
  const ZVPixelSpace space(W, H);
  const float a = space.aspect;
  const ZVColorVertex back[4] = {{{29, 29, 29, 255}, -a, -1}, {{29, 29, 29, 255}, -a, 1},
                                 {{29, 29, 29, 255}, a, -1},  {{29, 29, 29, 255}, a, 1}};
  m_background.SetVertices(back, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);

  const int c = W / DAYS;
  // Pixels left over by the division go half to the left, plus one: W = 300 gives c = 42, 6 left
  // over and x = 4, so the last button ends at 298.
  int x = ((W - DAYS * c) >> 1) + 1;
  for (int d = 0; d < DAYS; ++d, x += c) {
    m_days[d] = new ZVChrTDay(c, kDayHeight, x, 0, this);
    m_days[d]->SetOnClick(&DayClick, this);
    m_days[d]->SetOnPointerClick(&DayPointerClick, this);
    m_days[d]->SetLabel(kDayLabels[d]);
  }
  // Day 0 matches the initial m_day, from which the rows below are filled.
  m_selected = m_days[0];
  m_selected->SetSelected(true);

  const float light = space.Y(H - 46.0f), dark = space.Y(H - 46.5f);
  const ZVColorVertex lines[4] = {{{72, 72, 72, 255}, -a, light}, {{72, 72, 72, 255}, a, light},
                                  {{0, 0, 0, 255}, -a, dark},     {{0, 0, 0, 255}, a, dark}};
  m_lines.SetVertices(lines, 4, GL_LINES, GL_C4UB_V2F);

  // The switch's picture is drawn at its pixel size, and the big atlas's is
  // wider than 33 pixels: the switch grows to it rather than cut its knob.
  int sw = kSwitchWidth;
  if (ZVFuncObj::LoadFuncAtlas()) {
    sw = std::max({sw, g_func_rects[FUNC_SWITCH_OFF].Width(), g_func_rects[FUNC_SWITCH_ON].Width()});
  }
  m_switch = new ZVSwitch(sw, kSwitchHeight, (W - sw) / 2, H - kSwitchBottom, this);
  m_switch->SetToggleCallback(&SwitchToggled, this);
  m_panel = new ZVScrollPanel(W, H - kPanelMargin, 0, kDayHeight, this);
  m_panel->SetDragStartCallback(&ZVChrThermo::OnDragStart, this);

  GLEnv* env = GLGetEnv();
  const int t = env != nullptr && env->GetSize().second > kSmallScreen ? 70 : 50;
  // One hold from reading the week to clearing m_stale. A week received in between would otherwise
  // have its flag wiped and never reach the rows.
  DataLock lock;
  m_switch->SetValue(m_onoff);
  for (int i = 0; i < HOURS; ++i) {
    // Rows are stacked without gaps: 24 of 50 pixels make 1200, of 70 make 1680. The index passed
    // here comes back in OnHourChanged.
    m_rows[i] = new ZVChrTemp(W, t, 0, i * t, HourLabel(i), m_program[m_day * HOURS + i], i, m_panel);
    m_rows[i]->SetChangeCallback(&HourChanged, this);
  }
  m_stale = false;
}

void ZVChrThermo::OnDestroy(GLWindow*) {
  // First: the receive thread must not reach the rows while they go.
  if (m_point == nullptr) return;
  m_point->ClearUpdateCallback(&ZVChrThermo::OnValueUpdate, this);
  DataLock lock;
  // In demo mode nothing reaches a server: the week is kept for the run.
  const bool demo = g_demo_mode.load() != 0;
  // Nothing is stored without an edit. Outside demo mode the point must also hold a full-size
  // value already.
  if (!m_changed || (!demo && m_point->GetLength() != VALUE_SIZE)) return;
  uint8_t buffer[VALUE_SIZE];
  // Same layout as Take reads: the flag in byte 0, the floats from byte 1.
  buffer[0] = m_onoff ? 1 : 0;
  std::memcpy(buffer + 1, m_program, sizeof m_program);
  m_point->SetValue(buffer, VALUE_SIZE, false);
}

// Writes through SetTemperature, which does not call the change callback, so showing a received
// week does not mark it as edited.
void ZVChrThermo::Show() {
  DataLock lock;
  if (m_switch != nullptr) m_switch->SetValue(m_onoff);
  for (int i = 0; i < HOURS; ++i) {
    if (m_rows[i] != nullptr) m_rows[i]->SetTemperature(m_program[m_day * HOURS + i]);
  }
}

void ZVChrThermo::OnPaint(GLWindow*, GLCamera*, int) {
  // OnCreate returns before making the panel when the window has no size. Once the panel is set,
  // the rows are too, as both are made in that one call on this thread.
  if (m_panel == nullptr) return;
  // The panel measures its rows once they exist.
  if (!m_contentSet && m_rows[HOURS - 1]->GetRect().bottom > 0) {
    m_panel->UpdateContent();
    m_contentSet = true;
  }
  // The flag is cleared before the week is read: one arriving during Show raises it again and is
  // shown next frame.
  if (m_stale.exchange(false)) Show();
  m_background.Draw();
  m_lines.Draw();
}

// A repeated report of the same click ends at the first test. Switching loses no edits, since each
// committed hour is already in m_program; the rows are simply refilled from the new day's 24
// floats, for day 2 indices 48 to 71.
void ZVChrThermo::SelectDay(ZVChrTDay* day) {
  if (day == nullptr || day == m_selected) return;
  const auto found = std::find(std::begin(m_days), std::end(m_days), day);
  if (found == std::end(m_days)) return;
  if (m_selected != nullptr) m_selected->SetSelected(false);
  m_selected = day;
  day->SetSelected(true);
  DataLock lock;
  m_day = static_cast<int>(found - std::begin(m_days));
  for (int i = 0; i < HOURS; ++i) {
    if (m_rows[i] != nullptr) m_rows[i]->SetTemperature(m_program[m_day * HOURS + i]);
  }
}

// The row knows only its hour, so the selected day supplies the rest of the index. One float is
// written and the others keep their bits.
void ZVChrThermo::OnHourChanged(float value, int index) {
  if (index < 0 || index >= HOURS) return;
  DataLock lock;
  m_program[m_day * HOURS + index] = value;
  m_changed = 1;
}

void ZVChrThermo::OnSwitchToggled(uint8_t on) {
  DataLock lock;
  m_onoff = on ? 1 : 0;
  m_changed = 1;
}

void ZVChrThermo::ClearRows() {
  for (ZVChrTemp* row : m_rows) {
    if (row != nullptr) row->Clear();
  }
}

// Runs when the panel turns a press into a scroll. It is not told which slider was pressed, so
// each row is cleared; an untouched one just gets its own value again.
void ZVChrThermo::OnDragStart(void* user) { Of(user)->ClearRows(); }
