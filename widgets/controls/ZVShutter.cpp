/*
 * Keeps one state number that paint reads, the update callback refreshes from the data point and a
 * click overwrites. A press only stores the command of its third in m_pending; Fire, on the click,
 * makes it the state and sends it. The click must come before the release, which clears m_pressed
 * and so blocks Fire.
 */
#include "widgets/controls/ZVShutter.h"

#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"

ZVShutter::ZVShutter(ZVWElement* row, UIBinding* binding)
    : m_point(BoundPoint(binding)), m_third(g_shutter_width / 3) {
  if (m_point != nullptr) {
    UIDataPoint::Lock();
    m_state = m_point->GetByte();
    UIDataPoint::Unlock();
    m_point->SetUpdateCallback(&ZVShutter::OnPointUpdate, this);
  }
  m_inRow = 1;
  Create(g_shutter_width, g_shutter_height, row);
}

ZVShutter::~ZVShutter() {
  // An update arriving after destruction would otherwise write to a freed control.
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVShutter::OnPointUpdate, this);
}

// The delivered bytes are ignored; the point is read again under the data lock.
void ZVShutter::OnPointUpdate(const uint8_t*, int, int, int, GLWindow* window) {
  auto* control = static_cast<ZVShutter*>(window);
  UIDataPoint::Lock();
  control->m_state = control->m_point->GetByte();
  UIDataPoint::Unlock();
}

// With a width of 200, m_third is 66: px 65 gives 1, 66 to 132 give 2, and 133 gives 3.
int ZVShutter::CommandAt(int px) const {
  if (px < m_third) return 1;
  if (px > 2 * m_third) return 3;
  return 2;
}

void ZVShutter::OnCreate(GLWindow*, GLCamera*) {
  if (!PlaceInRow(this)) return;
  int w, h;
  GetSize(&w, &h);
  SetPicture(&m_downOff, FUNC_ARROW_DOWN_OFF, w, h, ALIGN_LEFT, REPLACE);
  SetPicture(&m_downOn, FUNC_ARROW_DOWN_ON, w, h, ALIGN_LEFT, REPLACE);
  SetPicture(&m_upOff, FUNC_ARROW_UP_OFF, w, h, ALIGN_RIGHT, REPLACE);
  SetPicture(&m_upOn, FUNC_ARROW_UP_ON, w, h, ALIGN_RIGHT, REPLACE);
  SetPicture(&m_handOff, FUNC_HAND_OFF, w, h, ALIGN_CENTRE, REPLACE);
  SetPicture(&m_handOn, FUNC_HAND_ON, w, h, ALIGN_CENTRE, REPLACE);
  // The hand sits half the inset left of the centre, as the arrow up sits
  // the inset inside the right edge.
  const float shift = -static_cast<float>(g_control_inset) / static_cast<float>(h);
  for (GLTex* hand : {&m_handOff, &m_handOn}) {
    GLGeometry g = *hand->GetGeometry();
    float v[4][5];
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 5; ++k) v[i][k] = static_cast<const float*>(g.data)[i * 5 + k];
      // A GL_T2F_V3F vertex is u, v, x, y, z, so index 2 is x. One pixel is 2/h units: with h 40
      // and an inset of 10 the shift is -0.25, or 5 pixels.
      v[i][2] += shift;
    }
    hand->SetVertices(v, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
  }
}

void ZVShutter::OnPaint(GLWindow*, GLCamera*, int) {
  // A state outside 1 to 3, such as the initial 0, lights nothing.
  const int state = m_state.load();
  (state == 3 ? m_upOn : m_upOff).Draw();
  (state == 2 ? m_handOn : m_handOff).Draw();
  (state == 1 ? m_downOn : m_downOff).Draw();
}

void ZVShutter::Press(const GLPoint* point) {
  if (point == nullptr) return;
  m_pressed = 1;
  m_pending = CommandAt(point->x);
}

void ZVShutter::Fire() {
  if (!m_pressed) return;
  // The picture lights at once, with or without a point; a later update replaces it.
  m_state = m_pending;
  if (m_point != nullptr) m_point->SetChar(static_cast<char>(m_pending));
}

void ZVShutter::OnMouseDown(GLWindow*, int button, const GLPoint* point, int) {
  if (button == GLW_BUTTON_LEFT) Press(point);
}

void ZVShutter::OnMouseUp(GLWindow*, int, const GLPoint*, int) { m_pressed = 0; }

void ZVShutter::OnClick(GLWindow*, int, const GLPoint*, int) { Fire(); }

void ZVShutter::OnPointerDown(GLWindow*, int, const GLPoint* point, int) { Press(point); }

void ZVShutter::OnPointerUp(GLWindow*, int, const GLPoint*, int) { m_pressed = 0; }

void ZVShutter::OnPointerClick(GLWindow*, int, const GLPoint*) { Fire(); }
