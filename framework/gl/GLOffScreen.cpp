/*
 * Gives a window surface its texture and framebuffer, and switches drawing over to them and back.
 * Setup works out the sizes; CreateSurface tries the atlas first and makes separate GL objects
 * when that is refused. Begin creates a lazy surface and saves the GL state that End puts back, so
 * the two must be paired. m_atlas decides who owns m_texture and m_framebuffer: while it is set
 * they are borrowed, and Release gives back the cell without deleting them.
 */
#include "framework/gl/GLOffScreen.h"

#include "framework/gl/GLExtensions.h"
#include "framework/gl/GLState.h"
#include "framework/gl/GLSurfaceAtlas.h"
#include "platform/RenderContext.h"

#include <cstdint>

namespace {

// Ten entry points are checked, since a driver may supply some and not others; CreateSurface and
// End call them without further tests.
bool HasFramebufferObjects() {
  if (!g_gl.GenFramebuffersEXT || !g_gl.FramebufferRenderbufferEXT)
    GLLoadExtensions("GL_EXT_framebuffer_object");
  return g_gl.GenFramebuffersEXT && g_gl.DeleteFramebuffersEXT && g_gl.BindFramebufferEXT &&
         g_gl.FramebufferTexture2DEXT && g_gl.CheckFramebufferStatusEXT &&
         g_gl.GenRenderbuffersEXT && g_gl.DeleteRenderbuffersEXT && g_gl.BindRenderbufferEXT &&
         g_gl.RenderbufferStorageEXT && g_gl.FramebufferRenderbufferEXT;
}

uint64_t PowerOfTwoAtLeast(uint64_t n) {
  // Counts in 64 bits: for a side above 2^31 the answer is 2^32, which in 32 bits would wrap to 0
  // and loop for ever. 300 gives 512; 256 stays 256.
  uint64_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

GLint CurrentFramebuffer() {
  GLint name = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &name);
  return name;
}

}  // namespace

GLOffScreen::GLOffScreen() : m_camera(this) {}

GLOffScreen::~GLOffScreen() { Release(); }

unsigned GLOffScreen::MaxTextureSide() {
  GLint max = 0;
  if (PlatformHasCurrentContext()) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  return max > 0 && unsigned(max) < kMaxTextureSide ? unsigned(max) : kMaxTextureSide;
}

bool GLOffScreen::Setup(unsigned width, unsigned height, bool depth, int format, bool lazy) {
  Release();
  if (width == 0 || height == 0) return false;
  const uint64_t texW = PowerOfTwoAtLeast(width), texH = PowerOfTwoAtLeast(height);
  const unsigned max = MaxTextureSide();
  if (texW > max || texH > max) return false;
  m_width = int(width);
  m_height = int(height);
  m_texSize[0] = int(texW);
  m_texSize[1] = int(texH);
  // A 300 × 200 surface gets a 512 × 256 texture, so U ends at 300/512 = 0.586 and V at 200/256 =
  // 0.781. The aspect, 1.5, comes from the surface and not from the texture.
  m_usedU = float(width) / float(texW);
  m_usedV = float(height) / float(texH);
  m_aspect = float(width) / float(height);
  ComputeFrustum(m_fov, int(width), int(height), m_frustum);
  m_depth = depth;
  m_format = format;
  if (lazy) return true;
  return CreateSurface(m_texSize[0], m_texSize[1], depth, format);
}

bool GLOffScreen::CreateSurface(int textureWidth, int textureHeight, bool depth, int format) {
  if (m_created) Release();
  if (textureWidth <= 0 || textureHeight <= 0 || !PlatformHasCurrentContext()) return false;
  if (!HasFramebufferObjects()) return false;
  ++m_generation;
  if (PlaceInAtlas(textureWidth, textureHeight, depth, format)) return true;
  // Errors left by earlier calls must not count as this surface's.
  while (glGetError() != GL_NO_ERROR) {
  }

  glGenTextures(1, &m_texture);
  GLBindTexture2D(m_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, format, textureWidth, textureHeight, 0, GLenum(format),
               GL_UNSIGNED_BYTE, nullptr);

  const GLint previous = CurrentFramebuffer();
  g_gl.GenFramebuffersEXT(1, &m_framebuffer);
  g_gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_framebuffer);
  g_gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                               m_texture, 0);
  if (depth) {
    g_gl.GenRenderbuffersEXT(1, &m_depthBuffer);
    g_gl.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_depthBuffer);
    // The extension wants attachments of equal size, so the depth buffer follows the texture, not
    // the surface's width and height.
    g_gl.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, textureWidth,
                                textureHeight);
    g_gl.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                    GL_RENDERBUFFER_EXT, m_depthBuffer);
    g_gl.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  }
  const GLenum status = g_gl.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  g_gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(previous));
  // The error check catches what the status may not show, such as running out of memory. The names
  // are already in the members, so Release can delete a half-made surface although m_created is
  // still false.
  if (status != GL_FRAMEBUFFER_COMPLETE_EXT || glGetError() != GL_NO_ERROR) {
    Release();
    return false;
  }
  m_texSize[0] = textureWidth;
  m_texSize[1] = textureHeight;
  m_created = true;
  return true;
}

