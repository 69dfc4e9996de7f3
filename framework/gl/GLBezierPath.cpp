/*
 * Build samples the cubic at even steps of t and stores straight pieces keyed by their progress
 * along the chord. Evaluate then finds the piece for a chord position and interpolates within it,
 * so lookups never solve the cubic. Before the first Build, or after Clear, each lookup gives the
 * origin.
 */
#include "framework/gl/GLBezierPath.h"

#include <cmath>

namespace {

float Axis(const GLPathPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

}  // namespace

GLBezierPath::GLBezierPath(const GLPathPoint& p0, const GLPathPoint& p1, const GLPathPoint& p2,
                           const GLPathPoint& p3) {
  Build(p0, p1, p2, p3);
}

void GLBezierPath::Build(const GLPathPoint& p0, const GLPathPoint& p1, const GLPathPoint& p2,
                         const GLPathPoint& p3) {
  m_points[0] = p0;
  m_points[1] = p1;
  m_points[2] = p2;
  m_points[3] = p3;
  // Coefficients of a·t³ + b·t² + c·t relative to p0; they add up to the chord, so t = 1 lands on
  // p3.
  float chord[3], unit[3], a[3], b[3], c[3], origin[3];
  for (int i = 0; i < 3; ++i) {
    origin[i] = Axis(p0, i);
    chord[i] = Axis(p3, i) - origin[i];
    c[i] = 3.0f * (Axis(p1, i) - origin[i]);
    b[i] = 3.0f * (Axis(p2, i) - Axis(p1, i)) - c[i];
    a[i] = chord[i] - c[i] - b[i];
  }
  const float length = std::sqrt(chord[0] * chord[0] + chord[1] * chord[1] + chord[2] * chord[2]);
  for (int i = 0; i < 3; ++i) unit[i] = length != 0.0f ? chord[i] / length : 0.0f;
  // Offset from P0 at t, and its projection on the chord normalised to 0..1.
  auto offset = [&](float t, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] * t * t * t + b[i] * t * t + c[i] * t;
  };
  auto along = [&](const float d[3]) {
    return (d[0] * unit[0] + d[1] * unit[1] + d[2] * unit[2]) / length;
  };
  // 1/128 is exact in binary, so the repeated additions below do not drift and the last t1 is
  // exactly 1.
  const float step = 1.0f / SEGMENTS;
  float t0 = 0.0f;
  float t1 = step;
  for (int k = 0; k < SEGMENTS; ++k) {
    float d0[3], d1[3];
    offset(t0, d0);
    offset(t1, d1);
    GLPathSegment& s = m_table[k];
    for (int i = 0; i < 3; ++i) {
      s.start[i] = origin[i] + d0[i];
      s.delta[i] = d1[i] - d0[i];
    }
    s.key = length != 0.0f ? along(d0) : 0.0f;
    // When p0 and p3 coincide there is no direction to project on; key 0 and span 1 avoid dividing
    // by the zero length.
    s.span = length != 0.0f ? along(d1) - s.key : 1.0f;
    t0 += step;
    t1 += step;
  }
}

// The binary search needs ascending keys, which holds while the path keeps advancing along the
// chord.
int GLBezierPath::FindSegment(float x) const {
  return GLFindLastNotAbove(m_table, SEGMENTS, x, [](const GLPathSegment& s) { return s.key; });
}

// With evenly spaced points on a line, x = 0.25 finds entry 32 with e = 0. Outside 0..1 the first
// or last piece is extended in a straight line.
GLPathPoint GLBezierPath::Evaluate(float x) const {
  const GLPathSegment& s = m_table[FindSegment(x)];
  // A segment that does not advance along the chord has no span to divide by.
  const float e = s.span != 0.0f ? (x - s.key) / s.span : 0.0f;
  return {s.start[0] + e * s.delta[0], s.start[1] + e * s.delta[1], s.start[2] + e * s.delta[2]};
}

void GLBezierPath::Clear() {
  for (GLPathSegment& s : m_table) s = {0.0f, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  for (GLPathPoint& p : m_points) p = {0.0f, 0.0f, 0.0f};
}
