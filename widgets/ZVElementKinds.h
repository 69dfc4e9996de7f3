#pragma once
// The one table of what a list row holds for each widget kind: the control
// the element factory builds (none for a kind without an entry), whether the
// row draws its caption, and the row's height rule. The row factory
// (ZVWElement::OnCreate) and the list's row heights (ZVWList::OnCreate) both
// read it, so they can never disagree.
//
// Adding a control is one line in kElementKinds (ZVElementKinds.cpp), with
// its header included there, plus one row in the kind table test (the
// ElementKinds test in tests/widgets/ZVListShapesTest.cpp). A kind without
// an entry is a plain row: default height, caption, no control.
//
// Threads: a constant table, read from any thread.
#include <cstdint>

class ZVWElement;
class ZVWListElement;
struct UIBinding;

enum ZVRowHeight {
  ROW_HEIGHT_DEFAULT,  // the skin's row height, at least a switch high
  ROW_HEIGHT_RGB,      // g_rgb_height
  ROW_HEIGHT_LIST,     // the list's whole height (chrthermo, camera, web)
};

// Builds the control of a row (a child window of the row, bound to binding).
using ZVControlMaker = ZVWListElement* (*)(ZVWElement* row, UIBinding* binding);

struct ZVElementKind {
  int32_t kind;
  ZVControlMaker make;  // null: the row holds no control
  bool caption;         // false for the controls that fill their row
  ZVRowHeight height;
};

// The entry of kind; the plain row's entry for a kind without one.
const ZVElementKind& ZVFindElementKind(int32_t kind);

// The height of a row for kind in a list listHeight pixels high, with the
// skin's row height (0 when the skin has none) and g_switch_height given:
// a row is never lower than the controls it holds.
int ZVRowHeightFor(int32_t kind, int listHeight, int skinRowHeight, int switchHeight,
                   int rgbHeight);
