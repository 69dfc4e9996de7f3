/*
 * Edits one temperature through a slider while keeping the committed value (m_value) apart from
 * the shown one (m_textValue). Tracking changes only the shown value; a release that moved the
 * slider commits it and calls the change callback; Clear returns both slider and text to the
 * committed value. The text is rebuilt in paint when marked dirty or when the unit changes.
 * Presses on the slider are also forwarded to the scroll panel, in panel coordinates.
 */
#include "widgets/program/ZVChrTemp.h"

#include <mutex>

#include "base/VSystem.h"
#include "framework/gl/GLEnv.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVScrollPanel.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/controls/ZVSlider.h"
#include "widgets/controls/ZVStepFormat.h"

namespace {

constexpr int kSmallScreen = 640;  // GL heights up to this get the small rows

ZVChrTemp* Of(void* user) { return static_cast<ZVChrTemp*>(user); }

void Track(float p, void* user) { Of(user)->OnSliderTrack(p); }
void Value(float p, void* user) { Of(user)->OnSliderValue(p); }

bool OnSlider(float p) { return p >= 0 && p <= 1; }  // false for NaN

}  // namespace

ZVChrTemp::ZVChrTemp(int width, int height, int x, int y, const std::u16string& label,
                     float temperature, int index, ZVScrollPanel* parent)
    : m_label(label),
      m_value(temperature),
      m_textValue(temperature),
      m_height(height),
      m_panel(parent),
      m_index(index) {
  // A height of 0 would divide by zero, so the aspect falls back to 1.
  m_aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  const ZVPixelSpace space(width, height);
  const float a = space.aspect;
  const float light = space.Y(1), dark = space.Y(1.5f);
  const ZVColorVertex lines[4] = {{{72, 72, 72, 255}, -a, light}, {{72, 72, 72, 255}, a, light},
                                  {{0, 0, 0, 255}, -a, dark},     {{0, 0, 0, 255}, a, dark}};
  m_lines.SetVertices(lines, 4, GL_LINES, GL_C4UB_V2F);
  Create(width, height, parent);
  SetPosition(x, y);
  GLEnv* env = GLGetEnv();
  // Without a GL environment the small layout is used. ZVChrThermo picks its row height by the
  // same limit, so the two must agree: a slider 24 high at 21 ends at 45 in a row of 50, one 34
  // high at 26 ends at 60 in a row of 70.
  const bool small = env == nullptr || env->GetSize().second <= kSmallScreen;
  m_slider = small ? new ZVSlider(width - 10, 24, 5, 21, this)
                   : new ZVSlider(width - 10, 34, 5, 26, this);
  // The slider receives the press, so these four handlers pass it on to the panel, which otherwise
  // could not turn it into a drag.
  m_slider->SetOnMouseDown(&SliderMouseDown, this);
  m_slider->SetOnMouseUp(&SliderMouseUp, this);
  m_slider->SetOnPointerDown(&SliderPointerDown, this);
  m_slider->SetOnPointerUp(&SliderPointerUp, this);
  m_slider->SetValueCallback(&Value, this);
  m_slider->SetTrackingCallback(&Track, this);
  // The slider works in 0 to 1 over 5 to 35 degrees: 20 gives (20 - 5) / 30 = 0.5.
  m_slider->SetValueQuiet(ToPosition(temperature));
}

ZVChrTemp::~ZVChrTemp() = default;

void ZVChrTemp::SetChangeCallback(ChangeCallback fn, void* user) {
  m_onChange = fn;
  m_onChangeUser = user;
}

float ZVChrTemp::GetValue() {
  std::lock_guard<VCriticalSection> lock(m_lock);
  return m_value;
}

std::string ZVChrTemp::GetText() {
  std::lock_guard<VCriticalSection> lock(m_lock);
  return m_valueText;
}

// Leaves m_value alone, so a drag can show a temperature that is not committed yet. It may run off
// the render thread, hence only a flag and no measuring.
void ZVChrTemp::UpdateText(float t) {
  std::lock_guard<VCriticalSection> lock(m_lock);
  m_textValue = t;
  m_textDirty = true;
}

void ZVChrTemp::SetTemperature(float v) {
  {
    std::lock_guard<VCriticalSection> lock(m_lock);
    m_value = v;
  }
  UpdateText(v);
  // A temperature off the slider leaves it where it is.
  m_slider->SetValueQuiet(ToPosition(v));
}

void ZVChrTemp::OnSliderTrack(float p) {
  if (m_clearing) return;
  m_moved = true;
  UpdateText(ToTemperature(p));
}

void ZVChrTemp::OnSliderValue(float p) {
  // The slider reports every release; one that did not move it (a tap), or
  // the stale start value of a Clear, must not touch the hour.
  const bool moved = m_moved;
  // Reset before any early return, so that a tap after this release does not count as a move.
  m_moved = false;
  if (m_clearing || !moved || !OnSlider(p)) return;
  const float value = ToTemperature(p);
  {
    std::lock_guard<VCriticalSection> lock(m_lock);
    m_value = value;
  }
  UpdateText(value);
  // Called with m_lock released. The program's handler takes the data lock, while its paint holds
  // the data lock and calls SetTemperature, which takes m_lock; calling back under m_lock would
  // reverse that order and could deadlock.
  if (m_onChange != nullptr) m_onChange(value, m_index, m_onChangeUser);
}

