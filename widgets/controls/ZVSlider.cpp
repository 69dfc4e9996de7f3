/*
 * Drags a value from 0 to 1 along a bar drawn from the function atlas. Press accepts only a hit in
 * the zone around the cursor, Track follows the finger and reports through the tracking hook and
 * callback, and Release sends the value to the data point, if bound. m_startValue is the value to
 * fall back to: Clear restores it, and a release, a press in the zone or an update from the point
 * renews it.
 */
#include "widgets/controls/ZVSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/controls/ZVStepFormat.h"
#include "widgets/list/ZVWElement.h"

namespace {

bool InRange(float v) { return v >= 0 && v <= 1; }  // false for NaN

}  // namespace

ZVSlider::ZVSlider(int width, int height, ZVWElement* row, UIBinding* binding)
    : m_trackWidth(width), m_placeInRow(1) {
  Bind(binding);
  m_inRow = 1;
  Create(width, height, row);
}

ZVSlider::ZVSlider(int width, int height, int x, int y, GLWindow* parent) : m_trackWidth(width) {
  m_inRow = 1;
  Create(width, height, parent);
  SetPosition(x, y);
}

ZVSlider::ZVSlider(int width, int height, int x, int y, GLWindow* parent, UIBinding* binding)
    : m_trackWidth(width) {
  Bind(binding);
  m_inRow = 1;
  Create(width, height, parent);
  SetPosition(x, y);
}

ZVSlider::~ZVSlider() {
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVSlider::OnPointUpdate, this);
}

void ZVSlider::Bind(UIBinding* binding) {
  m_point = BoundPoint(binding);
  if (m_point == nullptr) return;
  // Called directly to load the stored value through the same check and clamp as later updates.
  OnPointUpdate(nullptr, 0, 0, 0, this);
  m_point->SetUpdateCallback(&ZVSlider::OnPointUpdate, this);
}

void ZVSlider::OnPointUpdate(const uint8_t*, int, int, int, GLWindow* window) {
  auto* slider = static_cast<ZVSlider*>(window);
  UIDataPoint::Lock();
  // If the bytes hold no finite float, both values stay as they were.
  float v;
  // The server's value is clamped: the cursor and the grab zone stay on the bar.
  if (ZVReadFiniteFloat(slider->m_point->GetBytes(), slider->m_point->GetLength(), &v)) {
    v = std::clamp(v, 0.0f, 1.0f);
    slider->m_value = v;
    slider->m_startValue = v;
  }
  UIDataPoint::Unlock();
}

// A value outside 0 to 1 is dropped, not clamped: 1.2 changes nothing. The data point is not
// written here.
void ZVSlider::SetValue(float v) {
  if (!InRange(v)) return;
  m_value = v;
  OnValueChanged(v);
  if (m_onValue != nullptr) m_onValue(v, m_onValueUser);
}

// Runs no hook or callback, so an owner can set the value from its own callback without recursion.
void ZVSlider::SetValueQuiet(float v) {
  if (InRange(v)) m_value = v;
}

void ZVSlider::SetValueCallback(ValueCallback fn, void* user) {
  m_onValue = fn;
  m_onValueUser = user;
}

void ZVSlider::SetTrackingCallback(ValueCallback fn, void* user) {
  m_onTracking = fn;
  m_onTrackingUser = user;
}

void ZVSlider::OnValueChanged(float) {}

void ZVSlider::OnValueTracking(float) {}

// The travel is the track less the zone, so the zone stays on the track: track 300, zone 80 and
// value 0.5 give 110.
int ZVSlider::GrabLeft() const {
  return static_cast<int>(static_cast<float>(m_trackWidth - m_grabWidth) * m_value.load());
}

