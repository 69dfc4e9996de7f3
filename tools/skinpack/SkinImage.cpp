/*
 * Keeps pixels in one packed byte array, four bytes each in the order r, g, b, a, row after row
 * without padding. ReadPng fills it and WritePng saves it through libpng's simplified png_image
 * calls, both passing row stride 0, which means tightly packed rows. At and Set address the same
 * array and check no bounds.
 */
#include "tools/skinpack/SkinImage.h"

#include <png.h>

#include <cstring>

namespace skinpack {

SkinImage::SkinImage(int width, int height, Rgba fill)
    : m_width(width), m_height(height), m_rgba(size_t(width) * height * 4) {
  for (size_t i = 0; i < m_rgba.size(); i += 4) std::memcpy(&m_rgba[i], &fill, 4);
}

Rgba SkinImage::At(int x, int y) const {
  // Whole rows first, then the column: with width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4
  // = 92.
  const uint8_t* p = &m_rgba[(size_t(y) * m_width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void SkinImage::Set(int x, int y, Rgba c) {
  uint8_t* p = &m_rgba[(size_t(y) * m_width + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

bool SkinImage::ReadPng(const std::string& path, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  // Just the header has been read here, so an oversized picture is refused before memory for its
  // pixels is allocated.
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    *error = path + ": picture size out of range";
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // The members change after decoding has succeeded, so a failed read leaves the former picture as
  // it was.
  m_width = int(image.width);
  m_height = int(image.height);
  m_rgba = std::move(pixels);
  return true;
}

bool SkinImage::WritePng(const std::string& path, std::string* error) const {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(m_width);
  image.height = png_uint_32(m_height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, m_rgba.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    return false;
  }
  return true;
}

}  // namespace skinpack
