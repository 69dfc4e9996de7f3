// The drawing surface of one window: a power-of-two texture that receives what
// is drawn between Begin and End, through a framebuffer object with that
// texture as its colour attachment (and a 16-bit depth renderbuffer when the
// surface asks for depth). Drawing a surface never touches the main frame, and
// nothing is copied: the window's quad shows the texture itself. A surface
// that may share (SetShareable) and is small, RGBA and without depth lives in
// a cell of the context's GLSurfaceAtlas instead: it is drawn into the
// atlas's scratch texture, exactly as into a texture of its own, and End
// copies it into its cell; its texture coordinates say where the cell lies.
//
// Render thread only (the thread with the current context); the surface's
// camera may be moved from any thread (GLCamera).
#pragma once

#include "framework/gl/GLCamera.h"
#include "framework/gl/GLDC.h"
#include "framework/gl/GLShelfPacker.h"

#include <GL/gl.h>

#include <memory>

class GLSurfaceAtlas;

class GLOffScreen : public GLDC {
 public:
  // Largest texture side a surface takes when the context does not say
  // (GL_MAX_TEXTURE_SIZE is used when it does).
  static constexpr unsigned kMaxTextureSide = 16384;

  GLOffScreen();
  ~GLOffScreen() override;  // Release()

  // Releases what was made, then sizes the surface: the texture gets the
  // smallest power-of-two sides not below width and height. False for a side
  // of 0 or a texture side above the context's limit. Lazy: made by the first
  // Begin; otherwise made now (false when that fails).
  bool Setup(unsigned width, unsigned height, bool depth = false, int format = GL_RGBA,
             bool lazy = false);
  // Makes the texture, framebuffer and depth buffer; false (nothing left
  // behind) when the context has no framebuffer objects or the framebuffer is
  // incomplete.
  bool CreateSurface(int textureWidth, int textureHeight, bool depth, int format);
  // Draws into the texture from here on, with the surface's viewport, frustum
  // and camera; the previous framebuffer, viewport and both matrices are kept.
  bool Begin();
  // Back to what Begin found.
  void End();
  // Binds the surface's framebuffer.
  void Bind();
  void Release();
  // Whether the next CreateSurface may place the surface in the atlas.
  void SetShareable(bool shareable) { m_shareable = shareable; }

  void UpdateProjection() override;

  GLuint GetTexture() const { return m_texture; }
  GLuint GetFramebuffer() const { return m_framebuffer; }
  // Texture coordinates of the drawn part: from (U0, V0) to (U, V).
  float GetU0() const { return m_u0; }
  float GetV0() const { return m_v0; }
  float GetU() const { return m_usedU; }
  float GetV() const { return m_usedV; }
  bool IsShared() const { return m_atlas != nullptr; }
  // Changes whenever the texture or the coordinates change.
  unsigned GetGeneration() const { return m_generation; }
  float GetAspect() const { return m_aspect; }
  int GetTextureWidth() const { return m_texSize[0]; }
  int GetTextureHeight() const { return m_texSize[1]; }
  bool IsCreated() const { return m_created; }
  GLCamera* GetCamera() { return &m_camera; }

 private:
  static unsigned MaxTextureSide();
  bool PlaceInAtlas(int textureWidth, int textureHeight, bool depth, int format);
  void LeaveAtlas();
  void CopyIntoCell();

  GLuint m_texture = 0;
  GLuint m_framebuffer = 0;
  GLuint m_depthBuffer = 0;
  int m_format = GL_RGBA;
  bool m_depth = false;
  int m_texSize[2] = {0, 0};
  float m_u0 = 0.0f;
  float m_v0 = 0.0f;
  float m_usedU = 1.0f;
  float m_usedV = 1.0f;
  int m_origin[2] = {0, 0};  // of the cell's surface texels in the atlas
  bool m_shareable = false;
  std::shared_ptr<GLSurfaceAtlas> m_atlas;
  GLShelfSlot m_slot;
  unsigned m_generation = 0;
  GLCamera m_camera;
  bool m_created = false;
  float m_aspect = 1.0f;
  // What Begin found, for End.
  bool m_active = false;
  GLint m_prevFramebuffer = 0;
  GLint m_prevViewport[4] = {0, 0, 0, 0};
};
