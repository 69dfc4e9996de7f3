#pragma once
// ZVChrThermo: the weekly heating program of a list row (element
// chrthermo): one set point for every hour of the week and an on/off flag.
// Seven day buttons pick the day, 24 hour rows in a scroll panel edit it, a
// switch at the bottom turns the program on or off. Edits go to a local copy,
// sent once when the control goes, and only when something changed.
//
// Value (KIND_CHRTHERMO, 673 bytes): byte 0 on/off (0 off, any other value
// on; the control writes 0 or 1), then 168 little-endian floats, degrees
// Celsius, day d (0 Monday ... 6 Sunday) and hour h at offset
// 1 + 4 (24 d + h). Only a value of exactly 673 bytes is read, whenever it
// arrives; the program is sent (UIDataPoint::SetValue, 673 bytes, not
// forced) from OnDestroy, and only over a stored value of 673 bytes: a week
// of defaults never replaces a program the control has not seen (in demo
// mode, which sends nothing, the week is stored for the run). A set point
// that is not finite is read as the default; every other hour the user did
// not touch goes back bit for bit.
//
// Threads: constructed, created, drawn and destroyed on the render thread;
// the day, hour and switch handlers on the main thread; OnValueUpdate on the
// client's receive thread with the data lock held. The data lock guards the
// program, the on/off byte and the changed flag; OnValueUpdate only copies
// and marks m_shown stale, and paint hands the week to the rows and switch.
#include <atomic>
#include <cstdint>
#include <string>

#include "framework/gl/GLObj.h"
#include "widgets/list/ZVWListElement.h"

class UIDataPoint;
class ZVChrTDay;
class ZVChrTemp;
class ZVScrollPanel;
class ZVSwitch;
class ZVWElement;
struct UIBinding;

class ZVChrThermo : public ZVWListElement {
 public:
  static constexpr int DAYS = 7;
  static constexpr int HOURS = 24;
  static constexpr int VALUE_SIZE = 1 + 4 * DAYS * HOURS;  // 673
  static constexpr float DEFAULT_TEMPERATURE = 20.0f;

  ZVChrThermo(ZVWElement* row, UIBinding* binding);
  ~ZVChrThermo() override;

  void SelectDay(ZVChrTDay* day);
  void OnHourChanged(float value, int index);
  void OnSwitchToggled(uint8_t on);
  static void OnValueUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);

  // Under the data lock.
  float GetTemperature(int day, int hour) const;
  bool IsOn() const;
  bool IsChanged() const;
  int GetSelectedDay() const;
  ZVChrTDay* GetDay(int i) const { return i >= 0 && i < DAYS ? m_days[i] : nullptr; }
  ZVChrTemp* GetHour(int i) const { return i >= 0 && i < HOURS ? m_rows[i] : nullptr; }
  ZVSwitch* GetSwitch() const { return m_switch; }
  ZVScrollPanel* GetPanel() const { return m_panel; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnDestroy(GLWindow* window) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

 private:
  // Data lock held: a 673-byte value into the program.
  void Take(const uint8_t* value);
  // Paint: the selected day and the on/off to the rows and switch.
  void Show();
  void ClearRows();
  static void OnDragStart(void* user);

  uint8_t m_onoff = 0;
  ZVSwitch* m_switch = nullptr;
  UIDataPoint* m_point = nullptr;
  float m_program[DAYS * HOURS];
  int m_day = 0;
  GLObj m_background;
  GLObj m_lines;
  uint8_t m_changed = 0;
  std::atomic<bool> m_stale{false};  // a server week not yet shown
  bool m_contentSet = false;
  ZVChrTDay* m_days[DAYS] = {};
  ZVChrTDay* m_selected = nullptr;
  ZVChrTemp* m_rows[HOURS] = {};
  ZVScrollPanel* m_panel = nullptr;
};
