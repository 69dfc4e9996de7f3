/*
 * Turns a skin description into flat lists of path and number, and a skin picture into RGBA bytes,
 * so tests can compare and measure them. Skin::Load parses the XML and fills leaves through
 * ParserLeaves; Value, At and Rects then work on that list alone. ReaderLeaves walks the same
 * parsed tree but takes its numbers from a VTagDocument, and since both walks build paths with
 * Step, their lists can be compared entry by entry.
 */
#include "tests/widgets/SkinAssetSupport.h"

#include "base/VSystem.h"
#include "framework/gl/VImage.h"

#include <gtest/gtest.h>

namespace skinasset {
namespace {

// The first sibling of a name stays plain and later ones are numbered from 1, so two row elements
// under rows give "rows/row" and "rows/row#1".
std::string Step(const std::string& parent, const TiXmlElement* e, std::map<std::string, int>* seen) {
  std::string name = e->Value();
  int n = (*seen)[name]++;
  return (parent.empty() ? "" : parent + "/") + name + (n ? "#" + std::to_string(n) : "");
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Leaf& l) { return os << l.path << "=" << l.value; }

void ParserLeaves(const TiXmlElement* node, const std::string& path, std::vector<Leaf>* out) {
  std::map<std::string, int> seen;
  for (const TiXmlElement* c = node->FirstChildElement(); c; c = c->NextSiblingElement()) {
    std::string p = Step(path, c, &seen);
    if (c->FirstChildElement()) {
      ParserLeaves(c, p, out);
    } else {
      // GetText is null for an element without text; the empty string keeps that leaf in the list.
      out->push_back({p, VSystem::ToInt(c->GetText() ? c->GetText() : "")});
    }
  }
}

void ReaderLeaves(VTagDocument* doc, const TiXmlElement* shape, const std::string& path,
                  std::vector<Leaf>* out) {
  std::map<std::string, int> seen;
  for (const TiXmlElement* c = shape->FirstChildElement(); c; c = c->NextSiblingElement()) {
    std::string p = Step(path, c, &seen);
    // The request carries the name alone; the occurrence number goes only into the path.
    std::string text = doc->GetValue(c->Value());
    if (c->FirstChildElement()) {
      VTagDocument inner;
      inner.SetText(text);
      ReaderLeaves(&inner, c, p, out);
    } else {
      out->push_back({p, VSystem::ToInt(text)});
    }
  }
}

// Unlike Step, this adds no occurrence number, so repeated siblings produce the same path more
// than once.
void ElementPaths(const TiXmlElement* node, const std::string& path, std::vector<std::string>* out) {
  for (const TiXmlElement* c = node->FirstChildElement(); c; c = c->NextSiblingElement()) {
    std::string p = (path.empty() ? "" : path + "/") + c->Value();
    out->push_back(p);
    ElementPaths(c, p, out);
  }
}

bool Skin::Load(const std::string& name) {
  std::string path = std::string(ZV_DATA_DIR "/") + name;
  if (!parsed.LoadFile(path.c_str()) || !parsed.RootElement()) {
    ADD_FAILURE() << path << ": " << parsed.ErrorDesc();
    return false;
  }
  leaves.clear();
  ParserLeaves(parsed.RootElement(), "", &leaves);
  return true;
}

int Skin::Value(const std::string& path) const {
  for (const Leaf& l : leaves)
    if (l.path == path) return l.value;
  ADD_FAILURE() << "no " << path;
  return 0;
}

Rect Skin::At(const std::string& path) const {
  return {Value(path + "/x"), Value(path + "/y"), Value(path + "/x1"), Value(path + "/y1")};
}

std::vector<std::pair<std::string, Rect>> Skin::Rects() const {
  std::vector<std::pair<std::string, Rect>> out;
  for (const Leaf& l : leaves) {
    // The y1 leaf marks a rectangle: "close/y1" yields "close". Shorter paths are skipped first
    // because size() - 3 would wrap around.
    if (l.path.size() < 3 || l.path.compare(l.path.size() - 3, 3, "/y1") != 0) continue;
    std::string p = l.path.substr(0, l.path.size() - 3);
    out.emplace_back(p, At(p));
  }
  return out;
}

bool Pixels::Load(const std::string& name) {
  std::string path = std::string(ZV_DATA_DIR "/") + name;
  VImage image;
  if (!image.Load(path.c_str()) || !image.ConvertToRgb() || image.GetBitsPerPixel() != 32) {
    ADD_FAILURE() << path << ": no RGBA picture";
    return false;
  }
  width = image.GetWidth();
  height = image.GetHeight();
  data.assign(image.GetPixels(), image.GetPixels() + size_t(width) * height * 4);
  return true;
}

}  // namespace skinasset
