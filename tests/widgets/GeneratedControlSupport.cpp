#include "tests/widgets/GeneratedControlSupport.h"

#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "widgets/ZVRGBPreset.h"
#include "widgets/ZVRGBSpectrum.h"
#include "widgets/ZVSkinQuad.h"

namespace zvtest {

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

GLTex* GeneratedControlTest::Quad(int slot, int width, int height) {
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
