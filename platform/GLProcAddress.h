// Looks up OpenGL entry points beyond 1.1 in the current context's library.
//
// Any thread. The address it gives for an unknown name is not null (GLX hands
// out stubs), so a caller treats an entry point as loaded only when the GL
// version or extension string of the current context names it.
#pragma once

using PlatformGLProc = void (*)();

// The entry point of that name, or null.
PlatformGLProc PlatformGLProcAddress(const char* name);
