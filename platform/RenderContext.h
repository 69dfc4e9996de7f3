// The OpenGL context on the main window, made on the render thread with its
// own X connection.
//
// One thread at a time: the thread that calls Create (the render thread) owns
// the context and makes every other call. The window itself belongs to the
// main thread (MainWindow); only its surface description crosses threads.
#pragma once

#include "platform/MainWindow.h"

class RenderContext {
 public:
  RenderContext() = default;
  ~RenderContext();  // Destroy()
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // Opens a connection to the surface's display, creates a context with the
  // window's configuration and makes it current on the calling thread. False
  // (and nothing left behind) when any step fails.
  bool Create(const MainWindowSurface& surface);
  // Makes no context current, destroys the context, closes the connection.
  void Destroy();
  bool IsCreated() const { return m_context != nullptr; }
  // Tells this context apart from every other made in the process, also
  // one made later at the same address; 0 before Create.
  unsigned GetSerial() const { return m_serial; }

  // glXMakeCurrent with the window and context (on) or with none (off). Once
  // the surface is marked destroyed, or the server has answered that the
  // window is gone, the window is left alone: on fails, Swap does nothing
  // and GetClientSize fails.
  bool MakeCurrent(bool on);
  void Swap();
  // Through GLX_EXT_swap_control, else GLX_MESA_swap_control, whichever the
  // GLX extension string names; false when neither is offered.
  bool SetSwapInterval(int interval);
  // Whether the GLX extension string of the connection names that extension.
  bool HasGLXExtension(const char* name) const;
  // The window's current client size, asked of the server.
  bool GetClientSize(int* width, int* height);
  // The surface is marked destroyed, or the server has answered that the
  // window is gone.
  bool IsWindowGone() const { return m_gone || (m_destroyed && m_destroyed->load()); }

 private:
  void* m_display = nullptr;  // Display*
  void* m_context = nullptr;  // GLXContext
  unsigned long m_window = 0;
  std::shared_ptr<const std::atomic<bool>> m_destroyed;  // the surface's
  bool m_gone = false;  // the server had no geometry for the window
  unsigned m_serial = 0;
};

// Whether a name appears as a whole word in a space-separated list.
bool PlatformListHasName(const char* list, const char* name);
// Whether any OpenGL context is current on the calling thread.
bool PlatformHasCurrentContext();
// The serial of the RenderContext current on the calling thread (0: none), so
// that objects shared within one context can tell when it is another.
unsigned PlatformCurrentContextSerial();
// The GLX extension string of the current context's connection ("" without one).
const char* PlatformCurrentGLXExtensions();
