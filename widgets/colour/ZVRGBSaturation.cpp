/*
 * Draws a two-colour gradient with a darkening layer and a cursor over it, and turns a drag of
 * that cursor into a value from 0 to 1. A press only decides whether a drag starts, moves during a
 * drag update m_value, and the release reports it. SetGradient changes only the vertices in memory
 * and marks them dirty; the next paint uploads them, which keeps GL calls off the receive thread.
 */
#include "widgets/colour/ZVRGBSaturation.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "widgets/skin/ZVRGBSkin.h"

namespace {

const uint8_t kWhite[4] = {255, 255, 255, 255};

bool InRange(float v) { return v >= 0 && v <= 1; }  // false for NaN

}  // namespace

ZVRGBSaturation::ZVRGBSaturation(int width, int height, int x, int y, GLTex* cursor,
                                 const uint8_t* colour, GLWindow* parent)
    : m_aspect(height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f),
      m_cursor(cursor),
      m_cursorWidth(g_rgb_rects[RGB_SATURATION_CURSOR].Width()),
      m_width(width) {
  const float a = m_aspect;
  const uint8_t* right = colour != nullptr ? colour : kWhite;
  const float xs[4] = {-a, -a, a, a};
  const float ys[4] = {-1, 1, -1, 1};
  // Vertices 0 and 1 are the left end, 2 and 3 the right; SetGradient and GetGradient rely on this
  // order.
  for (int i = 0; i < 4; ++i) {
    const uint8_t* c = i < 2 ? kWhite : right;
    m_vertices[i] = ZVColorVertex{{c[0], c[1], c[2], c[3]}, xs[i], ys[i]};
  }
  const ZVColorVertex shade[4] = {
      {{0, 0, 0, 64}, -a, -1}, {{0, 0, 0, 0}, -a, 0}, {{0, 0, 0, 64}, a, -1}, {{0, 0, 0, 0}, a, 0}};
  m_shading.SetVertices(shade, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
  // Half the cursor's width in GL units, where the bar spans 2a. A 200 x 20 bar with a 20 pixel
  // cursor has a = 10 and t = 1, so the offset runs from -9 to 9.
  const float t = width > 0 ? a * static_cast<float>(m_cursorWidth) / static_cast<float>(width) : 0;
  m_right = a - t;
  m_left = -a + t;
  Create(width, height, parent);
  SetPosition(x, y);
}

ZVRGBSaturation::~ZVRGBSaturation() = default;

void ZVRGBSaturation::SetGradient(const uint8_t* colour, float l) {
  if (colour == nullptr) return;
  // Clamped before the cast so it fits a byte: 0.5 gives 127, and NaN becomes 0 through fmax.
  const uint8_t grey = static_cast<uint8_t>(static_cast<int>(std::fmin(std::fmax(l, 0.0f), 1.0f) * 255));
  std::lock_guard<VCriticalSection> lock(m_gradientLock);
  for (int i = 0; i < 4; ++i) {
    uint8_t* rgba = m_vertices[i].rgba;
    if (i < 2) {
      rgba[0] = rgba[1] = rgba[2] = grey;
      rgba[3] = 255;
    } else {
      std::memcpy(rgba, colour, 4);
    }
  }
  m_gradientDirty = true;
}

void ZVRGBSaturation::GetGradient(uint8_t left[4], uint8_t right[4]) {
  std::lock_guard<VCriticalSection> lock(m_gradientLock);
  std::memcpy(left, m_vertices[0].rgba, 4);
  std::memcpy(right, m_vertices[2].rgba, 4);
}

void ZVRGBSaturation::SetValue(float v) {
  if (InRange(v)) m_value = v;
}

void ZVRGBSaturation::SetValueCallback(ValueCallback fn, void* user) {
  m_onValue = fn;
  m_onValueUser = user;
}

void ZVRGBSaturation::OnPaint(GLWindow*, GLCamera*, int) {
  {
    std::lock_guard<VCriticalSection> lock(m_gradientLock);
    if (m_gradientDirty) m_gradient.SetVertices(m_vertices, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
    m_gradientDirty = false;
    m_gradient.Draw();
  }
  m_shading.Draw();
  if (m_cursor == nullptr) return;
  m_cursor->Translate(m_left + m_value.load() * 2 * m_right, 0, 0);
  m_cursor->Draw();
}

void ZVRGBSaturation::Press(const GLPoint* point) {
  if (point == nullptr) return;
  // The cursor's left edge in pixels: width 200, cursor 20 and value 0.5 give 90, so x from 91 to
  // 109 hits; both edges miss.
  const int x0 = static_cast<int>(static_cast<float>(m_width - m_cursorWidth) * m_value.load());
  m_dragging = (x0 < point->x && point->x < x0 + m_cursorWidth) ? 1 : 0;
}

void ZVRGBSaturation::Track(const GLPoint* point) {
  if (!m_dragging || point == nullptr || m_width <= 0) return;
  // Positions off the bar are dropped, not clamped, so the value stays at the last one inside.
  if (point->x < 0 || point->x > m_width) return;
  const float v = static_cast<float>(point->x) / static_cast<float>(m_width);
  m_value = v;
  if (std::fabs(v - m_releaseValue) > CAPTURE_DISTANCE) SetCapture(true);
}

void ZVRGBSaturation::Release() {
  m_dragging = 0;
  if (HasCapture()) SetCapture(false);
  // Read once, so the value remembered for the capture distance is the value reported, even if
  // SetValue runs meanwhile.
  const float value = m_value.load();
  m_releaseValue = value;
  if (m_onValue != nullptr) m_onValue(value, m_onValueUser);
}

void ZVRGBSaturation::OnMouseDown(GLWindow*, int button, const GLPoint* point, int) {
  if (button == GLW_BUTTON_LEFT) Press(point);
}

void ZVRGBSaturation::OnMouseUp(GLWindow*, int, const GLPoint*, int) { Release(); }

void ZVRGBSaturation::OnMouseMove(GLWindow*, const GLPoint* point, int) { Track(point); }

void ZVRGBSaturation::OnPointerDown(GLWindow*, int, const GLPoint* point, int) { Press(point); }

void ZVRGBSaturation::OnPointerUp(GLWindow*, int, const GLPoint*, int) { Release(); }

void ZVRGBSaturation::OnPointerMove(GLWindow*, int, const GLPoint* point) { Track(point); }
