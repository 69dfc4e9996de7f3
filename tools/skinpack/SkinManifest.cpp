/*
 * Turns the manifest text into a list of forms and a list of elements, then answers size and
 * number questions about them. Load splits each line into fields and hands them to ParseLine,
 * which handles root and form itself and passes the rest to ParseElement. Sprite lines open their
 * SVGs at once through ReadSvgSize, so later size queries touch no file. SpriteSize and LeafNumber
 * combine an element with a form, whose override wins over its zoom. Line order matters: forms
 * must be known before an element's options can be checked against them.
 */
#include "tools/skinpack/SkinManifest.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace skinpack {
namespace {

constexpr int kMaxSide = 4096;      // pixels, either side of one sprite
constexpr double kMaxZoom = 16;

// Cuts at the first '#', even inside a field; without one, find gives npos and substr keeps the
// whole line. The >> operator also swallows a trailing carriage return, so files with Windows line
// ends parse alike.
std::vector<std::string> SplitFields(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

bool ParseNumber(const std::string& text, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  *out = std::strtol(text.c_str(), &end, 10);
  // The whole text must be used up: "12px" stops at the p and fails, and text without digits
  // leaves end at its first character.
  return *end == '\0';
}

bool ParseZoom(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  // NaN fails the > 0 test, and infinity fails the upper limit. A zoom accepted here is thus above
  // 0, which lets SpriteScale use 0 to mean a fixed size.
  return *end == '\0' && *out > 0 && *out <= kMaxZoom;
}

bool ParseSize(const std::string& text, int* w, int* h) {
  static const std::regex size("([0-9]+)x([0-9]+)");
  std::smatch m;
  if (!std::regex_match(text, m, size)) return false;
  *w = std::atoi(m[1].str().c_str());
  *h = std::atoi(m[2].str().c_str());
  return *w > 0 && *h > 0 && *w <= kMaxSide && *h <= kMaxSide;
}

// The pattern is checked before splitting, so no empty name can come out: "rows/row" gives rows
// and row, while "a//b" and "/a" are refused.
bool ParsePath(const std::string& text, std::vector<std::string>* out) {
  static const std::regex path("[A-Za-z0-9_]+(/[A-Za-z0-9_]+)*");
  if (!std::regex_match(text, path)) return false;
  std::istringstream in(text);
  for (std::string name; std::getline(in, name, '/');) out->push_back(name);
  return true;
}

// Splits "FORM=REST".
bool SplitOption(const std::string& text, std::string* form, std::string* rest) {
  // Splits at the first '=': "big=2" gives big and 2, and "=2" is refused. An empty rest passes
  // here and is left to the parsers of the value.
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *form = text.substr(0, eq);
  *rest = text.substr(eq + 1);
  return true;
}

// Half pixels go up: side 15 at zoom 1.5 is 22.5 and gives 23. PackForm compares this result with
// the real PNG size, so the rounding here must match the rasteriser's.
int ScaledSide(int side, double zoom) {
  // rsvg-convert rounds a zoomed size up; the small slack keeps 10 x 1.3 at 13.
  return static_cast<int>(std::ceil(side * zoom - 1e-6));
}

}  // namespace

bool ReadSvgSize(const std::string& path, int* width, int* height, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::regex root("<svg\\b[^>]*>");
  // The leading whitespace in both patterns keeps attributes such as stroke-width from matching as
  // width. "32" and "32px" both give 32; "32.5", "100%" and other units do not match.
  static const std::regex w("\\swidth=\"([0-9]+)(px)?\"");
  static const std::regex h("\\sheight=\"([0-9]+)(px)?\"");
  std::smatch tag, mw, mh;
  if (!std::regex_search(text, tag, root)) {
    *error = path + ": no <svg> element";
    return false;
  }
  // The search is confined to the root tag, so the width of a shape further down cannot stand in
  // for a missing one.
  std::string head = tag.str();
  if (!std::regex_search(head, mw, w) || !std::regex_search(head, mh, h)) {
    *error = path + ": the <svg> element needs whole-pixel width and height";
    return false;
  }
  *width = std::atoi(mw[1].str().c_str());
  *height = std::atoi(mh[1].str().c_str());
  if (*width <= 0 || *height <= 0 || *width > kMaxSide || *height > kMaxSide) {
    *error = path + ": size out of range";
    return false;
  }
  return true;
}

// Adds to the lists without emptying them, so use a fresh SkinManifest for each file. Parsing
// stops at the first bad line, and what earlier lines added stays in the object.
bool SkinManifest::Load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  size_t slash = path.rfind('/');
  // Set before any line is parsed, because ParseElement builds SVG paths from it. It has no
  // trailing slash: data/win.skin gives data, and a bare win.skin gives a dot.
  m_folder = slash == std::string::npos ? "." : path.substr(0, slash);
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    std::vector<std::string> fields = SplitFields(line);
    if (fields.empty()) continue;
    std::string message;
    if (!ParseLine(fields, &message)) {
      *error = path + ":" + std::to_string(lineNo) + ": " + message;
      return false;
    }
  }
  if (m_forms.empty()) {
    *error = path + ": no form";
    return false;
  }
  return true;
}

