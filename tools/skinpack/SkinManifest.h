#pragma once
// The manifest of one skin atlas: the forms to build (normal, big...) and the
// elements of the tagged text in file order. Plain text, one statement a line;
// '#' starts a comment, blank lines are ignored, fields are separated by
// spaces or tabs:
//
//   root NAME                        root element (default gfx_elements)
//   form NAME ZOOM XMLFILE PNGFILE   one output pair, sprites drawn at ZOOM
//   PATH sprite FILE.svg [FORM=Z | FORM=WxH | FORM=OTHER.svg]... [beside]
//                                    a rectangle x, y, x1, y1 inside PATH;
//                                    the picture is FILE.svg (next to the
//                                    manifest) at the form's zoom, or at zoom
//                                    Z, or at exactly W x H pixels, or
//                                    OTHER.svg at its own size, for FORM;
//                                    "beside" puts it right of the sprite
//                                    before it, on the same picture rows
//                                    (both must then be equally high)
//   PATH length N [FORM=N]...        a leaf scaled with the form's zoom
//                                    (rounded), or N given for FORM
//   PATH value N                     a leaf written as it stands (colours)
//
// PATH is element names joined by '/' (letters, digits, '_'). Elements are
// opened as late and closed as early as file order allows: a line whose parent
// path is the open one adds to it, so "close sprite ..." followed by
// "close/pos/x length 6" puts pos after close's own rectangle, and two lines
// "rows/row sprite ..." give two row elements inside one rows. A sprite's
// element stays open for the lines that follow it.
//
// Form statements come before the first element. Every SVG gives its size as
// integer width and height attributes on its root element; a sprite at zoom Z
// is ceil(width x Z) by ceil(height x Z) pixels (what rsvg-convert makes), so
// sizes are known without rasterising.
//
// Not locked: one thread at a time.

#include <string>
#include <vector>

namespace skinpack {

struct SkinForm {
  std::string name;
  double zoom = 1;
  std::string xmlFile, pngFile;
};

// How one form draws a sprite: at a zoom, or at a fixed pixel size.
struct SpriteScale {
  double zoom = 0;          // 0: use width, height
  int width = 0, height = 0;
  std::string source;       // another SVG drawn at its own size (width, height)
};

struct SkinElement {
  enum class Kind { Sprite, Length, Value };
  Kind kind = Kind::Value;
  std::vector<std::string> path;  // element names from below the root
  std::string source;             // sprite: SVG file name beside the manifest
  int svgWidth = 0, svgHeight = 0;
  bool beside = false;            // sprite: on the previous sprite's rows
  long number = 0;                // length, value
  // Per form name: sprite scale or length override ("" zoom means none).
  std::vector<std::pair<std::string, SpriteScale>> spriteScales;
  std::vector<std::pair<std::string, long>> lengths;
};

class SkinManifest {
 public:
  // Reads the manifest and the sizes of its SVGs; false with a message naming
  // the file and line on any error.
  bool Load(const std::string& path, std::string* error);

  const std::string& Root() const { return m_root; }
  const std::vector<SkinForm>& Forms() const { return m_forms; }
  const std::vector<SkinElement>& Elements() const { return m_elements; }
  // Folder the manifest lives in (sources are named relative to it), with '/'.
  const std::string& Folder() const { return m_folder; }
  const SkinForm* FindForm(const std::string& name) const;

  // Pixel size of a sprite element in a form.
  static void SpriteSize(const SkinElement& e, const SkinForm& form, int* width, int* height);
  // A length or value leaf's number in a form.
  static long LeafNumber(const SkinElement& e, const SkinForm& form);
  // "up/corner" for an element.
  static std::string JoinPath(const SkinElement& e);

 private:
  bool ParseLine(const std::vector<std::string>& fields, std::string* error);
  bool ParseElement(const std::vector<std::string>& fields, std::string* error);

  std::string m_root = "gfx_elements";
  std::string m_folder;
  std::vector<SkinForm> m_forms;
  std::vector<SkinElement> m_elements;
};

// Width and height attributes of an SVG file's root element (whole pixels).
bool ReadSvgSize(const std::string& path, int* width, int* height, std::string* error);

}  // namespace skinpack
