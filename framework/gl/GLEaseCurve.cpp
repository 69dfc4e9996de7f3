/*
 * Set samples x and y at even steps of t and stores line pieces; Evaluate searches them by x and
 * follows the slope found.
 */
#include "framework/gl/GLEaseCurve.h"

namespace {

struct Cubic {
  float a, b, c;
  // a·t³ + b·t² + c·t
  float At(float t) const { return a * t * t * t + b * t * t + c * t; }
};

Cubic CubicFor(float p1, float p2) {
  Cubic k;
  k.c = 3.0f * p1;
  k.b = 3.0f * (p2 - p1) - k.c;
  // Makes a + b + c = 1, so the curve ends at 1.
  k.a = 1.0f - k.c - k.b;
  return k;
}

}  // namespace

void GLEaseCurve::Set(float x1, float y1, float x2, float y2) {
  const Cubic cx = CubicFor(x1, x2);
  const Cubic cy = CubicFor(y1, y2);
  const float step = 1.0f / SEGMENTS;
  float t0 = 0.0f;
  float t1 = step;
  for (int k = 0; k < SEGMENTS - 1; ++k) {
    const float x0 = cx.At(t0);
    const float y0 = cy.At(t0);
    const float dx = cx.At(t1) - x0;
    // Control points outside [0, 1] can make x stand still: no division by 0.
    const float slope = dx != 0.0f ? (cy.At(t1) - y0) / dx : 0.0f;
    m_table[k] = {slope, x0, y0};
    t0 += step;
    t1 += step;
  }
  // Slope 1 through (1, 1) returns x itself: 1.5 gives 1.5.
  m_table[SEGMENTS - 1] = {1.0f, 1.0f, 1.0f};
}

int GLEaseCurve::FindSegment(float x) const {
  return GLFindLastNotAbove(m_table, SEGMENTS, x, [](const GLEaseSegment& s) { return s.x; });
}

float GLEaseCurve::Evaluate(float x) const {
  // The negated test also turns NaN into 0.
  if (!(x >= 0.0f)) x = 0.0f;
  const GLEaseSegment& s = m_table[FindSegment(x)];
  return (x - s.x) * s.slope + s.y;
}

// Zero slopes and values make Evaluate return 0 for finite x until Set runs.
void GLEaseCurve::Clear() {
  for (GLEaseSegment& s : m_table) s = {0.0f, 0.0f, 0.0f};
}
