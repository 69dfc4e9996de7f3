/*
 * Shares one atlas among the surfaces of an OpenGL context and hands out cells in it. Current
 * finds or makes the atlas and keeps only a weak reference, so the atlas lives as long as its
 * users hold it. Make creates the atlas texture, then the scratch texture with its framebuffer,
 * and deletes both if either fails. Place and Remove only keep the books in the packer and issue
 * no OpenGL call.
 */
#include "framework/gl/GLSurfaceAtlas.h"

#include "framework/gl/GLExtensions.h"
#include "framework/gl/GLState.h"
#include "platform/RenderContext.h"

namespace {

bool g_enabled = true;
std::weak_ptr<GLSurfaceAtlas> g_current;
unsigned g_failed_context = 0;  // the context that could not make one

}  // namespace

void GLSurfaceAtlas::SetEnabled(bool enabled) { g_enabled = enabled; }

bool GLSurfaceAtlas::IsEnabled() { return g_enabled; }

std::shared_ptr<GLSurfaceAtlas> GLSurfaceAtlas::Current() {
    const unsigned context = PlatformCurrentContextSerial();
    // Serial 0 means no context, so 0 also serves as "none failed yet" in g_failed_context. A
    // context that failed once is not tried again while it is the one remembered.
    if (!g_enabled || context == 0 || context == g_failed_context) return nullptr;
    std::shared_ptr<GLSurfaceAtlas> atlas = g_current.lock();
    if (atlas && atlas->m_context == context) return atlas;
    // This drops only the local reference to another context's atlas; surfaces that hold the old
    // one keep it alive.
    atlas.reset(new GLSurfaceAtlas(context));
    if (!atlas->Make()) {
        g_failed_context = context;
        return nullptr;
    }
    g_current = atlas;
    return atlas;
}

GLSurfaceAtlas::~GLSurfaceAtlas() { DeleteObjects(); }

bool GLSurfaceAtlas::Place(int textureWidth, int textureHeight, GLShelfSlot* slot) {
    if (textureWidth > kMaxSurfaceSide || textureHeight > kMaxSurfaceSide) return false;
    // A 128 by 64 texture takes a 130 by 66 cell.
    return m_cells.Place(textureWidth + 2 * kBorder, textureHeight + 2 * kBorder, slot);
}

void GLSurfaceAtlas::Remove(const GLShelfSlot& slot) { m_cells.Remove(slot); }

bool GLSurfaceAtlas::Make() {
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    if (max < kSide || !g_gl.GenFramebuffersEXT || !g_gl.BindFramebufferEXT ||
        !g_gl.FramebufferTexture2DEXT || !g_gl.CheckFramebufferStatusEXT ||
        !g_gl.DeleteFramebuffersEXT) {
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    if (MakeTarget(kSide, &m_texture, nullptr) &&
        MakeTarget(kMaxSurfaceSide, &m_scratch, &m_scratchFramebuffer)) {
        return true;
    }
    DeleteObjects();
    return false;
}

// The same texture set-up as a surface of its own, at the given side; with a
// framebuffer object on it when asked.
bool GLSurfaceAtlas::MakeTarget(int side, GLuint* texture, GLuint* framebuffer) {
    glGenTextures(1, texture);
    GLBindTexture2D(*texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (!framebuffer) return glGetError() == GL_NO_ERROR;
    // The framebuffer bound on entry is bound again below before the status is judged, so the
    // caller's drawing target is the same on success and failure.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    g_gl.GenFramebuffersEXT(1, framebuffer);
    g_gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, *framebuffer);
    g_gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                 *texture, 0);
    const GLenum status = g_gl.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    g_gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(previous));
    return status == GL_FRAMEBUFFER_COMPLETE_EXT && glGetError() == GL_NO_ERROR;
}

void GLSurfaceAtlas::DeleteObjects() {
    if (PlatformCurrentContextSerial() == m_context) {
        if (m_scratchFramebuffer) g_gl.DeleteFramebuffersEXT(1, &m_scratchFramebuffer);
        if (m_texture) glDeleteTextures(1, &m_texture);
        if (m_scratch) glDeleteTextures(1, &m_scratch);
    }
    for (GLuint* name : {&m_texture, &m_scratch}) {
        // Done even when the names were not deleted here, so that a later texture given the same
        // number is bound afresh.
        if (*name) GLForgetTexture(*name);
        *name = 0;
    }
    m_scratchFramebuffer = 0;
}
