#include "framework/gl/GLWindowManager.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "base/VClock.h"
#include "framework/gl/GLEnv.h"
#include "framework/gl/GLWindow.h"

GLWindowManager g_window_manager;
GLCamera* g_scene_camera = nullptr;

namespace {

GLWindow* TopLevelOf(GLWindow* window) {
    while (window && window->GetParent()) window = window->GetParent();
    return window;
}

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
    if (window->IsKeptOnTop()) BoxOpened(window);
}

void GLWindowManager::RemoveTopLevel(GLWindow* window) {
    GLWindowLock lock;
    m_topLevel.Remove(window);
    BoxClosed(window);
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
    m_boxes.erase(std::remove_if(m_boxes.begin(), m_boxes.end(),
                                 [window](const BoxFocus& b) { return b.box == window; }),
                  m_boxes.end());
}

// ---- boxes and the focus -------------------------------------------------------

// The box takes the focus: the window that held it loses it now, and the
// box's own creation gives it to the box.
void GLWindowManager::BoxOpened(GLWindow* box) {
    GLWindow* focus = m_focus;
    m_boxes.push_back(BoxFocus{box, focus, focus ? focus->GetSerial() : 0});
    if (focus) focus->SetFocus(false);
}

// The focus goes back when it was the box's (inside it, or dropped with it);
// held elsewhere (a box above), the boxes that would give it back into this
// one give back this one's window instead.
void GLWindowManager::BoxClosed(GLWindow* box) {
    auto it = std::find_if(m_boxes.begin(), m_boxes.end(),
                           [box](const BoxFocus& b) { return b.box == box; });
    if (it == m_boxes.end()) return;
    const BoxFocus closed = *it;
    m_boxes.erase(it);
    GLWindow* focus = m_focus;
    if (!focus || TopLevelOf(focus) == box) {
        if (Stands(closed.back, closed.backSerial)) closed.back->SetFocus(true);
        return;
    }
    for (BoxFocus& other : m_boxes) {
        if (Stands(other.back, other.backSerial) && TopLevelOf(other.back) != box) continue;
        other.back = closed.back;
        other.backSerial = closed.backSerial;
    }
}

// Alive (not a later window at its address) and not going, and shown and
// enabled with every window it lies in.
bool GLWindowManager::Stands(GLWindow* window, unsigned serial) {
    if (!window || !IsAlive(window) || window->GetSerial() != serial) return false;
    if (window->GetState() == GLW_STATE_DESTROY) return false;
    for (GLWindow* w = window; w; w = w->GetParent()) {
        if (!w->IsVisible() || !w->IsEnabled()) return false;
    }
    return true;
}

// The lowest box above the window's top-level window that covers the window
// whole keeps the focus for it.
bool GLWindowManager::KeepFocusForBox(GLWindow* window) {
    GLWindowLock lock;
    const int own = TopLevelIndexOf(window);
    if (own < 0) return false;
    const GLRect r = window->GetAbsoluteRect();
    for (unsigned i = unsigned(own) + 1; i < m_topLevel.Count(); ++i) {
        GLWindow* box = static_cast<GLWindow*>(m_topLevel.Get(i));
        if (!box->IsKeptOnTop() || !box->IsVisible()) continue;
        const GLRect b = box->GetScreenRect();
        if (r.left < b.left || r.top < b.top || r.right > b.right || r.bottom > b.bottom) continue;
        for (BoxFocus& record : m_boxes) {
            if (record.box != box) continue;
            record.back = window;
            record.backSerial = window->GetSerial();
            return true;
        }
    }
    return false;
}

// ---- hit testing and dispatch --------------------------------------------------

// The topmost visible top-level window under the point; -1 for none.
int GLWindowManager::TopLevelIndexAt(const GLPoint* point) {
    for (unsigned i = m_topLevel.Count(); i-- > 0;) {
        GLWindow* window = static_cast<GLWindow*>(m_topLevel.Get(i));
        if (!window->IsVisible() || window->IsTransformed()) continue;
        GLRect r = window->GetScreenRect();
        if (point->x < r.left || point->x > r.right || point->y < r.top || point->y > r.bottom) {
            continue;
        }
        return int(i);
    }
    return -1;
}

