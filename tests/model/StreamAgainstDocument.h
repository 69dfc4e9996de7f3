#pragma once
// What StreamMain hands over beside what TinyXML's document of the same text
// holds under its first uinterface's first main: main's attributes, then each
// child as TinyXML prints it. Shared by the loader's tests and its fuzz
// target, which check that the two never differ.
#include <string>
#include <vector>

#include <tinyxml.h>

#include "model/StreamMain.h"

// Main (found or not, attributes) and its children, printed.
struct MainPrint {
  bool found = false;
  std::vector<std::string> attributes;
  std::vector<std::string> children;
  bool operator==(const MainPrint& other) const {
    return found == other.found && attributes == other.attributes && children == other.children;
  }
};

inline std::vector<std::string> PrintAttributes(const TiXmlElement& element) {
  std::vector<std::string> out;
  for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next()) {
    out.push_back(std::string(a->Name()) + "=" + a->Value());
  }
  return out;
}

inline std::string PrintNode(const TiXmlNode& node) {
  TiXmlPrinter printer;
  node.Accept(&printer);
  return printer.Str();
}

// text must be readable for 4 bytes past its NUL.
inline MainPrint DocumentMain(const char* text) {
  TiXmlDocument document;
  document.SetTabSize(0);
  document.Parse(text, nullptr, TIXML_ENCODING_UTF8);
  MainPrint print;
  const TiXmlElement* uinterface = document.FirstChildElement("uinterface");
  const TiXmlElement* main = uinterface == nullptr ? nullptr : uinterface->FirstChildElement("main");
  if (main == nullptr) return print;
  print.found = true;
  print.attributes = PrintAttributes(*main);
  for (const TiXmlNode* child = main->FirstChild(); child != nullptr; child = child->NextSibling()) {
    print.children.push_back(PrintNode(*child));
  }
  return print;
}

inline MainPrint StreamedMain(const char* text) {
  struct Printer : MainVisitor {
    MainPrint print;
    void OnMain(const TiXmlElement& main) override {
      print.found = true;
      print.attributes = PrintAttributes(main);
    }
    void OnChild(const TiXmlNode& child) override { print.children.push_back(PrintNode(child)); }
  } printer;
  const bool found = StreamMain(text, &printer);
  if (found != printer.print.found) printer.print.attributes.push_back("(StreamMain's result differs)");
  return printer.print;
}
