/*
 * Runs two buttons in one control: a press records its half in m_side, paint lights that half, and
 * a click sends to the point belonging to it. Press sets m_side and m_pressed together and Clear
 * resets both, so a click must come before the release to find its side.
 */
#include "widgets/controls/ZVSeeker.h"

#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"

ZVSeeker::ZVSeeker(ZVWElement* row, UIBinding* binding) {
  // Both points or neither: with a single point even the back button stays silent.
  if (binding != nullptr && binding->m_points != nullptr && binding->m_point_count > 1) {
    m_point1 = binding->m_points[0];
    m_point2 = binding->m_points[1];
  }
  m_inRow = 1;
  Create(g_seeker_width, g_thermo_height, row);
}

void ZVSeeker::OnCreate(GLWindow*, GLCamera*) {
  if (!PlaceInRow(this)) return;
  int w, h;
  GetSize(&w, &h);
  SetPicture(&m_forwardOff, FUNC_SEEKER_OFF, w, h, ALIGN_RIGHT, REPLACE);
  SetPicture(&m_forwardOn, FUNC_SEEKER_ON, w, h, ALIGN_RIGHT, REPLACE);
  // Back has no atlas cells of its own and draws the forward pair again at the left edge.
  SetPicture(&m_backOff, FUNC_SEEKER_OFF, w, h, ALIGN_LEFT, REPLACE, true);
  SetPicture(&m_backOn, FUNC_SEEKER_ON, w, h, ALIGN_LEFT, REPLACE, true);
}

void ZVSeeker::OnPaint(GLWindow*, GLCamera*, int) {
  const int side = m_side.load();
  (side == 1 ? m_backOn : m_backOff).Draw();
  (side == 2 ? m_forwardOn : m_forwardOff).Draw();
}

void ZVSeeker::Press(const GLPoint* point) {
  if (point == nullptr) return;
  m_pressed = 1;
  // With a width of 101 the half is 50: x 49 is back, x 50 forward.
  m_side = point->x < g_seeker_width / 2 ? 1 : 2;
}

void ZVSeeker::Fire() {
  if (!m_pressed) return;
  UIDataPoint* point = m_side.load() == 1 ? m_point1 : m_point2;
  static const uint8_t kTrigger = 1;
  if (point != nullptr) point->SetValue(&kTrigger, 1, true);
}

void ZVSeeker::Clear() {
  m_pressed = 0;
  m_side = 0;
}

void ZVSeeker::OnMouseDown(GLWindow*, int button, const GLPoint* point, int) {
  if (button == GLW_BUTTON_LEFT) Press(point);
}

void ZVSeeker::OnMouseUp(GLWindow*, int, const GLPoint*, int) { Clear(); }

void ZVSeeker::OnClick(GLWindow*, int, const GLPoint*, int) { Fire(); }

void ZVSeeker::OnPointerDown(GLWindow*, int, const GLPoint* point, int) { Press(point); }

void ZVSeeker::OnPointerUp(GLWindow*, int, const GLPoint*, int) { Clear(); }

void ZVSeeker::OnPointerClick(GLWindow*, int, const GLPoint*) { Fire(); }
