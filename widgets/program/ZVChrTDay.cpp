/*
 * Shows a day button whose colour follows its press and selection state. Input handlers and
 * SetSelected never touch the GL object: they go through Paint, which recolours the vertices under
 * m_lock and sets m_dirty, and the next OnPaint uploads them. A click can only select; deselecting
 * is left to the owner, through SetSelected(false).
 */
#include "widgets/program/ZVChrTDay.h"

#include <mutex>

#include "base/VSystem.h"
#include "widgets/skin/ZVLayout.h"

namespace {

const uint8_t kNormal[4] = {70, 70, 70, 255};
const uint8_t kPressed[4] = {129, 173, 203, 255};
const uint8_t kSelected[4] = {92, 179, 240, 255};

}  // namespace

ZVChrTDay::ZVChrTDay(int width, int height, int x, int y, GLWindow* parent) {
  // Inset by a pixel on every side.
  const float h = height > 0 ? static_cast<float>(height) : 1.0f;
  // Half extents where y runs from -1 to 1 and a pixel is 2 / height: 40 by 25 gives ax 38/25 =
  // 1.52 and ay 23/25 = 0.92, against full extents of 1.6 and 1.
  const float ax = (width - 2) / h, ay = (height - 2) / h;
  const float xs[4] = {-ax, -ax, ax, ax};
  const float ys[4] = {-ay, ay, -ay, ay};
  for (int i = 0; i < 4; ++i) m_vertices[i] = ZVColorVertex{{70, 70, 70, 255}, xs[i], ys[i]};
  Create(width, height, parent);
  SetPosition(x, y);
}

ZVChrTDay::~ZVChrTDay() = default;

void ZVChrTDay::SetLabel(const std::u16string& label) {
  std::lock_guard<VCriticalSection> lock(m_lock);
  m_label = label;
}

std::u16string ZVChrTDay::GetLabel() {
  std::lock_guard<VCriticalSection> lock(m_lock);
  return m_label;
}

// Reads four bytes from rgba. Only memory changes here, since callers may be on the input thread;
// m_dirty leaves the upload to the render thread.
void ZVChrTDay::Paint(const uint8_t* rgba) {
  std::lock_guard<VCriticalSection> lock(m_lock);
  for (ZVColorVertex& v : m_vertices) {
    for (int i = 0; i < 4; ++i) v.rgba[i] = rgba[i];
  }
  m_dirty = true;
}

void ZVChrTDay::SetSelected(bool selected) {
  if ((m_selected != 0) == selected) return;
  m_selected = selected ? 1 : 0;
  Paint(selected ? kSelected : kNormal);
}

// SetSelected(true) from the owner may come before or after this; whichever is second finds
// m_selected set and returns.
void ZVChrTDay::Select() {
  if (m_selected) return;
  m_selected = 1;
  Paint(kSelected);
}

void ZVChrTDay::OnCreate(GLWindow*, GLCamera*) {
  m_text.SetFont(VSystem::DataFolder() + g_font_file, g_font_size);
}

void ZVChrTDay::OnPaint(GLWindow*, GLCamera*, int) {
  // Held through the drawing, so neither the label nor the vertices can change between upload and
  // use.
  std::lock_guard<VCriticalSection> lock(m_lock);
  if (m_dirty) m_quad.SetVertices(m_vertices, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
  m_dirty = false;
  m_quad.Draw();
  m_text.Translate(0, 0.115f, 0);
  m_text.Draw(m_label);
}

void ZVChrTDay::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
  if (button == GLW_BUTTON_LEFT && !m_selected) Paint(kPressed);
}

// Works in either order with OnClick: before it, the grey is painted over by the selection; after
// it, m_selected is set and the blue stays.
void ZVChrTDay::OnMouseUp(GLWindow*, int, const GLPoint*, int) {
  if (!m_selected) Paint(kNormal);
}

void ZVChrTDay::OnClick(GLWindow*, int, const GLPoint*, int) { Select(); }

void ZVChrTDay::OnPointerDown(GLWindow*, int, const GLPoint*, int) {
  if (!m_selected) Paint(kPressed);
}

void ZVChrTDay::OnPointerUp(GLWindow*, int, const GLPoint*, int) {
  if (!m_selected) Paint(kNormal);
}

void ZVChrTDay::OnPointerClick(GLWindow*, int, const GLPoint*) { Select(); }
