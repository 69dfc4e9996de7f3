/*
 * Keeps an on/off state in step with a data point and draws the matching picture. Changes come
 * from two sides: OnPointUpdate copies the point's byte into m_state, and an armed click goes
 * through Toggle to Send, which stores the new state and writes it to the point. OnPaint reads
 * m_state afresh, so neither side has to request a redraw here. Derived classes supply the atlas
 * slots and may override OnToggled or the click handlers.
 */
#include "widgets/controls/ZVOnOffBase.h"

#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"

ZVOnOffBase::ZVOnOffBase(ZVWElement* row, UIBinding* binding, int offSlot, int onSlot)
    : m_placeInRow(1), m_offSlot(offSlot), m_onSlot(onSlot) {
  Bind(BoundPoint(binding));
  // rev needs its byte: a point without parameters keeps the normal look.
  if (m_point != nullptr && binding->m_params != nullptr && binding->m_params_size >= 1) {
    m_reverse = binding->m_params[0] != 0 ? 1 : 0;
  }
  m_inRow = 1;
  Create(g_switch_width, g_switch_height, row);
}

// m_placeInRow stays 0 here, so OnCreate loads the atlas without moving the control from x, y and
// centres the pictures.
ZVOnOffBase::ZVOnOffBase(int width, int height, int x, int y, UIDataPoint* point,
                         GLWindow* parent, int offSlot, int onSlot)
    : m_offSlot(offSlot), m_onSlot(onSlot) {
  Bind(point);
  m_inRow = 1;
  Create(width, height, parent);
  SetPosition(x, y);
}

ZVOnOffBase::~ZVOnOffBase() {
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVOnOffBase::OnPointUpdate, this);
}

// Seeds the state before any update arrives; an unbound control keeps state 0 and still toggles
// locally.
void ZVOnOffBase::Bind(UIDataPoint* point) {
  m_point = point;
  if (m_point == nullptr) return;
  UIDataPoint::Lock();
  m_state = m_point->GetByte() != 0 ? 1 : 0;
  UIDataPoint::Unlock();
  m_point->SetUpdateCallback(&ZVOnOffBase::OnPointUpdate, this);
}

void ZVOnOffBase::OnPointUpdate(const uint8_t*, int, int, int, GLWindow* window) {
  auto* control = static_cast<ZVOnOffBase*>(window);
  UIDataPoint::Lock();
  control->m_state = control->m_point->GetByte() != 0 ? 1 : 0;
  UIDataPoint::Unlock();
}

void ZVOnOffBase::OnCreate(GLWindow*, GLCamera*) {
  const bool ready = m_placeInRow ? PlaceInRow(this) : LoadFuncAtlas();
  if (!ready) return;
  int w, h;
  GetSize(&w, &h);
  const Align align = m_placeInRow ? ALIGN_RIGHT : ALIGN_CENTRE;
  SetPicture(&m_offPicture, m_offSlot, w, h, align, REPLACE);
  SetPicture(&m_onPicture, m_onSlot, w, h, align, REPLACE);
}

// With m_reverse set, state 1 draws the off picture and state 0 the on picture.
void ZVOnOffBase::OnPaint(GLWindow*, GLCamera*, int) {
  (ShowsOn() ? m_onPicture : m_offPicture).Draw();
}

void ZVOnOffBase::Send(uint8_t state) {
  // Stored first, so the picture changes without waiting for the server; a later update overwrites
  // it.
  m_state = state;
  if (m_point != nullptr) m_point->SetByte(state != 0 ? 1 : 0);
}

void ZVOnOffBase::Toggle() {
  // The value sent is the one computed here, whatever the receive thread
  // stores meanwhile.
  const uint8_t next = m_state.load() == 0 ? 1 : 0;
  Send(next);
  // Runs after Send, so an override finds m_state and the point already changed.
  OnToggled(next);
}

void ZVOnOffBase::OnToggled(uint8_t) {}

void ZVOnOffBase::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
  // Other buttons do not arm, so their clicks leave the state alone.
  if (button == GLW_BUTTON_LEFT) m_pressed = 1;
}

void ZVOnOffBase::OnMouseUp(GLWindow*, int, const GLPoint*, int) { m_pressed = 0; }

void ZVOnOffBase::OnClick(GLWindow*, int, const GLPoint*, int) {
  // The click must be delivered before the matching OnMouseUp, which disarms; in the opposite
  // order nothing would toggle.
  if (m_pressed) Toggle();
}

void ZVOnOffBase::OnPointerDown(GLWindow*, int, const GLPoint*, int) { m_pressed = 1; }

void ZVOnOffBase::OnPointerUp(GLWindow*, int, const GLPoint*, int) { m_pressed = 0; }

void ZVOnOffBase::OnPointerClick(GLWindow*, int, const GLPoint*) {
  // Pointer input follows the same rule: the click has to come before OnPointerUp clears
  // m_pressed.
  if (m_pressed) Toggle();
}
