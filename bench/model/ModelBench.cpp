// The loader against TinyXML's own parse of the same text, the loader's peak
// heap for a description at the record limit against the description's size,
// and a server change with many registered points against one with few.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "bench/support/BenchRatio.h"
#include "model/ParseInterface.h"
#include "model/UIDataPoint.h"
#include "src/vsk_zorclient/vskZorClient.h"

namespace {

constexpr int kWindows = 500;
constexpr int kWidgetsPerWindow = 20;
// Rooms of an icon, a window and its widgets that fill the record limit.
constexpr int kWindowsAtLimit = static_cast<int>(UI_MAX_RECORDS / (kWidgetsPerWindow + 2));

// Icons under main, each leading to a window of 20 widgets of every kind.
std::string MakeDescription(int windows) {
    const char* widgets[] = {
        "<switch %s rev=\"1\">Ceiling light</switch>",
        "<power %s>Television</power>",
        "<pswswitch %s psw=\"2468\">Alarm</pswswitch>",
        "<pulse %s>Gate</pulse>",
        "<shutter %s>Blinds</shutter>",
        "<thermo %s step=\"0.5\"><name>Room</name></thermo>",
        "<slider %s>Dimmer</slider>",
        "<rgb %s><name>LED strip</name><onoff sid=\"7\"/></rgb>",
        "<info %s>Outside temperature</info>",
        "<chrthermo %s><name>Weekly program</name></chrthermo>",
        "<gfxinfo %s color0=\"00FF00\" color1=\"FF0000\">Fridge</gfxinfo>",
        "<labelinfo %s text0=\"Closed\" text1=\"Open\">Door</labelinfo>",
        "<dropdown %s ronly=\"0\"><name>Mode</name><parameters><item>Off</item><item>Eco</item>"
        "<item>Comfort</item></parameters></dropdown>",
        "<scene %s color=\"3050FF\">Movie night</scene>",
        "<tuner %s step=\"1\" decs=\"0\">Volume</tuner>",
        "<seeker %s sid2=\"9\">Music</seeker>",
        "<camera %s>Front door</camera>",
        "<web %s sizefit=\"1\" rotate=\"0\">Chart</web>",
        "<switch %s>Fan</switch>",
        "<info %s>Power now</info>",
    };
    std::string out = "<uinterface><main iid=\"1\">\n";
    int iid = 2;
    char ids[96];
    char element[512];
    for (int w = 0; w < windows; ++w) {
      const int icon = iid++;
      const int window = iid++;
      out += "<icon iid=\"" + std::to_string(icon) + "\" pid=\"1\" index=\"3\">Room " + std::to_string(w) + "</icon>\n";
      out += "<window iid=\"" + std::to_string(window) + "\" pid=\"" + std::to_string(icon) + "\">Room " +
             std::to_string(w) + "</window>\n";
      for (int i = 0; i < kWidgetsPerWindow; ++i) {
        const int sid = 100 + w * kWidgetsPerWindow + i;
        std::snprintf(ids, sizeof ids, "iid=\"%d\" pid=\"%d\" sid=\"%d\" sid1=\"%d\"", iid++, window, sid, sid);
        std::snprintf(element, sizeof element, widgets[i], ids);
        out += element;
        out += "\n";
      }
    }
    return out + "</main></uinterface>\n";
}

const std::string& Description() {
  static const std::string text = MakeDescription(kWindows);
  return text;
}

void TinyXmlParse(benchmark::State& state) {
  for (auto _ : state) {
    TiXmlDocument document;
    document.Parse(Description().c_str(), nullptr, TIXML_ENCODING_UTF8);
    benchmark::DoNotOptimize(document.FirstChild());
  }
}

void ParseTree(benchmark::State& state, bool attached) {
  g_demo_mode = attached ? 0 : 1;
  vaskel::vskZorClient client;
  UIDataPoint::AttachClient(attached ? &client : nullptr);
  for (auto _ : state) {
    UIMenuRecord* root = ParseInterface(Description().c_str());
    state.PauseTiming();
    FreeInterface(root);
    state.ResumeTiming();
  }
  UIDataPoint::AttachClient(nullptr);
  g_demo_mode = 0;
}

void ParseInterfaceDemo(benchmark::State& state) { ParseTree(state, false); }
void ParseInterfaceAttached(benchmark::State& state) { ParseTree(state, true); }

// Heap bytes in use and their peak, counted by the replaced operator new below.
std::atomic<size_t> g_heap_now{0};
std::atomic<size_t> g_heap_peak{0};

void CountAlloc(void* p) {
  if (!p) return;
  const size_t now = g_heap_now.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t peak = g_heap_peak.load();
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
}

void CountFree(void* p) {
  if (p) g_heap_now.fetch_sub(malloc_usable_size(p));
}

// What the loader holds at most, beyond what was in use before it began,
// beside the text it was given.
void PeakMemoryAtLimit(benchmark::State& state) {
  g_demo_mode = 1;
  const std::string text = MakeDescription(kWindowsAtLimit);
  size_t peak = 0;
  size_t tree = 0;
  for (auto _ : state) {
    const size_t before = g_heap_now.load();
    g_heap_peak = before;
    UIMenuRecord* root = ParseInterface(text.c_str());
    peak = g_heap_peak.load() - before;
    tree = g_heap_now.load() - before;
    if (root == nullptr) {
      state.SkipWithError("the description at the limit was refused");
      break;
    }
    FreeInterface(root);
  }
  g_demo_mode = 0;
  state.counters["peak_bytes"] = static_cast<double>(peak);
  // What the built tree with its points and their registry keeps: the part
  // of the peak that outlives the load.
  state.counters["tree_bytes"] = static_cast<double>(tree);
  state.counters["text_bytes"] = static_cast<double>(text.size());
}

void ServerChange(benchmark::State& state) {
  std::vector<std::unique_ptr<UIDataPoint>> points;
  for (int i = 0; i < state.range(0); ++i) points.push_back(std::make_unique<UIDataPoint>(KIND_SLIDER, 1000 + i));
  const int sid = 1000 + static_cast<int>(state.range(0)) / 2;
  const char value[4] = {1, 2, 3, 4};
  for (auto _ : state) UIDataPoint::OnServerChange(nullptr, &sid, value, sizeof value);
}

BENCHMARK(TinyXmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseInterfaceDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseInterfaceAttached)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemoryAtLimit)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ServerChange)->Arg(10)->Arg(10000);

void PrintRatios(benchratio::Reporter& reporter) {
  using benchratio::Measure;
  reporter.PrintRatio("ParseInterface, demo mode", "ParseInterfaceDemo", "TinyXmlParse", Measure::kRealTime, 2);
  // With a client every point also queues its value request; no goal is set for it.
  reporter.PrintRatio("ParseInterface, client attached", "ParseInterfaceAttached", "TinyXmlParse", Measure::kRealTime,
                      0);
  reporter.PrintCounterRatio("peak heap of a description at the limit", "PeakMemoryAtLimit", "peak_bytes",
                             "PeakMemoryAtLimit", "text_bytes", "bytes", 8);
  reporter.PrintRatio("OnServerChange with 10000 points", "ServerChange/10000", "ServerChange/10", Measure::kRealTime,
                      2);
}

}  // namespace

// The program's own allocator, so that the heap can be counted: every new is a
// malloc, every delete a free (GCC cannot see that they pair up).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  CountAlloc(p);
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  void* p = std::malloc(size ? size : 1);
  CountAlloc(p);
  return p;
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept {
  CountFree(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, PrintRatios); }
