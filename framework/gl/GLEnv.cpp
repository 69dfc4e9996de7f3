#include "framework/gl/GLEnv.h"

#include "framework/gl/GLExtensions.h"
#include "framework/gl/GLState.h"

#include <chrono>
#include <mutex>
#include <sstream>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

GLEnv* g_primary_env = nullptr;

GLEnv* GLGetEnv() { return g_primary_env; }

namespace {

constexpr int kReadyTimeoutMs = 60000;

// The driver builds every frame's commands in a few megabytes of blocks that
// it frees when the frame is drawn. With the C library's default threshold
// each free hands the heap's top back to the kernel and the next frame faults
// it in again, page by page, which costs more than drawing a list of rows.
// The heap keeps that much free memory instead; blocks up to a few
// megabytes stay on it (setting a threshold stops the library adapting it).
void KeepFrameMemory() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr int kKeptTop = 32 << 20;
    constexpr int kHeapBlock = 4 << 20;
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
    mallopt(M_MMAP_THRESHOLD, kHeapBlock);
  });
#endif
}

}  // namespace

GLEnv::GLEnv() {
  if (!g_primary_env) g_primary_env = this;
}

GLEnv::GLEnv(MainWindow* window) : GLEnv() {
  m_window.store(window);
  if (window) Create(window);
}

GLEnv::~GLEnv() {
  Destroy();
  m_input.Detach();
  if (g_primary_env == this) g_primary_env = nullptr;
}

void GLEnv::SetState(State state) {
  {
    std::lock_guard<std::mutex> hold(m_readyLock);
    m_state.store(state);
    if (state == State::kReady) m_madeUnseen = true;
  }
  m_readyChanged.notify_all();
}

void GLEnv::Destroy() {
  if (m_context.IsCreated()) {
    m_context.Destroy();
    GLForgetState();
    GLResetExtensions();
  }
}

bool GLEnv::Create(MainWindow* window) {
  Destroy();
  if (!window) {
    m_input.Attach(nullptr);
    SetState(State::kNotReady);
    return false;
  }
  m_window.store(window);
  KeepFrameMemory();
  if (!m_context.Create(window->Surface())) {
    SetState(State::kFailed);
    return false;
  }
  // A new context: nothing the cache or the loader knew holds for it.
  GLForgetState();
  GLResetExtensions();
  // The verdict is not relied on: every optional entry point is tested before use.
  RequireExtensions(m_swapInterval == -1
                        ? "GL_VERSION_1_4 GL_EXT_framebuffer_object"
                        : "GL_VERSION_1_4 GL_EXT_framebuffer_object GLX_EXT_swap_control");
  if (m_swapInterval != -1) m_context.SetSwapInterval(m_swapInterval);
  m_input.Attach(window);
  UpdateProjection();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLEnableCap(GL_DEPTH_TEST);  // the application turns it off right after, if it wants
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  SetState(State::kReady);
  return true;
}

bool GLEnv::WaitReady() { return WaitReady(kReadyTimeoutMs); }

bool GLEnv::WaitReady(int timeoutMs) {
  std::unique_lock<std::mutex> hold(m_readyLock);
  m_readyChanged.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] {
    return m_state.load() != State::kNotReady || m_madeUnseen;
  });
  const State state = m_state.load();
  const bool made = state == State::kReady || (state == State::kNotReady && m_madeUnseen);
  m_madeUnseen = false;
  return made;
}

int GLEnv::MessageLoop() { return m_input.PumpMessages(m_window.load()); }

bool GLEnv::MakeCurrent(bool on) {
  bool ok = m_context.MakeCurrent(on);
  GLForgetState();
  return ok;
}

void GLEnv::SetDepthTest(bool on) {
  m_depthTest = on;
  if (on)
    GLEnableCap(GL_DEPTH_TEST);
  else
    GLDisableCap(GL_DEPTH_TEST);
}

bool GLEnv::Clear() {
  int w = 0, h = 0;
  const bool sized = m_context.GetClientSize(&w, &h);
  // The first draw after a swap has the driver ask the server for the
  // window's size; Mesa's software loader does not check the answer, and for
  // a window that is gone it sizes the frame from unset values: clearing it
  // took seconds a frame, and the shutdown's join waited them out.
  if (m_context.IsWindowGone()) return false;
  if (sized && h > 0) m_screenOriginY = h - m_height;
  ApplyScreenViewport();
  glClear(m_clearMask);
  return true;
}

void GLEnv::ApplyScreenViewport() const { glViewport(0, m_screenOriginY, m_width, m_height); }

void GLEnv::SetClearColor(float r, float g, float b, float a) { glClearColor(r, g, b, a); }

void GLEnv::SwapBuffers() { m_context.Swap(); }

void GLEnv::SetSamples(int n) {
  if (n > 0) m_samples = n;
}

bool GLEnv::RequireExtensions(const char* list) {
  if (!list) return false;
  std::istringstream names(list);
  std::string name;
  while (names >> name)
    if (name == "GL_VERSION_1_1" || name == "GL_VERSION_1_2" || name == "GL_VERSION_1_3")
      return false;
  return GLLoadExtensions(list);
}

void GLEnv::UpdateProjection() {
  int w = 0, h = 0;
  if (!m_context.GetClientSize(&w, &h)) return;
  glViewport(0, 0, w, h);
  m_width = w;
  m_height = h;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  float f[6];
  ComputeFrustum(m_fov, w, h, f);
  glFrustum(f[0], f[1], f[2], f[3], f[4], f[5]);
  glMatrixMode(GL_MODELVIEW);
}
