/*
 * Decodes BMP, PNG and JPEG bytes into one bottom-up, unpadded pixel block and can turn that into
 * 8-bit RGB or RGBA. Load picks a reader by extension, the reader takes in the whole file, and the
 * matching decoder fills a temporary VDecodedImage. Only a complete decode reaches Adopt, which
 * moves the buffers into the VImage; each decoder clears the picture first, so a failure leaves it
 * empty. Errors inside libpng and libjpeg jump back into PngRead and JpegRead, whose callers then
 * release everything.
 */
#include "framework/gl/VImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "base/VSystem.h"

// What a reader hands over: plain data, because the library readers run
// between setjmp and longjmp, where objects with destructors must not live.
struct VDecodedImage {
  uint8_t* pixels = nullptr;  // new[]; owned until adopted
  size_t byteSize = 0;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  VPixelLayout layout = VPixelLayout::None;
  int sampleBits = 0;
  uint8_t* palette = nullptr;  // new[] 256 x RGBA, palette pictures only
  bool hasKey = false;
  // Grey pictures use key[0] alone, RGB ones red, green and blue in that order, at the file's own
  // sample depth.
  uint16_t key[3] = {0, 0, 0};

  // Frees whatever a failed decode had allocated; after Adopt both pointers are null and nothing
  // is freed.
  ~VDecodedImage() {
    delete[] pixels;
    delete[] palette;
  }
};

