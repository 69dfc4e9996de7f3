/*
 * Hands presses and clicks on a control to the row it stands in, with the point shifted into the
 * row's pixels.
 */
#include "widgets/list/ZVWPassiveElement.h"

#include "widgets/list/ZVWElement.h"

// Null without a parent or with a parent of another type; the handlers then do nothing.
ZVWElement* ZVWPassiveElement::Row() { return dynamic_cast<ZVWElement*>(GetParent()); }

// Point (5, 3) in a control at left 200, top 8 becomes (205, 11).
GLPoint ZVWPassiveElement::InRow(const GLPoint* point) {
  const GLRect r = GetRect();
  return GLPoint{point->x + r.left, point->y + r.top};
}

void ZVWPassiveElement::OnMouseDown(GLWindow*, int button, const GLPoint* point, int keys) {
  if (ZVWElement* row = Row()) {
    const GLPoint p = InRow(point);
    // The row is passed as the window too, matching the shifted point.
    row->OnMouseDown(row, button, &p, keys);
  }
}

void ZVWPassiveElement::OnClick(GLWindow*, int button, const GLPoint* point, int keys) {
  if (ZVWElement* row = Row()) {
    const GLPoint p = InRow(point);
    row->OnClick(row, button, &p, keys);
  }
}

void ZVWPassiveElement::OnPointerDown(GLWindow*, int id, const GLPoint* point, int extra) {
  if (ZVWElement* row = Row()) {
    const GLPoint p = InRow(point);
    row->OnPointerDown(row, id, &p, extra);
  }
}

void ZVWPassiveElement::OnPointerClick(GLWindow*, int id, const GLPoint* point) {
  if (ZVWElement* row = Row()) {
    const GLPoint p = InRow(point);
    row->OnPointerClick(row, id, &p);
  }
}
