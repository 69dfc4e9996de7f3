// Test support for the device controls drawn on the generated skins (the RGB
// control with its pickers and presets, the weekly program): the build's
// data folder (real skins, pictures and fonts; the probe atlas is not
// written), the test clock on the presets' press time, the shared RGB skin
// and spectrum released after the windows, and quads cut from the RGB atlas
// as the control cuts them.
#pragma once

#include <memory>
#include <vector>

#include "framework/gl/GLTex.h"
#include "tests/widgets/ListTestSupport.h"
#include "widgets/ZVRGBSkin.h"

namespace zvtest {

class GeneratedControlTest : public ListTest {
protected:
  explicit GeneratedControlTest(int width = 320, int height = 480, SkinSource source = SkinSource::kGenerated)
      : ListTest(width, height, source) {}
  void SetUp() override;
  void TearDown() override;

  // A window covering the screen, parent of the pickers under test.
  GLWindow* Root();
  // A quad of slot filling a window of width x height, on the atlas (the
  // atlas must be loaded); kept until the test ends.
  GLTex* Quad(int slot, int width, int height);

private:
  std::vector<std::unique_ptr<GLTex>> m_quads;
  GLWindow* m_root = nullptr;
};

}  // namespace zvtest
