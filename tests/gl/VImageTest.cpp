// Decoding of BMP, PNG and JPEG files made by the test, including damaged and
// hostile ones, and the conversion of every stored layout to RGB(A).
#include "framework/gl/VImage.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/gl/ImageFixtures.h"

namespace {

using zvtest::Bytes;

// 3 x 2, rows bottom-up, each pixel R, G, B, A with a distinct colour and an
// alpha that the BMP reader must ignore.
Bytes SmallRgba() {
  // Alpha mixes 0, 255 and values between, so a reader that copied it instead of writing 255 would
  // fail the 32-bit comparison.
  return {10, 20, 30, 0,    40, 50, 60, 7,    70, 80, 90, 128,    // bottom row
          100, 110, 120, 0, 130, 140, 150, 1, 160, 170, 180, 255};  // top row
}

// Copies three bytes out of each group of four, so 24 bytes become 18. The input length must be a
// multiple of 4, because the copy reaches past i.
Bytes WithoutAlpha(const Bytes& rgba) {
  Bytes out;
  for (size_t i = 0; i < rgba.size(); i += 4) out.insert(out.end(), rgba.begin() + i, rgba.begin() + i + 3);
  return out;
}

// Takes its argument by value, so the caller's pixels stay as they are; only bytes 3, 7, 11 and so
// on change.
Bytes Opaque(Bytes rgba) {
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

// An image without pixels gives an empty vector, so a comparison fails with a readable message
// instead of reading through a null pointer.
Bytes Pixels(const VImage& image) {
  if (!image.GetPixels()) return {};
  return Bytes(image.GetPixels(), image.GetPixels() + image.GetByteSize());
}

// A refused file must leave the sizes at zero too, or a caller could walk over pixels that do not
// exist.
void ExpectEmpty(const VImage& image) {
  EXPECT_EQ(image.GetPixels(), nullptr);
  EXPECT_EQ(image.GetByteSize(), 0);
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
}

// Width 3 is chosen for the 24-bit case: 9 bytes a row is not a multiple of 4, so the file needs
// row padding that the reader has to skip. Fields not set here keep the BmpSpec defaults.
zvtest::BmpSpec SmallBmp(int bits) {
  zvtest::BmpSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.bits = bits;
  spec.rgba = SmallRgba();
  return spec;
}

// The name becomes the suffix of the test's name, so it must be unique and hold only letters and
// digits.
struct BmpCase {
  const char* name;
  int bits;
  uint32_t infoSize;
  uint32_t compression;
  bool topDown;
  uint32_t gap;
};

class BmpReads : public ::testing::TestWithParam<BmpCase> {};

// The expected pixels do not depend on topDown: spec.rgba is bottom-up in both cases and only the
// order inside the file differs, so the reader must bring both to the same result.
TEST_P(BmpReads, GivesRgbRowsBottomUpAndOpaqueAlpha) {
  const BmpCase& c = GetParam();
  zvtest::BmpSpec spec = SmallBmp(c.bits);
  spec.infoSize = c.infoSize;
  spec.compression = c.compression;
  spec.topDown = c.topDown;
  spec.gap = c.gap;
  zvtest::TempDir dir;
  VImage image;
  ASSERT_TRUE(image.Load(dir.Write("small.bmp", zvtest::EncodeBmp(spec)).c_str()));
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 2);
  EXPECT_EQ(image.GetBitsPerPixel(), c.bits);
  // 24 bits: 9 bytes a row in the file plus 3 of padding, 18 bytes in memory.
  EXPECT_EQ(image.GetByteSize(), c.bits == 24 ? 18 : 24);
  // The 32-bit expectation has 255 in every alpha byte although the file stores 0, 7, 128 and
  // others.
  EXPECT_EQ(Pixels(image), c.bits == 24 ? WithoutAlpha(SmallRgba()) : Opaque(SmallRgba()));
}

// The last case puts 6 bytes between the headers and the pixels, so they start at 14 + 40 + 6 =
// 60; it passes only if the reader follows the offset stored in the file header.
INSTANTIATE_TEST_SUITE_P(
    Headers, BmpReads,
    ::testing::Values(BmpCase{"rgb24", 24, 40, 0, false, 0}, BmpCase{"rgb24TopDown", 24, 40, 0, true, 0},
                      BmpCase{"rgb32", 32, 40, 0, false, 0}, BmpCase{"rgb32TopDown", 32, 40, 0, true, 0},
                      BmpCase{"bitfields32", 32, 40, 3, false, 0}, BmpCase{"v5rgb24", 24, 124, 0, false, 0},
                      BmpCase{"v5bitfields32", 32, 124, 3, true, 0}, BmpCase{"v4bitfields32", 32, 108, 3, false, 0},
                      BmpCase{"offsetPastGap", 24, 40, 0, false, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes a 32-bit little-endian value into a file image.
void Patch32(Bytes& bytes, size_t at, uint32_t value) {
  // The low byte goes first: 0xFFFFFFFD at 18 is stored as FD FF FF FF. All four bytes from at
  // must already exist, since nothing is resized.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Each case breaks one thing in an otherwise valid file. The patched places are the pixel offset
// at 10, header size at 14, width at 18, height at 22, bits per pixel at 28 and compression at 30.
TEST(BmpRejects, DamagedOrUnsupportedFilesLeaveNoPixels) {
  struct Case {
    const char* name;
    // Runs after encoding and changes the file's bytes in place. A plain function pointer is
    // enough because the lambdas capture nothing.
    void (*mend)(zvtest::BmpSpec&, Bytes&);
  };
  // Some values sit on an edge: 0xFFFFFFFD is -3 as a signed width, 0x80000000 is a height whose
  // negation does not fit in 32 bits, and a height of 3 asks for 36 bytes of rows where 24 are
  // stored. Cutting to 20 bytes leaves the 14-byte file header and a piece of the next one.
  const Case cases[] = {
      {"16 bits", [](zvtest::BmpSpec&, Bytes& b) { b[28] = 16; }},
      {"8 bits", [](zvtest::BmpSpec&, Bytes& b) { b[28] = 8; }},
      {"31 bits", [](zvtest::BmpSpec&, Bytes& b) { b[28] = 31; }},
      {"RLE compression", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 30, 1); }},
      {"bitfields on 24 bits", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 30, 3); }},
      {"not BM", [](zvtest::BmpSpec&, Bytes& b) { b[1] = 'A'; }},
      {"zero width", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 18, 0); }},
      {"negative width", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 18, 0xFFFFFFFDu); }},
      {"absurd width", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 18, 0x7FFFFFFFu); }},
      {"zero height", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 22, 0); }},
      {"most negative height", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 22, 0x80000000u); }},
      {"height past the data", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 22, 3); }},
      {"truncated pixels", [](zvtest::BmpSpec&, Bytes& b) { b.resize(b.size() - 1); }},
      {"offset past the end", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 10, 0xFFFFFFF0u); }},
      {"offset inside the headers", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 10, 20); }},
      {"header size past the end", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 14, 5000); }},
      {"short header", [](zvtest::BmpSpec&, Bytes& b) { Patch32(b, 14, 12); }},
      {"only the file header", [](zvtest::BmpSpec&, Bytes& b) { b.resize(20); }},
  };
  zvtest::TempDir dir;
  for (const Case& c : cases) {
    zvtest::BmpSpec spec = SmallBmp(24);
    // Encoded anew for each case, so that one case's damage does not carry over into the next.
    Bytes bytes = zvtest::EncodeBmp(spec);
    c.mend(spec, bytes);
    VImage image;
    EXPECT_FALSE(image.Load(dir.Write("bad.bmp", bytes).c_str())) << c.name;
    ExpectEmpty(image);
  }
}

