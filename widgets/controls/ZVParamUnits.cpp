/*
 * Decodes a bounded, little-endian UTF-16 text out of a parameter block, returning an empty text
 * for a null block or an offset outside it.
 */
#include "widgets/controls/ZVParamUnits.h"

std::u16string ZVParamUnits(const uint8_t* params, int32_t size, int32_t offset) {
  std::u16string text;
  if (params == nullptr || offset < 0 || size <= offset) return text;
  const uint8_t* bytes = params + offset;
  // Size 7 and offset 2 give 5 / 2 = 2 units, so byte 6 is never read.
  const size_t units = static_cast<size_t>(size - offset) / 2;
  for (size_t i = 0; i < units; ++i) {
    const auto unit = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}
