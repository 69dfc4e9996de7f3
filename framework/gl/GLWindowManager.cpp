#include "framework/gl/GLWindowManager.h"

#include <tuple>
#include <vector>

#include "base/VClock.h"
#include "framework/gl/GLEnv.h"
#include "framework/gl/GLWindow.h"

GLWindowManager g_window_manager;
GLCamera* g_scene_camera = nullptr;

namespace {

// The point relative to the window's offset inside its draw target.
GLPoint RelativePoint(GLWindow* window, const GLPoint* point) {
    int ox, oy;
    window->GetTargetOffset(&ox, &oy);
    GLPoint p;
    p.x = point->x - ox;
    p.y = point->y - oy;
    return p;
}

}  // namespace

void GLWindowManager::ScreenSize(int* width, int* height) {
    *width = 0;
    *height = 0;
    if (GLEnv* env = GLGetEnv()) std::tie(*width, *height) = env->GetSize();
}

int GLWindowManager::ScreenOriginY() {
    GLEnv* env = GLGetEnv();
    return env ? env->GetScreenOriginY() : 0;
}

bool GLWindowManager::CanDraw() {
    GLEnv* env = GLGetEnv();
    return env && env->IsReady();
}

GLWindowManager::~GLWindowManager() {
    // Windows left here were never carried out by a frame pass or were made
    // after DestroyAll; those without OpenGL objects can go. A window that
    // still holds some is left: freeing it would need the context.
    Lock();
    std::vector<GLWindow*> plain;
    for (unsigned i = 0; i < m_windows.Count(); ++i) {
        GLWindow* window = static_cast<GLWindow*>(m_windows.Get(i));
        if (!window->HoldsGLObjects()) plain.push_back(window);
    }
    for (GLWindow* window : plain) delete window;
    m_windows.Clear();
    m_topLevel.Clear();
    Unlock();
}

void GLWindowManager::Lock() { m_lock.Enter(); }
void GLWindowManager::Unlock() { m_lock.Leave(); }

bool GLWindowManager::IsAlive(const void* window) {
    GLWindowLock lock;
    return window && m_windows.Contains(window);
}

void GLWindowManager::Register(GLWindow* window) {
    GLWindowLock lock;
    m_windows.Add(window);
}

void GLWindowManager::Unregister(GLWindow* window) {
    GLWindowLock lock;
    m_windows.Remove(window);
    Forget(window);
}

// Where a window that comes to the front goes: the end of the list, or for a
// window not kept on top, under the first one that is.
unsigned GLWindowManager::FrontIndex(GLWindow* window) {
    if (window->IsKeptOnTop()) return m_topLevel.Count();
    for (unsigned i = 0; i < m_topLevel.Count(); ++i) {
        if (static_cast<GLWindow*>(m_topLevel.Get(i))->IsKeptOnTop()) return i;
    }
    return m_topLevel.Count();
}

void GLWindowManager::AddTopLevel(GLWindow* window) {
    GLWindowLock lock;
    m_topLevel.Insert(FrontIndex(window), window);
}

void GLWindowManager::RemoveTopLevel(GLWindow* window) {
    GLWindowLock lock;
    m_topLevel.Remove(window);
}

void GLWindowManager::BringToFront(GLWindow* window) {
    GLWindowLock lock;
    if (!m_topLevel.Contains(window)) return;
    m_topLevel.Remove(window);
    m_topLevel.Insert(FrontIndex(window), window);
}

void GLWindowManager::SendToBack(GLWindow* window) {
    GLWindowLock lock;
    if (!m_topLevel.Contains(window)) return;
    m_topLevel.Remove(window);
    m_topLevel.AddFront(window);
}

GLWindow* const* GLWindowManager::GetWindows(unsigned* count) {
    GLWindowLock lock;
    *count = m_windows.Count();
    return reinterpret_cast<GLWindow* const*>(m_windows.Data());
}

unsigned GLWindowManager::GetTopLevelCount() {
    GLWindowLock lock;
    return m_topLevel.Count();
}

GLWindow* GLWindowManager::GetTopLevel(unsigned index) {
    GLWindowLock lock;
    return static_cast<GLWindow*>(m_topLevel.Get(index));
}

void GLWindowManager::SetFocusWindow(GLWindow* window) {
    GLWindowLock lock;
    m_focus = window;
}

void GLWindowManager::SetCaptureWindow(GLWindow* window) {
    GLWindowLock lock;
    m_capture = window;
}

// A deleted window can no longer be pressed, captured or focused.
void GLWindowManager::Forget(GLWindow* window) {
    if (m_pressed == window) m_pressed = nullptr;
    if (m_capture == window) m_capture = nullptr;
    if (m_focus == window) m_focus = nullptr;
}

// ---- hit testing and dispatch --------------------------------------------------

