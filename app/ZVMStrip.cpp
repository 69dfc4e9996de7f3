/*
 * Slides a black band with a grey edge line in from the left and out again: Show and Hide start
 * the tween, OnPaint moves the window by it, and OnSlideEnd sets the last position and hides the
 * band after a slide out.
 */
#include "app/ZVMStrip.h"

#include <cstdint>

namespace {

constexpr int kSlideMs = 250;

// Laid out as GL_C4UB_V2F reads it, four colour bytes and then two floats; the order must stay.
struct ColouredPoint {
  uint8_t r, g, b, a;
  float x, y;
};

}  // namespace

ZVMStrip::ZVMStrip(int width, int height) : m_width(width) {
  m_tween.SetCurve(0.25f, 0.5f, 0.75f, 1.0f);
  m_tween.SetDuration(kSlideMs);
  m_tween.SetEndCallback(OnSlideEnd, this);
  SetVisible(false);
  Create(width, height, nullptr);
  SetPosition(-width, 0);
}

ZVMStrip::~ZVMStrip() {
  m_band.Release();
  m_border.Release();
}

void ZVMStrip::Show() {
  m_hiding = false;
  SetPosition(-m_width, 0);
  SendToBack();
  SetVisible(true);
  m_tween.SetRange(float(-m_width), 0);
  m_tween.Start();
}

void ZVMStrip::Hide() {
  m_hiding = true;
  m_tween.SetRange(0, float(-m_width));
  m_tween.Start();
}

void ZVMStrip::OnSlideEnd(GLTween*, float value, void* user) {
  auto* strip = static_cast<ZVMStrip*>(user);
  strip->SetPosition(int(value), 0);
  if (strip->m_hiding) strip->SetVisible(false);
}

void ZVMStrip::OnCreate(GLWindow*, GLCamera*) {
  const float a = GetAspect();
  const ColouredPoint band[] = {
      {0, 0, 0, 255, -a, -1}, {0, 0, 0, 255, -a, 1}, {0, 0, 0, 255, a, -1}, {0, 0, 0, 255, a, 1}};
  m_band.SetVertices(band, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
  // The centre of the right-most pixel column.
  const float x = a - a / float(m_width);
  // The window is 2a wide, so half a pixel is a / m_width: with a = 0.5 and 50 pixels that is
  // 0.01, and x is 0.49.
  const ColouredPoint border[] = {{77, 77, 77, 255, x, 1}, {77, 77, 77, 255, x, -1}};
  m_border.SetVertices(border, 2, GL_LINE_STRIP, GL_C4UB_V2F);
}

void ZVMStrip::OnPaint(GLWindow*, GLCamera*, int) {
  if (m_tween.IsRunning()) {
    const float x = m_tween.GetValue();
    if (m_tween.IsRunning()) SetPosition(int(x), 0);
  }
  m_band.Draw();
  m_border.Draw();
}
