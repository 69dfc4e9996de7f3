#pragma once
// A 3D cubic Bezier path tabulated like GLEaseCurve: 128 segments keyed by
// their projection on the chord from the first to the last control point, so
// that a position 0..1 along the chord maps to a point on the path. Not
// locked: build it before sharing, then any thread may evaluate it.
#include "framework/gl/GLEaseCurve.h"

struct GLPathSegment {
  float key;    // start of the segment along the chord, 0..1
  float span;   // its length along the chord
  float delta[3];
  float start[3];
};

struct GLPathPoint {
  float x, y, z;
};

class GLBezierPath {
 public:
  static constexpr int SEGMENTS = 128;

  GLBezierPath() { Clear(); }
  GLBezierPath(const GLPathPoint& p0, const GLPathPoint& p1, const GLPathPoint& p2, const GLPathPoint& p3);
  void Build(const GLPathPoint& p0, const GLPathPoint& p1, const GLPathPoint& p2, const GLPathPoint& p3);
  // The point at x along the chord.
  GLPathPoint Evaluate(float x) const;
  // The greatest entry whose key does not exceed x (0 for x below the table).
  int FindSegment(float x) const;
  const GLPathPoint& GetPoint0() const { return m_points[0]; }
  const GLPathPoint& GetPoint1() const { return m_points[1]; }
  const GLPathPoint& GetPoint2() const { return m_points[2]; }
  const GLPathPoint& GetPoint3() const { return m_points[3]; }
  void Clear();

 private:
  GLPathSegment m_table[SEGMENTS];
  GLPathPoint m_points[4];
};
