// The OpenGL entry points beyond 1.1 that the framework uses, loaded from the
// current context.
//
// Render thread. GLLoadExtensions fills the entry points of every item it is
// given and that the context offers; an entry point stays null otherwise, and
// every caller tests it before use. An item counts as offered only when the GL
// version (items "GL_VERSION_x_y") or the extension string names it, because
// the address lookup gives a stub for any name.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

struct GLEntryPoints {
  // GL_VERSION_1_4
  PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate = nullptr;
  PFNGLWINDOWPOS2IPROC WindowPos2i = nullptr;
  // GL_EXT_framebuffer_object
  PFNGLGENFRAMEBUFFERSEXTPROC GenFramebuffersEXT = nullptr;
  PFNGLDELETEFRAMEBUFFERSEXTPROC DeleteFramebuffersEXT = nullptr;
  PFNGLBINDFRAMEBUFFEREXTPROC BindFramebufferEXT = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DEXTPROC FramebufferTexture2DEXT = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC CheckFramebufferStatusEXT = nullptr;
  PFNGLGENRENDERBUFFERSEXTPROC GenRenderbuffersEXT = nullptr;
  PFNGLDELETERENDERBUFFERSEXTPROC DeleteRenderbuffersEXT = nullptr;
  PFNGLBINDRENDERBUFFEREXTPROC BindRenderbufferEXT = nullptr;
  PFNGLRENDERBUFFERSTORAGEEXTPROC RenderbufferStorageEXT = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC FramebufferRenderbufferEXT = nullptr;
};

// Filled by GLLoadExtensions; reset by GLResetExtensions (a new context).
extern GLEntryPoints g_gl;

// list: space-separated names of OpenGL versions ("GL_VERSION_1_4"), GL
// extensions ("GL_EXT_framebuffer_object") and GLX extensions
// ("GLX_EXT_swap_control", which have no entry points here). Loads what each
// offered item brings; true when every item is offered and all its entry
// points were found.
bool GLLoadExtensions(const char* list);
void GLResetExtensions();
// Whether the current context offers one item of such a list.
bool GLIsOffered(const char* name);
