/*
 * Draws a GLObj's geometry with a texture that is either owned or borrowed, told apart by
 * m_ownsTexture. Open decodes a picture and Upload puts it into a new owned name, while SetTexture
 * takes a name made elsewhere; both delete an owned texture first, and a borrowed name is only
 * replaced. Binding, texturing and environment mode go through the GLState cache, so a deleted
 * name is reported there too. Filter and wrap values are stored, and Upload applies them to each
 * new texture.
 */
#include "framework/gl/GLTex.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "framework/gl/GLState.h"
#include "framework/gl/VImage.h"

namespace {

// 100 gives 128, 128 stays 128, and 0 gives 1.
unsigned PowerOfTwoAtLeast(unsigned n) {
  unsigned p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Errors left by earlier calls must not be taken for the upload's own.
void DiscardGLErrors() {
  // The bound of 32 ends the loop when glGetError keeps reporting an error, as it can without a
  // current context.
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

}  // namespace

GLTex::GLTex() { m_textured = true; }

GLTex::~GLTex() { DeleteOwnedTexture(); }

void GLTex::DeleteOwnedTexture() {
  if (m_ownsTexture && m_texture != 0) {
    glDeleteTextures(1, &m_texture);
    GLForgetTexture(m_texture);
    m_texture = 0;
  }
  m_ownsTexture = false;
}

void GLTex::Release() {
  DeleteOwnedTexture();
  m_texture = 0;
  GLObj::Release();
}

void GLTex::Draw() {
  if (!m_shown) return;
  glColor4ub(m_color[0], m_color[1], m_color[2], m_color[3]);
  GLEnableTexture2D();
  GLBindTexture2D(m_texture);
  GLSetTexEnvMode(m_envMode);
  GLObj::Draw();
}

void GLTex::DrawBare() {
  if (!m_shown) return;
  GLBindTexture2D(m_texture);
  GLObj::Draw();
}

bool GLTex::Open(const char* path) {
  DeleteOwnedTexture();
  VImage image;
  // Each step runs only if the one before it succeeded. A borrowed name stays in m_texture when
  // loading fails, so the object may then remain shown with it.
  bool ok = image.Load(path) && image.ConvertToRgb() && Upload(image);
  // A failed reload shows nothing rather than an untextured quad.
  if (!ok && m_texture == 0) m_shown = false;
  return ok;
}

bool GLTex::Upload(const VImage& image) {
  const unsigned width = static_cast<unsigned>(image.GetWidth());
  const unsigned height = static_cast<unsigned>(image.GetHeight());
  const size_t bytesPerPixel = image.GetBitsPerPixel() == 32 ? 4 : 3;
  const GLenum format = bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
  // The copies below read exactly this many bytes and would run past the pixels of a shorter
  // buffer: 100 by 50 at 24 bits must be 15000 bytes.
  if (static_cast<size_t>(image.GetByteSize()) != size_t{width} * height * bytesPerPixel) return false;
  const unsigned texWidth = PowerOfTwoAtLeast(width);
  const unsigned texHeight = PowerOfTwoAtLeast(height);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (maxSize <= 0 || texWidth > static_cast<unsigned>(maxSize) || texHeight > static_cast<unsigned>(maxSize)) {
    return false;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return false;
  m_texture = name;
  m_ownsTexture = true;
  // This also binds the new name, so the glTexImage2D below fills it.
  ApplyParameters();
  m_imageSize[0] = width;
  m_imageSize[1] = height;
  m_texSize[0] = texWidth;
  m_texSize[1] = texHeight;
  // A 100 by 50 picture in a 128 by 64 texture uses 0.78125 of each side.
  m_usedU = static_cast<float>(width) / texWidth;
  m_usedV = static_cast<float>(height) / texHeight;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows are tightly packed
  DiscardGLErrors();
  if (texWidth == width && texHeight == height) {
    glTexImage2D(GL_TEXTURE_2D, 0, format, texWidth, texHeight, 0, format, GL_UNSIGNED_BYTE, image.GetPixels());
  } else {
    // Bottom-up rows land at the bottom-left; the rest stays zero (transparent).
    const size_t rowBytes = size_t{width} * bytesPerPixel;
    const size_t texRowBytes = size_t{texWidth} * bytesPerPixel;
    // Dividing keeps the check itself from overflowing; texHeight is at least 1.
    if (texRowBytes > SIZE_MAX / texHeight) {
      DeleteOwnedTexture();
      return false;
    }
    std::unique_ptr<uint8_t[]> padded(new (std::nothrow) uint8_t[texRowBytes * texHeight]());
    if (!padded) {
      DeleteOwnedTexture();
      return false;
    }
    for (unsigned r = 0; r < height; ++r) {
      // At width 100 and 3 bytes per pixel, row 1 moves from byte 300 to byte 384, where the
      // texture's second row begins.
      std::memcpy(padded.get() + r * texRowBytes, image.GetPixels() + r * rowBytes, rowBytes);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, format, texWidth, texHeight, 0, format, GL_UNSIGNED_BYTE, padded.get());
  }
  if (glGetError() != GL_NO_ERROR) {
    DeleteOwnedTexture();
    return false;
  }
  m_shown = true;
  return true;
}

void GLTex::SetImageSize(unsigned width, unsigned height) {
  m_imageSize[0] = width;
  m_imageSize[1] = height;
}

void GLTex::SetTexSize(unsigned width, unsigned height) {
  m_texSize[0] = width;
  m_texSize[1] = height;
}

void GLTex::SetUsedExtent(float u, float v) {
  m_usedU = u;
  m_usedV = v;
}

bool GLTex::Reserved(void*) { return false; }

bool GLTex::Play() {
  m_shown = true;
  return true;
}

bool GLTex::Stop() {
  m_shown = false;
  return true;
}

bool GLTex::Pause() { return false; }

void GLTex::SetTexture(GLuint name) {
  // This also clears m_ownsTexture, so the name stored next starts out as borrowed.
  DeleteOwnedTexture();
  m_texture = name;
  m_shown = true;
}

void GLTex::SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  m_color[0] = r;
  m_color[1] = g;
  m_color[2] = b;
  m_color[3] = a;
}

void GLTex::SetColor(const uint8_t* rgba) {
  if (rgba) std::memcpy(m_color, rgba, 4);
}

void GLTex::SetFilter(int min, int mag) {
  m_minFilter = min;
  m_magFilter = mag;
  if (m_texture != 0) ApplyParameters();
}

void GLTex::SetWrap(int s, int t) {
  m_wrapS = s;
  m_wrapT = t;
  if (m_texture != 0) ApplyParameters();
}

void GLTex::ApplyParameters() {
  // glTexParameteri acts on whichever texture is bound, so the bind comes first.
  GLBindTexture2D(m_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, m_wrapS);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, m_wrapT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_minFilter);
}
