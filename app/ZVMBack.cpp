/*
 * Slides a two-picture button in and out along x and reports a click to its creator. Show and Hide
 * only set the direction and start the tween; OnPaint samples it and moves the window, and
 * OnSlideEnd sets the final place and hides the button after a slide out. The press handlers keep
 * m_pressed, which picks the drawn look and lets a click through.
 */
#include "app/ZVMBack.h"

#include "app/AppFolders.h"
#include "framework/gl/GLWindowManager.h"

namespace {

constexpr int kSlideMs = 250;
constexpr int kBigScreenWidth = 640;  // wider screens take the big picture

}  // namespace

ZVMBack::ZVMBack(int width, int height, GLWindow* parent) : m_width(width) {
  m_tween.SetCurve(0.25f, 0.5f, 0.75f, 1.0f);
  m_tween.SetDuration(kSlideMs);
  m_tween.SetEndCallback(OnSlideEnd, this);
  SetVisible(false);
  Create(width, height, parent);
  SetPosition(-width, 0);
}

ZVMBack::~ZVMBack() { m_looks.Release(); }

void ZVMBack::SetCallback(Callback callback, void* user) {
  m_callback = callback;
  m_user = user;
}

void ZVMBack::Show() {
  // Cleared before the slide starts, since OnSlideEnd hides the button while it is set.
  m_hiding = false;
  BringToFront();
  SetVisible(true);
  m_tween.SetRange(float(-m_width), 0);
  m_tween.Start();
}

void ZVMBack::Hide() {
  m_hiding = true;
  m_tween.SetRange(0, float(-m_width));
  m_tween.Start();
}

void ZVMBack::OnSlideEnd(GLTween*, float value, void* user) {
  auto* button = static_cast<ZVMBack*>(user);
  button->SetPosition(int(value), 0);
  if (button->m_hiding) button->SetVisible(false);
}

void ZVMBack::OnCreate(GLWindow*, GLCamera*) {
  int w = 0, h = 0;
  GLWindowManager::ScreenSize(&w, &h);
  const char* picture = w > kBigScreenWidth ? "menu_return_big.vpg" : "menu_return.vpg";
  if (m_looks.Open(g_data_folder + picture)) m_looks.Build(GetAspect());
}

void ZVMBack::OnPaint(GLWindow*, GLCamera*, int) {
  if (m_tween.IsRunning()) {
    const float x = m_tween.GetValue();
    // GetValue may end the slide; OnSlideEnd has then set the final position already.
    if (m_tween.IsRunning()) SetPosition(int(x), 0);
  }
  m_looks.Draw(m_pressed.load());
}

void ZVMBack::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
  if (button == GLW_BUTTON_LEFT) m_pressed = true;
}
void ZVMBack::OnMouseUp(GLWindow*, int, const GLPoint*, int) { m_pressed = false; }
void ZVMBack::OnClick(GLWindow*, int, const GLPoint*, int) { Clicked(); }
void ZVMBack::OnPointerDown(GLWindow*, int, const GLPoint*, int) { m_pressed = true; }
void ZVMBack::OnPointerUp(GLWindow*, int, const GLPoint*, int) { m_pressed = false; }
void ZVMBack::OnPointerClick(GLWindow*, int, const GLPoint*) { Clicked(); }

void ZVMBack::Clicked() {
  // A release clears m_pressed, so the click has to arrive before it to count.
  if (m_pressed.load() && m_callback) m_callback(m_user);
}
