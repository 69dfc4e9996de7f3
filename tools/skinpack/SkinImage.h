#pragma once
// An 8-bit RGBA picture in memory, top row first, read from and written to
// PNG through libpng. The packer's only picture type.
//
// Not locked: one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace skinpack {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Rgba& o) const { return !(*this == o); }
};

class SkinImage {
 public:
  // Largest side the packer reads or makes.
  static constexpr int kMaxSide = 8192;

  SkinImage() = default;
  SkinImage(int width, int height, Rgba fill = {});

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // x from the left, y from the top; the caller keeps inside the picture.
  Rgba At(int x, int y) const;
  void Set(int x, int y, Rgba c);
  const std::vector<uint8_t>& Bytes() const { return m_rgba; }

  // Any PNG, converted to 8-bit RGBA (straight alpha).
  bool ReadPng(const std::string& path, std::string* error);
  // Same picture, same bytes: no time or text chunks.
  bool WritePng(const std::string& path, std::string* error) const;

 private:
  int m_width = 0, m_height = 0;
  std::vector<uint8_t> m_rgba;
};

}  // namespace skinpack
