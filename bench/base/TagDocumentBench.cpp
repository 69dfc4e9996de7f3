// A walk over every element of one name of a tagged text: 100,000 items
// beside 10,000, per item. A walk that continues where the last element
// ended costs the same per item whatever the length of the text.
#include <benchmark/benchmark.h>

#include <string>

#include "base/VTagDocument.h"
#include "bench/support/BenchRatio.h"

namespace {

void WalkItems(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  VTagDocument doc;
  for (int i = 0; i < items; ++i) {
    doc.OpenElement("item");
    doc.AddElement("name", "Item " + std::to_string(i));
    doc.CloseElement("item");
  }
  doc.SetText(doc.GetText());
  int walked = 0;
  for (auto _ : state) {
    walked = 0;
    while (!doc.GetValue("item").empty()) ++walked;
  }
  if (walked != items) state.SkipWithError("the walk missed items");
  state.counters["s_per_item"] = benchmark::Counter(
      static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(WalkItems)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void PrintRatios(benchratio::Reporter& reporter) {
  reporter.PrintCounterRatio("walk per item, 100000 items", "WalkItems/100000", "s_per_item", "WalkItems/10000",
                             "s_per_item", "s", 1.5);
}

}  // namespace

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, PrintRatios); }
