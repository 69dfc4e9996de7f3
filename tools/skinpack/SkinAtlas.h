#pragma once
// Packs sprites into one picture and writes the tagged text that names them.
//
// Each sprite sits in a cell with a 2-pixel gutter of its own edge pixels
// repeated outwards, so linear filtering at a sprite's edge never reads a
// neighbour. Cells (a run of sprites kept beside each other is one cell
// block) are placed on shelves, tallest first; the picture's width
// is the power of two that gives the smallest texture (ties: the smaller
// picture, then the narrower). Everything depends on the input alone: same
// sprites, same picture.
//
// Not locked: one thread at a time.

#include "tools/skinpack/SkinImage.h"
#include "tools/skinpack/SkinManifest.h"

#include <string>
#include <vector>

namespace skinpack {

// Left, top, right and bottom edge in picture pixels, y from the top.
struct SpriteRect {
  int x = 0, y = 0, x1 = 0, y1 = 0;
  bool operator==(const SpriteRect& o) const {
    return x == o.x && y == o.y && x1 == o.x1 && y1 == o.y1;
  }
};

class SkinAtlas {
 public:
  static constexpr int kGutter = 2;

  // beside[i] puts sprite i right of sprite i - 1 on the same rows (empty:
  // none). False when no sprite is given, a sprite beside another is not as
  // high as it, or the result would exceed SkinImage::kMaxSide.
  bool Pack(const std::vector<SkinImage>& sprites, const std::vector<bool>& beside,
            std::string* error);

  const SkinImage& Picture() const { return m_picture; }
  // In the order of the sprites given to Pack.
  const std::vector<SpriteRect>& Rects() const { return m_rects; }

  // The tagged text of a form: the root, then every element in manifest
  // order; rects holds one rectangle per sprite element, in order.
  static std::string TaggedText(const SkinManifest& manifest, const SkinForm& form,
                                const std::vector<SpriteRect>& rects);

 private:
  SkinImage m_picture;
  std::vector<SpriteRect> m_rects;
};

}  // namespace skinpack
