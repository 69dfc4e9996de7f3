/*
 * Holds a button's colour in one atomic word, which server updates, SetColor and a long press
 * write and which paint and clicks read. A press notes the time; the click compares it with the
 * limit and either applies the colour or stores a new one. A release only clears the press, so the
 * click must arrive before it to have any effect. The data point is bound in the constructor and
 * unbound on destroy and again in the destructor.
 */
#include "widgets/colour/ZVRGBPreset.h"

#include <cstring>

#include "base/VClock.h"
#include "model/UIDataPoint.h"

namespace {

std::atomic<GLTweenClock> s_pressClock{nullptr};

}  // namespace

ZVRGBPreset::ZVRGBPreset(int width, int height, int x, int y, GLTex* select, GLTex* shadow,
                         GLTex* fillModel, GLTex* candy, GLTex* empty, int index,
                         UIDataPoint* point, GLWindow* parent)
    : m_point(point),
      m_select(select),
      m_shadow(shadow),
      m_candy(candy),
      m_void(empty),
      m_valid(select && shadow && fillModel && candy && empty ? 1 : 0),
      m_index(index) {
  // The first read and the registration share one hold of the data lock, so no update can slip
  // between them. If the point has under 4 bytes, m_color stays 0 and paints as the empty slot.
  if (m_point != nullptr) {
    UIDataPoint::Lock();
    if (m_point->GetLength() >= 4) StoreWord(m_point->GetBytes());
    m_point->SetUpdateCallback(&ZVRGBPreset::OnColorUpdate, this);
    UIDataPoint::Unlock();
  }
  if (m_valid) {
    m_fill.SetGeometry(fillModel->GetGeometry());
    m_fill.SetTexture(fillModel->GetTexture());
    m_fill.SetEnvMode(fillModel->GetEnvMode());
  }
  Create(width, height, parent);
  SetPosition(x, y);
}

ZVRGBPreset::~ZVRGBPreset() { Unbind(); }

void ZVRGBPreset::Unbind() {
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVRGBPreset::OnColorUpdate, this);
}

void ZVRGBPreset::SetStoreCallback(ColorCallback fn, void* user) {
  m_onStore = fn;
  m_onStoreUser = user;
}

void ZVRGBPreset::SetApplyCallback(ColorCallback fn, void* user) {
  m_onApply = fn;
  m_onApplyUser = user;
}

void ZVRGBPreset::SetPressClock(GLTweenClock clock) { s_pressClock = clock; }

uint32_t ZVRGBPreset::Now() {
  // Loaded once, so the pointer tested is the pointer called even if SetPressClock changes it
  // meanwhile.
  const GLTweenClock clock = s_pressClock.load();
  return clock != nullptr ? clock() : VClock::NowMs();
}

void ZVRGBPreset::StoreWord(const uint8_t* rgba) {
  uint32_t word;
  // GetColor copies the word back the same way, so the host's byte order does not matter.
  std::memcpy(&word, rgba, 4);
  m_color = word;
}

void ZVRGBPreset::SetColor(const uint8_t* rgba) {
  if (rgba != nullptr) StoreWord(rgba);
}

void ZVRGBPreset::GetColor(uint8_t out[4]) const {
  const uint32_t word = m_color.load();
  std::memcpy(out, &word, 4);
}

void ZVRGBPreset::OnColorUpdate(const uint8_t* value, int length, int, int, GLWindow* window) {
  if (value == nullptr || length < 4) return;
  static_cast<ZVRGBPreset*>(window)->StoreWord(value);
}

// The point's callback goes first: the receive thread must not reach a
// preset that is being taken apart.
void ZVRGBPreset::OnDestroy(GLWindow*) { Unbind(); }

void ZVRGBPreset::OnPaint(GLWindow*, GLCamera*, int) {
  if (!m_valid) return;
  if (m_pressed) m_select->Draw();
  uint8_t rgba[4];
  GetColor(rgba);
  if (rgba[3] == 0) {
    m_void->Draw();
    return;
  }
  m_fill.SetColor(rgba);
  m_shadow->Draw();
  m_fill.Draw();
  m_candy->Draw();
}

void ZVRGBPreset::Press() {
  m_pressed = 1;
  m_pressTime = Now();
}

// A click acts only when it ends this preset's own press: after a press of
// another button the stale press time would make any click a long one.
void ZVRGBPreset::Act() {
  if (!m_pressed) return;
  m_pressed = 0;
  // Unsigned subtraction survives a clock wrap: a press at 0xFFFFFF00 and a click at 0x100 give
  // 512 ms. Exactly 1000 still applies; 1001 stores.
  const uint32_t elapsed = Now() - m_pressTime;
  uint8_t rgba[4];
  if (elapsed <= LONG_PRESS_MS) {
    GetColor(rgba);
    if (rgba[3] != 0 && m_onApply != nullptr) m_onApply(this, rgba, m_onApplyUser);
    return;
  }
  if (m_onStore == nullptr) return;
  // The buffer goes in holding the preset's own colour, so a callback that writes nothing gets
  // that colour saved and sent again.
  GetColor(rgba);
  m_onStore(this, rgba, m_onStoreUser);
  // An empty colour stored would wipe the saved one: nothing changes.
  if (rgba[3] == 0) return;
  StoreWord(rgba);
  if (m_point != nullptr) m_point->SetValue(rgba, 4, false);
}

void ZVRGBPreset::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
  if (button == GLW_BUTTON_LEFT) Press();
}

void ZVRGBPreset::OnMouseUp(GLWindow*, int, const GLPoint*, int) { m_pressed = 0; }

void ZVRGBPreset::OnClick(GLWindow*, int button, const GLPoint*, int) {
  if (button == GLW_BUTTON_LEFT) Act();
}

void ZVRGBPreset::OnPointerDown(GLWindow*, int, const GLPoint*, int) { Press(); }

void ZVRGBPreset::OnPointerUp(GLWindow*, int, const GLPoint*, int) { m_pressed = 0; }

void ZVRGBPreset::OnPointerClick(GLWindow*, int, const GLPoint*) { Act(); }
