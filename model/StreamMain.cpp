#include "model/StreamMain.h"

#include <string>

#include <tinyxml.h>

#include "model/TinyXmlReaders.h"

namespace {

constexpr TiXmlEncoding kEncoding = TIXML_ENCODING_UTF8;

enum class Level { kUInterface, kMain };

class Walk {
public:
  explicit Walk(MainVisitor* visitor) : m_visitor(visitor) {}
  bool Run(const char* text);

private:
  const char* Element(const char* p, Level level);
  const char* StartTag(const char* p, TiXmlElement* element, bool* open);
  const char* Children(const char* p, Level level);
  bool IsElementNamed(const TiXmlNode* node, const char* p, const char* name) const;

  MainVisitor* m_visitor;
  TinyXmlNodeFactory m_factory;
  bool m_found_main = false;
};

// Whether node, made for the markup at p, is an element that TinyXML will
// name name (its parse reads the name the same way).
bool Walk::IsElementNamed(const TiXmlNode* node, const char* p, const char* name) const {
  if (node->ToElement() == nullptr) return false;
  p = TinyXmlReaders::SkipWhiteSpace(p, kEncoding);
  p = TinyXmlReaders::SkipWhiteSpace(p + 1, kEncoding);
  std::string read;
  TinyXmlReaders::ReadName(p, &read, kEncoding);
  return read == name;
}

// The document's own loop: nodes up to the first uinterface element are
// parsed and dropped; the walk ends with that element.
bool Walk::Run(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  const char* p = TinyXmlReaders::SkipWhiteSpace(text, kEncoding);
  while (p != nullptr && *p != '\0') {
    TiXmlNode* node = m_factory.NodeAt(p);
    if (node == nullptr) break;
    if (IsElementNamed(node, p, "uinterface")) {
      delete node;
      Element(p, Level::kUInterface);
      break;
    }
    p = node->Parse(p, nullptr, kEncoding);
    delete node;
    p = TinyXmlReaders::SkipWhiteSpace(p, kEncoding);
  }
  return m_found_main;
}

// An element's start tag as TinyXML's element parse reads it, into element
// (name and attributes); *open tells whether content follows. Null where that
// parse stops with an error.
const char* Walk::StartTag(const char* p, TiXmlElement* element, bool* open) {
  *open = false;
  p = TinyXmlReaders::SkipWhiteSpace(p, kEncoding);
  p = TinyXmlReaders::SkipWhiteSpace(p + 1, kEncoding);
  std::string name;
  p = TinyXmlReaders::ReadName(p, &name, kEncoding);
  element->SetValue(name);
  if (p == nullptr || *p == '\0') return nullptr;
  while (p != nullptr && *p != '\0') {
    p = TinyXmlReaders::SkipWhiteSpace(p, kEncoding);
    if (p == nullptr || *p == '\0') return nullptr;
    if (*p == '/') return p[1] == '>' ? p + 2 : nullptr;
    if (*p == '>') {
      *open = true;
      return p + 1;
    }
    TiXmlAttribute attribute;
    p = attribute.Parse(p, nullptr, kEncoding);
    if (p == nullptr || *p == '\0') return nullptr;
    // A repeated attribute is an error that ends the parse.
    if (element->Attribute(attribute.Name()) != nullptr) return nullptr;
    element->SetAttribute(attribute.Name(), attribute.Value());
  }
  return p;
}

// uinterface or main at p: start tag, content, end tag, as TinyXML's element
// parse reads them. Null where that parse stops.
const char* Walk::Element(const char* p, Level level) {
  TiXmlElement element("");
  bool open = false;
  p = StartTag(p, &element, &open);
  if (level == Level::kMain) {
    m_found_main = true;
    m_visitor->OnMain(element);
  }
  if (p == nullptr || !open) return p;
  p = Children(p, level);
  if (p == nullptr || *p == '\0') return nullptr;
  const std::string end_tag = std::string("</") + element.Value();
  if (!TinyXmlReaders::StringEqual(p, end_tag.c_str(), false, kEncoding)) return nullptr;
  p = TinyXmlReaders::SkipWhiteSpace(p + end_tag.size(), kEncoding);
  return p != nullptr && *p == '>' ? p + 1 : nullptr;
}

// The content of uinterface or main, as TinyXML's element reads it: text,
// then nodes until an end tag. In uinterface the first main element is walked
// and ends the walk; in main every node goes to the visitor.
const char* Walk::Children(const char* p, Level level) {
  const char* with_space = p;
  p = TinyXmlReaders::SkipWhiteSpace(p, kEncoding);
  while (p != nullptr && *p != '\0') {
    if (*p != '<') {
      TinyXmlText text;
      p = text.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : with_space, nullptr, kEncoding);
      // The document keeps a text only when it is not blank.
      if (level == Level::kMain && !text.Blank()) m_visitor->OnChild(text);
    } else if (TinyXmlReaders::StringEqual(p, "</", false, kEncoding)) {
      return p;
    } else {
      TiXmlNode* node = m_factory.NodeAt(p);
      if (node == nullptr) return nullptr;
      if (level == Level::kUInterface && IsElementNamed(node, p, "main")) {
        delete node;
        Element(p, Level::kMain);
        return nullptr;
      }
      p = node->Parse(p, nullptr, kEncoding);
      if (level == Level::kMain) m_visitor->OnChild(*node);
      delete node;
    }
    with_space = p;
    p = TinyXmlReaders::SkipWhiteSpace(p, kEncoding);
  }
  return p;
}

}  // namespace

bool StreamMain(const char* text, MainVisitor* visitor) {
  Walk walk(visitor);
  return walk.Run(text);
}