// The first field decides. A top-level path spelled exactly root or form is therefore taken as a
// statement, not as an element.
bool SkinManifest::ParseLine(const std::vector<std::string>& fields, std::string* error) {
  if (fields[0] == "root") {
    if (fields.size() != 2 || !m_elements.empty()) {
      *error = "root NAME, before the elements";
      return false;
    }
    m_root = fields[1];
    return true;
  }
  if (fields[0] == "form") {
    SkinForm form;
    if (fields.size() != 5 || !m_elements.empty() || !ParseZoom(fields[2], &form.zoom)) {
      *error = "form NAME ZOOM XMLFILE PNGFILE, before the elements";
      return false;
    }
    if (FindForm(fields[1])) {
      *error = "form " + fields[1] + " given twice";
      return false;
    }
    form.name = fields[1];
    form.xmlFile = fields[3];
    form.pngFile = fields[4];
    m_forms.push_back(form);
    return true;
  }
  return ParseElement(fields, error);
}

// Builds the element in a local and appends it at the very end, so a rejected line adds nothing to
// the list.
bool SkinManifest::ParseElement(const std::vector<std::string>& fields, std::string* error) {
  SkinElement e;
  if (fields.size() < 3 || !ParsePath(fields[0], &e.path)) {
    *error = "PATH sprite|length|value ...";
    return false;
  }
  if (m_forms.empty()) {
    *error = "an element before any form";
    return false;
  }
  const std::string& kind = fields[1];
  std::vector<std::string> options(fields.begin() + 3, fields.end());
  for (const std::string& option : options) {
    if (option == "beside" && kind == "sprite") {
      e.beside = true;
      continue;
    }
    std::string form, rest;
    if (!SplitOption(option, &form, &rest) || !FindForm(form)) {
      *error = "option " + option + ": FORM=... with a declared form";
      return false;
    }
    if (kind == "sprite") {
      SpriteScale s;
      // A form's own SVG is measured and stored as a fixed size with zoom left at 0, so SpriteSize
      // returns that size without applying the form's zoom.
      if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".svg") == 0) {
        s.source = rest;
        if (!ReadSvgSize(m_folder + "/" + rest, &s.width, &s.height, error)) return false;
      } else if (!ParseSize(rest, &s.width, &s.height) && !ParseZoom(rest, &s.zoom)) {
        *error = "option " + option + ": FORM=ZOOM, FORM=WxH or FORM=FILE.svg";
        return false;
      }
      e.spriteScales.emplace_back(form, s);
    } else {
      long n = 0;
      if (kind != "length" || !ParseNumber(rest, &n)) {
        *error = "option " + option + ": only a length takes FORM=N";
        return false;
      }
      e.lengths.emplace_back(form, n);
    }
  }
  if (kind == "sprite") {
    e.kind = SkinElement::Kind::Sprite;
    e.source = fields[2];
    bool anySprite = false;
    // The sprite before it need not be on the previous line: length and value lines may lie
    // between the two.
    for (const SkinElement& earlier : m_elements) anySprite |= earlier.kind == SkinElement::Kind::Sprite;
    if (e.beside && !anySprite) {
      *error = "beside needs a sprite before it";
      return false;
    }
    if (!ReadSvgSize(m_folder + "/" + e.source, &e.svgWidth, &e.svgHeight, error)) return false;
  } else if (kind == "length" || kind == "value") {
    e.kind = kind == "length" ? SkinElement::Kind::Length : SkinElement::Kind::Value;
    if (!ParseNumber(fields[2], &e.number)) {
      *error = "a whole number expected, not " + fields[2];
      return false;
    }
  } else {
    *error = "unknown kind " + kind;
    return false;
  }
  m_elements.push_back(e);
  return true;
}

// The pointer leads into m_forms, so it holds as long as the manifest lives and no further form is
// added.
const SkinForm* SkinManifest::FindForm(const std::string& name) const {
  for (const SkinForm& f : m_forms)
    if (f.name == name) return &f;
  return nullptr;
}

// Starts from the form's zoom and lets this form's entries replace it. A fixed size ends the
// search at once. An SVG of 20 x 10 in a form with zoom 2 gives 40 x 20, or 30 x 15 with an
// override of 1.5.
void SkinManifest::SpriteSize(const SkinElement& e, const SkinForm& form, int* width, int* height) {
  double zoom = form.zoom;
  for (const auto& [name, scale] : e.spriteScales) {
    if (name != form.name) continue;
    if (scale.zoom == 0) {
      *width = scale.width;
      *height = scale.height;
      return;
    }
    zoom = scale.zoom;
  }
  *width = ScaledSide(e.svgWidth, zoom);
  *height = ScaledSide(e.svgHeight, zoom);
}

// A value ignores the form. A length takes the first override for the form as it stands, without
// scaling; otherwise lround rounds halves away from zero: 5 at zoom 1.5 is 7.5 and gives 8, and -3
// gives -5.
long SkinManifest::LeafNumber(const SkinElement& e, const SkinForm& form) {
  if (e.kind == SkinElement::Kind::Value) return e.number;
  for (const auto& [name, n] : e.lengths)
    if (name == form.name) return n;
  return std::lround(e.number * form.zoom);
}

std::string SkinManifest::JoinPath(const SkinElement& e) {
  std::string out;
  for (const std::string& name : e.path) out += (out.empty() ? "" : "/") + name;
  return out;
}

}  // namespace skinpack
