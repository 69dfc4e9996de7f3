#pragma once
// The one table of what a list row holds for each widget kind: the control
// the element factory builds (none for a kind without an entry), whether the
// row draws its caption, and the row's height rule. It stands above the
// controls and the list: ZVInstallElementKinds hands the table's lookup to
// the rows (ZVRowKind), so the row factory (ZVWElement::OnCreate) and the
// list's row heights (ZVWList::OnCreate) read the same table and can never
// disagree.
//
// Adding a control is one line in kElementKinds (ZVElementKinds.cpp), with
// its header included there, plus one row in the kind table test
// (ElementKinds in tests/widgets/list/ZVListShapesTest.cpp). A kind without an
// entry is a plain row: default height, caption, no control.
//
// Threads: ZVInstallElementKinds on the main thread at start-up, before any
// row is created; the table is constant and read from any thread.
#include <cstdint>

#include "widgets/list/ZVRowKind.h"

// Makes every row built from now on take its control from this table.
void ZVInstallElementKinds();

// The entry of kind; the plain row's entry for a kind without one.
const ZVElementKind& ZVFindElementKind(int32_t kind);

// The height of a row for kind in a list listHeight pixels high, with the
// skin's row height (0 when the skin has none) and g_switch_height given:
// a row is never lower than the controls it holds.
int ZVRowHeightFor(int32_t kind, int listHeight, int skinRowHeight, int switchHeight,
                   int rgbHeight);
