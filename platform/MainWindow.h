// The client's one top-level window on the X display, with the framebuffer
// configuration its OpenGL context will use, and the main thread's events.
//
// Main thread only: Create, Destroy, NextEvent and the other calls use the
// main thread's own X connection. A render thread reaches the window only
// through Surface(), which names what it needs to open its own connection and
// put a context on the window (RenderContext). PlatformRequestQuit may be
// called from any thread (and from a signal handler).
#pragma once

#include "platform/PlatformEvent.h"
#include "platform/QuitRequest.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KeyTranslator;
union _XEvent;

// A picture for the desktop to show for the window: rows from the top, each
// pixel 0xAARRGGBB.
struct PlatformIcon {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

struct MainWindowConfig {
  std::string title;        // UTF-8, shown by the desktop
  std::string windowClass;  // WM_CLASS (class and instance name)
  int width = 320;          // client size in pixels, fixed (the user cannot resize)
  int height = 480;
  bool fullScreen = false;  // screen-sized at (0, 0), full screen where a desktop runs
  int samples = 0;          // multisample count; 0 or a count not offered: plain
  // 8 alpha bits in the framebuffer, only where the visual stays a 24-bit one
  // (a 32-bit ARGB visual would show the desktop through under a compositor).
  bool alpha = false;
  // Asks the window manager to keep the window at (0, 0) (the "max" size).
  bool atOrigin = false;
  // The window's pictures in the sizes the desktop may pick from; one with a
  // wrong pixel count is left out.
  std::vector<PlatformIcon> icons;
};

// The frame a window manager draws around a normal window, in pixels.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// What a render thread needs to put an OpenGL context on the main window.
struct MainWindowSurface {
  std::string display;  // the display name the main thread connected to
  unsigned long window = 0;
  int fbConfigId = 0;  // GLX_FBCONFIG_ID of the chosen configuration
  // Set by the main thread once the server reports the window destroyed
  // (another client may destroy it): from then on a context asks nothing of
  // the window, since every request about it would fail with an X error.
  std::shared_ptr<const std::atomic<bool>> destroyed;
};

class MainWindow {
 public:
  MainWindow();
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Connects to the display (XInitThreads first), chooses the configuration,
  // creates and maps the window. False (and nothing left behind) on failure,
  // also for a side of 0 or less or above 32767 pixels.
  bool Create(const MainWindowConfig& config);
  // Destroys the window (unless another client did already) and closes the
  // connection. Call only after the render thread has let go of its context
  // on the window.
  void Destroy();
  bool IsCreated() const { return m_window != 0; }

  MainWindowSurface Surface() const { return m_surface; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Samples() const { return m_samples; }  // what the configuration gives
  bool IsFullScreen() const { return m_fullScreen; }
  void SetCursorVisible(bool visible);

  // Blocks until the next event of the window, the desktop's close request or
  // a quit request. A close request gives kClose and leaves the window alive
  // (the render thread may still draw into it); the window destroyed by
  // another client gives kClose too and marks the surface destroyed. A quit
  // request gives kQuit with its code. Without a window it returns kQuit at
  // once. With a time-out (milliseconds, >= 0) it gives kNone when nothing
  // came in that time.
  PlatformEvent NextEvent(int timeoutMs = -1);
  // An event or a quit request is waiting (does not block).
  bool HasEvent();

  // The X connection and window, for the input layer's own translation and
  // for tests; opaque here so that no X header leaks out.
  void* NativeDisplay() const { return m_display; }
  unsigned long NativeWindow() const { return m_window; }

 private:
  bool ChooseConfig(const MainWindowConfig& config);
  void SetProperties(const MainWindowConfig& config);
  void SetIcons(const std::vector<PlatformIcon>& icons);
  void Close();
  bool Translate(const _XEvent& ev, PlatformEvent* out);
  bool WindowGone() const { return m_destroyed && m_destroyed->load(); }

  void* m_display = nullptr;  // Display*
  unsigned long m_window = 0;
  unsigned long m_colormap = 0;
  unsigned long m_deleteAtom = 0;
  unsigned long m_invisibleCursor = 0;
  void* m_visual = nullptr;  // XVisualInfo*
  MainWindowSurface m_surface;
  std::shared_ptr<std::atomic<bool>> m_destroyed;  // shared with m_surface
  int m_width = 0;
  int m_height = 0;
  int m_samples = 0;
  bool m_fullScreen = false;
  std::unique_ptr<KeyTranslator> m_keys;
};

// The screen's size: XRandR's current mode of the primary output (else the
// first active one), else the display's size. Zero when no display opens.
ScreenSize PlatformScreenSize();
// The frame the running window manager puts around a normal window. Without a
// window manager (no _NET_SUPPORTING_WM_CHECK on the root) zero at once;
// otherwise asked for with _NET_REQUEST_FRAME_EXTENTS and waited for at most
// 200 ms (zero when no answer came). Main thread, before the window exists.
FrameExtents PlatformFrameExtents();
