// The loader against TinyXML's own parse of the same text, and a server
// change with many registered points against one with few.
#include <benchmark/benchmark.h>

#include <cstdio>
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

// 500 icons under main, each leading to a window of 20 widgets of every kind.
const std::string& Description() {
  static const std::string text = [] {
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
    for (int w = 0; w < kWindows; ++w) {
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
  }();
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
BENCHMARK(ServerChange)->Arg(10)->Arg(10000);

void PrintRatios(benchratio::Reporter& reporter) {
  using benchratio::Measure;
  reporter.PrintRatio("ParseInterface, demo mode", "ParseInterfaceDemo", "TinyXmlParse", Measure::kRealTime, 2);
  // With a client every point also queues its value request; no goal is set for it.
  reporter.PrintRatio("ParseInterface, client attached", "ParseInterfaceAttached", "TinyXmlParse", Measure::kRealTime,
                      0);
  reporter.PrintRatio("OnServerChange with 10000 points", "ServerChange/10000", "ServerChange/10", Measure::kRealTime,
                      2);
}

}  // namespace

int main(int argc, char** argv) { return benchratio::RunAndPrint(argc, argv, PrintRatios); }
