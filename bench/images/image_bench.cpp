// Picture loading beside libpng's and libjpeg's own plain decode of the same
// 1024 x 1024 files, and texture upload. The ratios to the plain decodes are
// printed after the run (goal: at most 1.2). The upload needs a display
// (xvfb-run -a); without one it is skipped.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "framework/gl/GLTex.h"
#include "framework/gl/VImage.h"
#include "tests/gl/ImageFixtures.h"
#include "tests/support/GLTestContext.h"

namespace {

constexpr int SIDE = 1024;

struct Files {
  zvtest::TempDir dir;
  std::string png, jpeg, paddedPng, bmp;
  Files() {
    zvtest::PngSpec spec;
    spec.width = spec.height = SIDE;
    spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    spec.rows = zvtest::ColourPicture(SIDE, SIDE, 4);
    png = dir.Write("picture.png", zvtest::EncodePng(spec));
    jpeg = dir.Write("picture.jpg", zvtest::EncodeJpeg(SIDE, SIDE, 3, zvtest::ColourPicture(SIDE, SIDE, 3), 90));
    spec.width = spec.height = SIDE - 24;
    spec.rows = zvtest::ColourPicture(SIDE - 24, SIDE - 24, 4);
    paddedPng = dir.Write("padded.png", zvtest::EncodePng(spec));
    zvtest::BmpSpec bmpSpec;
    bmpSpec.width = bmpSpec.height = SIDE;
    bmpSpec.rgba = zvtest::ColourPicture(SIDE, SIDE, 4);
    bmp = dir.Write("picture.bmp", zvtest::EncodeBmp(bmpSpec));
  }
};

const Files& TheFiles() {
  static Files files;
  return files;
}

// libpng as its manual shows it: stdio, read_info, read_image, read_end.
bool PlainPng(const char* path, std::vector<uint8_t>* pixels) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  pixels->resize(rowBytes * height);
  rows.resize(height);
  for (png_uint_32 i = 0; i < height; ++i) rows[i] = pixels->data() + i * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

// libjpeg as its example shows it: stdio source, default output, row by row.
bool PlainJpeg(const char* path, std::vector<uint8_t>* pixels) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  pixels->resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels->data() + cinfo.output_scanline * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return true;
}

void BM_VImagePng(benchmark::State& state) {
  for (auto _ : state) {
    VImage image;
    if (!image.LoadPng(TheFiles().png.c_str())) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(image.GetPixels());
  }
}

void BM_LibpngPlain(benchmark::State& state) {
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    if (!PlainPng(TheFiles().png.c_str(), &pixels)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_VImageJpeg(benchmark::State& state) {
  for (auto _ : state) {
    VImage image;
    if (!image.LoadJpeg(TheFiles().jpeg.c_str())) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(image.GetPixels());
  }
}

void BM_LibjpegPlain(benchmark::State& state) {
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    if (!PlainJpeg(TheFiles().jpeg.c_str(), &pixels)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.data());
  }
}

// GLTex::Open of a 1024 x 1024 RGBA picture (uploaded as it is) and of a
// 1000 x 1000 one (padded to 1024 first); the upload is the difference to
// BM_VImagePng. A 1024 x 1024 BMP costs little more than a copy to decode,
// so its open is mostly the upload.
void TextureOpen(benchmark::State& state, const std::string& path) {
  zvtest::GLTestContext gl(64, 64);
  if (!gl.Ok()) {
    state.SkipWithError(("no OpenGL context: " + gl.Error()).c_str());
    return;
  }
  for (auto _ : state) {
    GLTex tex;
    if (!tex.Open(path)) state.SkipWithError("open failed");
    glFinish();
  }
}

void BM_TextureOpen1024(benchmark::State& state) { TextureOpen(state, TheFiles().png); }
void BM_TextureOpenPadded1000(benchmark::State& state) { TextureOpen(state, TheFiles().paddedPng); }
void BM_TextureOpenBmp1024(benchmark::State& state) { TextureOpen(state, TheFiles().bmp); }

BENCHMARK(BM_VImagePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VImageJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureOpen1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureOpenPadded1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureOpenBmp1024)->Unit(benchmark::kMillisecond);

void PrintRatios(benchratio::Reporter& reporter) {
  using benchratio::Measure;
  reporter.PrintRatio("VImage PNG / libpng plain", "BM_VImagePng", "BM_LibpngPlain", Measure::kRealTime, 1.2);
  reporter.PrintRatio("VImage JPEG / libjpeg plain", "BM_VImageJpeg", "BM_LibjpegPlain", Measure::kRealTime, 1.2);
}

}  // namespace

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, PrintRatios); }
