// The render thread: calls the start callback, draws frames at a fixed rate
// until stopped (clear, frame callback, window pass, swap), then carries out
// the last requests, destroys every window and calls the end callback. All
// OpenGL work of the program happens on this thread.
//
// Threads: the owner (the main thread) calls the setters, Start, Pause and
// Stop; the loop runs on the thread it starts. The frame callbacks cannot be
// changed while the thread runs; the active flag is atomic. No frame touches
// OpenGL until the environment (g_primary_env) is ready with a context current
// on the render thread, so a context that was never made current here is
// never called; the end still runs.
#pragma once

#include "base/VThread.h"

#include <atomic>

typedef void (*GLFrameCallback)(void* user, int elapsedMs);
typedef void (*GLFrameCallbackUs)(void* user, int seconds, int microseconds);
typedef void (*GLLoopCallback)(void* user);

class GLRenderLoop : public VThread {
 public:
  GLRenderLoop();
  ~GLRenderLoop();  // stops the thread

  // Ignored when fps <= 0. Each loop derives its period when it begins.
  void SetFps(float fps);
  float GetFps() const { return m_fps.load(); }
  // Milliseconds with the millisecond callback, microseconds with the other.
  int GetPeriod() const { return m_period.load(); }

  // Ignored while the thread runs; each clears the other frame callback.
  void SetFrameCallback(GLFrameCallback callback, void* user);
  void SetFrameCallbackUs(GLFrameCallbackUs callback, void* user);
  void SetStartCallback(GLLoopCallback callback, void* user);
  void SetEndCallback(GLLoopCallback callback, void* user);

  // Sets the active flag; false without an environment or a frame callback;
  // true when the thread already runs (a resume).
  bool Start();
  // Frames are skipped (the timing goes on) until Start.
  void Pause() { m_active.store(false); }
  bool IsPaused() const { return !m_active.load(); }
  // Ends the current wait at once, then the last pass, DestroyAll and the end
  // callback run before it returns.
  void Stop();

  // The frame period in milliseconds and microseconds at a rate (truncated).
  static int PeriodMs(float fps) { return int(1000.0f / fps); }
  static int PeriodUs(float fps) { return int(1000000.0f / fps); }
  // What is left of the period after a frame took elapsed ms.
  static int WaitMs(int period, int elapsed) { return elapsed < period ? period - elapsed : 0; }
  // The start time (sec, usec) plus one period, carried once into the seconds.
  static void Deadline(unsigned sec, int usec, int periodUs, unsigned* deadlineSec,
                       int* deadlineUsec);

 private:
  static void ThreadMain(VThread* thread, void* user);
  void Run();
  void RunMs();
  void RunUs();
  // Clear, frame callback, window pass and swap, when active and ready and
  // while the window is there.
  template <typename Callback>
  void Frame(Callback callFrame);

  std::atomic<bool> m_active{false};
  GLFrameCallbackUs m_frameUs = nullptr;
  GLFrameCallback m_frameMs = nullptr;
  GLLoopCallback m_start = nullptr;
  GLLoopCallback m_end = nullptr;
  std::atomic<float> m_fps{60.0f};
  std::atomic<int> m_period{0};
  void* m_frameUser = nullptr;
  void* m_startUser = nullptr;
  void* m_endUser = nullptr;
};

// The loop of the program, kept by the application so that shutdown can stop it.
extern GLRenderLoop* g_render_loop;
