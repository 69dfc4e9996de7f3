/*
 * Drives device controls on the generated skins with presses and drags, builds weekly program
 * values and cuts quads from the RGB atlas. Gestures read a window's current screen rectangle,
 * send input in main-window pixels and run a frame before they return. TearDown destroys the
 * windows before it releases the quads, skins and spectrum.
 */
#include "tests/widgets/GeneratedControlSupport.h"

#include <cstring>

#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "widgets/program/ZVChrThermo.h"
#include "widgets/colour/ZVRGBPreset.h"
#include "widgets/colour/ZVRGBSaturation.h"
#include "widgets/colour/ZVRGBSpectrum.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/controls/ZVSlider.h"

namespace zvtest {

std::string ProgramWeek(uint8_t onoff, float base) {
  std::string week(ZVChrThermo::VALUE_SIZE, '\0');
  week[0] = static_cast<char>(onoff);
  for (int d = 0; d < ZVChrThermo::DAYS; ++d) {
    for (int h = 0; h < ZVChrThermo::HOURS; ++h) {
      const float v = base + d + h / 4.0f;
      // The floats start at byte 1, unaligned, so they are copied as bytes. With 24 hours a day,
      // day 1 hour 2 is float 26, at byte 105; base 10 makes it 11.5.
      std::memcpy(&week[1 + 4 * (ZVChrThermo::HOURS * d + h)], &v, 4);
    }
  }
  return week;
}

float ProgramHour(const std::string& week, int day, int hour) {
  float v = 0;
  const size_t at = 1 + 4 * static_cast<size_t>(ZVChrThermo::HOURS * day + hour);
  if (at + 4 <= week.size()) std::memcpy(&v, week.data() + at, 4);
  return v;
}

void GeneratedControlTest::SetUp() {
  // The generated data folder must not receive the probe atlas.
  WidgetTest::SetUp();
  if (HasFatalFailure()) return;
  SetTestNow(1000);
  g_demo_mode = 0;
  ZVRGBPreset::SetPressClock(&TestNow);
}

void GeneratedControlTest::TearDown() {
  g_window_manager.DestroyAll();
  g_window_manager.ProcessFrame();
  // The quads carry the RGB atlas's texture, so they go before the skin.
  m_quads.clear();
  ZVReleaseRGBSkin();
  ZVReleaseSpectrum();
  ZVReleaseFuncAtlas();
  ZVRGBPreset::SetPressClock(nullptr);
  ListTest::TearDown();
}

GLWindow* GeneratedControlTest::Root() {
  if (m_root == nullptr || !GLIsWindow(m_root)) {
    m_root = new GLWindow();
    m_root->Create(Width(), Height(), nullptr);
  }
  return m_root;
}

GLPoint GeneratedControlTest::Centre(GLWindow* window) {
  const GLRect r = ScreenRectOf(window);
  return GLPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void GeneratedControlTest::Tap(GLWindow* window) {
  const GLPoint p = Centre(window);
  Click(p.x, p.y);
  Frame();
}

GLPoint GeneratedControlTest::CursorOf(ZVSlider* slider) {
  const GLRect r = ScreenRectOf(slider);
  return GLPoint{r.left + slider->GrabLeft() + slider->GrabWidth() / 2, (r.top + r.bottom) / 2};
}

void GeneratedControlTest::Slide(ZVSlider* slider, int dx) {
  const GLPoint p = CursorOf(slider);
  Press(p.x, p.y);
  for (int step = 1; step <= 4; ++step) {
    // Integer steps that end on the release point: dx 50 moves by 12, 25, 37 and 50.
    Move(p.x + dx * step / 4, p.y);
    Frame();
  }
  Release(p.x + dx, p.y);
  Frame();
}

void GeneratedControlTest::DragCursor(ZVRGBSaturation* bar, float v) {
  const GLRect r = ScreenRectOf(bar);
  const int width = r.right - r.left, cursor = g_rgb_rects[RGB_SATURATION_CURSOR].Width();
  // The cursor's left edge travels width - cursor, but the target is a share of the full width:
  // width 200, cursor 20, value 0.5 and v 0.25 drag from left + 100 to left + 50.
  const int from = r.left + static_cast<int>(static_cast<float>(width - cursor) * bar->GetValue()) + cursor / 2;
  const int to = r.left + static_cast<int>(static_cast<float>(width) * v);
  const int y = (r.top + r.bottom) / 2;
  Press(from, y);
  for (int step = 1; step <= 4; ++step) {
    Move(from + (to - from) * step / 4, y);
    Frame();
  }
  Release(to, y);
  Frame();
}

void GeneratedControlTest::LongPress(GLWindow* window) {
  const GLPoint p = Centre(window);
  Press(p.x, p.y);
  // Moving the clock between press and release makes the hold long without waiting.
  AdvanceTestNow(ZVRGBPreset::LONG_PRESS_MS + 1);
  Release(p.x, p.y);
  Frame();
}

GLTex* GeneratedControlTest::Quad(int slot, int width, int height) {
  // Each quad is allocated on its own, so pointers returned earlier survive the vector's growth.
  m_quads.push_back(std::make_unique<GLTex>());
  GLTex* quad = m_quads.back().get();
  ZVSetSkinQuad(quad, ZVPixelSpace(width, height), 0, 0, static_cast<float>(width),
                static_cast<float>(height), g_rgb_uvs[slot]);
  quad->SetTexture(g_rgb_atlas.GetTexture());
  const bool tinted = slot == RGB_PRESET || slot == RGB_PRESET_SELECT;
  quad->SetEnvMode(static_cast<float>(tinted ? GL_MODULATE : GL_REPLACE));
  return quad;
}

}  // namespace zvtest
