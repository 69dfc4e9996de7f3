#pragma once
// ParseInterface: turns the interface description (UTF-8 XML) into a new
// record tree, creating a data point for every bound parameter.
//
// The description comes from the server, so its ids are not trusted to form a
// tree: the first element with an iid wins (main's iid included), each window
// and menu is linked at most once, and the tree is built by walking from the
// root with a work list, so cycles are never entered and no chain deepens the
// stack. Records that the walk does not reach are freed with their data
// points before the call returns. A description nested deeper than
// UI_MAX_NESTING elements, or with an element of more than UI_MAX_ATTRIBUTES
// attributes, or with more than UI_MAX_RECORDS records, UI_MAX_DATA_POINTS
// data points or UI_MAX_ELEMENTS elements, is refused before it is parsed.
// TinyXML never holds the whole description: main's children are parsed one
// at a time (StreamMain) and each is freed once its record is read.
//
// Threads: the caller's (the client's receive thread or the demo connect
// worker); the new points register under the data lock themselves, and
// nothing else sees the tree until it is returned.
#include <cstdint>

#include "model/UIRecords.h"

// Deepest element nesting accepted; TinyXML parses nesting by recursion.
constexpr int UI_MAX_NESTING = 64;
// Most attributes accepted on one element; TinyXML compares each new
// attribute with all earlier ones, so their count costs its square.
constexpr int UI_MAX_ATTRIBUTES = 64;

// Most records (icons, menus, windows and widgets) and most data points a
// description may make. The description comes from the server and is built
// on a panel with little memory, so it is bounded by what an installation
// needs: even a large building has some thousands of controls, and these
// leave well over ten times that room (a control makes one record and one
// point, an RGB light 14 points), while a description at the limit builds a
// tree of a few tens of megabytes instead of the gigabytes that the 64 MiB
// payload cap alone would allow. A description that passes either limit is
// refused as a whole, never cut to the part that fits.
constexpr int64_t UI_MAX_RECORDS = 120000;
constexpr int64_t UI_MAX_DATA_POINTS = 240000;
// Most elements of any name: TinyXML builds a node for every element, also
// for those no record reads, so a flood of unknown elements would otherwise
// cost as much memory as records do. Room for a few children (names, items,
// parameters) beside every record at the record limit.
constexpr int64_t UI_MAX_ELEMENTS = 4 * UI_MAX_RECORDS;

// The root of a new tree (free it with FreeInterface), or null when text is
// null, nests too deeply, passes a limit, or holds no uinterface element or
// no main in it. A text cut short gives the tree of the part before the cut.
UIMenuRecord* ParseInterface(const char* text);