// Where the window's top-level window stands in the draw order; -1 when it
// stands in none.
int GLWindowManager::TopLevelIndexOf(GLWindow* window) {
    GLWindow* top = TopLevelOf(window);
    for (unsigned i = 0; i < m_topLevel.Count(); ++i) {
        if (m_topLevel.Get(i) == top) return int(i);
    }
    return -1;
}

GLWindow* GLWindowManager::WindowFromPoint(const GLPoint* point) {
    GLWindowLock lock;
    const int at = TopLevelIndexAt(point);
    if (at < 0) return nullptr;
    GLWindow* window = static_cast<GLWindow*>(m_topLevel.Get(unsigned(at)));
    if (!window->IsEnabled()) return nullptr;
    if (window->GetChildCount() == 0) return window;
    GLRect r = window->GetScreenRect();
    GLWindow* child = window->ChildFromPoint(point->x - r.left, point->y - r.top);
    return child ? child : window;
}

// Whether the window under the point lies above the capture's top-level
// window: the press is that window's, not the capture's.
bool GLWindowManager::TakenAboveCapture(const GLPoint* point) {
    const int at = TopLevelIndexAt(point);
    return at >= 0 && at > TopLevelIndexOf(m_capture);
}

// The capture window when there is one that may take the event.
GLWindow* GLWindowManager::CaptureTarget() {
    GLWindow* capture = m_capture;
    if (!capture || !IsAlive(capture) || !capture->IsEnabled()) return nullptr;
    return capture;
}

// A press goes to the capture window (the pressed window is then kept), else
// to the enabled window under the point, which becomes the pressed window and
// takes the focus; either only when it stood as its tap run began and, for a
// later press of the run, is the window the first one reached. A press that
// goes nowhere takes its release and click with it, and one that is the
// first of its run ends the run: it changed nothing on the screen.
GLWindow* GLWindowManager::PressTarget(const GLPoint* point, const GLArrival& came,
                                       bool* takesFocus) {
    *takesFocus = false;
    const bool follows = m_run.Press(*point, came);
    const bool captured = m_capture && !TakenAboveCapture(point);
    GLWindow* window = captured ? CaptureTarget() : WindowFromPoint(point);
    if (window && !window->IsEnabled()) window = nullptr;
    if (window && !window->StoodWithin(m_run.Began())) window = nullptr;
    if (follows && !RunFirstReached(window)) window = nullptr;
    if (!follows) RunReached(window);
    if (!follows && !window) m_run.End();
    m_pressWent = !window ? PressWent::kNowhere
                          : m_capture && !captured ? PressWent::kPastCapture : PressWent::kRouted;
    if (captured) return window;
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

// A release goes nowhere after a press that went nowhere; else to the
// capture window, unless the press went past it, else to the pressed window
// while it is alive (enabled or not).
GLWindow* GLWindowManager::ReleaseTarget() {
    if (m_pressWent == PressWent::kNowhere) return nullptr;
    GLWindow* target = Captures() ? CaptureTarget() : m_pressed.load();
    return target && IsAlive(target) ? target : nullptr;
}

// Whether the capture window takes the pointer now: not while a press that
// went past it is held.
bool GLWindowManager::Captures() const {
    return m_capture && m_pressWent != PressWent::kPastCapture;
}

// Moves and wheel turns go to the capture window, else to the window under
// the point, when enabled.
GLWindow* GLWindowManager::HoverTarget(const GLPoint* point) {
    GLWindow* target = Captures() ? CaptureTarget() : WindowFromPoint(point);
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
    m_pressWent = PressWent::kRouted;
    if (!target) return;
    GLPoint p = RelativePoint(target, point);
    if (WindowFromPoint(point) == target) target->FireClick(button, &p, keys);
    target->FireMouseUp(button, &p, keys);
}

void GLWindowManager::DispatchLostMouseUp(int button, const GLPoint* point, int keys) {
    GLWindowLock lock;
    m_run.End();
    GLWindow* target = ReleaseTarget();
    m_pressWent = PressWent::kRouted;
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
    const bool captured = Captures();
    GLWindow* target = ReleaseTarget();
    m_pressWent = PressWent::kRouted;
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
