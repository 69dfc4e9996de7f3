#include "framework/gl/GLRenderLoop.h"

#include "base/VClock.h"
#include "framework/gl/GLEnv.h"
#include "framework/gl/GLWindowManager.h"
#include "platform/RenderContext.h"

GLRenderLoop* g_render_loop = nullptr;

namespace {

// Ready is not enough: a context made (or left) current on another thread
// leaves this one without any, and no OpenGL call may be made then.
GLEnv* ReadyEnv() {
  GLEnv* env = GLGetEnv();
  return env && env->IsReady() && PlatformHasCurrentContext() ? env : nullptr;
}

// Ready, and its window still there to draw into (see GLEnv::Clear).
GLEnv* DrawableEnv() {
  GLEnv* env = ReadyEnv();
  return env && !env->GetContext()->IsWindowGone() ? env : nullptr;
}

}  // namespace

GLRenderLoop::GLRenderLoop() { SetEntry(&GLRenderLoop::ThreadMain, this); }

GLRenderLoop::~GLRenderLoop() { Stop(); }

void GLRenderLoop::SetFps(float fps) {
  if (fps <= 0) return;
  m_fps.store(fps);
  if (m_frameMs)
    m_period.store(PeriodMs(fps));
  else if (m_frameUs)
    m_period.store(PeriodUs(fps));
}

void GLRenderLoop::SetFrameCallback(GLFrameCallback callback, void* user) {
  if (IsRunning()) return;
  m_frameMs = callback;
  m_frameUs = nullptr;
  m_frameUser = user;
}

void GLRenderLoop::SetFrameCallbackUs(GLFrameCallbackUs callback, void* user) {
  if (IsRunning()) return;
  m_frameUs = callback;
  m_frameMs = nullptr;
  m_frameUser = user;
}

void GLRenderLoop::SetStartCallback(GLLoopCallback callback, void* user) {
  m_start = callback;
  m_startUser = user;
}

void GLRenderLoop::SetEndCallback(GLLoopCallback callback, void* user) {
  m_end = callback;
  m_endUser = user;
}

bool GLRenderLoop::Start() {
  m_active.store(true);
  if (!GLGetEnv() || (!m_frameMs && !m_frameUs)) return false;
  if (IsRunning()) return true;
  return VThread::Start(0);
}

void GLRenderLoop::Stop() {
  if (IsRunning()) VThread::Stop();
}

void GLRenderLoop::Deadline(unsigned sec, int usec, int periodUs, unsigned* deadlineSec,
                            int* deadlineUsec) {
  *deadlineSec = sec;
  *deadlineUsec = usec + periodUs;
  if (*deadlineUsec > 999999) {
    *deadlineSec += 1;
    *deadlineUsec -= 1000000;
  }
}

void GLRenderLoop::ThreadMain(VThread*, void* user) { static_cast<GLRenderLoop*>(user)->Run(); }

void GLRenderLoop::Run() {
  if (m_start) m_start(m_startUser);
  if (m_frameUs)
    RunUs();
  else if (m_frameMs)
    RunMs();
  // The requests of the last frame, then every window goes; without a context
  // no window was ever made on OpenGL, and the pass would call it, and a
  // window that is gone takes no pass's drawing.
  if (DrawableEnv()) g_window_manager.ProcessFrame();
  g_window_manager.DestroyAll();
  if (m_end) m_end(m_endUser);
}

template <typename Callback>
void GLRenderLoop::Frame(Callback callFrame) {
  if (!m_active.load()) return;
  GLEnv* env = ReadyEnv();
  if (!env || !env->Clear()) return;  // no frame once the window is gone
  callFrame();
  g_window_manager.ProcessFrame();
  env->SwapBuffers();
}

void GLRenderLoop::RunMs() {
  const int period = PeriodMs(m_fps.load());
  m_period.store(period);
  const uint32_t start = VClock::NowMs();
  for (;;) {
    const uint32_t t = VClock::NowMs();
    Frame([&] { m_frameMs(m_frameUser, VClock::DiffMs(t, start)); });
    const int elapsed = VClock::DiffMs(VClock::NowMs(), t);
    if (!SleepUnlessStopped(unsigned(WaitMs(period, elapsed)))) return;
  }
}

void GLRenderLoop::RunUs() {
  const int period = PeriodUs(m_fps.load());
  m_period.store(period);
  for (;;) {
    unsigned sec = 0, deadlineSec = 0;
    int usec = 0, deadlineUsec = 0;
    VClock::NowSecUs(&sec, &usec);
    Deadline(sec, usec, period, &deadlineSec, &deadlineUsec);
    Frame([&] { m_frameUs(m_frameUser, int(sec), usec); });
    if (!SleepUntilUnlessStopped(int(deadlineSec), unsigned(deadlineUsec))) return;
  }
}
