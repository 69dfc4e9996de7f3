#pragma once
// How deeply the elements of an XML text nest, as TinyXML would parse it.
//
// TinyXML parses (and deletes) nested elements by recursion without a limit,
// and the interface description is parsed on the client's receive thread, so
// a description is measured first and refused when it nests too deeply. The
// scan follows TinyXML's own walk: the same node starts, and TinyXML's own
// readers for names, attributes, text, comments, CDATA, declarations and other
// markup, so it stops where the parser would stop and never skips markup that
// the parser would read. Self-closing elements add no level: a flat list of
// elements under uinterface and main is depth 2.
//
// Threads: any; no state.

// The deepest count of open elements in text, or limit + 1 as soon as the
// scan goes beyond limit. text must stay readable for 4 bytes past its NUL
// (TinyXML steps over a multi-byte sequence cut by the NUL).
int XmlNestingDepth(const char* text, int limit);