GLWindow* GLWindowManager::WindowFromPoint(const GLPoint* point) {
    GLWindowLock lock;
    for (unsigned i = m_topLevel.Count(); i-- > 0;) {
        GLWindow* window = static_cast<GLWindow*>(m_topLevel.Get(i));
        if (!window->IsVisible() || window->IsTransformed()) continue;
        GLRect r = window->GetScreenRect();
        if (point->x < r.left || point->x > r.right || point->y < r.top || point->y > r.bottom) {
            continue;
        }
        if (!window->IsEnabled()) return nullptr;
        if (window->GetChildCount() == 0) return window;
        GLWindow* child = window->ChildFromPoint(point->x - r.left, point->y - r.top);
        return child ? child : window;
    }
    return nullptr;
}

// The capture window when there is one that may take the event.
GLWindow* GLWindowManager::CaptureTarget() {
    GLWindow* capture = m_capture;
    if (!capture || !IsAlive(capture) || !capture->IsEnabled()) return nullptr;
    return capture;
}

// A press goes to the capture window (the pressed window is then kept), else
// to the enabled window under the point, which becomes the pressed window and
// takes the focus, when it stood as its tap run began and, for a later press
// of the run, is the window the first one reached; with no pressed window,
// the release and the click go nowhere either.
GLWindow* GLWindowManager::PressTarget(const GLPoint* point, const GLArrival& came,
                                       bool* takesFocus) {
    *takesFocus = false;
    const bool follows = m_run.Press(*point, came);
    if (m_capture) {
        GLWindow* capture = CaptureTarget();
        if (!follows) RunReached(capture);
        return capture;
    }
    GLWindow* window = WindowFromPoint(point);
    if (window && !window->IsEnabled()) window = nullptr;
    if (window && !window->StoodWithin(m_run.Began())) window = nullptr;
    if (follows && !RunFirstReached(window)) window = nullptr;
    if (!follows) RunReached(window);
    m_pressed = window;
    *takesFocus = window != nullptr;
    return window;
}

void GLWindowManager::RunReached(GLWindow* window) {
    m_runFirst = window;
    m_runFirstSerial = window ? window->GetSerial() : 0;
}

bool GLWindowManager::RunFirstReached(GLWindow* window) const {
    return window && window == m_runFirst && window->GetSerial() == m_runFirstSerial;
}

// A release goes to the capture window, else to the pressed window while it
// is alive (enabled or not).
GLWindow* GLWindowManager::ReleaseTarget() {
    GLWindow* target = m_capture ? CaptureTarget() : m_pressed.load();
    return target && IsAlive(target) ? target : nullptr;
}

// Moves and wheel turns go to the capture window, else to the window under
// the point, when enabled.
GLWindow* GLWindowManager::HoverTarget(const GLPoint* point) {
    GLWindow* target = m_capture ? CaptureTarget() : WindowFromPoint(point);
    return target && target->IsEnabled() ? target : nullptr;
}

// Keys go to the capture window, else to the focus window, while alive.
GLWindow* GLWindowManager::KeyTarget() {
    GLWindow* target = m_capture ? m_capture.load() : m_focus.load();
    return target && IsAlive(target) ? target : nullptr;
}

GLArrival GLWindowManager::ArrivalNow() const { return GLArrival{GetEndedPasses(), VClock::NowMs()}; }

void GLWindowManager::DispatchMouseDown(int button, const GLPoint* point, int keys) {
    DispatchMouseDown(button, point, keys, ArrivalNow());
}

void GLWindowManager::DispatchMouseDown(int button, const GLPoint* point, int keys,
                                        const GLArrival& came) {
    GLWindowLock lock;
    bool takesFocus;
    GLWindow* target = PressTarget(point, came, &takesFocus);
    if (!target) return;
    GLPoint p = RelativePoint(target, point);
    target->FireMouseDown(button, &p, keys);
    if (takesFocus) target->SetFocus(true);
}

void GLWindowManager::DispatchMouseUp(int button, const GLPoint* point, int keys) {
    DispatchMouseUp(button, point, keys, ArrivalNow());
}

void GLWindowManager::DispatchMouseUp(int button, const GLPoint* point, int keys,
                                      const GLArrival& came) {
    GLWindowLock lock;
    m_run.Release(*point, came);
    GLWindow* target = ReleaseTarget();
    if (!target) return;
    GLPoint p = RelativePoint(target, point);
    if (WindowFromPoint(point) == target) target->FireClick(button, &p, keys);
    target->FireMouseUp(button, &p, keys);
}

void GLWindowManager::DispatchLostMouseUp(int button, const GLPoint* point, int keys) {
    GLWindowLock lock;
    m_run.Lost();
    GLWindow* target = ReleaseTarget();
    if (!target) return;
    GLPoint p = RelativePoint(target, point);
    target->FireMouseUp(button, &p, keys);
}

void GLWindowManager::DispatchMouseMove(const GLPoint* point, int keys) {
    GLWindowLock lock;
    GLWindow* target = HoverTarget(point);
    if (!target) return;
    GLPoint p = RelativePoint(target, point);
    target->FireMouseMove(&p, keys);
}

void GLWindowManager::DispatchMouseWheel(const GLPoint* point, int keys, int delta) {
    GLWindowLock lock;
    GLWindow* target = HoverTarget(point);
    if (!target) return;
    GLPoint p = RelativePoint(target, point);
    target->FireMouseWheel(&p, keys, delta);
}

