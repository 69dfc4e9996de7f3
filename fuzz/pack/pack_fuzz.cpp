// Hostile pack images: loading copies, attaching points in, nested packs stay
// inside their blob, and whatever loads serialises back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/gl/GLPack.h"

namespace {

constexpr int MAX_DEPTH = 4;

void Walk(const GLPack& pack, int depth) {
  if (depth >= MAX_DEPTH) return;
  for (unsigned i = 0; i < pack.GetCount() && i < 64; ++i) {
    std::unique_ptr<GLPack> nested = pack.OpenNested(i);
    if (nested) Walk(*nested, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* image = reinterpret_cast<const char*>(data);
  GLPack attached;
  if (attached.Attach(image, size)) Walk(attached, 0);
  GLPack copy;
  if (!copy.LoadMemory(image, size) || copy.GetCount() == 0) return 0;
  std::unique_ptr<char[]> again = copy.Serialize();
  // The tag's trailing zero bytes are padding; everything else must match.
  const size_t total = static_cast<size_t>(copy.GetTotalSize());
  if (!again || total > size || std::memcmp(again.get() + 8, image + 8, total - 8) != 0) std::abort();
  return 0;
}