namespace {

constexpr size_t BMP_FILE_HEADER = 14;
constexpr size_t BMP_INFO_HEADER = 40;
constexpr uint32_t BMP_RGB = 0;
constexpr uint32_t BMP_BITFIELDS = 3;
constexpr int JPEG_MAX_SCANS = 500;                      // progressive files
constexpr long JPEG_MAX_MEMORY = 256L * 1024 * 1024;      // libjpeg's working memory
constexpr png_alloc_size_t PNG_MAX_CHUNK = 8u * 1024 * 1024;

// Built byte by byte, so neither the alignment of p nor the host's byte order matters: 34 12 gives
// 0x1234.
uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A failed allocation gives null instead of an exception, which the callers turn into a plain
// false. The bytes are not initialised.
uint8_t* NewBytes(size_t n) { return new (std::nothrow) uint8_t[n == 0 ? 1 : n]; }

// Dividing the limit by the height avoids a product that could overflow. At the largest height,
// 16384, it leaves 2^28 / 16384 = 16384 bytes a row, or 4096 RGBA pixels of 8-bit samples. Sides
// of zero or less are rejected first, so the division is never by zero.
bool FitsLimits(int64_t width, int64_t height, size_t rowBytes) {
  if (width <= 0 || height <= 0 || width > VImage::MAX_SIDE || height > VImage::MAX_SIDE) return false;
  return rowBytes <= VImage::MAX_PIXEL_BYTES / static_cast<size_t>(height);
}

// BI_BITFIELDS is read only with the standard masks: blue in the low byte, then
// green, red (and alpha on top); the masks sit right after the 40-byte header
// field set, inside a V2-V5 header or following a plain 40-byte one.
bool StandardMasks(const uint8_t* data, size_t size) {
  // The three masks take 12 bytes after the 14 + 40 header bytes, so 66 bytes must be present
  // before they are read.
  if (size < BMP_FILE_HEADER + BMP_INFO_HEADER + 12) return false;
  const uint8_t* m = data + BMP_FILE_HEADER + BMP_INFO_HEADER;
  return ReadLe32(m) == 0x00FF0000u && ReadLe32(m + 4) == 0x0000FF00u && ReadLe32(m + 8) == 0x000000FFu;
}

// ---- PNG ----

struct PngSource {
  // Read cursor over the caller's bytes, which are not copied; pos never exceeds size.
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void PngReadBytes(png_structp png, png_bytep out, size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // Because pos stays within size, the subtraction cannot wrap, whereas pos + n could. png_error
  // does not return, so the copy below runs only with enough bytes left.
  if (src->size - src->pos < n) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

// libpng requires that its error handler does not return, so the message is dropped and control
// jumps to the setjmp in PngRead.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

VPixelLayout PngLayout(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return VPixelLayout::Grey;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return VPixelLayout::GreyAlpha;
    case PNG_COLOR_TYPE_RGB: return VPixelLayout::Rgb;
    case PNG_COLOR_TYPE_RGB_ALPHA: return VPixelLayout::Rgba;
    case PNG_COLOR_TYPE_PALETTE: return VPixelLayout::Palette;
    default: return VPixelLayout::None;
  }
}

void PngTakePalette(png_structp png, png_infop info, VDecodedImage* out);

// Runs libpng; any library error lands back here through png_longjmp and
// returns false, whatever out holds is freed by its owner.
bool PngRead(png_structp png, png_infop info, VDecodedImage* out, png_bytep** rows) {
  // The jump target must be set before the first read, and it is valid only while this function is
  // running. The row pointer array is handed out through rows so that DecodePng can free it after
  // a jump too.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  out->layout = PngLayout(colorType);
  if (out->layout == VPixelLayout::None) return false;
  // Interlaced files are put together by libpng; the stored layout is kept.
  png_set_interlace_handling(png);
  // Row size, depth and channels are asked for after this update, when libpng has settled the form
  // of its output rows.
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  if (!FitsLimits(width, height, rowBytes)) return false;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->sampleBits = png_get_bit_depth(png, info);
  // 16-bit RGBA, for example, gives 16 * 4 = 64 bits a pixel, and 1-bit grey gives 1.
  out->bitsPerPixel = out->sampleBits * png_get_channels(png, info);
  out->byteSize = rowBytes * height;
  out->pixels = NewBytes(out->byteSize);
  *rows = new (std::nothrow) png_bytep[height];
  if (!out->pixels || !*rows) return false;
  // PNG rows are top-down: the first goes to the top of the bottom-up picture.
  for (png_uint_32 i = 0; i < height; ++i) (*rows)[i] = out->pixels + (height - 1 - i) * rowBytes;
  png_read_image(png, *rows);
  // Reads the chunks behind the pixels as well, so a file cut off there also fails.
  png_read_end(png, nullptr);
  PngTakePalette(png, info, out);
  // A palette picture whose colours are missing or could not be allocated is refused, as its
  // indexes would point at nothing.
  return out->layout != VPixelLayout::Palette || out->palette;
}

// Takes tRNS in the form the layout gives it: one colour key for grey and RGB, a list of alphas
// for palettes. The arrays libpng returns belong to it, so their values are copied before
// DecodePng destroys the structs.
void PngTakePalette(png_structp png, png_infop info, VDecodedImage* out) {
  png_bytep alpha = nullptr;
  int alphaCount = 0;
  png_color_16p key = nullptr;
  const bool hasTrns = png_get_tRNS(png, info, &alpha, &alphaCount, &key) != 0;
  if (out->layout == VPixelLayout::Grey || out->layout == VPixelLayout::Rgb) {
    if (!hasTrns || !key) return;
    out->hasKey = true;
    if (out->layout == VPixelLayout::Grey) {
      out->key[0] = key->gray;
    } else {
      out->key[0] = key->red;
      out->key[1] = key->green;
      out->key[2] = key->blue;
    }
    return;
  }
  if (out->layout != VPixelLayout::Palette) return;
  png_colorp colors = nullptr;
  int count = 0;
  if (!png_get_PLTE(png, info, &colors, &count)) return;
  out->palette = NewBytes(256 * 4);
  if (!out->palette) return;
  // All 256 entries are filled so that any 8-bit index stays inside the table. With 16 colours and
  // 4 alphas in the file, entries 0 to 3 get their stored alpha, 4 to 15 are opaque colours and 16
  // to 255 are opaque black.
  for (int i = 0; i < 256; ++i) {
    uint8_t* e = out->palette + i * 4;
    const bool known = i < count;
    e[0] = known ? colors[i].red : 0;
    e[1] = known ? colors[i].green : 0;
    e[2] = known ? colors[i].blue : 0;
    e[3] = hasTrns && alpha && i < alphaCount ? alpha[i] : 255;
  }
}

// ---- JPEG ----

struct JpegErrors {
  // Must stay the first member: libjpeg hands back a pointer to this part, and JpegErrorExit casts
  // it to the whole struct to reach jump.
  jpeg_error_mgr base;
  jmp_buf jump;
};

// libjpeg's default error exit ends the process; this one returns to JpegRead.
void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

// Warnings are silent, except that a file ending early fails the load instead
// of coming back padded with grey: at the end of the bytes, or at a marker (an
// end of image) put where the picture's data still runs. A few bytes could
// otherwise claim a picture of the largest size.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) JpegErrorExit(cinfo);
}

// A hostile progressive file can hold endless tiny scans.
void JpegProgress(j_common_ptr cinfo) {
  // The callback type is shared with compression, and input_scan_number exists only in the
  // decompression struct, so the cast below needs this check.
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > JPEG_MAX_SCANS) JpegErrorExit(cinfo);
}