// The masks follow a 40-byte header but lie inside a 124-byte one, so both places are tried.
// Decoding from memory leaves the choice of reader by file name out of the test.
TEST(BmpRejects, BitfieldsOtherThanTheStandardMasks) {
  const uint32_t maskSets[][3] = {{0x000000FFu, 0x0000FF00u, 0x00FF0000u},   // red and blue swapped
                                  {0x0000F800u, 0x000007E0u, 0x0000001Fu},   // 565
                                  {0xFF000000u, 0x00FF0000u, 0x0000FF00u}};  // shifted up
  for (uint32_t infoSize : {40u, 124u}) {
    for (const auto& masks : maskSets) {
      zvtest::BmpSpec spec = SmallBmp(32);
      spec.infoSize = infoSize;
      spec.compression = 3;
      // Copies 12 bytes, the R, G and B masks; the alpha mask keeps its default, so the refusal
      // must come from the colours.
      std::memcpy(spec.masks, masks, sizeof masks);
      const Bytes file = zvtest::EncodeBmp(spec);
      VImage image;
      EXPECT_FALSE(image.DecodeBmp(file.data(), file.size())) << infoSize << " " << std::hex << masks[0];
    }
  }
}

// ---- PNG ----

zvtest::PngSpec RgbPng() {
  // The base that other PNG cases alter. All twelve bytes differ, so swapped rows, pixels or
  // channels show up. A case that changes the colour type or depth must also replace rows, whose
  // length depends on them.
  zvtest::PngSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.colorType = PNG_COLOR_TYPE_RGB;
  spec.rows = {1, 2, 3, 4, 5, 6,      // top row
               7, 8, 9, 10, 11, 12};  // bottom row
  return spec;
}

