/*
 * Draws a picture's pixels straight into the frame buffer. Load settles the pixel format once, and
 * each draw checks that the pixels still match it, sets a raster position and copies them out with
 * a zoom. The sized variants turn a target size into zoom factors and go through the unsized ones.
 * All drawing needs a current GL context.
 */
#include "framework/gl/GLImage.h"

#include <cstdio>
#include <cstring>

#include "platform/GLProcAddress.h"

namespace {

using WindowPos2iProc = void (*)(GLint, GLint);

// Accepts version 1.4 or higher, or the extension: "1.3" passes only if GL_ARB_window_pos is
// listed. Without a current context both strings are null and the answer is false.
bool HasWindowPos() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && (major > 1 || minor >= 4)) return true;
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return extensions && std::strstr(extensions, "GL_ARB_window_pos") != nullptr;
}

// Looked up in the current context each time: GLImage has no caller on a hot path.
WindowPos2iProc WindowPos2i() {
  if (!HasWindowPos()) return nullptr;
  PlatformGLProc proc = PlatformGLProcAddress("glWindowPos2i");
  if (!proc) proc = PlatformGLProcAddress("glWindowPos2iARB");
  return reinterpret_cast<WindowPos2iProc>(proc);
}

}  // namespace

bool GLImage::Load(const char* path) {
  if (!VImage::Load(path)) return false;
  if (!ConvertToRgb()) {
    // The base load has already succeeded, so the unconverted pixels are dropped rather than left
    // behind a false result.
    Clear();
    return false;
  }
  m_glFormat = GetBitsPerPixel() == 32 ? GL_RGBA : GL_RGB;
  return true;
}

bool GLImage::InDrawingFormat() const {
  // The readers inherited from VImage keep the stored layout; only what the
  // GL format describes is handed to glDrawPixels.
  const bool rgba = m_glFormat == GL_RGBA;
  const size_t channels = rgba ? 4 : 3;
  return GetPixels() && GetSampleBits() == 8 && GetLayout() == (rgba ? VPixelLayout::Rgba : VPixelLayout::Rgb) &&
         static_cast<size_t>(GetByteSize()) == static_cast<size_t>(GetWidth()) * GetHeight() * channels;
}

void GLImage::DrawPixels(float zoomX, float zoomY) {
  glPixelZoom(zoomX, zoomY);
  // RGB rows are packed: 3 pixels take 9 bytes, where GL's default alignment of 4 would step 12
  // and skew the picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glDrawPixels(GetWidth(), GetHeight(), m_glFormat, GL_UNSIGNED_BYTE, GetPixels());
}

void GLImage::DrawAtWindow(int x, int y, float zoomX, float zoomY) {
  if (!InDrawingFormat()) return;
  WindowPos2iProc windowPos = WindowPos2i();
  if (!windowPos) return;
  windowPos(x, y);
  DrawPixels(zoomX, zoomY);
}

void GLImage::DrawAtRaster(float x, float y, float zoomX, float zoomY) {
  if (!InDrawingFormat()) return;
  // Unlike the window position, this point goes through the current matrices; if it is clipped, GL
  // draws nothing.
  glRasterPos2f(x, y);
  DrawPixels(zoomX, zoomY);
}

void GLImage::DrawAtWindowSized(int x, int y, int width, int height) {
  if (!GetPixels()) return;
  // A picture 200 wide drawn at width 100 gets zoom 0.5.
  DrawAtWindow(x, y, static_cast<float>(width) / GetWidth(), static_cast<float>(height) / GetHeight());
}

void GLImage::DrawAtRasterSized(float x, float y, int width, int height) {
  if (!GetPixels()) return;
  DrawAtRaster(x, y, static_cast<float>(width) / GetWidth(), static_cast<float>(height) / GetHeight());
}
