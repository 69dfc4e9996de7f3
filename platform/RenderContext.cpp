/*
 * Ties an OpenGL context to a window owned by another thread, over a separate X connection. Create
 * opens the connection, finds the configuration by its id, makes the context and binds it; Destroy
 * undoes this in reverse and also serves as the cleanup for a failed Create. Calls that touch the
 * window first check whether it is gone, from the shared flag or from an earlier failed geometry
 * query. A per-thread serial follows each bind and release, so that code outside the class can
 * tell which context is current.
 */
#include "platform/RenderContext.h"

#include "platform/GLProcAddress.h"
#include "platform/PinLibraries.h"
#include "platform/XDisplay.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

Display* Dpy(void* display) { return static_cast<Display*>(display); }

GLXFBConfig ConfigById(Display* dpy, int id) {
  const int attributes[] = {GLX_FBCONFIG_ID, id, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), attributes, &count);
  GLXFBConfig config = count > 0 ? configs[0] : nullptr;
  // Frees only the array; the configuration handle taken from it stays valid while the connection
  // is open.
  if (configs) XFree(configs);
  return config;
}

// Incremented before use, so the first context gets 1 and 0 stays free to mean none.
std::atomic<unsigned> g_last_serial{0};
// Set by MakeCurrent; OpenGL's current context is per thread too.
thread_local unsigned t_current_serial = 0;

using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned);

}  // namespace

RenderContext::~RenderContext() { Destroy(); }

bool RenderContext::Create(const MainWindowSurface& surface) {
  Destroy();
  if (!surface.window) return false;
  Display* dpy = XDisplayOpen(surface.display.c_str());
  if (!dpy) return false;
  m_display = dpy;
  m_window = surface.window;
  m_destroyed = surface.destroyed;
  // Must be set before MakeCurrent below, which copies it into the thread's current serial.
  m_serial = ++g_last_serial;
  GLXFBConfig config = ConfigById(dpy, surface.fbConfigId);
  if (config) m_context = glXCreateNewContext(dpy, config, GLX_RGBA_TYPE, nullptr, True);
  if (!m_context || !MakeCurrent(true)) {
    Destroy();
    return false;
  }
  // The first context loads the driver; once its last context goes it would
  // be unloaded, and the leak check at exit then walks unmapped memory.
  static std::once_flag pinned;
  std::call_once(pinned, PlatformPinLoadedLibraries);
  return true;
}

void RenderContext::Destroy() {
  Display* dpy = Dpy(m_display);
  if (!dpy) return;
  if (m_context) {
    // A context still current would outlive glXDestroyContext until released, so it is unbound
    // first. Another context current on this thread is left bound, and its serial kept.
    if (glXGetCurrentContext() == static_cast<GLXContext>(m_context)) {
      glXMakeCurrent(dpy, None, nullptr);
      t_current_serial = 0;
    }
    glXDestroyContext(dpy, static_cast<GLXContext>(m_context));
  }
  m_context = nullptr;
  m_window = 0;
  m_destroyed.reset();
  // Cleared so that a later Create on a new window does not start out as gone. m_serial keeps its
  // value.
  m_gone = false;
  XCloseDisplay(dpy);
  m_display = nullptr;
}

bool RenderContext::MakeCurrent(bool on) {
  Display* dpy = Dpy(m_display);
  if (!dpy) return false;
  if (!on) {
    t_current_serial = 0;
    return glXMakeCurrent(dpy, None, nullptr);
  }
  // The order matters: the gone check comes before the GLX call, so no request names a window
  // known to be destroyed. On failure the thread's serial stays unchanged.
  if (!m_context || IsWindowGone() ||
      !glXMakeCurrent(dpy, m_window, static_cast<GLXContext>(m_context)))
    return false;
  t_current_serial = m_serial;
  return true;
}

void RenderContext::Swap() {
  if (m_display && m_window && !IsWindowGone()) glXSwapBuffers(Dpy(m_display), m_window);
}

bool RenderContext::SetSwapInterval(int interval) {
  Display* dpy = Dpy(m_display);
  if (!dpy || !m_context) return false;
  // The EXT function returns nothing, so true here means only that the request was made. It names
  // the window itself and takes negative intervals too.
  if (HasGLXExtension("GLX_EXT_swap_control")) {
    auto set = reinterpret_cast<SwapIntervalExt>(PlatformGLProcAddress("glXSwapIntervalEXT"));
    if (set) {
      set(dpy, m_window, interval);
      return true;
    }
  }
  // The MESA function takes an unsigned interval, so a negative one is refused rather than wrapped
  // to a huge count. It acts on the current context, so this one must be current; 0 is its success
  // code.
  if (HasGLXExtension("GLX_MESA_swap_control") && interval >= 0) {
    auto set = reinterpret_cast<SwapIntervalMesa>(PlatformGLProcAddress("glXSwapIntervalMESA"));
    if (set) return set(unsigned(interval)) == 0;
  }
  return false;
}

bool RenderContext::HasGLXExtension(const char* name) const {
  Display* dpy = Dpy(m_display);
  if (!dpy) return false;
  return PlatformListHasName(glXQueryExtensionsString(dpy, DefaultScreen(dpy)), name);
}

bool RenderContext::GetClientSize(int* width, int* height) {
  Display* dpy = Dpy(m_display);
  if (!dpy || !m_window || IsWindowGone()) return false;
  Window root;
  int x, y;
  unsigned w = 0, h = 0, border, depth;
  if (!XGetGeometry(dpy, m_window, &root, &x, &y, &w, &h, &border, &depth)) {
    // Only a window that no longer exists has no geometry: another client
    // destroyed it, maybe before the main thread has read so. The next
    // frames neither swap into it nor ask about it.
    m_gone = true;
    return false;
  }
  *width = int(w);
  *height = int(h);
  return true;
}

bool PlatformListHasName(const char* list, const char* name) {
  if (!list || !name || !*name) return false;
  const size_t length = std::strlen(name);
  // A hit inside a longer name is skipped. Seeking "GLX_EXT_swap_control" (20 characters) in
  // "GLX_EXT_swap_control_tear GLX_EXT_swap_control", the first hit is followed by '_', so the
  // search resumes at 20 and finds the whole word at 26.
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[length] == ' ' || p[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

bool PlatformHasCurrentContext() { return glXGetCurrentContext() != nullptr; }

unsigned PlatformCurrentContextSerial() {
  // GLX is asked as well, so a serial left over after the context was released elsewhere is not
  // reported.
  return glXGetCurrentContext() ? t_current_serial : 0;
}

// Works from whatever context is current on the thread, without a RenderContext; the result is
// never null.
const char* PlatformCurrentGLXExtensions() {
  Display* dpy = glXGetCurrentDisplay();
  if (!dpy) return "";
  const char* list = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
  return list ? list : "";
}
