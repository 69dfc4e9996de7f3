#pragma once
// What a list row holds for a widget kind, as the row and the list see it:
// the control to build (none for a plain row), whether the row draws its
// caption, and the row's height rule. The row and the list never learn which
// controls exist: the element table (ZVElementKinds), which stands above them
// and knows every control, installs its lookup once at start-up, before any
// row is created. Until then every kind is a plain row.
//
// Threads: ZVSetElementKindFinder on the main thread before the first row;
// the lookups from any thread after that.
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

using ZVElementKindFinder = const ZVElementKind& (*)(int32_t kind);

void ZVSetElementKindFinder(ZVElementKindFinder finder);

// The entry of kind through the installed finder; the plain row's entry when
// none is installed.
const ZVElementKind& ZVRowKindOf(int32_t kind);

// The height of a row under rule in a list listHeight pixels high, with the
// skin's row height (0 when the skin has none) and g_switch_height given:
// a row is never lower than the controls it holds.
int ZVRowHeightForRule(ZVRowHeight rule, int listHeight, int skinRowHeight, int switchHeight,
                       int rgbHeight);
