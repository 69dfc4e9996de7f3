#pragma once
// TinyXML's character-level readers and its node factory are protected; the
// loader's own walks over a description (the pre-scan and the streamed read
// of main) must read exactly as TinyXML does, so these classes lend them.
//
// Threads: any; no state.
#include <tinyxml.h>

// Never instantiated: only its static readers are used.
class TinyXmlReaders : public TiXmlBase {
public:
  using TiXmlBase::IsAlpha;
  using TiXmlBase::ReadName;
  using TiXmlBase::SkipWhiteSpace;
  using TiXmlBase::StringEqual;
};

// A document that holds no children: it makes the node TinyXML would make for
// the markup at p (null where TinyXML's own parse would stop) and is that
// node's parent, so that the node's parse can report errors to a document.
class TinyXmlNodeFactory : public TiXmlDocument {
public:
  TiXmlNode* NodeAt(const char* p) { return Identify(p, TIXML_ENCODING_UTF8); }
};

// A text node that tells, as TinyXML's element does before keeping it,
// whether it is blank.
class TinyXmlText : public TiXmlText {
public:
  TinyXmlText() : TiXmlText("") {}
  using TiXmlText::Blank;
};
