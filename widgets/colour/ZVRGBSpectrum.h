#pragma once
// ZVRGBSpectrum: the RGB control's hue strip. It shows "spectrum.vpg" over
// its whole window and reports the colour of the picture's column under the
// pointer: while a press drags (the track callback) and when it ends (the
// release callback). It never sends anything itself.
//
// Colours reported: 4 bytes R, G, B, A of the picture's bottom row (an RGB
// picture reports alpha 255).
//
// Shared: g_spectrum_tex (the texture) and g_spectrum_image (the same file
// kept as 8-bit RGB or RGBA for reading pixels), loaded together by the first
// spectrum and released together by ZVReleaseSpectrum: a failure of either
// leaves neither, so the next spectrum tries again.
//
// Threads: constructed, created and drawn on the render thread, input on the
// main thread; both hold the window manager's lock, which guards the pick
// state. The shared picture is the render thread's. No lock of its own.
#include <cstdint>

#include "framework/gl/GLObj.h"
#include "framework/gl/GLTex.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/VImage.h"

extern GLTex& g_spectrum_tex;
extern VImage& g_spectrum_image;

// Render thread, context current, once every spectrum is gone.
void ZVReleaseSpectrum();

class ZVRGBSpectrum : public GLWindow {
 public:
  using ColorCallback = void (*)(const uint8_t* rgba, void* user);

  ZVRGBSpectrum(int width, int height, int x, int y, GLWindow* parent);
  ~ZVRGBSpectrum() override;

  void SetTrackCallback(ColorCallback fn, void* user);
  void SetReleaseCallback(ColorCallback fn, void* user);
  // Picks the column under point (window pixels) and reports it to the
  // track callback; nothing without a picture.
  void PickAt(const GLPoint* point);
  bool HasPicture() const { return m_pixels != nullptr; }
  const uint8_t* GetLastPicked() const { return m_picked; }

  // GL-free: the 4 bytes of column x of an 8-bit RGB or RGBA picture's
  // bottom row, x clamped into the picture. False (out untouched) for any
  // other layout or an empty picture.
  static bool ColumnColor(const VImage& image, int x, uint8_t out[4]);
  // Loads the shared picture when it is not loaded; true when it is.
  static bool LoadShared();

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseMove(GLWindow* window, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerMove(GLWindow* window, int id, const GLPoint* point) override;

 private:
  void Press(const GLPoint* point);
  void Release();

  GLTex m_spectrum;
  const VImage* m_pixels = nullptr;
  int m_pictureWidth = 0;
  uint8_t m_picked[4] = {0, 0, 0, 0};
  GLObj m_background;
  uint8_t m_dragging = 0;
  float m_scale = 1.0f;
  ColorCallback m_onTrack = nullptr;
  void* m_onTrackUser = nullptr;
  ColorCallback m_onRelease = nullptr;
  void* m_onReleaseUser = nullptr;
};
