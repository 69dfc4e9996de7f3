#pragma once
// A GLObj drawn with one 2D texture: either one it made itself from a picture
// file (BMP, PNG including ".vpg", JPEG), padded to power-of-two sides with the
// used part kept as u/v extents, or a texture name it was given (a window
// surface, a shared skin atlas, a font atlas), which stays its maker's. It
// carries a colour that modulates the texture and a shown flag.
//
// Render thread only for everything that touches OpenGL (Open, Draw,
// Release, SetTexture, the filters once a texture exists, destruction of an
// owner). No lock.
#include <GL/gl.h>

#include <cstdint>
#include <string>

#include "framework/gl/GLObj.h"

class VImage;

class GLTex : public GLObj {
 public:
  GLTex();
  ~GLTex() override;

  // Deletes the owned texture, if any; the name becomes 0.
  void Release() override;
  // When shown: colour, texturing on, the texture bound, its environment mode,
  // then the geometry. Hidden: nothing, and queued transforms stay queued.
  void Draw() override;
  // Loads a picture file into a new owned texture and shows it. Pictures of
  // any depth the loaders accept are uploaded as RGB or RGBA. False on a load,
  // size, name or upload failure: the object then owns no texture, and it is
  // hidden when it has no texture at all.
  bool Open(const char* path) override;
  bool Open(const std::string& path) { return Open(path.c_str()); }
  bool Reserved(void* argument) override;
  bool Play() override;   // show
  bool Stop() override;   // hide
  bool Pause() override;  // false
  // Binds the texture and draws the geometry, leaving colour, texturing and
  // environment mode to the caller (text sets them once per string).
  void DrawBare();

  // Shows a texture made elsewhere; an owned texture is deleted first.
  void SetTexture(GLuint name);
  GLuint GetTexture() const { return m_texture; }
  bool OwnsTexture() const { return m_ownsTexture; }
  bool IsShown() const { return m_shown; }
  void SetEnvMode(float mode) { m_envMode = mode; }
  float GetEnvMode() const { return m_envMode; }
  float GetUsedU() const { return m_usedU; }
  float GetUsedV() const { return m_usedV; }
  unsigned GetTexWidth() const { return m_texSize[0]; }
  unsigned GetTexHeight() const { return m_texSize[1]; }
  unsigned GetImageWidth() const { return m_imageSize[0]; }
  unsigned GetImageHeight() const { return m_imageSize[1]; }

  void SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  // Four bytes r, g, b, a; ignored when null.
  void SetColor(const uint8_t* rgba);
  const uint8_t* GetColor() const { return m_color; }
  void SetAlpha(uint8_t a) { m_color[3] = a; }
  uint8_t GetAlpha() const { return m_color[3]; }

  // Stored, and applied at once when a texture exists (else by the next Open).
  void SetFilter(int min, int mag);
  void SetWrap(int s, int t);
  // Binds the texture and sets its wrap and filter parameters.
  void ApplyParameters();

 protected:
  // For textured drawables that manage their own texture names (the video
  // texture's ring): plain stores, no OpenGL call, nothing deleted.
  void SetImageSize(unsigned width, unsigned height);
  void SetTexSize(unsigned width, unsigned height);
  void SetUsedExtent(float u, float v);
  void SetTextureName(GLuint name) { m_texture = name; }
  void SetOwnsTexture(bool owns) { m_ownsTexture = owns; }
  void SetShown(bool shown) { m_shown = shown; }

 private:
  void DeleteOwnedTexture();
  bool Upload(const VImage& image);

  uint8_t m_color[4] = {255, 255, 255, 255};
  unsigned m_imageSize[2] = {0, 0};
  unsigned m_texSize[2] = {0, 0};
  float m_envMode = static_cast<float>(GL_MODULATE);
  GLuint m_texture = 0;
  int m_minFilter = GL_LINEAR;
  int m_magFilter = GL_LINEAR;
  int m_wrapS = GL_REPEAT;
  int m_wrapT = GL_REPEAT;
  bool m_ownsTexture = false;
  float m_usedU = 1.0f;
  float m_usedV = 1.0f;
  bool m_shown = false;
};
