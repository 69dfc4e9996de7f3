/*
 * Resolves OpenGL entry points through GLX; an empty name yields null.
 */
#include "platform/GLProcAddress.h"

#include <GL/glx.h>

PlatformGLProc PlatformGLProcAddress(const char* name) {
  if (!name || !*name) return nullptr;
  return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}