void GLWindowManager::DispatchKeyDown(int virtualKey, const char* ascii, const char16_t* unicode) {
    GLWindowLock lock;
    if (GLWindow* target = KeyTarget()) target->FireKeyDown(virtualKey, ascii, unicode);
}

void GLWindowManager::DispatchKeyUp(int virtualKey, const char* ascii, const char16_t* unicode) {
    GLWindowLock lock;
    if (GLWindow* target = KeyTarget()) target->FireKeyUp(virtualKey, ascii, unicode);
}

void GLWindowManager::DispatchPointerDown(int id, const GLPoint* point, int extra) {
    DispatchPointerDown(id, point, extra, ArrivalNow());
}

void GLWindowManager::DispatchPointerDown(int id, const GLPoint* point, int extra,
                                          const GLArrival& came) {
    GLWindowLock lock;
    bool takesFocus;
    GLWindow* target = PressTarget(point, came, &takesFocus);
    if (!target) return;
    GLPoint p = RelativePoint(target, point);
    target->FirePointerDown(id, &p, extra);
    if (takesFocus) target->SetFocus(true);
}

void GLWindowManager::DispatchPointerUp(int id, const GLPoint* point, int extra) {
    DispatchPointerUp(id, point, extra, ArrivalNow());
}

// Unlike the mouse, a pointer's release ends its press.
void GLWindowManager::DispatchPointerUp(int id, const GLPoint* point, int extra,
                                        const GLArrival& came) {
    GLWindowLock lock;
    m_run.Release(*point, came);
    bool captured = m_capture != nullptr;
    GLWindow* target = ReleaseTarget();
    if (!target) return;
    GLPoint p = RelativePoint(target, point);
    if (WindowFromPoint(point) == target) target->FirePointerClick(id, &p);
    if (IsAlive(target)) target->FirePointerUp(id, &p, extra);
    if (!captured) m_pressed = nullptr;
}

void GLWindowManager::DispatchPointerMove(int id, const GLPoint* point) {
    GLWindowLock lock;
    GLWindow* target = HoverTarget(point);
    if (!target) return;
    GLPoint p = RelativePoint(target, point);
    target->FirePointerMove(id, &p);
}

// ---- frame pass ----------------------------------------------------------------

// The pass is counted while the lock is still held: a press that waited out
// the pass for the lock came in before it ended.
void GLWindowManager::ProcessFrame() {
    GLWindowLock lock;
    m_closed = false;
    if (m_windows.Count() > 0) {
        ProcessRequests();
        DrawWindows();
    }
    ++m_endedPasses;
}

void GLWindowManager::ProcessRequests() {
    std::vector<GLWindow*> doomed;
    // The count is read again at every step: windows constructed by handlers
    // during the walk are carried out in the same walk.
    for (unsigned i = 0; i < m_windows.Count(); ++i) {
        GLWindow* window = static_cast<GLWindow*>(m_windows.Get(i));
        switch (window->GetState()) {
        case GLW_STATE_CREATE:
            window->ProcessCreate();
            if (window->GetState() == GLW_STATE_DESTROY) doomed.push_back(window);
            break;
        case GLW_STATE_REDRAW:
            window->RenderToSurface();
            break;
        case GLW_STATE_DESTROY:
            doomed.push_back(window);
            break;
        default:
            break;
        }
    }
    for (GLWindow* window : doomed) {
        window->ProcessDestroy();
        delete window;
    }
}

void GLWindowManager::DrawWindows() {
    if (m_topLevel.Count() == 0 || !CanDraw()) return;
    GLEnv* env = GLGetEnv();
    bool depth = env->IsDepthTest();
    if (depth) env->SetDepthTest(false);
    if (g_scene_camera) {
        g_scene_camera->Invalidate();
        g_scene_camera->Apply();
    }
    for (unsigned i = 0; i < m_topLevel.Count(); ++i) {
        static_cast<GLWindow*>(m_topLevel.Get(i))->Draw();
    }
    if (g_scene_camera && g_default_camera) {
        g_default_camera->Invalidate();
        g_default_camera->Apply();
    }
    if (depth) env->SetDepthTest(true);
}

void GLWindowManager::DestroyAll() {
    GLWindowLock lock;
    m_closed = true;
    for (int round = 0; round < kDestroyRounds && m_windows.Count() > 0; ++round) {
        std::vector<GLWindow*> all;
        for (unsigned i = 0; i < m_windows.Count(); ++i) {
            all.push_back(static_cast<GLWindow*>(m_windows.Get(i)));
        }
        for (GLWindow* window : all) window->Destroy();
        ProcessRequests();
    }
}

// ---- free functions ------------------------------------------------------------

void GLLockWindows() { g_window_manager.Lock(); }
void GLUnlockWindows() { g_window_manager.Unlock(); }
bool GLIsWindow(const void* window) { return g_window_manager.IsAlive(window); }
GLWindow* const* GLGetWindowList(unsigned* count) { return g_window_manager.GetWindows(count); }
GLWindow* GLGetCapture() { return g_window_manager.GetCapture(); }
void GLSetSceneCamera(GLCamera* camera) { g_scene_camera = camera; }