bool JpegRead(jpeg_decompress_struct* cinfo, JpegErrors* errors, jpeg_progress_mgr* progress, const uint8_t* data,
              size_t size, VDecodedImage* out) {
  // Set before the decompressor is created, because creation itself can already report an error.
  if (setjmp(errors->jump)) return false;
  jpeg_create_decompress(cinfo);
  // Creating the decompressor clears everything but the error manager.
  cinfo->progress = progress;
  // The memory manager exists only once the decompressor has been created, so the limit cannot be
  // set earlier.
  cinfo->mem->max_memory_to_use = JPEG_MAX_MEMORY;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  // Four-component (CMYK, YCCK) files would need a conversion libjpeg lacks.
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return false;
  // The sides are checked here because jpeg_start_decompress sizes its working buffers from them.
  if (cinfo->image_width > VImage::MAX_SIDE || cinfo->image_height > VImage::MAX_SIDE) return false;
  jpeg_start_decompress(cinfo);
  const int components = cinfo->output_components;
  if (components != 1 && components != 3) return false;
  const size_t stride = static_cast<size_t>(cinfo->output_width) * components;
  if (!FitsLimits(cinfo->output_width, cinfo->output_height, stride)) return false;
  out->width = static_cast<int>(cinfo->output_width);
  out->height = static_cast<int>(cinfo->output_height);
  out->layout = components == 1 ? VPixelLayout::Grey : VPixelLayout::Rgb;
  out->sampleBits = 8;
  out->bitsPerPixel = components * 8;
  out->byteSize = stride * cinfo->output_height;
  out->pixels = NewBytes(out->byteSize);
  if (!out->pixels) return false;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out->pixels + (cinfo->output_height - 1 - cinfo->output_scanline) * stride;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// ---- conversion ----

int SamplesPerPixel(VPixelLayout layout) {
  switch (layout) {
    case VPixelLayout::Grey: return 1;
    case VPixelLayout::GreyAlpha: return 2;
    case VPixelLayout::Rgb: return 3;
    case VPixelLayout::Rgba: return 4;
    case VPixelLayout::Palette: return 1;
    default: return 0;
  }
}

// Sample number index of a packed row, as stored (1 to 16 bits, most
// significant first as PNG packs them).
unsigned RawSample(const uint8_t* row, size_t index, int bits) {
  if (bits == 8) return row[index];
  if (bits == 16) return static_cast<unsigned>(row[2 * index] << 8 | row[2 * index + 1]);
  // With 2-bit samples, index 5 starts at bit 10, which is bit 2 of byte 1; the shift is 8 - 2 - 2
  // = 4 and the mask 3 keeps the two wanted bits.
  const size_t bit = index * static_cast<size_t>(bits);
  const int shift = 8 - bits - static_cast<int>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

// Scales so that the largest value of any depth becomes 255: the 4-bit value 7 gives 7 * 255 / 15
// = 119, and 15 gives 255. 16-bit values keep just their high byte, so 0x12FF becomes 0x12.
uint8_t To8Bit(unsigned value, int bits) {
  if (bits == 8) return static_cast<uint8_t>(value);
  if (bits == 16) return static_cast<uint8_t>(value >> 8);
  return static_cast<uint8_t>(value * 255 / ((1u << bits) - 1));
}

// Rounds up to whole bytes, since each packed row starts on a byte of its own: 10 one-bit pixels
// take (10 + 7) / 8 = 2 bytes.
size_t RowBytes(int width, int samples, int bits) {
  return (static_cast<size_t>(width) * samples * bits + 7) / 8;
}

// Grey, grey-and-alpha and palette pictures of 8-bit samples without a colour
// key, the usual ones, skip the general per-sample reader.
void ConvertEightBit(const uint8_t* in, size_t pixels, VPixelLayout layout, const uint8_t* palette, uint8_t* out,
                     int channels) {
  // A single loop can run over the whole picture because rows of 8-bit samples end on a byte and
  // have no padding between them.
  for (size_t i = 0; i < pixels; ++i, out += channels) {
    if (layout == VPixelLayout::Palette) {
      // With 3 channels the entry's alpha is left out; ConvertToRgb asks for 3 only when all 256
      // alphas are 255.
      std::memcpy(out, palette + in[i] * 4, static_cast<size_t>(channels));
    } else if (layout == VPixelLayout::GreyAlpha) {
      out[0] = out[1] = out[2] = in[2 * i];
      // Grey-and-alpha pictures are always converted with 4 channels, so out[3] still belongs to
      // this pixel.
      out[3] = in[2 * i + 1];
    } else {
      out[0] = out[1] = out[2] = in[i];
      if (channels == 4) out[3] = 255;
    }
  }
}

// A picture file is read whole; only a regular file within the size limit.
bool ReadPicture(const char* path, std::string* bytes) {
  return path && VSystem::ReadWholeFile(path, bytes, VImage::MAX_FILE_BYTES);
}

const uint8_t* AsBytes(const std::string& bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

}  // namespace

VImage::VImage() = default;
VImage::~VImage() = default;

void VImage::Clear() {
  m_pixels.reset();
  m_palette.reset();
  m_byteSize = m_width = m_height = m_bitsPerPixel = m_sampleBits = 0;
  m_layout = VPixelLayout::None;
  m_hasKey = false;
  m_key[0] = m_key[1] = m_key[2] = 0;
}

// Takes over both buffers and nulls the pointers in d, because its destructor would otherwise free
// memory the picture now uses. The byte size fits an int, as the decoders keep it within 2^28.
void VImage::Adopt(VDecodedImage* d) {
  m_pixels.reset(d->pixels);
  d->pixels = nullptr;
  m_palette.reset(d->palette);
  d->palette = nullptr;
  m_byteSize = static_cast<int>(d->byteSize);
  m_width = d->width;
  m_height = d->height;
  m_bitsPerPixel = d->bitsPerPixel;
  m_layout = d->layout;
  m_sampleBits = d->sampleBits;
  m_hasKey = d->hasKey;
  std::memcpy(m_key, d->key, sizeof m_key);
}

// The old picture is dropped first, so a null path or an unknown extension also leaves the object
// empty. Only the name picks the reader; a PNG named .jpg goes to the JPEG reader and fails there.
bool VImage::Load(const char* path) {
  Clear();
  if (!path) return false;
  const std::string ext = VSystem::ToLowerCopy(VSystem::FileExtension(path));
  if (ext == "bmp") return LoadBmp(path);
  if (ext == "png" || ext == "vpg") return LoadPng(path);
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe") return LoadJpeg(path);
  return false;
}

// Clearing here covers a failed read, where the decoder is not reached; the decoder clears again
// because it can also be called directly. The file's bytes are released on return, as the decoded
// pixels are a separate block.
bool VImage::LoadBmp(const char* path) {
  std::string bytes;
  Clear();
  return ReadPicture(path, &bytes) && DecodeBmp(AsBytes(bytes), bytes.size());
}

bool VImage::LoadPng(const char* path) {
  std::string bytes;
  Clear();
  return ReadPicture(path, &bytes) && DecodePng(AsBytes(bytes), bytes.size());
}

bool VImage::LoadJpeg(const char* path) {
  std::string bytes;
  Clear();
  return ReadPicture(path, &bytes) && DecodeJpeg(AsBytes(bytes), bytes.size());
}

// As with the other decoders, data must not point into this picture's own pixels, since Clear
// frees them before parsing starts.
bool VImage::DecodeBmp(const uint8_t* data, size_t size) {
  Clear();
  if (!data || size < BMP_FILE_HEADER + BMP_INFO_HEADER || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t dataOffset = ReadLe32(data + 10);
  const uint8_t* info = data + BMP_FILE_HEADER;
  const uint32_t infoSize = ReadLe32(info);
  const int64_t width = static_cast<int32_t>(ReadLe32(info + 4));
  // Kept in 64 bits so that negating the smallest 32-bit value below does not overflow.
  const int64_t heightField = static_cast<int32_t>(ReadLe32(info + 8));
  const int bits = ReadLe16(info + 14);
  const uint32_t compression = ReadLe32(info + 16);
  if (infoSize < BMP_INFO_HEADER || infoSize > size - BMP_FILE_HEADER) return false;
  if (bits != 24 && bits != 32) return false;
  const bool bitfields = compression == BMP_BITFIELDS && bits == 32;
  if (compression != BMP_RGB && !bitfields) return false;
  if (bitfields && !StandardMasks(data, size)) return false;
  const int64_t height = heightField < 0 ? -heightField : heightField;
  const size_t bytesPerPixel = static_cast<size_t>(bits / 8);
  // A negative width counts as 0 in the row size, so the cast cannot turn it into a huge number;
  // FitsLimits then refuses the width itself.
  if (!FitsLimits(width, height, bytesPerPixel * static_cast<size_t>(width > 0 ? width : 0))) return false;
  const size_t rowBytes = bytesPerPixel * static_cast<size_t>(width);
  // BMP rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits fill 9 bytes but have a
  // stride of 12. The decoded rows keep the 9 bytes only.
  const size_t stride = (rowBytes + 3) & ~size_t{3};
  const size_t rows = static_cast<size_t>(height);
  // The pixel array starts at the file's data offset (V4/V5 headers and masks
  // come before it); it may not overlap the headers or run past the file.
  size_t headers = BMP_FILE_HEADER + infoSize + (bitfields && infoSize == BMP_INFO_HEADER ? 12 : 0);
  // Dividing the remaining bytes by the stride counts complete padded rows, so the padding of the
  // last row must be present too.
  if (dataOffset < headers || dataOffset > size || (size - dataOffset) / stride < rows) return false;
  VDecodedImage d;
  d.byteSize = rowBytes * rows;
  d.pixels = NewBytes(d.byteSize);
  if (!d.pixels) return false;
  for (size_t r = 0; r < rows; ++r) {
    // A negative height marks a top-down file: its first row is the top one.
    const size_t fileRow = heightField > 0 ? r : rows - 1 - r;
    const uint8_t* src = data + dataOffset + fileRow * stride;
    uint8_t* dst = d.pixels + r * rowBytes;
    for (size_t x = 0; x < static_cast<size_t>(width); ++x, src += bytesPerPixel, dst += bytesPerPixel) {
      // BMP stores blue, green, red; the outer two are swapped to give red first.
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      if (bytesPerPixel == 4) dst[3] = 255;  // BMP alpha is not trusted: always opaque
    }
  }
  d.width = static_cast<int>(width);
  d.height = static_cast<int>(height);
  d.bitsPerPixel = bits;
  d.layout = bits == 32 ? VPixelLayout::Rgba : VPixelLayout::Rgb;
  d.sampleBits = 8;
  Adopt(&d);
  return true;
}

bool VImage::DecodePng(const uint8_t* data, size_t size) {
  Clear();
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  png_set_user_limits(png, MAX_SIDE, MAX_SIDE);
  png_set_chunk_malloc_max(png, PNG_MAX_CHUNK);
  PngSource source{data, size, 0};
  png_set_read_fn(png, &source, PngReadBytes);
  // Both d and rows live here, outside the function that calls setjmp, so they still hold what was
  // allocated when an error jumps back, and the cleanup below serves success and failure alike.
  VDecodedImage d;
  png_bytep* rows = nullptr;
  const bool ok = PngRead(png, info, &d, &rows);
  delete[] rows;
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return false;
  Adopt(&d);
  return true;
}

bool VImage::DecodeJpeg(const uint8_t* data, size_t size) {
  Clear();
  if (!data || size == 0) return false;
  jpeg_decompress_struct cinfo;
  // Zeroing makes the cleanup below valid even if creation fails early: jpeg_destroy_decompress
  // finds a null memory manager and frees nothing.
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegErrors errors;
  // The error manager has to be in place before JpegRead creates the decompressor. jpeg_std_error
  // fills in every handler, so the two replacements must come after it.
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JpegErrorExit;
  errors.base.emit_message = JpegEmitMessage;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = JpegProgress;
  VDecodedImage d;
  const bool ok = JpegRead(&cinfo, &errors, &progress, data, size, &d);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return false;
  Adopt(&d);
  return true;
}

// Compares samples as stored, before any reduction to 8 bits: the 16-bit greys 0x1234 and 0x12FF
// both end as 0x12, yet only the one equal to the key is transparent. For RGB all three samples
// must match.
bool VImage::IsTransparent(const uint8_t* row, int x) const {
  if (!m_hasKey) return false;
  const int samples = m_layout == VPixelLayout::Grey ? 1 : 3;
  for (int s = 0; s < samples; ++s) {
    if (RawSample(row, static_cast<size_t>(x) * samples + s, m_sampleBits) != m_key[s]) return false;
  }
  return true;
}

bool VImage::ConvertRows(uint8_t* out, int channels) const {
  const int samples = SamplesPerPixel(m_layout);
  const size_t inRow = RowBytes(m_width, samples, m_sampleBits);
  // The row size worked out from layout and depth must account for exactly the stored bytes, or
  // the loops below would read outside the block.
  if (inRow * static_cast<size_t>(m_height) != static_cast<size_t>(m_byteSize)) return false;
  // One or two samples means grey, grey-and-alpha or palette; 8-bit RGB gets to this function only
  // with a colour key and needs the loop below.
  if (m_sampleBits == 8 && !m_hasKey && samples <= 2) {
    ConvertEightBit(m_pixels.get(), static_cast<size_t>(m_width) * m_height, m_layout, m_palette.get(), out, channels);
    return true;
  }
  for (int y = 0; y < m_height; ++y) {
    const uint8_t* row = m_pixels.get() + inRow * y;
    for (int x = 0; x < m_width; ++x, out += channels) {
      const size_t first = static_cast<size_t>(x) * samples;
      uint8_t rgba[4] = {0, 0, 0, 255};
      if (m_layout == VPixelLayout::Palette) {
        std::memcpy(rgba, m_palette.get() + RawSample(row, first, m_sampleBits) % 256 * 4, 4);
      } else if (samples <= 2) {
        rgba[0] = rgba[1] = rgba[2] = To8Bit(RawSample(row, first, m_sampleBits), m_sampleBits);
      } else {
        for (int c = 0; c < 3; ++c) rgba[c] = To8Bit(RawSample(row, first + c, m_sampleBits), m_sampleBits);
      }
      // In both layouts with alpha it is the last sample of the pixel, hence samples - 1.
      if (samples == 2 || samples == 4) rgba[3] = To8Bit(RawSample(row, first + samples - 1, m_sampleBits), m_sampleBits);
      if (IsTransparent(row, x)) rgba[3] = 0;
      std::memcpy(out, rgba, static_cast<size_t>(channels));
    }
  }
  return true;
}

// Writes into a separate buffer and changes the members only after ConvertRows has succeeded, so
// each failure keeps the old picture usable.
bool VImage::ConvertToRgb() {
  if (!m_pixels || m_layout == VPixelLayout::None) return false;
  if (m_sampleBits == 8 && (m_layout == VPixelLayout::Rgb || m_layout == VPixelLayout::Rgba) && !m_hasKey) return true;
  if (m_layout == VPixelLayout::Palette && !m_palette) return false;
  bool alpha = m_hasKey || m_layout == VPixelLayout::GreyAlpha || m_layout == VPixelLayout::Rgba;
  // One entry that is not opaque is enough to choose RGBA, whether or not a pixel uses it.
  for (int i = 0; m_layout == VPixelLayout::Palette && i < 256; ++i) alpha = alpha || m_palette[i * 4 + 3] != 255;
  const int channels = alpha ? 4 : 3;
  const size_t byteSize = static_cast<size_t>(m_width) * m_height * channels;
  // Conversion can grow a picture past the limit it met when decoded: 16384 x 16384 pixels of
  // 1-bit grey take 32 MiB, but 768 MiB as RGB, against a limit of 256 MiB.
  if (byteSize > MAX_PIXEL_BYTES) return false;
  std::unique_ptr<uint8_t[]> out(NewBytes(byteSize));
  if (!out || !ConvertRows(out.get(), channels)) return false;
  m_pixels = std::move(out);
  m_palette.reset();
  m_byteSize = static_cast<int>(byteSize);
  m_bitsPerPixel = channels * 8;
  m_layout = alpha ? VPixelLayout::Rgba : VPixelLayout::Rgb;
  m_sampleBits = 8;
  // The key has been turned into alpha 0 and refers to the old samples, so it must not be applied
  // again.
  m_hasKey = false;
  return true;
}
