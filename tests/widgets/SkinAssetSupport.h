#pragma once
// What the asset tests share: a generated skin description read by an XML
// parser (the reference) and by the widgets' way of reading it (VTagDocument's
// textual search, each container's text a document of its own), and a
// generated picture's pixels read through VImage.
//
// Test thread only.
#include "base/VTagDocument.h"

#include <tinyxml.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace skinasset {

struct Rect {
  int x = 0, y = 0, x1 = 0, y1 = 0;
  int W() const { return x1 - x; }
  int H() const { return y1 - y; }
};

// One leaf: its path with the occurrence of every repeated name ("rows/row#1/x").
struct Leaf {
  std::string path;
  int value = 0;
  bool operator==(const Leaf& o) const { return path == o.path && value == o.value; }
};
std::ostream& operator<<(std::ostream& os, const Leaf& l);

// What an XML parser finds below node, in document order.
void ParserLeaves(const TiXmlElement* node, const std::string& path, std::vector<Leaf>* out);
// What the widgets read: for each child of shape (the parser's tree, which
// only names what to ask for), its value asked from doc by name in file order.
void ReaderLeaves(VTagDocument* doc, const TiXmlElement* shape, const std::string& path,
                  std::vector<Leaf>* out);
// Every element's path below node, leaves included, in document order.
void ElementPaths(const TiXmlElement* node, const std::string& path, std::vector<std::string>* out);

// A description as the parser reads it.
struct Skin {
  TiXmlDocument parsed;
  std::vector<Leaf> leaves;

  // Parses the data folder's file name; false (with a test failure) when it cannot.
  bool Load(const std::string& name);
  // The leaf at path; 0 and a test failure when there is none.
  int Value(const std::string& path) const;
  Rect At(const std::string& path) const;
  // Every element holding x, y, x1 and y1, in document order.
  std::vector<std::pair<std::string, Rect>> Rects() const;
};

// A data folder picture as 8-bit RGBA, x from the left, y from the top.
struct Pixels {
  int width = 0, height = 0;
  // False (with a test failure) unless the picture loads and converts to RGBA.
  bool Load(const std::string& name);
  const uint8_t* At(int x, int y) const { return &data[(size_t(height - 1 - y) * width + x) * 4]; }

 private:
  std::vector<uint8_t> data;  // VImage's rows, bottom-up
};

}  // namespace skinasset
