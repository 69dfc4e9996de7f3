#include "model/XmlShape.h"

#include <string>
#include <vector>

#include <tinyxml.h>

#include "model/TinyXmlReaders.h"

namespace {

constexpr TiXmlEncoding kEncoding = TIXML_ENCODING_UTF8;

enum class NodeStart { kDeclaration, kComment, kCData, kUnknown, kElement };

// The node kind TinyXML creates for markup starting at p (p at '<').
NodeStart Classify(const char* p) {
  if (TinyXmlReaders::StringEqual(p, "<?xml", true, kEncoding)) return NodeStart::kDeclaration;
  if (TinyXmlReaders::StringEqual(p, "<!--", false, kEncoding)) return NodeStart::kComment;
  if (TinyXmlReaders::StringEqual(p, "<![CDATA[", false, kEncoding)) return NodeStart::kCData;
  if (TinyXmlReaders::StringEqual(p, "<!", false, kEncoding)) return NodeStart::kUnknown;
  const unsigned char next = static_cast<unsigned char>(p[1]);
  if (TinyXmlReaders::IsAlpha(next, kEncoding) || next == '_') return NodeStart::kElement;
  return NodeStart::kUnknown;
}

// Reads an element's start tag from p (at '<'): its name, attributes (counted
// up to one past limit) and the closing ">" or "/>". Null where TinyXML
// reports an error or the count passes limit.
const char* ReadStartTag(const char* p, int limit, std::string* name, bool* self_closed, int* attributes) {
  p = TinyXmlReaders::SkipWhiteSpace(p + 1, kEncoding);
  if (p == nullptr) return nullptr;
  p = TinyXmlReaders::ReadName(p, name, kEncoding);
  while (p != nullptr && *p != '\0') {
    p = TinyXmlReaders::SkipWhiteSpace(p, kEncoding);
    if (p == nullptr || *p == '\0') return nullptr;
    if (*p == '/') {
      if (p[1] != '>') return nullptr;
      *self_closed = true;
      return p + 2;
    }
    if (*p == '>') {
      *self_closed = false;
      return p + 1;
    }
    if (++*attributes > limit) return nullptr;
    TiXmlAttribute attribute;
    p = attribute.Parse(p, nullptr, kEncoding);
  }
  return nullptr;
}

// Reads a node that opens no level (declaration, comment, CDATA, other).
const char* ReadLeaf(NodeStart start, const char* p) {
  switch (start) {
    case NodeStart::kDeclaration: {
      TiXmlDeclaration declaration;
      return declaration.Parse(p, nullptr, kEncoding);
    }
    case NodeStart::kComment: {
      TiXmlComment comment;
      return comment.Parse(p, nullptr, kEncoding);
    }
    case NodeStart::kCData: {
      TiXmlText text("");
      text.SetCDATA(true);
      return text.Parse(p, nullptr, kEncoding);
    }
    default: {
      TiXmlUnknown unknown;
      return unknown.Parse(p, nullptr, kEncoding);
    }
  }
}

// Reads the end tag of the innermost open element at p ("</name", spaces, ">").
const char* ReadEndTag(const char* p, const std::string& end_tag) {
  if (!TinyXmlReaders::StringEqual(p, end_tag.c_str(), false, kEncoding)) return nullptr;
  p = TinyXmlReaders::SkipWhiteSpace(p + end_tag.size(), kEncoding);
  if (p == nullptr || *p != '>') return nullptr;
  return p + 1;
}

}  // namespace

XmlShape MeasureXml(const char* text, int depth_limit, int attribute_limit, XmlElementVisitor visit, void* user) {
  // End tags ("</name") of the open elements, innermost last.
  std::vector<std::string> open;
  XmlShape shape{0, 0, false};
  const char* with_space = text;
  const char* p = TinyXmlReaders::SkipWhiteSpace(text, kEncoding);
  while (p != nullptr && *p != '\0') {
    if (*p != '<') {
      // Outside every element the parser stops at text; inside, it is a text node.
      if (open.empty()) break;
      TiXmlText node("");
      p = node.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : with_space, nullptr, kEncoding);
    } else if (!open.empty() && TinyXmlReaders::StringEqual(p, "</", false, kEncoding)) {
      p = ReadEndTag(p, open.back());
      open.pop_back();
    } else {
      const NodeStart start = Classify(p);
      if (start != NodeStart::kElement) {
        p = ReadLeaf(start, p);
      } else {
        std::string name;
        bool self_closed = false;
        int attributes = 0;
        p = ReadStartTag(p, attribute_limit, &name, &self_closed, &attributes);
        if (attributes > shape.attributes) shape.attributes = attributes;
        if (shape.attributes > attribute_limit) return shape;
        // Also a tag cut short: the parser keeps the element it began.
        if (visit != nullptr && !name.empty() && !visit(name, user)) {
          shape.refused = true;
          return shape;
        }
        if (p != nullptr && !self_closed) {
          open.push_back("</" + name);
          if (static_cast<int>(open.size()) > shape.depth) shape.depth = static_cast<int>(open.size());
          if (shape.depth > depth_limit) return shape;
        }
      }
    }
    with_space = p;
    p = TinyXmlReaders::SkipWhiteSpace(p, kEncoding);
  }
  return shape;
}
