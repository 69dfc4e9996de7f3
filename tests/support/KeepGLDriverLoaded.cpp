// Sanitizer builds link this into every test that makes OpenGL contexts: it
// keeps Mesa's software driver loaded for the whole process. Mesa unloads the
// driver when the process's last display closes, and what the driver set up
// once per process (held by its own globals) then looks leaked, from a module
// that no longer exists: LeakSanitizer cannot name it, so no suppression of
// Mesa's allocations matches. Loaded here and never unloaded, those
// allocations stay reachable. The load is local: the driver's symbols stay out
// of the process's global scope (Mesa's loader opens the driver itself and
// looks up what it needs).
#include <dlfcn.h>

namespace {

struct KeepGLDriverLoaded {
  KeepGLDriverLoaded() { dlopen(ZV_MESA_SOFTWARE_DRIVER, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE); }
};

const KeepGLDriverLoaded keep;

}  // namespace
