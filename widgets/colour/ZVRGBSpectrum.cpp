/*
 * Shows a shared picture and maps a pointer position to the colour of one of its columns. OnCreate
 * loads the picture if needed, works out the scale from window to picture pixels and sets m_pixels
 * last; while that is null, painting and picking do nothing. A press and each move of its drag
 * pick a colour into m_picked and report it, and the release reports the last pick without reading
 * its own position.
 */
#include "widgets/colour/ZVRGBSpectrum.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/VSystem.h"
#include "widgets/skin/ZVSkinQuad.h"

// Allocated and never deleted, so no destructor runs at program exit; ZVReleaseSpectrum empties
// both objects instead.
GLTex& g_spectrum_tex = *new GLTex;
VImage& g_spectrum_image = *new VImage;

void ZVReleaseSpectrum() {
  g_spectrum_tex.Release();
  g_spectrum_image.Clear();
}

bool ZVRGBSpectrum::ColumnColor(const VImage& image, int x, uint8_t out[4]) {
  const uint8_t* pixels = image.GetPixels();
  const int w = image.GetWidth();
  if (pixels == nullptr || w <= 0) return false;
  const VPixelLayout layout = image.GetLayout();
  const bool rgba = layout == VPixelLayout::Rgba && image.GetBitsPerPixel() == 32;
  const bool rgb = layout == VPixelLayout::Rgb && image.GetBitsPerPixel() == 24;
  if (!rgba && !rgb) return false;
  const int stride = rgba ? 4 : 3;
  // Reads the first row in memory, so the row's padding plays no part. Column 5 of an RGB picture
  // starts at byte 15.
  const uint8_t* p = pixels + static_cast<size_t>(std::clamp(x, 0, w - 1)) * stride;
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
  out[3] = rgba ? p[3] : 255;
  return true;
}

bool ZVRGBSpectrum::LoadShared() {
  if (g_spectrum_tex.GetTexture() != 0 && g_spectrum_image.GetPixels() != nullptr) return true;
  // Drops whichever half is still loaded, so texture and pixels come from the same load.
  ZVReleaseSpectrum();
  const std::string path = VSystem::DataFolder() + "spectrum.vpg";
  // The picture keeps its stored layout (palette, 16-bit...): only 8-bit RGB
  // or RGBA is read column by column.
  uint8_t probe[4];
  // The texture is opened last, once the probe of column 0 has shown that the pixels can be read.
  if (!g_spectrum_image.Load(path.c_str()) || !g_spectrum_image.ConvertToRgb() ||
      !ColumnColor(g_spectrum_image, 0, probe) || !g_spectrum_tex.Open(path)) {
    ZVReleaseSpectrum();
    return false;
  }
  return true;
}

ZVRGBSpectrum::ZVRGBSpectrum(int width, int height, int x, int y, GLWindow* parent) {
  Create(width, height, parent);
  SetPosition(x, y);
}

ZVRGBSpectrum::~ZVRGBSpectrum() = default;

void ZVRGBSpectrum::SetTrackCallback(ColorCallback fn, void* user) {
  m_onTrack = fn;
  m_onTrackUser = user;
}

void ZVRGBSpectrum::SetReleaseCallback(ColorCallback fn, void* user) {
  m_onRelease = fn;
  m_onReleaseUser = user;
}

void ZVRGBSpectrum::OnCreate(GLWindow*, GLCamera*) {
  if (!LoadShared()) return;
  int w, h;
  GetSize(&w, &h);
  if (w <= 0 || h <= 0) return;
  m_pictureWidth = g_spectrum_image.GetWidth();
  // Picture pixels per window pixel: a 1024 pixel picture in a 256 pixel window gives 4, so x =
  // 100 picks column 400.
  m_scale = static_cast<float>(m_pictureWidth) / static_cast<float>(w);
  const ZVPixelSpace space(w, h);
  const ZVSkinUV whole{0, 0, g_spectrum_tex.GetUsedU(), g_spectrum_tex.GetUsedV()};
  ZVSetSkinQuad(&m_spectrum, space, 0, 0, static_cast<float>(w), static_cast<float>(h), whole);
  m_spectrum.SetTexture(g_spectrum_tex.GetTexture());
  m_spectrum.SetEnvMode(static_cast<float>(GL_REPLACE));
  const float a = space.aspect;
  const ZVColorVertex back[4] = {
      {{255, 0, 0, 255}, -a, -1}, {{255, 0, 0, 255}, -a, 1},
      {{255, 0, 0, 255}, a, -1},  {{255, 0, 0, 255}, a, 1}};
  m_background.SetVertices(back, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
  m_pixels = &g_spectrum_image;
}

void ZVRGBSpectrum::OnPaint(GLWindow*, GLCamera*, int) {
  if (m_pixels == nullptr) return;
  m_background.Draw();
  m_spectrum.Draw();
}

void ZVRGBSpectrum::PickAt(const GLPoint* point) {
  if (m_pixels == nullptr || point == nullptr) return;
  // trunc toward zero, then clamped: a pick at the right edge is the last column.
  const int column = static_cast<int>(static_cast<float>(point->x) * m_scale);
  // With that scale x = 256 gives 1024, which becomes column 1023. A failed read leaves the
  // earlier pick in place and reports nothing.
  if (!ColumnColor(*m_pixels, std::clamp(column, 0, m_pictureWidth - 1), m_picked)) return;
  if (m_onTrack != nullptr) m_onTrack(m_picked, m_onTrackUser);
}

void ZVRGBSpectrum::Press(const GLPoint* point) {
  if (m_pixels == nullptr) return;
  m_dragging = 1;
  PickAt(point);
}

// Only a release that ends a press here reports: a stray release (the end of
// a right press, or of a press that began elsewhere) must not set the hue.
void ZVRGBSpectrum::Release() {
  // The flag is copied and cleared before the callback runs, so a release arriving from inside it
  // reports nothing more.
  const bool ended = m_dragging != 0;
  m_dragging = 0;
  if (ended && m_pixels != nullptr && m_onRelease != nullptr) m_onRelease(m_picked, m_onReleaseUser);
}

void ZVRGBSpectrum::OnMouseDown(GLWindow*, int button, const GLPoint* point, int) {
  if (button == GLW_BUTTON_LEFT) Press(point);
}

void ZVRGBSpectrum::OnMouseUp(GLWindow*, int, const GLPoint*, int) { Release(); }

void ZVRGBSpectrum::OnMouseMove(GLWindow*, const GLPoint* point, int) {
  // PickAt itself does not check for a drag, so without this test mere hovering would report
  // colours.
  if (m_dragging) PickAt(point);
}

void ZVRGBSpectrum::OnPointerDown(GLWindow*, int, const GLPoint* point, int) { Press(point); }

void ZVRGBSpectrum::OnPointerUp(GLWindow*, int, const GLPoint*, int) { Release(); }

void ZVRGBSpectrum::OnPointerMove(GLWindow*, int, const GLPoint* point) {
  if (m_dragging) PickAt(point);
}