// With 21 committed and the slider dragged to 0.8, the text reads 29; Clear puts the slider back
// to 16 / 30 = 0.533 and the text to 21. m_clearing makes both slider callbacks ignore whatever
// the slider reports meanwhile. A value off the scale, such as 40 (position 1.17), restores only
// the text.
void ZVChrTemp::Clear() {
  m_clearing = true;
  m_slider->Clear();
  m_clearing = false;
  m_moved = false;
  const float value = GetValue();
  if (OnSlider(ToPosition(value))) m_slider->SetValueQuiet(ToPosition(value));
  UpdateText(value);
}

// A slider point in panel pixels: through the slider's and the row's origins.
void ZVChrTemp::ForwardToPanel(const GLPoint* point, GLPoint* out) {
  *out = *point;
  // A point (10, 5) on a slider at (5, 21) in a row at (0, 150) becomes (15, 176).
  const GLRect slider = m_slider->GetRect(), row = GetRect();
  out->x += slider.left + row.left;
  out->y += slider.top + row.top;
}

// Static, as the slider's callback requires, so user carries the row. The panel's handler is
// called directly, with the panel as its window, as if it had been pressed itself.
void ZVChrTemp::SliderMouseDown(GLWindow*, int button, const GLPoint* p, int keys, void* user) {
  if (button != GLW_BUTTON_LEFT || p == nullptr) return;
  GLPoint q;
  Of(user)->ForwardToPanel(p, &q);
  Of(user)->m_panel->OnMouseDown(Of(user)->m_panel, button, &q, keys);
}

void ZVChrTemp::SliderMouseUp(GLWindow*, int button, const GLPoint* p, int keys, void* user) {
  if (p == nullptr) return;
  GLPoint q;
  Of(user)->ForwardToPanel(p, &q);
  Of(user)->m_panel->OnMouseUp(Of(user)->m_panel, button, &q, keys);
}

void ZVChrTemp::SliderPointerDown(GLWindow*, int id, const GLPoint* p, int extra, void* user) {
  if (p == nullptr) return;
  GLPoint q;
  Of(user)->ForwardToPanel(p, &q);
  Of(user)->m_panel->OnPointerDown(Of(user)->m_panel, id, &q, extra);
}

void ZVChrTemp::SliderPointerUp(GLWindow*, int id, const GLPoint* p, int extra, void* user) {
  if (p == nullptr) return;
  GLPoint q;
  Of(user)->ForwardToPanel(p, &q);
  Of(user)->m_panel->OnPointerUp(Of(user)->m_panel, id, &q, extra);
}

void ZVChrTemp::OnCreate(GLWindow*, GLCamera*) {
  const std::string folder = VSystem::DataFolder();
  m_labelText.SetFont(folder + g_font_file, g_font_size);
  m_valueTextObj.SetFont(folder + g_bold_font_file, g_font_size);
  m_valueTextObj.SetColor(97, 192, 255, 255);
  const float t = static_cast<float>(m_height > 0 ? m_height : 1);
  // Text is placed by its centre and a pixel is 2 / height, so half the width plus a 5.5 pixel
  // margin is (width + 11) / height. In a row of 300 by 50 a label 39 pixels wide lands at -6 +
  // 50/50 = -5.
  m_labelX = -m_aspect + (m_labelText.GetPixelWidth(m_label) + 11) / t;
  RebuildText();
}

// Render thread: the text of the value and g_fahrenheit, measured and placed
// so that it ends 5.5 pixels inside the right edge.
void ZVChrTemp::RebuildText() {
  const int fahrenheit = g_fahrenheit.load() != 0 ? 1 : 0;
  float value;
  {
    std::lock_guard<VCriticalSection> lock(m_lock);
    // m_textFahrenheit starts at -1, which matches neither unit. A change of g_fahrenheit alone is
    // enough to rebuild.
    if (!m_textDirty && fahrenheit == m_textFahrenheit) return;
    // Cleared in the same hold that copies the value. An UpdateText arriving during the formatting
    // below, which runs unlocked, sets the flag again and is picked up next frame.
    m_textDirty = false;
    value = m_textValue;
  }
  const std::string text =
      ZVFormatStepValue(ZVDisplayValue(value, fahrenheit != 0), 1, g_thermo_format[fahrenheit]);
  const float t = static_cast<float>(m_height > 0 ? m_height : 1);
  const float x = m_aspect - (m_valueTextObj.GetPixelWidth(text) + 11) / t;
  // Text and position are published together, so the width used for m_valueX belongs to the string
  // drawn.
  std::lock_guard<VCriticalSection> lock(m_lock);
  m_valueText = text;
  m_valueX = x;
  m_textFahrenheit = fahrenheit;
}

void ZVChrTemp::OnPaint(GLWindow*, GLCamera*, int) {
  RebuildText();
  m_labelText.Translate(m_labelX, 0.52f, 0);
  m_labelText.Draw(m_label);
  m_lines.Draw();
  std::lock_guard<VCriticalSection> lock(m_lock);
  m_valueTextObj.Translate(m_valueX, 0.52f, 0);
  m_valueTextObj.Draw(m_valueText);
}
