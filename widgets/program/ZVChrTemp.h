#pragma once
// ZVChrTemp: one hour row of the weekly program: the hour ("07:00") on the
// left, the set point on the right (one decimal, degree sign, C, or F while
// g_fahrenheit is set), and a slider from 5 to 35 degrees Celsius under
// them. Dragging the slider updates the text; a release that moved it
// reports the new temperature to the change callback. A release that did
// not move it, and a press that the scroll panel turned into a drag
// (Clear), change nothing: the hour keeps its value bit for bit.
//
// Threads: constructed, created and drawn on the render thread; the slider's
// callbacks and Clear on the main thread; SetTemperature from the program's
// paint. m_lock guards the value and the dirty flag; the text is built and
// measured in paint only (the font cache is the render thread's).
#include <cstdint>
#include <string>

#include "base/VCriticalSection.h"
#include "framework/gl/GLObj.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLWindow.h"

class ZVScrollPanel;
class ZVSlider;

class ZVChrTemp : public GLWindow {
 public:
  using ChangeCallback = void (*)(float value, int index, void* user);
  static constexpr float MIN_TEMPERATURE = 5.0f;
  static constexpr float RANGE = 30.0f;  // the slider covers 5 to 35

  ZVChrTemp(int width, int height, int x, int y, const std::u16string& label, float temperature,
            int index, ZVScrollPanel* parent);
  ~ZVChrTemp() override;

  void SetChangeCallback(ChangeCallback fn, void* user);
  // Value and text; the slider too when the value lies on it.
  void SetTemperature(float v);
  float GetValue();
  // The text shows t from the next frame on.
  void UpdateText(float t);
  // Ends a press the panel took over: the slider goes back to the value.
  void Clear();
  ZVSlider* GetSlider() const { return m_slider; }
  // The text of the last frame.
  std::string GetText();
  int GetIndex() const { return m_index; }

  static float ToPosition(float temperature) { return (temperature - MIN_TEMPERATURE) / RANGE; }
  static float ToTemperature(float position) { return position * RANGE + MIN_TEMPERATURE; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

  void OnSliderTrack(float p);
  void OnSliderValue(float p);

 private:
  void ForwardToPanel(const GLPoint* point, GLPoint* out);
  static void SliderMouseDown(GLWindow* w, int button, const GLPoint* p, int keys, void* user);
  static void SliderMouseUp(GLWindow* w, int button, const GLPoint* p, int keys, void* user);
  static void SliderPointerDown(GLWindow* w, int id, const GLPoint* p, int extra, void* user);
  static void SliderPointerUp(GLWindow* w, int id, const GLPoint* p, int extra, void* user);
  void RebuildText();

  VCriticalSection m_lock;
  std::u16string m_label;
  std::string m_valueText;
  float m_value;
  float m_textValue;        // the temperature the text shows (m_lock)
  bool m_textDirty = true;  // m_lock
  int m_textFahrenheit = -1;
  GLText m_labelText;
  GLText m_valueTextObj;
  float m_labelX = 0;
  float m_valueX = 0;
  float m_aspect = 1;
  int m_height;
  ZVScrollPanel* m_panel;
  ZVSlider* m_slider = nullptr;
  GLObj m_lines;
  int m_index;
  bool m_moved = false;  // the slider tracked since its press
  bool m_clearing = false;
  ChangeCallback m_onChange = nullptr;
  void* m_onChangeUser = nullptr;
};
