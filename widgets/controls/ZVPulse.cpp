/*
 * Turns a press into the active value and its release into the idle one. Mouse and pointer input
 * meet in Hold and LetGo, which change the capture, m_held and the sent value together.
 */
#include "widgets/controls/ZVPulse.h"

#include "widgets/skin/ZVFuncAtlas.h"

ZVPulse::ZVPulse(ZVWElement* row, UIBinding* binding)
    : ZVOnOffBase(row, binding, FUNC_PULSE_OFF, FUNC_PULSE_ON) {}

ZVPulse::ZVPulse(int width, int height, int x, int y, GLWindow* parent)
    : ZVOnOffBase(width, height, x, y, nullptr, parent, FUNC_PULSE_OFF, FUNC_PULSE_ON) {}

ZVPulse::ZVPulse(int width, int height, int x, int y, UIDataPoint* point, GLWindow* parent)
    : ZVOnOffBase(width, height, x, y, point, parent, FUNC_PULSE_OFF, FUNC_PULSE_ON) {}

ZVPulse::~ZVPulse() {
  if (m_held) Send(m_reverse);
}

void ZVPulse::Hold() {
  SetCapture(true);
  m_held = true;
  // With rev 1 the press sends 0 and the release 1.
  Send(m_reverse ? 0 : 1);
}

void ZVPulse::LetGo() {
  SetCapture(false);
  m_held = false;
  Send(m_reverse);
}

void ZVPulse::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
  if (button == GLW_BUTTON_LEFT) Hold();
}

void ZVPulse::OnMouseUp(GLWindow*, int, const GLPoint*, int) { LetGo(); }

// Empty because the press and the release have already sent both values; a click has nothing to
// add.
void ZVPulse::OnClick(GLWindow*, int, const GLPoint*, int) {}

void ZVPulse::OnPointerDown(GLWindow*, int, const GLPoint*, int) { Hold(); }

void ZVPulse::OnPointerUp(GLWindow*, int, const GLPoint*, int) { LetGo(); }

void ZVPulse::OnPointerClick(GLWindow*, int, const GLPoint*) {}
