/*
 * Packs sprites into one picture and writes a manifest as tagged text with their positions. Pack
 * joins neighbouring sprites into blocks, lays these out at several widths, keeps the best layout
 * and copies the pixels. Its rectangles leave out the gutters and follow the order of the input
 * sprites. TaggedText takes rectangles in that same order, one for each sprite element, so the
 * sprite elements of the manifest must match the packed sprites in number and order.
 */
#include "tools/skinpack/SkinAtlas.h"

#include <algorithm>
#include <numeric>

namespace skinpack {
namespace {

// A width of 0 marks a layout not chosen yet, which Pack relies on.
struct Layout {
  int width = 0, height = 0;
  std::vector<SpriteRect> cells;  // one per block, gutters included
};

// Sprites that sit side by side on the same rows, placed as one cell.
struct Block {
  size_t first = 0, count = 0;
  int width = 0, height = 0;
};

// Gives the smallest power of two not below n: 300 becomes 512, 256 stays, and 0 or 1 gives 1.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

int CellWidth(const SkinImage& s) { return s.Width() + 2 * SkinAtlas::kGutter; }
int CellHeight(const SkinImage& s) { return s.Height() + 2 * SkinAtlas::kGutter; }

// Shelves of blocks, left to right, in the given order.
Layout Shelve(const std::vector<Block>& blocks, const std::vector<size_t>& order, int width) {
  Layout out;
  out.width = width;
  out.cells.resize(blocks.size());
  int x = 0, y = 0, shelf = 0;
  for (size_t i : order) {
    // Starts a new shelf below the tallest block of the current one. With width 256 and three
    // blocks 100 wide, the third would reach 300 and moves down to x 0. The width must be at least
    // that of the widest block, because a block is placed on a fresh shelf without another check.
    if (x + blocks[i].width > width) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    // Stored under the block's own index, not its place in the order, so Pack can look cells up
    // directly.
    out.cells[i] = {x, y, x + blocks[i].width, y + blocks[i].height};
    x += blocks[i].width;
    shelf = std::max(shelf, blocks[i].height);
  }
  out.height = y + shelf;
  return out;
}

// Compares the area with the height rounded up to a power of two, then the true area, then the
// width. 512 x 300 and 256 x 600 both round to 262144 and both cover 153600, so the narrower one
// wins.
bool Better(const Layout& a, const Layout& b) {
  long texA = long(a.width) * NextPowerOfTwo(a.height);
  long texB = long(b.width) * NextPowerOfTwo(b.height);
  if (texA != texB) return texA < texB;
  long picA = long(a.width) * a.height, picB = long(b.width) * b.height;
  if (picA != picB) return picA < picB;
  return a.width < b.width;
}

// Copies a sprite into its cell and repeats its edge pixels over the gutter.
void Blit(const SkinImage& sprite, const SpriteRect& cell, SkinImage* picture) {
  for (int y = cell.y; y < cell.y1; ++y) {
    // Positions in the gutter fall outside the sprite and are clamped to its nearest row or
    // column; corners therefore repeat the corner pixel.
    int sy = std::clamp(y - cell.y - SkinAtlas::kGutter, 0, sprite.Height() - 1);
    for (int x = cell.x; x < cell.x1; ++x) {
      int sx = std::clamp(x - cell.x - SkinAtlas::kGutter, 0, sprite.Width() - 1);
      picture->Set(x, y, sprite.At(sx, sy));
    }
  }
}

void Indent(size_t depth, std::string* out) { out->append(2 * depth, ' '); }

void Leaf(size_t depth, const std::string& name, long value, std::string* out) {
  Indent(depth, out);
  *out += "<" + name + ">" + std::to_string(value) + "</" + name + ">\n";
}

}  // namespace

bool SkinAtlas::Pack(const std::vector<SkinImage>& sprites, const std::vector<bool>& beside,
                     std::string* error) {
  if (sprites.empty()) {
    *error = "no sprite to pack";
    return false;
  }
  std::vector<Block> blocks;
  for (size_t i = 0; i < sprites.size(); ++i) {
    // The first sprite has no neighbour to join, and a list shorter than the sprites counts as
    // false for the rest.
    bool join = i > 0 && i < beside.size() && beside[i];
    if (join && sprites[i].Height() != sprites[i - 1].Height()) {
      *error = "sprite " + std::to_string(i) + " is beside one of another height";
      return false;
    }
    if (!join) blocks.push_back({i, 0, 0, CellHeight(sprites[i])});
    blocks.back().count++;
    blocks.back().width += CellWidth(sprites[i]);
  }
  std::vector<size_t> order(blocks.size());
  std::iota(order.begin(), order.end(), 0);
  // Tall blocks go first so that blocks of similar height share a shelf. The stable sort keeps the
  // input order among equal sizes, which makes the result repeatable.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (blocks[a].height != blocks[b].height) return blocks[a].height > blocks[b].height;
    return blocks[a].width > blocks[b].width;
  });
  int widest = 0;
  for (const Block& b : blocks) widest = std::max(widest, b.width);
  Layout best;
  // Tries each power of two from the widest block upwards. If that block already exceeds the
  // limit, the loop does not run and the width check below reports the failure.
  for (int width = NextPowerOfTwo(widest); width <= SkinImage::kMaxSide; width <<= 1) {
    Layout candidate = Shelve(blocks, order, width);
    if (candidate.height > SkinImage::kMaxSide) continue;
    if (best.width == 0 || Better(candidate, best)) best = candidate;
  }
  if (best.width == 0) {
    *error = "sprites do not fit one picture";
    return false;
  }
  // The members change only from here on, so a failed Pack leaves the earlier picture and
  // rectangles as they were.
  m_picture = SkinImage(best.width, best.height);
  m_rects.clear();
  for (size_t b = 0; b < blocks.size(); ++b) {
    int x = best.cells[b].x, y = best.cells[b].y;
    // Blocks hold consecutive sprites and are visited in input order, not in sorted order, so
    // appending keeps m_rects aligned with the sprites.
    for (size_t i = blocks[b].first; i < blocks[b].first + blocks[b].count; ++i) {
      SpriteRect cell{x, y, x + CellWidth(sprites[i]), y + CellHeight(sprites[i])};
      Blit(sprites[i], cell, &m_picture);
      m_rects.push_back({cell.x + kGutter, cell.y + kGutter, cell.x1 - kGutter, cell.y1 - kGutter});
      x = cell.x1;
    }
  }
  return true;
}

