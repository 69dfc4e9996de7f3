/*
 * Builds image files in memory for tests and gives them a scratch directory on disk. The BMP bytes
 * are laid out by hand, so a spec can ask for header sizes, masks and gaps freely, while PNG and
 * JPEG go through libpng and libjpeg. Each encoder returns a complete file as Bytes, which
 * TempDir::Write can store under a path for loaders that need one. ColourPicture supplies pixels
 * with a predictable value at each position.
 */
#include "tests/gl/ImageFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace zvtest {

namespace {

// Low byte first, and bits above 16 are dropped: 0x1234 goes out as 34 12.
void PutLe16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLe32(Bytes& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

}  // namespace

// mkdtemp overwrites the X characters in place, so it needs a writable string, and the path is
// taken only after it succeeds.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zvtest-XXXXXX").string();
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
  const std::string path = (m_path / name).string();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A file that cannot be opened yields empty Bytes, not an exception.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes EncodeBmp(const BmpSpec& spec) {
  const int bytesPerPixel = spec.bits / 8;
  // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) & ~3
  // gives 16.
  const uint32_t stride = (spec.width * bytesPerPixel + 3) & ~3u;
  const uint32_t extraMasks = spec.compression == 3 && spec.infoSize == 40 ? 12 : 0;
  // 14 is the size of the fields written before infoSize: 2 + 4 + 4 + 4.
  const uint32_t offset = 14 + spec.infoSize + extraMasks + spec.gap;
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  PutLe32(out, offset + stride * spec.height);
  PutLe32(out, 0);
  PutLe32(out, offset);
  PutLe32(out, spec.infoSize);
  PutLe32(out, static_cast<uint32_t>(spec.width));
  PutLe32(out, static_cast<uint32_t>(spec.topDown ? -spec.height : spec.height));
  PutLe16(out, 1);
  PutLe16(out, static_cast<uint32_t>(spec.bits));
  PutLe32(out, spec.compression);
  PutLe32(out, stride * spec.height);
  PutLe32(out, 2835);
  PutLe32(out, 2835);
  PutLe32(out, 0);
  PutLe32(out, 0);
  // V2 and later headers carry the masks; a 40-byte one has them after it.
  if (spec.infoSize > 40 || extraMasks) {
    // Three masks end at 40 + 12 = 52 bytes, so a fourth fits only from 56 on.
    const int masks = spec.infoSize >= 56 ? 4 : 3;
    for (int i = 0; i < masks; ++i) PutLe32(out, spec.masks[i]);
  }
  // Zero-fills the rest of a long header and the gap, so that pixels start exactly at the offset
  // already written. With infoSize 108 and no gap, 70 bytes become 122.
  out.resize(offset, 0);
  for (int r = 0; r < spec.height; ++r) {
    // spec.rgba holds the bottom row first. A top-down file takes the rows in reverse, so both
    // kinds show the same picture.
    const int row = spec.topDown ? spec.height - 1 - r : r;
    const uint8_t* px = spec.rgba.data() + static_cast<size_t>(row) * spec.width * 4;
    for (int x = 0; x < spec.width; ++x, px += 4) {
      out.push_back(px[2]);
      out.push_back(px[1]);
      out.push_back(px[0]);
      if (bytesPerPixel == 4) out.push_back(px[3]);
    }
    for (uint32_t pad = spec.width * bytesPerPixel; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

namespace {

void PngWrite(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// Must exist though it does nothing: given a null flush function, libpng falls back to its own,
// which treats the io pointer as a FILE*.
void PngFlush(png_structp) {}

}  // namespace

Bytes EncodePng(const PngSpec& spec) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, where they become an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png encode failed");
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_check_for_invalid_index(png, 0);  // tests write hostile palette indices on purpose
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // A trailing incomplete triple is ignored: 7 bytes give 2 entries.
  for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
    palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!spec.paletteAlpha.empty()) {
    png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
  }
  png_color_16 key{};
  // Negative means no key, since 0 is a valid grey level to make transparent.
  if (spec.greyKey >= 0) {
    key.gray = static_cast<png_uint_16>(spec.greyKey);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  // Rows in spec.rows are packed at the bit depth without further padding: 5 grey pixels at 4 bits
  // take 3 bytes.
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows(spec.height);
  for (int i = 0; i < spec.height; ++i) rows[i] = const_cast<png_bytep>(spec.rows.data() + i * rowBytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes EncodeJpeg(int width, int height, int components, const Bytes& rows, int quality, bool progressive) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults depend on in_color_space and would overwrite later settings, so this call sits
  // between the colour space and the quality and progression calls.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which drives the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rows.data() + static_cast<size_t>(cinfo.next_scanline) * width * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // buffer and size are final only after jpeg_finish_compress. The library allocated the buffer
  // with malloc and leaves freeing it to the caller, hence the copy and the free below.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// Red ramps across and green down, both from 0 to 255; blue is an XOR pattern within 0 to 63 and
// alpha stays within 192 to 255. At width 5, x = 2 gives red 2 * 255 / 4 = 127. A side of 1
// divides by 1 instead of 0. channels may be at most 4, the length of v.
Bytes ColourPicture(int width, int height, int channels) {
  Bytes out(static_cast<size_t>(width) * height * channels);
  size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t v[4] = {static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)),
                            static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1)),
                            static_cast<uint8_t>((x ^ y) & 0x3F), static_cast<uint8_t>(255 - (x + y) % 64)};
      for (int c = 0; c < channels; ++c) out[i++] = v[c];
    }
  }
  return out;
}

}  // namespace zvtest
