#pragma once
// A cubic Bezier easing curve from (0, 0) to (1, 1), tabulated once when it is
// set so that sampling costs a binary search and one multiplication. Not
// locked: set it before sharing, then any thread may evaluate it.

// Binary search shared by the tabulated curves: the greatest index whose key
// does not exceed x in a table sorted by key, 0 when x is below the first.
template <class Entry, class KeyOf>
int GLFindLastNotAbove(const Entry* table, int count, float x, KeyOf key) {
  int lo = 0;
  int hi = count - 1;
  int found = 0;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const float k = key(table[mid]);
    if (k == x) return mid;
    if (x > k) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// One piece of the table: the curve from (x, y) onwards rises with slope.
struct GLEaseSegment {
  float slope;
  float x;
  float y;
};

class GLEaseCurve {
 public:
  static constexpr int SEGMENTS = 64;

  GLEaseCurve() { Clear(); }
  // Tabulates the curve with control points (x1, y1) and (x2, y2).
  void Set(float x1, float y1, float x2, float y2);
  // y at x; x at or beyond 1 follows the identity, x below 0 is read as 0.
  float Evaluate(float x) const;
  // The greatest entry whose x does not exceed x (0 for x below the table).
  int FindSegment(float x) const;
  void Clear();
  const GLEaseSegment& GetSegment(int index) const { return m_table[index]; }

 private:
  GLEaseSegment m_table[SEGMENTS];
};