void ZVSlider::OnCreate(GLWindow*, GLCamera*) {
  const bool ready = m_placeInRow ? PlaceInRow(this) : LoadFuncAtlas();
  if (!ready) return;
  int w, h;
  GetSize(&w, &h);
  if (w <= 0 || h <= 0) return;
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  // In drawing units x runs from -a to a and a pixel is 2/H. At 300 x 40, a is 7.5 and a pixel
  // 0.05.
  const float a = W / H;
  m_aspect = a;
  const ZVSkinRect& cursor = g_func_rects[FUNC_SLIDER_CURSOR];
  const float hc = cursor.Width() / H;
  SetPicture(&m_cursor, FUNC_SLIDER_CURSOR, w, h, ALIGN_CENTRE, REPLACE);
  m_grabWidth = 4 * cursor.Width();

  const ZVSkinRect& barRect = g_func_rects[FUNC_SLIDER_BAR];
  const ZVSkinUV& uv = g_func_uv[FUNC_SLIDER_BAR];
  const float r = barRect.Height() / H;
  const float bw = 2.0f * barRect.Width() / H;
  m_fillOffset = 8 / W * a;
  // The cursor's centre goes from m_cursorLeft to its mirror image. With a 7.5, hc 0.5 and an
  // offset of 0.2, value 0 gives -6.8, 0.5 gives 0 and 1 gives 6.8.
  m_cursorLeft = hc - a + m_fillOffset;
  m_cursorRange = a - hc - m_fillOffset;
  const unsigned texW = g_func_atlas.GetTexWidth();
  // One texel inside the cell's right edge, so the stretched middle does not pick up what lies
  // beside the cell.
  const float uLast = texW > 0 ? uv.uRight - 1.0f / static_cast<float>(texW) : uv.uRight;
  const float L = hc - a, R = a - hc;
  // Two end caps of width bw, the right one mirrored, and between them a single texture column
  // stretched.
  const float bar[8][5] = {
      {uv.uLeft, uv.vTop, L, r, 0},        {uv.uLeft, uv.vBottom, L, -r, 0},
      {uLast, uv.vTop, L + bw, r, 0},      {uLast, uv.vBottom, L + bw, -r, 0},
      {uLast, uv.vTop, R - bw, r, 0},      {uLast, uv.vBottom, R - bw, -r, 0},
      {uv.uLeft, uv.vTop, R, r, 0},        {uv.uLeft, uv.vBottom, R, -r, 0},
  };
  m_bar.SetVertices(bar, 8, GL_TRIANGLE_STRIP, GL_T2F_V3F);
  m_bar.SetTexture(g_func_atlas.GetTexture());
  m_bar.SetEnvMode(static_cast<float>(GL_REPLACE));

  const float r1 = r - 2 / H;
  const float left = hc + 8 / W * a - a;
  const float right = a - hc - 6 / W * a;
  // Vertices 2 and 3 are the right end, the only ones OnPaint moves.
  const float xs[4] = {left, left, right, right};
  const float ys[4] = {-r1, r1, -r1, r1};
  for (int i = 0; i < 4; ++i) {
    m_fillVertices[i] = FillVertex{{50, 160, 255, 255}, xs[i], ys[i]};
  }
  m_fill.SetVertices(m_fillVertices, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
  const float r2 = r - 4 / H;
  const float edgeX = hc + 7 / W * a - a;
  const FillVertex edge[2] = {{{50, 160, 255, 255}, edgeX, -r2}, {{50, 160, 255, 255}, edgeX, r2}};
  m_fillEdge.SetVertices(edge, 2, GL_LINES, GL_C4UB_V2F);
}

void ZVSlider::OnPaint(GLWindow*, GLCamera*, int) {
  m_bar.Draw();
  const float value = m_value.load();
  if (value > 0.025f) {
    // The offset pulls the end towards the centre, because the cursor travels less than the full
    // width: in the 300 x 40 example, at 0.75 the fill ends at 3.55 and the cursor stands at 3.4.
    const float off = value > 0.5f ? m_fillOffset : -m_fillOffset;
    const float x = value * 2 * m_aspect - m_aspect - off;
    m_fillVertices[2].x = x;
    m_fillVertices[3].x = x;
    m_fill.SetVertices(m_fillVertices, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
    m_fillEdge.Draw();
    m_fill.Draw();
  }
  m_cursor.Translate(m_cursorLeft + 2 * value * m_cursorRange, 0, 0);
  m_cursor.Draw();
}

void ZVSlider::Press(const GLPoint* point) {
  if (point == nullptr) return;
  const int g = GrabLeft();
  const bool inZone = g < point->x && point->x < g + m_grabWidth;
  m_dragging = inZone ? 1 : 0;
  m_pressed = inZone ? 1 : 0;
  // The capture distance and a drag's put-back count from where the press
  // began: an owner's quiet sets (the RGB control, the weekly program's
  // rows) leave no other reference.
  if (inZone) m_startValue = m_value.load();
}

// The value comes from the finger's position, not its movement: x 150 on a track of 300 is 0.5.
// Off the track the last value stays.
void ZVSlider::Track(const GLPoint* point) {
  if (!m_dragging || point == nullptr || m_trackWidth <= 0) return;
  if (point->x < 0 || point->x > m_trackWidth) return;
  const float v = static_cast<float>(point->x) / static_cast<float>(m_trackWidth);
  m_value = v;
  if (std::fabs(v - m_startValue.load()) > CAPTURE_DISTANCE) SetCapture(true);
  OnValueTracking(v);
  if (m_onTracking != nullptr) m_onTracking(v, m_onTrackingUser);
}

void ZVSlider::Release() {
  const float value = m_value.load();
  // Tested before m_dragging is cleared: a release without a drag must not write to the point.
  if (m_point != nullptr && m_dragging) m_point->SetFloat(value);
  m_dragging = 0;
  m_pressed = 0;
  if (HasCapture()) SetCapture(false);
  m_startValue = value;
  if (m_onValue != nullptr) m_onValue(value, m_onValueUser);
}

// Abandons a drag without sending: from 0.2 dragged to 0.6 it returns to 0.2, and the value
// callback tells an owner that followed the tracking.
void ZVSlider::Clear() {
  m_pressed = 0;
  m_dragging = 0;
  const float start = m_startValue.load();
  m_value = start;
  if (m_onValue != nullptr) m_onValue(start, m_onValueUser);
}

void ZVSlider::OnMouseDown(GLWindow*, int button, const GLPoint* point, int) {
  if (button == GLW_BUTTON_LEFT) Press(point);
}

void ZVSlider::OnMouseUp(GLWindow*, int, const GLPoint*, int) { Release(); }

void ZVSlider::OnMouseMove(GLWindow*, const GLPoint* point, int) { Track(point); }

void ZVSlider::OnPointerDown(GLWindow*, int, const GLPoint* point, int) { Press(point); }

void ZVSlider::OnPointerUp(GLWindow*, int, const GLPoint*, int) { Release(); }

void ZVSlider::OnPointerMove(GLWindow*, int, const GLPoint* point) { Track(point); }
