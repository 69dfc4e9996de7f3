/*
 * Keeps one float set point in step between a data point, the user's presses and the drawn text. A
 * press records the starting value, steps once and starts the repeat clock; painting asks that
 * clock each frame and takes the further steps itself, so a held button repeats only while frames
 * are drawn. Release hands the final value to the point, while Clear restores the recorded one;
 * both empty m_side, so whichever comes second finds nothing held.
 */
#include "widgets/controls/ZVStepper.h"

#include <cstring>

#include "base/VClock.h"
#include "base/VSystem.h"
#include "framework/gl/GLFontCache.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"

namespace {

ZVRepeatClock g_repeat_clock = &VClock::NowMs;

uint32_t RepeatNow() { return g_repeat_clock(); }

}  // namespace

void ZVStepper::SetRepeatClock(ZVRepeatClock clock) {
  g_repeat_clock = clock != nullptr ? clock : &VClock::NowMs;
}

ZVStepper::ZVStepper(ZVWElement* row, UIBinding* binding, int paramsSize)
    : m_point(BoundPoint(binding)), m_halfWidth(g_thermo_width / 2) {
  if (m_point != nullptr) {
    UIDataPoint::Lock();
    float v;
    if (ZVReadFiniteFloat(m_point->GetBytes(), m_point->GetLength(), &v)) m_value = v;
    UIDataPoint::Unlock();
    m_point->SetUpdateCallback(&ZVStepper::OnPointUpdate, this);
    // Any other size leaves m_params null and the step at 0.1, and a derived constructor can test
    // m_params for that. The pointer is kept, the bytes are not copied.
    if (binding->m_params != nullptr && binding->m_params_size == paramsSize) {
      m_params = binding->m_params;
      float step;
      std::memcpy(&step, m_params, sizeof step);
      m_step = ZVSaneStep(step);
    }
  }
  m_sentValue = m_value;
  m_pressValue = m_value.load();
  m_valueText.SetColor(97, 192, 255, 255);
  m_inRow = 1;
  Create(g_thermo_width, g_thermo_height, row);
}

ZVStepper::~ZVStepper() {
  // The point holds a raw pointer to this control, so the registration must end before the members
  // are destroyed.
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVStepper::OnPointUpdate, this);
}

void ZVStepper::OnPointUpdate(const uint8_t*, int, int, int, GLWindow* window) {
  auto* control = static_cast<ZVStepper*>(window);
  UIDataPoint::Lock();
  float v;
  // The value is read from the point under the lock, not from the arguments; bytes that hold no
  // finite float change nothing.
  if (ZVReadFiniteFloat(control->m_point->GetBytes(), control->m_point->GetLength(), &v)) {
    control->m_value = v;
    // Moves the restore value too: if 22 arrives during a press that began at 20, Clear goes back
    // to 22, not 20.
    control->m_pressValue = v;
  }
  UIDataPoint::Unlock();
}

std::string ZVStepper::FormatValue(float value, bool fahrenheit) const {
  return ZVFormatStepValue(ZVDisplayValue(value, fahrenheit), Decimals(), Unit(fahrenheit));
}

// A server value stored between the read and the write is not lost: the step
// is applied to it instead.
void ZVStepper::AddToValue(float delta) {
  float value = m_value.load();
  // A failed exchange reloads value, so the sum is made afresh on each try.
  while (!m_value.compare_exchange_weak(value, value + delta)) {
  }
}

void ZVStepper::StepUp() { AddToValue(m_step); }

void ZVStepper::StepDown() { AddToValue(-m_step); }

void ZVStepper::OnCreate(GLWindow*, GLCamera*) {
  if (!PlaceInRow(this)) return;
  int w, h;
  GetSize(&w, &h);
  SetPicture(&m_plusOff, FUNC_PLUS_OFF, w, h, ALIGN_RIGHT, REPLACE);
  SetPicture(&m_plusOn, FUNC_PLUS_ON, w, h, ALIGN_RIGHT, REPLACE);
  SetPicture(&m_minusOff, FUNC_MINUS_OFF, w, h, ALIGN_LEFT, REPLACE);
  SetPicture(&m_minusOn, FUNC_MINUS_ON, w, h, ALIGN_LEFT, REPLACE);
  const float aspect = GetAspect();
  m_textX = -(static_cast<float>(g_control_inset) / g_thermo_width) / (2 * aspect);
  const std::string font = VSystem::DataFolder() + g_bold_font_file;
  m_valueText.SetFont(font, g_value_font_size);
  // One reference per class keeps the value font built for the whole run,
  // so rows opening and closing never rebuild it.
  GLFont*& keeper = FontKeeper();
  if (keeper == nullptr) keeper = g_font_cache.Acquire(font.c_str(), g_value_font_size);
}

void ZVStepper::UpdateText() {
  const float value = m_value.load();
  const int fahrenheit = g_fahrenheit.load() != 0 ? 1 : 0;
  // m_textFahrenheit starts at -1, which matches neither setting, so the first frame formats.
  if (m_textFahrenheit == fahrenheit && m_textValue == value && !m_text.empty()) return;
  m_text = FormatValue(value, fahrenheit != 0);
  m_textValue = value;
  m_textFahrenheit = fahrenheit;
}

void ZVStepper::OnPaint(GLWindow*, GLCamera*, int) {
  // Due changes the clock's state, so it is asked once per frame and the answer kept.
  const bool repeat = m_repeat.Due(RepeatNow());
  const int side = m_side.load();
  if (side == 1) {
    m_plusOff.Draw();
    m_minusOn.Draw();
    if (repeat) StepDown();
  } else if (side == 2) {
    m_plusOn.Draw();
    m_minusOff.Draw();
    if (repeat) StepUp();
  } else {
    m_plusOff.Draw();
    m_minusOff.Draw();
  }
  // Comes after the repeat step, so this frame already shows the new value.
  UpdateText();
  m_valueText.Translate(m_textX, 0.015f, 0);
  m_valueText.Draw(m_text);
}

void ZVStepper::Press(int px) {
  m_pressed = 1;
  // Must be read before the step, or Clear would restore the stepped value.
  m_pressValue = m_value.load();
  if (px < m_halfWidth) {
    m_side = 1;
    StepDown();
  } else {
    m_side = 2;
    StepUp();
  }
  m_repeat.Start(RepeatNow());
}

void ZVStepper::Release() {
  m_pressed = 0;
  // A release after a list drag (Clear) has nothing held and sends nothing.
  const bool held = m_side.exchange(0) != 0;
  m_repeat.Stop();
  if (!held) return;
  const float value = m_value.load();
  if (value == m_sentValue) return;
  m_sentValue = value;
  if (m_point != nullptr) m_point->SetFloat(value);
}

void ZVStepper::Clear() {
  m_pressed = 0;
  // Swapping m_side to 0 also makes the release that follows a list drag do nothing.
  if (m_side.exchange(0) != 0) m_value = m_pressValue.load();
  m_repeat.Stop();
}

void ZVStepper::OnMouseDown(GLWindow*, int button, const GLPoint* point, int) {
  if (button == GLW_BUTTON_LEFT && point != nullptr) Press(point->x);
}

void ZVStepper::OnMouseUp(GLWindow*, int, const GLPoint*, int) { Release(); }

void ZVStepper::OnPointerDown(GLWindow*, int, const GLPoint* point, int) {
  if (point != nullptr) Press(point->x);
}

void ZVStepper::OnPointerUp(GLWindow*, int, const GLPoint*, int) { Release(); }