bool GLOffScreen::Begin() {
  // A second Begin would overwrite the saved framebuffer and viewport with the surface's own, and
  // End could not get back.
  if (m_active) return false;
  if (!m_created && !CreateSurface(m_texSize[0], m_texSize[1], m_depth, m_format)) return false;
  if (!m_texture) return false;
  m_prevFramebuffer = CurrentFramebuffer();
  glGetIntegerv(GL_VIEWPORT, m_prevViewport);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  Bind();
  glViewport(0, 0, m_width, m_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(m_frustum[0], m_frustum[1], m_frustum[2], m_frustum[3], m_frustum[4], m_frustum[5]);
  glMatrixMode(GL_MODELVIEW);
  m_camera.Apply();
  m_active = true;
  return true;
}

void GLOffScreen::End() {
  if (!m_active) return;
  m_active = false;
  // Must run while the surface's framebuffer is still bound, because the copy reads from the bound
  // framebuffer.
  if (m_atlas) CopyIntoCell();
  g_gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(m_prevFramebuffer));
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glViewport(m_prevViewport[0], m_prevViewport[1], m_prevViewport[2], m_prevViewport[3]);
}

void GLOffScreen::Bind() {
  if (m_framebuffer && g_gl.BindFramebufferEXT)
    g_gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_framebuffer);
}

// Refreshes the stored frustum, which Begin loads as it stands. It acts on whichever framebuffer
// is bound and leaves modelview as the matrix mode.
void GLOffScreen::UpdateProjection() {
  glViewport(0, 0, m_width, m_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  ComputeFrustum(m_fov, m_width, m_height, m_frustum);
  glFrustum(m_frustum[0], m_frustum[1], m_frustum[2], m_frustum[3], m_frustum[4], m_frustum[5]);
  glMatrixMode(GL_MODELVIEW);
}

void GLOffScreen::Release() {
  // Drawing ends first, while the texture, framebuffer and atlas that End uses are still there.
  if (m_active) End();
  if (m_atlas) {
    // The texture and framebuffer belong to the atlas here, so the deletes below must not be
    // reached.
    LeaveAtlas();
    return;
  }
  // Without a context the objects went with it; only the names are dropped.
  if (PlatformHasCurrentContext()) {
    if (m_framebuffer && g_gl.DeleteFramebuffersEXT) g_gl.DeleteFramebuffersEXT(1, &m_framebuffer);
    if (m_depthBuffer && g_gl.DeleteRenderbuffersEXT)
      g_gl.DeleteRenderbuffersEXT(1, &m_depthBuffer);
    if (m_texture) glDeleteTextures(1, &m_texture);
  }
  if (m_texture) GLForgetTexture(m_texture);
  m_texture = 0;
  m_framebuffer = 0;
  m_depthBuffer = 0;
  m_created = false;
}

// ---- a cell of the shared atlas -------------------------------------------------

bool GLOffScreen::PlaceInAtlas(int textureWidth, int textureHeight, bool depth, int format) {
  if (!m_shareable || depth || format != GL_RGBA) return false;
  std::shared_ptr<GLSurfaceAtlas> atlas = GLSurfaceAtlas::Current();
  if (!atlas || !atlas->Place(textureWidth, textureHeight, &m_slot)) return false;
  m_atlas = atlas;
  m_texture = atlas->GetTexture();
  m_framebuffer = atlas->GetScratchFramebuffer();
  m_texSize[0] = textureWidth;
  m_texSize[1] = textureHeight;
  // The slot includes the border, so the surface's texels start kBorder further in. CopyIntoCell
  // writes one texel outside them and needs a border of at least 1.
  m_origin[0] = m_slot.x + GLSurfaceAtlas::kBorder;
  m_origin[1] = m_slot.y + GLSurfaceAtlas::kBorder;
  const float side = float(GLSurfaceAtlas::kSide);
  m_u0 = float(m_origin[0]) / side;
  m_v0 = float(m_origin[1]) / side;
  // Measured from the atlas's edge, not the cell's: with a side of 1024, an origin of 100 and a
  // width of 300, U runs from 0.098 to 400/1024 = 0.391.
  m_usedU = float(m_origin[0] + m_width) / side;
  m_usedV = float(m_origin[1] + m_height) / side;
  m_created = true;
  return true;
}

// The cell goes back; the atlas's objects go with its last cell.
void GLOffScreen::LeaveAtlas() {
  // Remove comes before the reset, which destroys the atlas if this was the last reference.
  m_atlas->Remove(m_slot);
  m_atlas.reset();
  m_slot = GLShelfSlot();
  m_texture = 0;
  m_framebuffer = 0;
  m_origin[0] = m_origin[1] = 0;
  m_u0 = m_v0 = 0.0f;
  m_usedU = m_texSize[0] > 0 ? float(m_width) / float(m_texSize[0]) : 1.0f;
  m_usedV = m_texSize[1] > 0 ? float(m_height) / float(m_texSize[1]) : 1.0f;
  m_created = false;
  ++m_generation;
}

// The scratch texture holds what a texture of the surface's own would; the
// cell gets it, and its border what that texture's repeat wrap reads beyond
// each edge and corner, which a filtered sample at the edge of a turned or
// scaled quad takes in.
void GLOffScreen::CopyIntoCell() {
  // The full power-of-two size is copied, not just width × height, because repeat wrap joins the
  // texture's outer edges.
  const int w = m_texSize[0], h = m_texSize[1];
  const int x = m_origin[0], y = m_origin[1];
  GLBindTexture2D(m_texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, 0, 0, w, h);
  // With a 64 × 32 texture at (101, 201), column 63 lands at x = 100 and column 0 at x = 165; row
  // 31 lands at y = 200 and row 0 at y = 233. Each corner takes the diagonally opposite texel, so
  // (63, 31) goes to (100, 200).
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x - 1, y, w - 1, 0, 1, h);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x + w, y, 0, 0, 1, h);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y - 1, 0, h - 1, w, 1);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y + h, 0, 0, w, 1);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x - 1, y - 1, w - 1, h - 1, 1, 1);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x + w, y - 1, 0, h - 1, 1, 1);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x - 1, y + h, w - 1, 0, 1, 1);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x + w, y + h, 0, 0, 1, 1);
}
