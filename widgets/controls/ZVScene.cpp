/*
 * Tracks a press in two flags, m_pressed to let a click through and m_pressedLook to choose the
 * picture, and sends the run byte from Fire. Mouse and pointer input share Press, Fire and Clear.
 * The click has to arrive before the release, because Clear drops m_pressed and Fire then does
 * nothing.
 */
#include "widgets/controls/ZVScene.h"

#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"

ZVScene::ZVScene(ZVWElement* row, UIBinding* binding) : m_point(BoundPoint(binding)) {
  // Without a point the pictures stay untinted, whatever the parameters hold.
  if (m_point != nullptr && binding->m_params != nullptr &&
      binding->m_params_size >= COLOR_BYTES) {
    m_onPicture.SetColor(binding->m_params);
    m_offPicture.SetColor(binding->m_params);
  }
  m_inRow = 1;
  Create(g_scene_width, g_scene_height, row);
}

void ZVScene::OnCreate(GLWindow*, GLCamera*) {
  if (!PlaceInRow(this)) return;
  int w, h;
  GetSize(&w, &h);
  // MODULATE multiplies the picture by the tint; REPLACE would ignore the colour.
  SetPicture(&m_offPicture, FUNC_SCENE_OFF, w, h, ALIGN_RIGHT, MODULATE);
  SetPicture(&m_onPicture, FUNC_SCENE_ON, w, h, ALIGN_RIGHT, MODULATE);
}

void ZVScene::OnPaint(GLWindow*, GLCamera*, int) {
  (LooksPressed() ? m_onPicture : m_offPicture).Draw();
}

void ZVScene::Press() {
  m_pressed = 1;
  m_pressedLook = 1;
}

void ZVScene::Clear() {
  m_pressed = 0;
  m_pressedLook = 0;
}

void ZVScene::Fire() {
  if (!m_pressed) return;
  // Only the look ends here; m_pressed stays set until Clear.
  m_pressedLook = 0;
  static const uint8_t kRun = 1;
  if (m_point != nullptr) m_point->SetValue(&kRun, 1, true);
}

void ZVScene::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
  if (button == GLW_BUTTON_LEFT) Press();
}

void ZVScene::OnMouseUp(GLWindow*, int, const GLPoint*, int) { Clear(); }

void ZVScene::OnClick(GLWindow*, int, const GLPoint*, int) { Fire(); }

void ZVScene::OnPointerDown(GLWindow*, int, const GLPoint*, int) { Press(); }

void ZVScene::OnPointerUp(GLWindow*, int, const GLPoint*, int) { Clear(); }

void ZVScene::OnPointerClick(GLWindow*, int, const GLPoint*) { Fire(); }
