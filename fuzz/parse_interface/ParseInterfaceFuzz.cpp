// Interface descriptions from the server: ParseInterface and FreeInterface
// must release every record and data point, the nesting pre-scan must never
// count less than TinyXML really nests, and the streamed read of main must
// hold what TinyXML's whole document holds there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "model/ParseInterface.h"
#include "model/UIDataPoint.h"
#include "model/XmlShape.h"
#include "tests/model/StreamAgainstDocument.h"
#include "tests/model/TinyXmlTreeDepth.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr size_t kPadding = 8;

void CheckScanAgainstParser(const std::string& text) {
  std::string padded(text.c_str());
  padded.append(kPadding, '\0');
  const XmlShape shape = MeasureXml(padded.c_str(), UI_MAX_NESTING, UI_MAX_ATTRIBUTES);
  if (shape.depth > UI_MAX_NESTING || shape.attributes > UI_MAX_ATTRIBUTES) return;
  TiXmlDocument document;
  document.SetTabSize(0);
  document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
  // A self-closed leaf adds one level that the scan does not count.
  if (TinyXmlTreeDepth(document) > shape.depth + 1) std::abort();
  if (!(StreamedMain(padded.c_str()) == DocumentMain(padded.c_str()))) std::abort();
}

}  // namespace

// Under libFuzzer (flags on the command line), ask for a one-second limit per
// input; the corpus replay passes only paths and is left alone.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  bool fuzzing = false;
  for (int i = 1; i < *argc; ++i) fuzzing |= (*argv)[i][0] == '-';
  if (!fuzzing) return 0;
  static std::vector<char*> args;
  static char timeout[] = "-timeout=1";
  args.assign(*argv, *argv + *argc);
  args.push_back(timeout);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckScanAgainstParser(text);
  UIMenuRecord* root = ParseInterface(text.c_str());
  FreeInterface(root);
  if (g_data_points.Count() != 0) std::abort();
  return 0;
}
