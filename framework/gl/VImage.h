#pragma once
// A decoded picture in memory: BMP (own reader), PNG (also the ".vpg" skin
// files) through libpng, JPEG through libjpeg. Rows are stored bottom-up (row 0
// is the bottom row), tightly packed, the order OpenGL expects texture rows in.
// BMP gives 24-bit RGB or 32-bit RGBA; PNG keeps its stored layout and depth
// (grey, palette, 16-bit samples...), JPEG is grey or RGB; ConvertToRgb turns
// any of them into 8-bit RGB or RGBA for drawing.
// Picture files are untrusted: every size is checked against the data and the
// limits below before anything is allocated. A VImage is used by one thread at
// a time; different images may be loaded on different threads at once.
#include <cstddef>
#include <cstdint>
#include <memory>

struct VDecodedImage;

// How the stored samples of a VImage are read.
enum class VPixelLayout : uint8_t { None, Grey, GreyAlpha, Rgb, Rgba, Palette };

class VImage {
 public:
  static constexpr int MAX_SIDE = 16384;                          // pixels, either side
  static constexpr size_t MAX_PIXEL_BYTES = size_t{1} << 28;      // decoded picture
  static constexpr size_t MAX_FILE_BYTES = size_t{1} << 29;       // file read into memory

  VImage();
  virtual ~VImage();
  VImage(const VImage&) = delete;
  VImage& operator=(const VImage&) = delete;

  // Frees the pixels and zeroes every member.
  void Clear();
  // Chooses the reader by the lower-cased extension: "bmp"; "png", "vpg";
  // "jpg", "jpeg", "jpe". False for a null path or any other extension.
  bool Load(const char* path);
  bool LoadBmp(const char* path);
  bool LoadPng(const char* path);
  bool LoadJpeg(const char* path);

  // The same readers over a file's bytes in memory (the file readers call them).
  bool DecodeBmp(const uint8_t* data, size_t size);
  bool DecodePng(const uint8_t* data, size_t size);
  bool DecodeJpeg(const uint8_t* data, size_t size);

  // Converts the picture in place to 8-bit samples, RGB or, when it carries
  // transparency (an alpha channel, palette alpha or a colour key), RGBA.
  // Pictures already 24-bit RGB or 32-bit RGBA stay as they are. False (the
  // picture unchanged) when empty or the conversion cannot be allocated.
  bool ConvertToRgb();

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetBitsPerPixel() const { return m_bitsPerPixel; }
  int GetByteSize() const { return m_byteSize; }
  // The bottom row; null while empty.
  const uint8_t* GetPixels() const { return m_pixels.get(); }
  VPixelLayout GetLayout() const { return m_layout; }
  // Bits of one sample (1, 2, 4, 8 or 16; palette pictures: of one index).
  int GetSampleBits() const { return m_sampleBits; }
  // Palette pictures: 256 entries of R, G, B, A (entries the file lacks are
  // opaque black); null for other layouts.
  const uint8_t* GetPalette() const { return m_palette.get(); }

 private:
  void Adopt(VDecodedImage* decoded);
  bool ConvertRows(uint8_t* out, int channels) const;
  bool IsTransparent(const uint8_t* row, int x) const;

  std::unique_ptr<uint8_t[]> m_pixels;
  int m_byteSize = 0;
  int m_width = 0;
  int m_height = 0;
  int m_bitsPerPixel = 0;
  VPixelLayout m_layout = VPixelLayout::None;
  int m_sampleBits = 0;
  std::unique_ptr<uint8_t[]> m_palette;
  // PNG colour-key transparency of grey and RGB pictures, in stored sample values.
  bool m_hasKey = false;
  uint16_t m_key[3] = {0, 0, 0};
};
