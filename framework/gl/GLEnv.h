// The OpenGL environment of the main window: its context, the per-frame clear
// and swap, the projection of the whole screen, and the main thread's message
// loop. The program keeps one (g_primary_env, reached through GLGetEnv).
//
// Threads: Create, MakeCurrent, UpdateProjection, Clear, SwapBuffers,
// SetDepthTest and RequireExtensions run on the render thread, which holds the
// context. WaitReady and MessageLoop run on the main thread, which owns the
// main window. The readiness state is atomic (set by the render thread, waited
// for by the main thread under m_readyLock); GetSize may be read anywhere.
#pragma once

#include "framework/gl/GLDC.h"
#include "framework/gl/GLInput.h"
#include "platform/MainWindow.h"
#include "platform/RenderContext.h"

#include <GL/gl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

class GLEnv : public GLDC {
 public:
  // Ready: the context is current on the render thread. Failed: the last
  // Create could not make one, so no OpenGL call may be made.
  enum class State { kNotReady, kReady, kFailed };
  GLEnv();
  // Calls Create with the window when it is not null.
  explicit GLEnv(MainWindow* window);
  ~GLEnv() override;

  // Render thread. With a window: (re)creates the context on it, makes it
  // current, loads the extensions, applies the swap interval, attaches the
  // input to the window, measures the screen and sets the initial state; true
  // when ready. With null: destroys the context (not ready any more) and
  // detaches the input.
  bool Create(MainWindow* window);

  // Main thread: waits up to 60 s for Create; true when the context is
  // current or was made since the last WaitReady returned (the render thread
  // may have destroyed it again before this look), false at once when Create
  // failed, false after the time-out.
  bool WaitReady();
  bool WaitReady(int timeoutMs);
  State GetState() const { return m_state.load(); }
  bool IsReady() const { return GetState() == State::kReady; }

  // Main thread: runs the main window's events through the input until the
  // desktop's close request (0) or a quit request (its code); returns that
  // code. The window is the one last given to Create (or to the constructor).
  int MessageLoop();
  GLInput& GetInput() { return m_input; }

  // Makes the context current on the calling thread (on) or none (off); the
  // state cache is reset either way.
  bool MakeCurrent(bool on);
  RenderContext* GetContext() { return &m_context; }
  MainWindow* GetWindow() const { return m_window.load(); }

  bool IsDepthTest() const { return m_depthTest; }
  void SetDepthTest(bool on);
  void SetClearMask(GLbitfield mask) { m_clearMask = mask; }
  GLbitfield GetClearMask() const { return m_clearMask; }
  // Clears the whole window, after measuring it: a window manager may resize
  // the window, while the screen the windows are laid out on keeps its size
  // (GetSize) and its place at the window's top-left, where the input's
  // points are measured from. The screen viewport is set for that place.
  // False, and nothing drawn, once the window is gone (RenderContext::
  // IsWindowGone): nothing may draw into it after that.
  bool Clear();
  // Render thread: how far the screen's bottom edge lies above the window's
  // (GL's origin); 0 until the window is resized, negative when it shrank.
  int GetScreenOriginY() const { return m_screenOriginY; }
  // glViewport of the whole screen, at its place in the window.
  void ApplyScreenViewport() const;
  void SetClearColor(float r, float g, float b, float a);
  // Used by the next Create; -1 leaves the driver's setting.
  void SetSwapInterval(int interval) { m_swapInterval = interval; }
  int GetSwapInterval() const { return m_swapInterval; }
  void SwapBuffers();
  // Multisampling is part of the main window's configuration, chosen when the
  // main thread creates the window (MainWindowConfig::samples): the count is
  // only stored here for that. n <= 0 is ignored.
  void SetSamples(int n);
  int GetSamples() const { return m_samples; }

  // False when the list names GL_VERSION_1_1, 1_2 or 1_3; otherwise the
  // extension loader's verdict on the list.
  bool RequireExtensions(const char* list);

  // Viewport and projection from the window's current client size.
  void UpdateProjection() override;

 private:
  void Destroy();
  void SetState(State state);

  GLInput m_input;
  // Kept after the context is destroyed: the main thread's loop reads it.
  std::atomic<MainWindow*> m_window{nullptr};
  RenderContext m_context;
  int m_samples = 0;
  GLbitfield m_clearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  bool m_depthTest = true;
  int m_swapInterval = -1;
  int m_screenOriginY = 0;

  std::atomic<State> m_state{State::kNotReady};
  // A context was made since WaitReady last returned: a made context that is
  // already destroyed again leaves no trace in the state. Under m_readyLock.
  bool m_madeUnseen = false;
  std::mutex m_readyLock;
  std::condition_variable m_readyChanged;
};

// The first GLEnv constructed, until it is destroyed.
extern GLEnv* g_primary_env;
GLEnv* GLGetEnv();
