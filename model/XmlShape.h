#pragma once
// The shape of an XML text as TinyXML would parse it: how deeply its elements
// nest and how many attributes its largest start tag holds.
//
// TinyXML parses (and deletes) nested elements by recursion without a limit
// and checks each new attribute against all earlier ones of its element, and
// the interface description is parsed on the client's receive thread, so a
// description is measured first and refused when it passes either limit. The
// scan follows TinyXML's own walk: the same node starts, and TinyXML's own
// readers for names, attributes, text, comments, CDATA, declarations and other
// markup, so it stops where the parser would stop and never skips markup that
// the parser would read. Self-closing elements add no level: a flat list of
// elements under uinterface and main is depth 2.
//
// Threads: any; no state.

#include <string>

struct XmlShape {
  int depth;       // deepest count of open elements
  int attributes;  // most attributes in one start tag
  bool refused;    // the element visitor stopped the scan
};

// Called with the name of every element start tag the scan reads; false
// stops the scan (the shape is then refused).
using XmlElementVisitor = bool (*)(const std::string& name, void* user);

// Measures text, stopping as soon as the depth passes depth_limit or a start
// tag passes attribute_limit (the value that passed is then limit + 1). text
// must stay readable for 4 bytes past its NUL (TinyXML steps over a
// multi-byte sequence cut by the NUL).
XmlShape MeasureXml(const char* text, int depth_limit, int attribute_limit, XmlElementVisitor visit = nullptr,
                    void* user = nullptr);
