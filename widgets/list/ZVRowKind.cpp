#include "widgets/list/ZVRowKind.h"

#include <algorithm>
#include <atomic>

namespace {

const ZVElementKind kPlainRow = {0, nullptr, true, ROW_HEIGHT_DEFAULT};

std::atomic<ZVElementKindFinder> s_finder{nullptr};

}  // namespace

void ZVSetElementKindFinder(ZVElementKindFinder finder) { s_finder.store(finder); }

const ZVElementKind& ZVRowKindOf(int32_t kind) {
  const ZVElementKindFinder finder = s_finder.load();
  return finder != nullptr ? finder(kind) : kPlainRow;
}

int ZVRowHeightForRule(ZVRowHeight rule, int listHeight, int skinRowHeight, int switchHeight,
                       int rgbHeight) {
  switch (rule) {
    case ROW_HEIGHT_RGB:
      return rgbHeight;
    case ROW_HEIGHT_LIST:
      return listHeight;
    case ROW_HEIGHT_DEFAULT:
      break;
  }
  // Without the skin's rows every row would be an empty request that is never
  // created; a skin row lower than the controls would let them spill over.
  return std::max(skinRowHeight, switchHeight);
}
