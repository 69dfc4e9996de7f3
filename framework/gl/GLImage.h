#pragma once
// A VImage drawn straight to the frame buffer with glDrawPixels, at a window
// position or at the current raster position, zoomed. Load converts pictures
// of any depth to RGB or RGBA; pixels that are not what the GL format says
// (read by the inherited readers, which keep the stored layout) are not
// drawn. Drawing runs on the render thread; no lock.
#include <GL/gl.h>

#include "framework/gl/VImage.h"

class GLImage : public VImage {
 public:
  GLImage() = default;

  // VImage::Load, converted to 8-bit RGB or RGBA (GL_RGB or GL_RGBA).
  bool Load(const char* path);
  GLenum GetGLFormat() const { return m_glFormat; }

  // At window pixel (x, y) from the bottom left; needs glWindowPos2i (OpenGL
  // 1.4 or GL_ARB_window_pos) and draws nothing without it.
  void DrawAtWindow(int x, int y, float zoomX, float zoomY);
  void DrawAtRaster(float x, float y, float zoomX, float zoomY);
  void DrawAtWindowSized(int x, int y, int width, int height);
  void DrawAtRasterSized(float x, float y, int width, int height);

 private:
  bool InDrawingFormat() const;
  void DrawPixels(float zoomX, float zoomY);

  GLenum m_glFormat = GL_RGB;
};
