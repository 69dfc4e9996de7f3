// GLSurfaceAtlas: one texture that small window surfaces share. A frame of many buffered windows then samples one
// texture instead of one each: with Mesa's software renderer every change
// of texture between two draws stores the whole fragment state anew, which
// made idle buffered windows several times dearer than direct ones.
//
// Each surface gets a cell of its power-of-two texture size with a border of
// one texel around it; the border holds what the texture's repeat wrap would
// have shown beyond the edges, so a filtered sample at a surface's edge reads
// the same texels as it would from a texture of its own. Surfaces are drawn
// into a scratch texture at its origin and copied into their cells: drawn at
// the cell's place, interpolated colours could round differently.
//
// Render thread only (the thread with the current context); no lock. An
// atlas belongs to the context it was made in: Current gives a new one once
// another context is current, and an old one deletes its objects only while
// its own context is current (otherwise they went with the context).
#pragma once

#include <GL/gl.h>

#include <memory>

#include "framework/gl/GLShelfPacker.h"

class GLSurfaceAtlas {
public:
    static constexpr int kSide = 1024;
    // Largest texture side of a surface that is placed here.
    static constexpr int kMaxSurfaceSide = 128;
    static constexpr int kBorder = 1;

    // The atlas of the current context, made on its first use; null without
    // a context, with atlases turned off, or when the context cannot make one.
    static std::shared_ptr<GLSurfaceAtlas> Current();
    // On by default; off, every surface gets a texture of its own (what is
    // drawn is the same either way).
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    ~GLSurfaceAtlas();
    GLSurfaceAtlas(const GLSurfaceAtlas&) = delete;
    GLSurfaceAtlas& operator=(const GLSurfaceAtlas&) = delete;

    // A cell for a surface texture of that size (border included in the
    // slot; the surface starts kBorder texels inside it); false when full.
    bool Place(int textureWidth, int textureHeight, GLShelfSlot* slot);
    void Remove(const GLShelfSlot& slot);

    GLuint GetTexture() const { return m_texture; }
    // The framebuffer of the scratch texture, as large as the largest cell.
    GLuint GetScratchFramebuffer() const { return m_scratchFramebuffer; }

private:
    explicit GLSurfaceAtlas(unsigned context) : m_context(context), m_cells(kSide) {}
    bool Make();
    static bool MakeTarget(int side, GLuint* texture, GLuint* framebuffer);
    void DeleteObjects();

    unsigned m_context;
    GLuint m_texture = 0;
    GLuint m_scratch = 0;
    GLuint m_scratchFramebuffer = 0;
    GLShelfPacker m_cells;
};
