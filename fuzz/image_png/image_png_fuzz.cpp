// Hostile PNG files: the reader must fail cleanly or give a picture that
// converts to RGB(A) without reading past its pixels.
#include <cstddef>
#include <cstdint>

#include "framework/gl/VImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VImage image;
  if (image.DecodePng(data, size)) image.ConvertToRgb();
  return 0;
}