// Checks the picture before any conversion: only the order of the rows may change, while the bytes
// within a row stay as stored.
TEST(PngReads, KeepsTheStoredLayoutWithRowsBottomUp) {
  struct Case {
    const char* name;
    zvtest::PngSpec spec;
    VPixelLayout layout;
    int bitsPerPixel;
    Bytes pixels;  // as stored, bottom row first
  };
  zvtest::PngSpec rgba = RgbPng();
  rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  zvtest::PngSpec grey = RgbPng();
  grey.colorType = PNG_COLOR_TYPE_GRAY;
  grey.rows = {1, 2, 3, 4};
  zvtest::PngSpec grey16 = grey;
  grey16.bitDepth = 16;
  // Two bytes a sample make rows of 4 bytes. The expected result keeps the file's byte order
  // within each sample: 5, 6, 7, 8 and then 1, 2, 3, 4.
  grey16.rows = {1, 2, 3, 4, 5, 6, 7, 8};
  zvtest::PngSpec palette = grey;
  palette.colorType = PNG_COLOR_TYPE_PALETTE;
  palette.rows = {0, 1, 2, 1};
  palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  zvtest::PngSpec grey1 = grey;
  // Sixteen pixels of 1 bit fill exactly 2 bytes a row, so no unused bits enter the comparison.
  grey1.width = 16;
  grey1.bitDepth = 1;
  grey1.rows = {0xA5, 0xC3, 0x0F, 0x42};
  // Must give the same pixels as the plain RGBA case, which needs the interlace passes put
  // together into whole rows.
  zvtest::PngSpec interlaced = rgba;
  interlaced.interlaced = true;
  const Case cases[] = {
      {"rgb", RgbPng(), VPixelLayout::Rgb, 24, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
      {"rgba", rgba, VPixelLayout::Rgba, 32, {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"interlaced", interlaced, VPixelLayout::Rgba, 32, {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"grey", grey, VPixelLayout::Grey, 8, {3, 4, 1, 2}},
      {"grey16", grey16, VPixelLayout::Grey, 16, {5, 6, 7, 8, 1, 2, 3, 4}},
      {"palette", palette, VPixelLayout::Palette, 8, {2, 1, 0, 1}},
      {"grey1", grey1, VPixelLayout::Grey, 1, {0x0F, 0x42, 0xA5, 0xC3}},
  };
  zvtest::TempDir dir;
  for (const Case& c : cases) {
    VImage image;
    ASSERT_TRUE(image.Load(dir.Write("p.png", zvtest::EncodePng(c.spec)).c_str())) << c.name;
    EXPECT_EQ(image.GetLayout(), c.layout) << c.name;
    EXPECT_EQ(image.GetBitsPerPixel(), c.bitsPerPixel) << c.name;
    EXPECT_EQ(image.GetWidth(), c.spec.width) << c.name;
    EXPECT_EQ(Pixels(image), c.pixels) << c.name;
  }
}

struct Conversion {
  const char* name;
  zvtest::PngSpec spec;
  // 32 when the source carries transparency, through an alpha channel, a colour key or palette
  // alpha, and 24 otherwise.
  int bitsPerPixel;  // after ConvertToRgb
  Bytes pixels;
};

std::vector<Conversion> Conversions() {
  zvtest::PngSpec grey = RgbPng();
  grey.colorType = PNG_COLOR_TYPE_GRAY;
  grey.rows = {10, 20, 30, 40};
  zvtest::PngSpec greyKey = grey;
  // Only the second pixel of the top row has the value 20, so in the bottom-up result just the
  // last pixel gets alpha 0 and the others 255.
  greyKey.greyKey = 20;
  zvtest::PngSpec greyAlpha = grey;
  greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  greyAlpha.rows = {10, 1, 20, 2, 30, 3, 40, 4};
  zvtest::PngSpec grey4 = grey;
  grey4.bitDepth = 4;
  // Two pixels share a byte, the left one in the high half. Samples are scaled by 17 to fill 0 to
  // 255: 15 gives 255, 5 gives 85 and 1 gives 17.
  grey4.rows = {0x0F, 0x51};  // 0, 15 / 5, 1
  zvtest::PngSpec palette = grey;
  palette.colorType = PNG_COLOR_TYPE_PALETTE;
  palette.rows = {0, 1, 2, 1};
  palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  zvtest::PngSpec paletteAlpha = palette;
  // Two alpha values for three colours: index 1 becomes 128, while index 2 has no entry and must
  // come out as 255.
  paletteAlpha.paletteAlpha = {255, 128};
  zvtest::PngSpec palette2 = palette;
  palette2.bitDepth = 2;
  // The leftmost pixel takes the highest two bits: 0x90 is 10 01 00 00, which gives indices 2 and
  // 1; the last four bits are unused filling.
  palette2.rows = {0x10, 0x90};  // 0, 1 / 2, 1
  zvtest::PngSpec rgb16 = RgbPng();
  rgb16.bitDepth = 16;
  // Samples are stored high byte first with a low byte of 0, so 0x0700 must come out as 7.
  rgb16.rows = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0};
  return {
      {"grey", grey, 24, {30, 30, 30, 40, 40, 40, 10, 10, 10, 20, 20, 20}},
      {"greyKey", greyKey, 32, {30, 30, 30, 255, 40, 40, 40, 255, 10, 10, 10, 255, 20, 20, 20, 0}},
      {"greyAlpha", greyAlpha, 32, {30, 30, 30, 3, 40, 40, 40, 4, 10, 10, 10, 1, 20, 20, 20, 2}},
      {"grey4", grey4, 24, {85, 85, 85, 17, 17, 17, 0, 0, 0, 255, 255, 255}},
      {"palette", palette, 24, {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 255, 0}},
      {"paletteAlpha", paletteAlpha, 32, {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 255, 0, 255, 0, 128}},
      {"palette2", palette2, 24, {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 255, 0}},
      {"rgb16", rgb16, 24, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
  };
}

TEST(PngConverts, EveryLayoutToEightBitRgbOrRgba) {
  for (const Conversion& c : Conversions()) {
    VImage image;
    const Bytes file = zvtest::EncodePng(c.spec);
    ASSERT_TRUE(image.DecodePng(file.data(), file.size())) << c.name;
    ASSERT_TRUE(image.ConvertToRgb()) << c.name;
    EXPECT_EQ(image.GetBitsPerPixel(), c.bitsPerPixel) << c.name;
    EXPECT_EQ(image.GetLayout(), c.bitsPerPixel == 32 ? VPixelLayout::Rgba : VPixelLayout::Rgb) << c.name;
    EXPECT_EQ(image.GetByteSize(), static_cast<int>(c.pixels.size())) << c.name;
    EXPECT_EQ(Pixels(image), c.pixels) << c.name;
  }
}

// The palette has one entry, so indices 200 and 255 have no colour. With the bottom row first, the
// expected order is black, 9, 9, black. Without a bounds check the lookup would read past the
// palette.
TEST(PngConverts, PaletteIndicesBeyondThePaletteReadAsBlack) {
  zvtest::PngSpec spec = RgbPng();
  spec.colorType = PNG_COLOR_TYPE_PALETTE;
  spec.palette = {9, 9, 9};
  spec.rows = {0, 200, 255, 0};
  VImage image;
  const Bytes file = zvtest::EncodePng(spec);
  ASSERT_TRUE(image.DecodePng(file.data(), file.size()));
  ASSERT_TRUE(image.ConvertToRgb());
  EXPECT_EQ(Pixels(image), (Bytes{0, 0, 0, 9, 9, 9, 9, 9, 9, 0, 0, 0}));
}

// Rewrites the IHDR size of a PNG file with a valid CRC.
Bytes WithIhdrSize(Bytes png, uint32_t width, uint32_t height) {
  // PNG stores numbers high byte first, the reverse of Patch32.
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  // Must come after both sizes are written. The checksum covers 17 bytes from offset 12, the chunk
  // type and its 13 data bytes, and is stored right after them at 29. With a stale checksum the
  // file could be refused for that and not for its size.
  put(29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
  return png;
}

TEST(PngRejects, TruncatedDamagedAndOversizedFiles) {
  zvtest::PngSpec spec;
  spec.width = 64;
  spec.height = 64;
  spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  spec.rows = zvtest::ColourPicture(64, 64, 4);
  const Bytes good = zvtest::EncodePng(spec);
  std::vector<std::pair<std::string, Bytes>> bad;
  // The cuts fall inside the 8-byte signature, right after it, inside the checksum of the first
  // chunk, in the middle, one byte before the 12-byte end chunk, and one byte short of the whole
  // file.
  for (size_t cut : {size_t{4}, size_t{8}, size_t{30}, good.size() / 2, good.size() - 13, good.size() - 1})
    bad.emplace_back("cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut));
  Bytes closedEarly(good.begin(), good.end() - 12);  // inside the last scan
  closedEarly.insert(closedEarly.end(), {0xFF, 0xD9});
  bad.emplace_back("cut and ended with an end-of-image marker", closedEarly);
  Bytes flipped = good;
  // XOR with a non-zero value is sure to change the byte, whatever it was, while the file keeps
  // its length.
  flipped[good.size() / 2] ^= 0x55;
  bad.emplace_back("damaged data", flipped);
  // One row keeps the picture small, so the side limit is what is tested. The next case asks for
  // 10000 x 10000 x 4 = 400,000,000 bytes of pixels.
  bad.emplace_back("wider than the limit", WithIhdrSize(good, VImage::MAX_SIDE + 1, 1));
  bad.emplace_back("above the byte limit", WithIhdrSize(good, 10000, 10000));
  bad.emplace_back("zero width", WithIhdrSize(good, 0, 64));
  bad.emplace_back("not a png", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0});
  zvtest::TempDir dir;
  for (const auto& [name, bytes] : bad) {
    VImage image;
    EXPECT_FALSE(image.Load(dir.Write("bad.png", bytes).c_str())) << name;
    ExpectEmpty(image);
  }
  // The undamaged file must load, which shows that the refusals above come from the damage and not
  // from the base picture.
  VImage image;
  EXPECT_TRUE(image.Load(dir.Write("good.png", good).c_str()));
}

// ---- JPEG ----

// 32 x 32, the top half red and the bottom half blue (whole 16-pixel MCUs, so
// the colours survive compression almost exactly).
Bytes HalvesPicture(int components) {
  // Gives 1024 bytes for one component; any other value of components gives three bytes a pixel,
  // 3072 in all.
  Bytes rows;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (components == 1) {
        rows.push_back(y < 16 ? 200 : 40);
      } else {
        const uint8_t px[3] = {static_cast<uint8_t>(y < 16 ? 220 : 0), 0, static_cast<uint8_t>(y < 16 ? 0 : 220)};
        rows.insert(rows.end(), px, px + 3);
      }
    }
  }
  return rows;
}

// Allows a difference of 8 because JPEG is lossy. got must hold at least as many bytes as want has
// values. The index has already moved on when the message is built, hence i - 1.
void ExpectNear(const uint8_t* got, std::initializer_list<int> want, const char* where) {
  int i = 0;
  for (int w : want) EXPECT_NEAR(got[i++], w, 8) << where << " channel " << i - 1;
}

// Baseline and progressive files must give the same picture, so both run through the same checks.
TEST(JpegReads, ColourAndGreyWithRowsBottomUp) {
  zvtest::TempDir dir;
  for (bool progressive : {false, true}) {
    VImage colour;
    ASSERT_TRUE(colour.Load(dir.Write("c.jpg", zvtest::EncodeJpeg(32, 32, 3, HalvesPicture(3), 95, progressive)).c_str()));
    EXPECT_EQ(colour.GetBitsPerPixel(), 24);
    EXPECT_EQ(colour.GetLayout(), VPixelLayout::Rgb);
    EXPECT_EQ(colour.GetByteSize(), 32 * 32 * 3);
    // Rows are packed at 96 bytes, so this is row 4, column 5 counted from the bottom, in the blue
    // half. Row 28 below lies in the red half, and both are well away from the border between the
    // colours.
    ExpectNear(colour.GetPixels() + (4 * 32 + 5) * 3, {0, 0, 220}, "bottom");
    ExpectNear(colour.GetPixels() + (28 * 32 + 5) * 3, {220, 0, 0}, "top");

    VImage grey;
    ASSERT_TRUE(grey.Load(dir.Write("g.JPEG", zvtest::EncodeJpeg(32, 32, 1, HalvesPicture(1), 95, progressive)).c_str()));
    EXPECT_EQ(grey.GetBitsPerPixel(), 8);
    EXPECT_EQ(grey.GetLayout(), VPixelLayout::Grey);
    EXPECT_EQ(grey.GetByteSize(), 32 * 32);
    ExpectNear(grey.GetPixels() + 4 * 32, {40}, "grey bottom");
    ExpectNear(grey.GetPixels() + 28 * 32, {200}, "grey top");
    ASSERT_TRUE(grey.ConvertToRgb());
    // Each pixel now takes three bytes, so row 28 starts at 28 * 32 * 3 = 2688 instead of 896.
    ExpectNear(grey.GetPixels() + 28 * 32 * 3, {200, 200, 200}, "grey converted");
  }
}

TEST(JpegRejects, TruncatedDamagedAndFourComponentFiles) {
  const Bytes good = zvtest::EncodeJpeg(32, 32, 3, HalvesPicture(3));
  Bytes cmykRows(32 * 32 * 4, 100);
  std::vector<std::pair<std::string, Bytes>> bad;
  // The shortest cut leaves only the start marker. The longest removes just the two-byte end
  // marker, so a file with all its picture data must still be refused.
  for (size_t cut : {size_t{2}, size_t{100}, good.size() / 2, good.size() - 2})
    bad.emplace_back("cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut));
  Bytes closedEarly(good.begin(), good.end() - 12);  // inside the last scan
  // With an end marker in place the file looks finished, so only the shortage of scan data gives
  // the damage away.
  closedEarly.insert(closedEarly.end(), {0xFF, 0xD9});
  bad.emplace_back("cut and ended with an end-of-image marker", closedEarly);
  // A well-formed file, refused for its four components alone.
  bad.emplace_back("cmyk", zvtest::EncodeJpeg(32, 32, 4, cmykRows));
  bad.emplace_back("garbage", Bytes(300, 0x42));
  bad.emplace_back("empty", Bytes{});
  zvtest::TempDir dir;
  for (const auto& [name, bytes] : bad) {
    VImage image;
    EXPECT_FALSE(image.Load(dir.Write("bad.jpg", bytes).c_str())) << name;
    ExpectEmpty(image);
  }
}

// The file with its last scan (SOS segment and entropy data) repeated: each
// repeat is a bogus refinement that libjpeg only warns about and decodes again.
Bytes WithLastScanRepeated(const Bytes& jpeg, int repeats) {
  // Both stay 0 if no scan is found; the copying below then gives the file back unchanged,
  // whatever repeats is.
  size_t scanStart = 0, scanEnd = 0;
  size_t at = 2;  // after SOI
  // Walks from marker to marker and stops at the end-of-image marker, at a byte that starts no
  // marker, or when too few bytes are left for a marker and its length.
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xD9) {
    const size_t length = static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    // The stored length counts its own two bytes but not the two marker bytes, hence the extra 2.
    size_t next = at + 2 + length;
    if (jpeg[at + 1] == 0xDA) {
      // Entropy data runs to the next marker other than stuffing or a restart.
      while (next + 1 < jpeg.size() &&
             !(jpeg[next] == 0xFF && jpeg[next + 1] != 0x00 && (jpeg[next + 1] < 0xD0 || jpeg[next + 1] > 0xD7)))
        ++next;
      // Overwritten by each later scan, so the last one remains when the walk ends.
      scanStart = at;
      scanEnd = next;
    }
    at = next;
  }
  Bytes out(jpeg.begin(), jpeg.begin() + scanEnd);
  // The copies go before the end-of-image marker, since a decoder would stop there and not see
  // them.
  for (int i = 0; i < repeats; ++i) out.insert(out.end(), jpeg.begin() + scanStart, jpeg.begin() + scanEnd);
  out.insert(out.end(), jpeg.begin() + scanEnd, jpeg.end());
  return out;
}

// Each scan makes the decoder go over the picture again, so a small file can cost much time. The
// cases place the reader's limit somewhere between 100 and 2000 extra scans, and the 16 x 16
// picture keeps the test quick.
TEST(JpegRejects, ProgressiveFilesWithEndlessScans) {
  const Bytes progressive = zvtest::EncodeJpeg(16, 16, 1, Bytes(16 * 16, 90), 95, true);
  struct Case {
    int repeats;
    bool loads;
  };
  for (const Case& c : {Case{0, true}, Case{100, true}, Case{2000, false}}) {
    const Bytes file = WithLastScanRepeated(progressive, c.repeats);
    VImage image;
    EXPECT_EQ(image.DecodeJpeg(file.data(), file.size()), c.loads) << c.repeats;
    EXPECT_EQ(image.GetPixels() != nullptr, c.loads) << c.repeats;
  }
}

// ---- choosing the reader ----

TEST(ImageLoad, ChoosesTheReaderByTheLowerCasedExtension) {
  zvtest::TempDir dir;
  const Bytes png = zvtest::EncodePng(RgbPng());
  const Bytes jpeg = zvtest::EncodeJpeg(32, 32, 3, HalvesPicture(3));
  const Bytes bmp = zvtest::EncodeBmp(SmallBmp(24));
  struct Case {
    const char* name;
    const Bytes* bytes;
    bool loads;
  };
  // The name alone decides: .vpg goes to the PNG reader, the text after the last dot counts, and
  // PNG data named .jpg or .bmp fails because the contents do not change the choice.
  const Case cases[] = {
      {"skin.vpg", &png, true},   {"SKIN.VPG", &png, true},    {"png", &png, true},
      {"a.b.Png", &png, true},    {"photo.jpe", &jpeg, true},  {"photo.JPG", &jpeg, true},
      {"pic.Bmp", &bmp, true},    {"bmp", &bmp, true},         {"skin.gif", &png, false},
      {"noextension", &png, false}, {"png.jpg", &png, false},  {"image.bmp", &png, false},
  };
  // Without a dot the whole path is the extension, so the bare names are
  // given relative to the current folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current folder belongs to the whole process. The loop uses EXPECT and not ASSERT so that a
  // failing case still reaches the line that restores it, before dir removes the folder.
  std::filesystem::current_path(dir.Path());
  for (const Case& c : cases) {
    dir.Write(c.name, *c.bytes);
    VImage image;
    EXPECT_EQ(image.Load(c.name), c.loads) << c.name;
  }
  std::filesystem::current_path(previous);
  VImage image;
  EXPECT_FALSE(image.Load(nullptr));
  EXPECT_FALSE(image.Load((dir.Path() / "missing.png").c_str()));
}

// Both names have a supported extension, so the refusal must come from the kind of file. Opening a
// FIFO for reading normally waits for a writer; none exists here, so a blocking open would hang
// the test.
TEST(ImageLoad, RefusesFoldersAndFifosWithoutBlocking) {
  zvtest::TempDir dir;
  const std::string folder = (dir.Path() / "folder.png").string();
  const std::string fifo = (dir.Path() / "fifo.bmp").string();
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  VImage image;
  EXPECT_FALSE(image.Load(folder.c_str()));
  EXPECT_FALSE(image.Load(fifo.c_str()));
}

TEST(ImageLoad, AFileLargerThanTheMemoryLeftFailsWithoutThrowing) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitiser's allocator ends the program instead of throwing";
#endif
  zvtest::TempDir dir;
  const std::string path = (dir.Path() / "huge.png").string();
  // Extends an empty file to 300 MiB without writing data, so it takes almost no disk space.
  ASSERT_EQ(truncate(dir.Write("huge.png", {}).c_str(), 300 << 20), 0);  // sparse, within the file limit
  long pages = 0;
  // The first number in statm is the program's whole address space, counted in pages.
  std::ifstream("/proc/self/statm") >> pages;
  ASSERT_GT(pages, 0);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit tight = saved;
  // Leaves 64 MiB above the present use, too little for a 300 MiB buffer. Only the soft limit is
  // lowered, so it can be raised again without special rights.
  tight.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64 << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  VImage image;
  // Starts as true so that an exception, which skips the assignment, fails this check as well.
  bool loaded = true;
  bool threw = false;
  try {
    loaded = image.Load(path.c_str());
  } catch (...) {
    threw = true;
  }
  // Restored before the checks, because reporting a failure needs memory and later tests run in
  // the same process.
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_FALSE(threw);
  EXPECT_FALSE(loaded);
}

// Uses one VImage for both loads, so the size and pixels of the first picture would show if the
// failed load left them in place.
TEST(ImageLoad, AFailedLoadClearsAnEarlierPicture) {
  zvtest::TempDir dir;
  VImage image;
  ASSERT_TRUE(image.Load(dir.Write("a.png", zvtest::EncodePng(RgbPng())).c_str()));
  EXPECT_FALSE(image.Load(dir.Write("b.png", Bytes{1, 2, 3}).c_str()));
  ExpectEmpty(image);
}

}  // namespace
