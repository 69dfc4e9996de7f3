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
// attributes, is refused before it is parsed.
//
// Threads: the caller's (the client's receive thread or the demo connect
// worker); the new points register under the data lock themselves, and
// nothing else sees the tree until it is returned.
#include "model/UIRecords.h"

// Deepest element nesting accepted; TinyXML parses nesting by recursion.
constexpr int UI_MAX_NESTING = 64;
// Most attributes accepted on one element; TinyXML compares each new
// attribute with all earlier ones, so their count costs its square.
constexpr int UI_MAX_ATTRIBUTES = 64;

// The root of a new tree (free it with FreeInterface), or null when text is
// null, nests too deeply, or holds no uinterface element or no main in it. A
// text cut short gives the tree of the part before the cut.
UIMenuRecord* ParseInterface(const char* text);
