#pragma once
// ZVStepper: what the thermostat and the tuner share. A float set point
// shown between a minus picture (left) and a plus picture (right); a press
// on a half steps once, holding repeats, and the release sends the value
// once (UIDataPoint::SetFloat, not forced) when it differs from the last
// one sent. A list drag (Clear) puts back the value the press began from and
// sends nothing.
//
// Threads: constructed and drawn on the render thread, input and Clear on
// the main thread (both under the window manager's lock), the update
// callback on the client's receive thread. The receive thread only hands
// over a value (m_value and m_pressValue are atomics); the text is made on
// the render thread in OnPaint from the value and the g_fahrenheit read
// there, and rebuilt only when one of them changed.
#include <atomic>
#include <cstdint>
#include <string>

#include "framework/gl/GLTex.h"
#include "framework/gl/GLText.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/controls/ZVStepFormat.h"
#include "widgets/list/ZVWListElement.h"

class GLFont;
class UIDataPoint;
class ZVWElement;
struct UIBinding;

class ZVStepper : public ZVWListElement, public ZVFuncObj {
 public:
  ~ZVStepper() override;

  // The repeat clock of every thermostat and tuner (null: VClock::NowMs).
  static void SetRepeatClock(ZVRepeatClock clock);

  void StepUp();
  void StepDown();
  float GetValue() const { return m_value.load(); }
  float GetStep() const { return m_step; }
  // The text of the last frame.
  const std::string& GetText() const { return m_text; }
  // The text value would show now.
  std::string FormatValue(float value, bool fahrenheit) const;

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void Clear() override;

 protected:
  // paramsSize: the parameter size that carries the step (and decs).
  ZVStepper(ZVWElement* row, UIBinding* binding, int paramsSize);
  // The decimals and unit of the text.
  virtual int Decimals() const = 0;
  virtual const char* Unit(bool fahrenheit) const = 0;
  // The class's once-only font keeper.
  virtual GLFont*& FontKeeper() const = 0;

  const uint8_t* m_params = nullptr;  // the binding's parameters when they carry the step

 private:
  static void OnPointUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);
  void AddToValue(float delta);
  void Press(int px);
  void Release();
  void UpdateText();

  UIDataPoint* m_point = nullptr;
  GLTex m_plusOn;
  GLTex m_plusOff;
  GLTex m_minusOn;
  GLTex m_minusOff;
  GLText m_valueText;
  std::atomic<float> m_value{18.0f};
  std::atomic<float> m_pressValue{18.0f};  // the value the held press began from
  float m_sentValue = 18.0f;
  std::string m_text;
  float m_textValue = 0;  // what m_text was made from
  int m_textFahrenheit = -1;
  float m_textX = 0;
  std::atomic<int> m_side{0};  // 0 none, 1 minus held, 2 plus held
  int m_halfWidth = 0;
  ZVStepRepeat m_repeat;
  float m_step = 0.1f;
};
