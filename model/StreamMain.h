#pragma once
// StreamMain: hands over the main element of an interface description and
// then its children one at a time, each parsed by TinyXML and deleted as soon
// as it has been read, so that the description's whole document never exists
// at once (TinyXML's document costs about ten times its text).
//
// The walk gives exactly what a TinyXML document of the whole text holds
// under document.FirstChildElement("uinterface")->FirstChildElement("main"):
// it follows the document's, uinterface's and main's own parse step by step
// (the same readers, the same error stops), and every other node, main's
// children included, is parsed by TinyXML itself from where the walk stands,
// so its end is wherever TinyXML's whole parse would end it. Where the whole
// parse stops on an error, the walk stops after handing over what the
// document would hold; it reads nothing past main.
//
// Threads: the caller's; no state.

class TiXmlElement;
class TiXmlNode;

class MainVisitor {
public:
  virtual ~MainVisitor() = default;
  // main with its attributes (those read before an error in its start tag),
  // before any of its children; called at most once.
  virtual void OnMain(const TiXmlElement& main) = 0;
  // One child node of main, whole, in document order; freed after the call.
  virtual void OnChild(const TiXmlNode& child) = 0;
};

// Walks text (UTF-8, readable for 4 bytes past its NUL, as TinyXML's parse
// needs); false when the document would hold no main in its uinterface.
bool StreamMain(const char* text, MainVisitor* visitor);
