// Test support for the device controls drawn on the generated skins (the RGB
// control with its pickers and presets, the weekly program): the build's
// data folder (real skins, pictures and fonts; the probe atlas is not
// written), the test clock on the presets' press time, the shared RGB skin
// and spectrum released after the windows, and quads cut from the RGB atlas
// as the control cuts them; weeks of the weekly program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/gl/GLTex.h"
#include "tests/widgets/ListTestSupport.h"
#include "widgets/skin/ZVRGBSkin.h"

class ZVRGBSaturation;
class ZVSlider;

namespace zvtest {

// A week of the weekly program (673 bytes) whose every hour differs: byte 0
// onoff, day d hour h at base + d + h / 4 degrees.
std::string ProgramWeek(uint8_t onoff, float base = 10);
// Hour h of day d of a week's bytes.
float ProgramHour(const std::string& week, int day, int hour);

class GeneratedControlTest : public ListTest {
protected:
  explicit GeneratedControlTest(int width = 320, int height = 480, SkinSource source = SkinSource::kGenerated)
      : ListTest(width, height, source) {}
  void SetUp() override;
  void TearDown() override;

  // A window covering the screen, parent of the pickers under test.
  GLWindow* Root();
  // A window's centre, main-window pixels; a click there, then a frame.
  GLPoint Centre(GLWindow* window);
  void Tap(GLWindow* window);
  // The centre of a slider's cursor, main-window pixels.
  GLPoint CursorOf(ZVSlider* slider);
  // Drags a slider's cursor by dx pixels in four moves, a frame after each,
  // and releases it.
  void Slide(ZVSlider* slider, int dx);
  // Drags a saturation bar's cursor from where it stands to value v in four
  // moves, a frame after each, and releases it.
  void DragCursor(ZVRGBSaturation* bar, float v);
  // A press on a window's centre held past a preset's long press.
  void LongPress(GLWindow* window);
  // A quad of slot filling a window of width x height, on the atlas (the
  // atlas must be loaded); kept until the test ends.
  GLTex* Quad(int slot, int width, int height);

private:
  std::vector<std::unique_ptr<GLTex>> m_quads;
  GLWindow* m_root = nullptr;
};

}  // namespace zvtest