std::string SkinAtlas::TaggedText(const SkinManifest& manifest, const SkinForm& form,
                                  const std::vector<SpriteRect>& rects) {
  std::string out = "<" + manifest.Root() + ">\n";
  std::vector<std::string> open;  // element names below the root
  auto closeTo = [&](size_t depth) {
    while (open.size() > depth) {
      // Uses the depth before the pop, which matches the indent of the opening tag; the root is
      // not in the list and accounts for the extra level.
      Indent(open.size(), &out);
      out += "</" + open.back() + ">\n";
      open.pop_back();
    }
  };
  size_t sprite = 0;
  for (const SkinElement& e : manifest.Elements()) {
    // A leaf's parent is everything but its last name; a sprite is a parent itself.
    size_t parents = e.kind == SkinElement::Kind::Sprite ? e.path.size() : e.path.size() - 1;
    // Counts the leading names shared with the open elements. With a and b open, a leaf a/c shares
    // one: b is closed, a stays open and c is written inside it.
    size_t common = 0;
    while (common < open.size() && common < parents && open[common] == e.path[common]) ++common;
    // A sprite element never reuses an open one of its own name: two rows stay two.
    if (e.kind == SkinElement::Kind::Sprite && common == parents) --common;
    closeTo(common);
    for (size_t i = common; i < parents; ++i) {
      Indent(open.size() + 1, &out);
      out += "<" + e.path[i] + ">\n";
      open.push_back(e.path[i]);
    }
    if (e.kind == SkinElement::Kind::Sprite) {
      // Advances only for sprite elements, so other leaves between them do not shift the
      // rectangles.
      const SpriteRect& r = rects[sprite++];
      Leaf(open.size() + 1, "x", r.x, &out);
      Leaf(open.size() + 1, "y", r.y, &out);
      Leaf(open.size() + 1, "x1", r.x1, &out);
      Leaf(open.size() + 1, "y1", r.y1, &out);
    } else {
      Leaf(open.size() + 1, e.path.back(), SkinManifest::LeafNumber(e, form), &out);
    }
  }
  // Closes what the last element left open before the root's end tag is added.
  closeTo(0);
  return out + "</" + manifest.Root() + ">\n";
}

}  // namespace skinpack
