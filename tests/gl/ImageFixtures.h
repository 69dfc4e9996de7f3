#pragma once
// Picture files made by the tests themselves (and by the image benchmarks):
// BMP written byte by byte, PNG through libpng, JPEG through libjpeg, so that
// the readers are checked against independent writers. Rows are given
// top-down, as the files store them (BMP: see BmpSpec).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zvtest {

using Bytes = std::vector<uint8_t>;

// A folder under the system's temporary folder, removed with its files.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return m_path; }
  // Writes bytes to name inside the folder and gives the full path.
  std::string Write(const std::string& name, const Bytes& bytes) const;

 private:
  std::filesystem::path m_path;
};

Bytes ReadFile(const std::string& path);

struct BmpSpec {
  int width = 0;
  int height = 0;        // rows, always positive here
  bool topDown = false;  // store a negative height and the top row first
  int bits = 24;         // 24 or 32
  uint32_t infoSize = 40;      // 40, or 108 / 124 for V4 / V5 headers
  uint32_t compression = 0;    // 0 BI_RGB, 3 BI_BITFIELDS
  uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};  // R, G, B, A
  uint32_t gap = 0;            // extra bytes between headers and pixels
  // R, G, B, A of every pixel, rows bottom-up (row 0 is the bottom row).
  Bytes rgba;
};
Bytes EncodeBmp(const BmpSpec& spec);

struct PngSpec {
  int width = 0;
  int height = 0;
  int colorType = 2;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  Bytes rows;          // packed rows as PNG stores them, top-down
  Bytes palette;       // R, G, B triples
  Bytes paletteAlpha;  // tRNS of a palette picture
  int greyKey = -1;    // tRNS colour key of a grey picture
};
Bytes EncodePng(const PngSpec& spec);

// components 1 (grey), 3 (RGB) or 4 (CMYK); rows top-down.
Bytes EncodeJpeg(int width, int height, int components, const Bytes& rows, int quality = 95,
                 bool progressive = false);

// A smooth colour picture (gradients plus a little texture), rows top-down,
// for round trips and the benchmarks.
Bytes ColourPicture(int width, int height, int channels);

}  // namespace zvtest
