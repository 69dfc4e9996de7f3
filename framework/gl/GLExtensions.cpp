/*
 * Fills the global table g_gl with entry points looked up by name, after checking that the current
 * context offers the item they belong to. GLLoadExtensions splits its list into words, asks
 * GLIsOffered about each, and runs a loader for the two items that bring entry points. The checks
 * read the context's strings through glGetString, so a context must be current before either is
 * called.
 */
#include "framework/gl/GLExtensions.h"

#include "platform/GLProcAddress.h"
#include "platform/RenderContext.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

GLEntryPoints g_gl;

namespace {

template <typename T>
bool Load(T* slot, const char* name) {
  *slot = reinterpret_cast<T>(PlatformGLProcAddress(name));
  return *slot != nullptr;
}

bool LoadVersion14() {
  bool ok = Load(&g_gl.BlendFuncSeparate, "glBlendFuncSeparate");
  // Load stands left of && so that the second lookup runs even when the first one failed.
  return Load(&g_gl.WindowPos2i, "glWindowPos2i") && ok;
}

bool LoadFramebufferObject() {
  bool ok = true;
  ok &= Load(&g_gl.GenFramebuffersEXT, "glGenFramebuffersEXT");
  ok &= Load(&g_gl.DeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
  ok &= Load(&g_gl.BindFramebufferEXT, "glBindFramebufferEXT");
  ok &= Load(&g_gl.FramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
  ok &= Load(&g_gl.CheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
  ok &= Load(&g_gl.GenRenderbuffersEXT, "glGenRenderbuffersEXT");
  ok &= Load(&g_gl.DeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
  ok &= Load(&g_gl.BindRenderbufferEXT, "glBindRenderbufferEXT");
  ok &= Load(&g_gl.RenderbufferStorageEXT, "glRenderbufferStorageEXT");
  ok &= Load(&g_gl.FramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
  return ok;
}

// "GL_VERSION_1_4" against the context's "major.minor ..." version string.
bool VersionOffered(const char* name) {
  int wantMajor = 0, wantMinor = 0;
  if (std::sscanf(name, "GL_VERSION_%d_%d", &wantMajor, &wantMinor) != 2) return false;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  // The major number decides first: a 2.1 context offers 1.4 because 2 > 1, though its minor is
  // lower.
  return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}

}  // namespace

bool GLIsOffered(const char* name) {
  if (std::strncmp(name, "GL_VERSION_", 11) == 0) return VersionOffered(name);
  if (std::strncmp(name, "GLX_", 4) == 0)
    return PlatformListHasName(PlatformCurrentGLXExtensions(), name);
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return PlatformListHasName(extensions, name);
}

// An empty list gives true. An item that is not offered leaves its entry points as they were, so
// after a change of context GLResetExtensions has to run first to clear the old ones.
bool GLLoadExtensions(const char* list) {
  if (!list) return false;
  std::istringstream names(list);
  std::string name;
  bool all = true;
  while (names >> name) {
    if (!GLIsOffered(name.c_str())) {
      all = false;
      continue;
    }
    if (name == "GL_VERSION_1_4")
      all = LoadVersion14() && all;
    else if (name == "GL_EXT_framebuffer_object")
      all = LoadFramebufferObject() && all;
  }
  return all;
}

void GLResetExtensions() { g_gl = GLEntryPoints(); }
