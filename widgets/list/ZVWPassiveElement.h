#pragma once
// ZVWPassiveElement: the base of a device control that takes no input (the
// lamp, the state label, the value label). A press and a click on it are its
// row's, so that a row that opens a sub-window opens it from a tap on what
// the row shows as well as from its caption and arrow; a control placed by
// another widget (not in a row) ignores them. The list's drag callbacks the
// row hands on still reach the control as stored callbacks.
//
// Threads: the handlers run on the main thread under the window manager's
// lock, as every mouse handler does. No lock of its own.
#include "widgets/list/ZVWListElement.h"

class ZVWElement;

class ZVWPassiveElement : public ZVWListElement {
 public:
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;

 private:
  // The row this control stands in, or null.
  ZVWElement* Row();
  // point, relative to this control, as its row sees it.
  GLPoint InRow(const GLPoint* point);
};
