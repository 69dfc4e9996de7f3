// Building the 256-glyph font at 14, 18 and 36 pixels; drawing 1,000 short
// strings a frame beside 1,000 textured quads of the same size, the
// reference a string's single atlas draw is measured against. Times are
// process CPU time, since llvmpipe renders on threads of its own.
#include "framework/gl/GLFont.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLText.h"

#include "bench/support/BenchRatio.h"
#include "tests/support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string REGULAR = std::string(ZV_DATA_DIR) + "/Helvetica.ttf";
constexpr int STRINGS = 1000;
constexpr int TEXT_SIZE = 14;

// Made by the first benchmark that draws and destroyed by main before it
// returns: from the exit handlers, the context and its display would go while
// the GL driver's statics are going.
std::unique_ptr<zvtest::GLTestContext> g_context;

zvtest::GLTestContext& Context() {
  if (!g_context) g_context = std::make_unique<zvtest::GLTestContext>(800, 600);
  return *g_context;
}

void SetUpFrame() {
  glViewport(0, 0, 800, 600);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-4.0 / 3, 4.0 / 3, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Where string i of a frame goes: a grid over the view.
float X(int i) { return -1.2f + 0.08f * (i % 30); }
float Y(int i) { return -0.9f + 0.055f * (i / 30); }

void BM_BuildFont(benchmark::State& state) {
  if (!Context().Ok()) {
    state.SkipWithError(Context().Error().c_str());
    return;
  }
  const unsigned size = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    GLFont font;
    if (!font.Build(REGULAR.c_str(), size, FONT_GLYPH_COUNT, 0)) {
      state.SkipWithError("font build failed");
      return;
    }
    glFinish();
  }
}
BENCHMARK(BM_BuildFont)->Arg(14)->Arg(18)->Arg(36)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DrawStrings(benchmark::State& state) {
  if (!Context().Ok()) {
    state.SkipWithError(Context().Error().c_str());
    return;
  }
  SetUpFrame();
  std::vector<std::unique_ptr<GLText>> texts;
  std::vector<std::string> strings;
  for (int i = 0; i < STRINGS; ++i) {
    texts.push_back(std::make_unique<GLText>());
    texts.back()->SetFont(REGULAR, TEXT_SIZE);
    strings.push_back("Item " + std::to_string(i));
  }
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < STRINGS; ++i) {
      texts[i]->Translate(X(i), Y(i), 0);
      texts[i]->Draw(strings[i]);
    }
    glFinish();
  }
  state.counters["strings"] = STRINGS;
  texts.clear();
  ReleaseAllFonts();
}
BENCHMARK(BM_DrawStrings)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The reference: the same number of textured quads, each the size of one of
// the strings above, drawn from the same atlas texture.
void BM_DrawQuads(benchmark::State& state) {
  if (!Context().Ok()) {
    state.SkipWithError(Context().Error().c_str());
    return;
  }
  SetUpFrame();
  GLText measure;
  measure.SetFont(REGULAR, TEXT_SIZE);
  GLFont* font = g_font_cache.Find(REGULAR.c_str(), TEXT_SIZE);
  const float hw = measure.GetWidth("Item 500") / 2, hh = TEXT_SIZE / 600.0f;
  const float strip[4][5] = {{0, 0, -hw, hh, 0}, {0, 1, -hw, -hh, 0}, {1, 0, hw, hh, 0}, {1, 1, hw, -hh, 0}};
  std::vector<std::unique_ptr<GLTex>> quads;
  for (int i = 0; i < STRINGS; ++i) {
    quads.push_back(std::make_unique<GLTex>());
    quads.back()->SetVertices(strip, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
    quads.back()->SetTexture(font->GetGlyph('A')->GetTexture());
  }
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < STRINGS; ++i) {
      quads[i]->Translate(X(i), Y(i), 0);
      quads[i]->Draw();
    }
    glFinish();
  }
  state.counters["quads"] = STRINGS;
  quads.clear();
  ReleaseAllFonts();
}
BENCHMARK(BM_DrawQuads)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void PrintRatios(benchratio::Reporter& reporter) {
  using benchratio::Measure;
  reporter.PrintRatio("1000 strings a frame beside 1000 quads", "BM_DrawStrings", "BM_DrawQuads", Measure::kCpuTime, 0);
  reporter.PrintRatio("font build at 18 px beside 14 px", "BM_BuildFont/18", "BM_BuildFont/14", Measure::kCpuTime, 0);
  reporter.PrintRatio("font build at 36 px beside 14 px", "BM_BuildFont/36", "BM_BuildFont/14", Measure::kCpuTime, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int code = benchratio::RunAndPrint(argc, argv, PrintRatios);
  g_context.reset();
  return code;
}
