// The OpenGL state cache: the only way the framework switches the depth test,
// GL_NORMALIZE, the scissor test, GL_TEXTURE_2D, the bound 2D texture, the
// texture environment mode and scaling, so that redundant calls are skipped.
//
// Render thread only (the thread that holds the context); no lock.
//
// OpenGL state belongs to a context, the cache to the program: whoever makes a
// context current (or creates one anew) calls GLForgetState, and whoever deletes
// a texture calls GLForgetTexture, so the cache never skips a call on a belief
// that no longer holds. A forgotten entry is unknown: its next call is issued.
//
// GLScale multiplies the current matrix, so its cache holds only under one rule:
// a caller that scales inside glPushMatrix/glPopMatrix calls GLScale(1, 1, 1)
// before the glPopMatrix.
#pragma once

#include <GL/gl.h>

// glEnable(cap); skipped for GL_DEPTH_TEST, GL_NORMALIZE and GL_SCISSOR_TEST when
// known to be on. Any other capability is passed through uncached.
void GLEnableCap(GLenum cap);
// glDisable(cap); skipped for the three cached capabilities when known to be off.
void GLDisableCap(GLenum cap);

void GLEnableTexture2D();
void GLDisableTexture2D();
// glBindTexture(GL_TEXTURE_2D, name); skipped when name is known to be bound.
void GLBindTexture2D(GLuint name);
// glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode); skipped when unchanged.
void GLSetTexEnvMode(float mode);
// glScalef(x, y, z); skipped when the triple equals the last one issued.
void GLScale(float x, float y, float z);

// Marks every cached entry unknown: the current context changed or is new.
void GLForgetState();
// A texture was deleted: when it is the one believed bound, forget the binding
// (OpenGL falls back to 0, and a name made anew later must be bound again).
void GLForgetTexture(GLuint name);
