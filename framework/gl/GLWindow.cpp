// GLWindow: requests and their execution, events, focus, capture and z-order.
// Placement, rectangles and drawing are in GLWindowGeometry.cpp.
#include "framework/gl/GLWindow.h"

#include <atomic>
#include <cstring>

#include "framework/gl/GLEnv.h"
#include "framework/gl/GLWindowManager.h"

namespace {

std::atomic<unsigned> g_window_serial{0};

}  // namespace

GLWindow::GLWindow() : m_serial(++g_window_serial) {
    m_surface.SetShareable(true);
    g_window_manager.Register(this);
}

GLWindow::~GLWindow() { g_window_manager.Unregister(this); }

// ---- flags, z-order, focus -------------------------------------------------

void GLWindow::BringToFront() {
    GLWindowLock lock;
    if (!m_parent) {
        g_window_manager.BringToFront(this);
        return;
    }
    if (!GetParent()->m_children.Contains(this)) return;
    GetParent()->m_children.Remove(this);
    GetParent()->m_children.Add(this);
}

void GLWindow::SendToBack() {
    GLWindowLock lock;
    if (!m_parent) {
        g_window_manager.SendToBack(this);
        return;
    }
    if (!GetParent()->m_children.Contains(this)) return;
    GetParent()->m_children.Remove(this);
    GetParent()->m_children.AddFront(this);
}

// Hiding or disabling drops the focus; the lock is taken only when this
// window may hold it, so a caller holding the data lock normally takes none.
void GLWindow::SetVisible(bool visible) {
    if (m_visible.exchange(visible) != visible && visible) MarkShown();
    if (!visible && g_window_manager.GetFocus() == this) SetFocus(false);
}

bool GLWindow::IsVisible() { return m_visible; }

void GLWindow::SetEnabled(bool enabled) {
    if (m_enabled.exchange(enabled) != enabled && enabled) MarkShown();
    if (!enabled && g_window_manager.GetFocus() == this) SetFocus(false);
}

bool GLWindow::IsEnabled() { return m_enabled; }
// The next frame pass draws the window as it now stands. Before its first
// creation there is nothing to mark: that creation marks it.
void GLWindow::MarkShown() {
    if (m_shownPass.load() != 0) m_shownPass = g_window_manager.GetEndedPasses() + 1;
}

bool GLWindow::StoodWithin(uint64_t passes) {
    for (GLWindow* window = this; window; window = window->GetParent()) {
        const uint64_t shown = window->m_shownPass.load();
        if (shown == 0 || shown > passes) return false;
    }
    return true;
}

void GLWindow::SetFocusable(bool focusable) { m_focusable = focusable; }
bool GLWindow::IsFocusable() { return m_focusable; }

void GLWindow::SetFocus(bool focus) {
    GLWindowLock lock;
    GLWindow* previous = g_window_manager.GetFocus();
    if (!focus) {
        if (previous != this) return;
        g_window_manager.SetFocusWindow(nullptr);
        FireLostFocus();
        return;
    }
    if (!m_focusable || !m_visible || !m_enabled || previous == this) return;
    if (g_window_manager.KeepFocusForBox(this)) return;
    g_window_manager.SetFocusWindow(this);
    if (previous && g_window_manager.IsAlive(previous)) previous->FireLostFocus();
    FireGotFocus();
}

bool GLWindow::HasFocus() { return g_window_manager.GetFocus() == this; }

void GLWindow::SetCapture(bool capture) {
    GLWindowLock lock;
    if (capture) {
        g_window_manager.SetCaptureWindow(this);
    } else if (g_window_manager.GetCapture() == this) {
        g_window_manager.SetCaptureWindow(nullptr);
    }
}

bool GLWindow::HasCapture() { return g_window_manager.GetCapture() == this; }

// ---- empty handlers and callback setters ----------------------------------

void GLWindow::OnCreate(GLWindow*, GLCamera*) {}
void GLWindow::OnDestroy(GLWindow*) {}
void GLWindow::OnResize(GLWindow*, GLCamera*) {}
void GLWindow::OnPaint(GLWindow*, GLCamera*, int) {}
void GLWindow::OnError(GLWindow*, int) {}
void GLWindow::OnMouseDown(GLWindow*, int, const GLPoint*, int) {}
void GLWindow::OnMouseUp(GLWindow*, int, const GLPoint*, int) {}
void GLWindow::OnClick(GLWindow*, int, const GLPoint*, int) {}
void GLWindow::OnMouseMove(GLWindow*, const GLPoint*, int) {}
void GLWindow::OnMouseWheel(GLWindow*, const GLPoint*, int, int) {}
void GLWindow::OnPointerDown(GLWindow*, int, const GLPoint*, int) {}
void GLWindow::OnPointerUp(GLWindow*, int, const GLPoint*, int) {}
void GLWindow::OnPointerClick(GLWindow*, int, const GLPoint*) {}
void GLWindow::OnPointerMove(GLWindow*, int, const GLPoint*) {}
void GLWindow::OnGotFocus(GLWindow*) {}
void GLWindow::OnLostFocus(GLWindow*) {}
void GLWindow::OnKeyDown(GLWindow*, int, const char*, const char16_t*) {}
void GLWindow::OnKeyUp(GLWindow*, int, const char*, const char16_t*) {}

#define GLW_SETTER(Name, Type, Member)                   \
    void GLWindow::Name(Type callback, void* user) {     \
        Member.function = callback;                      \
        Member.user = user;                              \
    }
GLW_SETTER(SetOnCreate, GLWindowCallback, m_onCreate)
GLW_SETTER(SetOnDestroy, GLDestroyCallback, m_onDestroy)
GLW_SETTER(SetOnResize, GLWindowCallback, m_onResize)
GLW_SETTER(SetOnPaint, GLPaintCallback, m_onPaint)
GLW_SETTER(SetOnError, GLErrorCallback, m_onError)
GLW_SETTER(SetOnMouseDown, GLButtonCallback, m_onMouseDown)
GLW_SETTER(SetOnMouseUp, GLButtonCallback, m_onMouseUp)
GLW_SETTER(SetOnClick, GLButtonCallback, m_onClick)
GLW_SETTER(SetOnMouseMove, GLMoveCallback, m_onMouseMove)
GLW_SETTER(SetOnMouseWheel, GLWheelCallback, m_onMouseWheel)
GLW_SETTER(SetOnPointerDown, GLButtonCallback, m_onPointerDown)
GLW_SETTER(SetOnPointerUp, GLButtonCallback, m_onPointerUp)
GLW_SETTER(SetOnPointerClick, GLPointerCallback, m_onPointerClick)
GLW_SETTER(SetOnPointerMove, GLPointerCallback, m_onPointerMove)
GLW_SETTER(SetOnGotFocus, GLFocusCallback, m_onGotFocus)
GLW_SETTER(SetOnLostFocus, GLFocusCallback, m_onLostFocus)
GLW_SETTER(SetOnKeyDown, GLKeyCallback, m_onKeyDown)
GLW_SETTER(SetOnKeyUp, GLKeyCallback, m_onKeyUp)
#undef GLW_SETTER

// ---- events ----------------------------------------------------------------

void GLWindow::FireCreate() {
    OnCreate(this, GetCamera());
    if (m_onCreate.function) m_onCreate.function(this, GetCamera(), m_onCreate.user);
}

void GLWindow::FireDestroy() {
    OnDestroy(this);
    if (m_onDestroy.function) m_onDestroy.function(this, m_onDestroy.user);
}

void GLWindow::FireResize() {
    OnResize(this, GetCamera());
    if (m_onResize.function) m_onResize.function(this, GetCamera(), m_onResize.user);
}

void GLWindow::FirePaint(int pass) {
    OnPaint(this, GetCamera(), pass);
    if (m_onPaint.function) m_onPaint.function(this, GetCamera(), pass, m_onPaint.user);
}

int GLWindow::FireError(int code) {
    OnError(this, code);
    if (!m_onError.function) return 0;
    return m_onError.function(this, code, m_onError.user);
}

void GLWindow::FireMouseDown(int button, const GLPoint* point, int keys) {
    OnMouseDown(this, button, point, keys);
    if (m_onMouseDown.function) m_onMouseDown.function(this, button, point, keys, m_onMouseDown.user);
}

void GLWindow::FireMouseUp(int button, const GLPoint* point, int keys) {
    OnMouseUp(this, button, point, keys);
    if (m_onMouseUp.function) m_onMouseUp.function(this, button, point, keys, m_onMouseUp.user);
}

void GLWindow::FireClick(int button, const GLPoint* point, int keys) {
    OnClick(this, button, point, keys);
    if (m_onClick.function) m_onClick.function(this, button, point, keys, m_onClick.user);
}

void GLWindow::FireMouseMove(const GLPoint* point, int keys) {
    OnMouseMove(this, point, keys);
    if (m_onMouseMove.function) m_onMouseMove.function(this, point, keys, m_onMouseMove.user);
}

void GLWindow::FireMouseWheel(const GLPoint* point, int keys, int delta) {
    OnMouseWheel(this, point, keys, delta);
    if (m_onMouseWheel.function) {
        m_onMouseWheel.function(this, point, keys, delta, m_onMouseWheel.user);
    }
}

void GLWindow::FirePointerDown(int id, const GLPoint* point, int extra) {
    OnPointerDown(this, id, point, extra);
    if (m_onPointerDown.function) m_onPointerDown.function(this, id, point, extra, m_onPointerDown.user);
}

void GLWindow::FirePointerUp(int id, const GLPoint* point, int extra) {
    OnPointerUp(this, id, point, extra);
    if (m_onPointerUp.function) m_onPointerUp.function(this, id, point, extra, m_onPointerUp.user);
}

void GLWindow::FirePointerClick(int id, const GLPoint* point) {
    OnPointerClick(this, id, point);
    if (m_onPointerClick.function) m_onPointerClick.function(this, id, point, m_onPointerClick.user);
}

void GLWindow::FirePointerMove(int id, const GLPoint* point) {
    OnPointerMove(this, id, point);
    if (m_onPointerMove.function) m_onPointerMove.function(this, id, point, m_onPointerMove.user);
}

void GLWindow::FireGotFocus() {
    OnGotFocus(this);
    if (m_onGotFocus.function) m_onGotFocus.function(this, m_onGotFocus.user);
}

void GLWindow::FireLostFocus() {
    OnLostFocus(this);
    if (m_onLostFocus.function) m_onLostFocus.function(this, m_onLostFocus.user);
}

void GLWindow::FireKeyDown(int virtualKey, const char* ascii, const char16_t* unicode) {
    OnKeyDown(this, virtualKey, ascii, unicode);
    if (m_onKeyDown.function) m_onKeyDown.function(this, virtualKey, ascii, unicode, m_onKeyDown.user);
}

void GLWindow::FireKeyUp(int virtualKey, const char* ascii, const char16_t* unicode) {
    OnKeyUp(this, virtualKey, ascii, unicode);
    if (m_onKeyUp.function) m_onKeyUp.function(this, virtualKey, ascii, unicode, m_onKeyUp.user);
}

// ---- requests ---------------------------------------------------------------

void GLWindow::Create(int width, int height, GLWindow* parent) {
    CreateEx(width, height, GL_RGBA, false, true, parent);
}

void GLWindow::CreateEx(int width, int height, int format, bool depth, bool keepAlpha,
                        GLWindow* parent) {
    RequestCreate(width, height, format, depth, keepAlpha, true, parent);
}

void GLWindow::RequestCreate(int width, int height, int format, bool depth, bool keepAlpha,
                             bool lazy, GLWindow* parent) {
    Request(width, height, format, depth, keepAlpha, lazy, parent);
}

void GLWindow::CreateRelative(float fx, float fy, GLWindow* parent) {
    CreateRelativeEx(fx, fy, GL_RGBA, false, true, parent);
}

void GLWindow::CreateRelativeEx(float fx, float fy, int format, bool depth, bool keepAlpha,
                                GLWindow* parent) {
    RequestCreateRelative(fx, fy, format, depth, keepAlpha, true, parent);
}

void GLWindow::RequestCreateRelative(float fx, float fy, int format, bool depth, bool keepAlpha,
                                     bool lazy, GLWindow* parent) {
    int sw, sh;
    GLWindowManager::ScreenSize(&sw, &sh);
    RequestCreate(int(sw * fx), int(sh * fy), format, depth, keepAlpha, lazy, parent);
}

// Takes no lock (Resize holds it): a widget may create itself while it holds
// the data lock, which a paint handler on the render thread takes under the
// manager lock. The settings are stored first and the state is published
// with a compare-and-swap, so the render thread, which reads them only after
// it saw GLW_STATE_CREATE, never sees half a request, and a destroy that
// comes in between is never overwritten. Returns whether a creation is now
// pending.
bool GLWindow::Request(int width, int height, int format, bool depth, bool keepAlpha, bool lazy,
                       GLWindow* parent) {
    if (!m_resizing && m_created) return false;
    if (m_state.load() == GLW_STATE_DESTROY || g_window_manager.IsClosed()) return false;
    // Negative sizes are empty requests too: they must never become huge
    // unsigned surface sizes.
    if (width <= 0 || height <= 0) {
        FireError(GLW_ERROR_EMPTY_REQUEST);
        return false;
    }
    // No surface can be that large; refused here so that the pixel
    // arithmetic of the geometry never overflows.
    if (width > kMaxSide || height > kMaxSide) {
        FireError(GLW_ERROR_SURFACE);
        return false;
    }
    m_size[0] = width;
    m_size[1] = height;
    // Only the first request names the parent: a later one is a resize, and
    // the window stays in the child list it was put in.
    if (!m_created) {
        if (parent == this) parent = nullptr;
        m_parent = parent;
        m_parentSerial = parent ? parent->m_serial : 0;
    }
    m_depth = depth;
    m_format = format;
    m_keepAlpha = keepAlpha;
    m_lazySurface = lazy;
    // A resize while the first creation is still pending keeps it the first
    // creation (the window must still appear and enter its parent's list).
    if (!m_created) m_firstCreate = true;
    m_created = true;
    int state = m_state.load();
    do {
        if (state == GLW_STATE_DESTROY) return false;
    } while (!m_state.compare_exchange_weak(state, GLW_STATE_CREATE));
    return true;
}

void GLWindow::Resize(int width, int height) {
    GLWindowLock lock;
    int left = m_rect.left;
    int top = m_rect.top;
    if (!RequestResize(width, height)) return;
    SetPosition(left, top);
    if (m_children.Count() == 0) return;
    UpdateScreenRect();
    for (unsigned i = 0; i < m_children.Count(); ++i) {
        static_cast<GLWindow*>(m_children.Get(i))->Relayout();
    }
}

void GLWindow::ResizeRelative(float fx, float fy) {
    GLWindowLock lock;
    int sw, sh;
    GLWindowManager::ScreenSize(&sw, &sh);
    RequestResize(int(sw * fx), int(sh * fy));
}

// Manager lock held. A resize already pending keeps the size the surface
// has as the one a same-size request is measured against, and stays a
// resize when this request is refused; with none pending, a refused request
// clears the flag, or the children would never again invalidate this window.
bool GLWindow::RequestResize(int width, int height) {
    bool pending = m_resizing;
    if (!pending) {
        m_prevSize[0] = m_size[0];
        m_prevSize[1] = m_size[1];
    }
    m_resizing = true;
    if (Request(width, height, m_format, m_depth, m_keepAlpha, m_lazySurface, m_parent)) {
        return true;
    }
    m_resizing = pending;
    return false;
}

void GLWindow::Invalidate() {
    if (!m_buffered) return;
    int idle = GLW_STATE_IDLE;
    m_state.compare_exchange_strong(idle, GLW_STATE_REDRAW);
}

void GLWindow::Destroy() {
    GLWindowLock lock;
    MarkDestroy();
}

void GLWindow::MarkDestroy() {
    if (!g_window_manager.IsAlive(this) || m_state.load() == GLW_STATE_DESTROY) return;
    for (unsigned i = 0; i < m_children.Count(); ++i) {
        static_cast<GLWindow*>(m_children.Get(i))->MarkDestroy();
    }
    // Windows requested under this one that are not in its list: a child
    // whose creation failed, or one carried out later in this pass than its
    // own descendants. Left alive, they could never be reached again.
    unsigned count;
    GLWindow* const* windows = g_window_manager.GetWindows(&count);
    for (unsigned i = 0; i < count; ++i) {
        if (windows[i]->m_parent == this) windows[i]->MarkDestroy();
    }
    m_state = GLW_STATE_DESTROY;
}

// ---- carried out by the frame pass -------------------------------------------

// A child whose creation is pending is not in its parent's list yet, so the
// parent's destroy cannot mark it: a parent that is gone or going away takes
// such a child with it here, and so does any ancestor above parents whose
// creation is pending too (they may be carried out later in this pass).
bool GLWindow::ParentGone() {
    constexpr int kMaxPendingChain = 256;  // bounds a cycle of pending requests
    GLWindow* window = this;
    for (int depth = 0; depth < kMaxPendingChain; ++depth) {
        if (window->m_parentSerial == 0) return false;  // requested as a top-level window
        GLWindow* parent = window->LiveParent();
        if (!parent) return true;
        int state = parent->m_state.load();
        if (state == GLW_STATE_DESTROY) return true;
        if (state != GLW_STATE_CREATE) return false;
        window = parent;
    }
    return false;
}

// The parent while it is the window that was named in the request (the
// serial tells a new window at a freed parent's address apart).
GLWindow* GLWindow::LiveParent() {
    GLWindow* parent = m_parent;
    if (!parent || !g_window_manager.IsAlive(parent) || parent->m_serial != m_parentSerial) {
        return nullptr;
    }
    return parent;
}

void GLWindow::ProcessCreate() {
    if (ParentGone()) {
        m_parent = nullptr;
        m_state = GLW_STATE_DESTROY;
        return;
    }
    bool first = m_firstCreate;
    // A resize folded into a pending first creation is that creation.
    bool resizing = m_resizing && !first;
    int expected = GLW_STATE_CREATE;
    if (resizing && m_size[0] == m_prevSize[0] && m_size[1] == m_prevSize[1]) {
        m_resizing = false;
        m_state.compare_exchange_strong(expected, GLW_STATE_IDLE);
        return;
    }
    m_state.compare_exchange_strong(expected, GLW_STATE_IDLE);
    int pw, ph;
    ParentSize(&pw, &ph);
    if (m_size[0] <= 0 || m_size[1] <= 0 || ph <= 0) {
        m_resizing = false;
        FireError(resizing ? GLW_ERROR_EMPTY_RESIZE : GLW_ERROR_EMPTY_CREATE);
        return;
    }
    if (!m_surface.Setup(unsigned(m_size[0]), unsigned(m_size[1]), m_depth, m_format,
                         m_lazySurface)) {
        m_surfaceSet = false;
        m_resizing = false;
        FireError(GLW_ERROR_SURFACE);
        return;
    }
    m_surfaceSet = true;
    m_aspect = float(m_size[0]) / float(m_size[1]);
    BuildQuad(ph);
    if (m_parent && !resizing && !GetParent()->m_children.Contains(this)) {
        GetParent()->m_children.Add(this);
        GetParent()->Invalidate();
    }
    UpdateScreenRect();
    if (first) {
        m_shownPass = g_window_manager.GetEndedPasses() + 1;
        if (!m_parent) g_window_manager.AddTopLevel(this);
        FireCreate();
    }
    if (resizing) FireResize();
    if (m_buffered) RenderToSurface();
    if (!resizing) SetFocus(true);
    m_resizing = false;
    m_firstCreate = false;
}

void GLWindow::ProcessDestroy() {
    // A top-level window leaves the draw order while its children still lie
    // in it: a box gives back the focus that one of them holds.
    GLWindow* parent = LiveParent();
    if (!parent) g_window_manager.RemoveTopLevel(this);
    // Every window that names this one as parent, not only the created
    // children: a pending child must not keep a pointer to a deleted parent
    // (its creation then finds the parent gone).
    unsigned count;
    GLWindow* const* windows = g_window_manager.GetWindows(&count);
    for (unsigned i = 0; i < count; ++i) {
        if (windows[i]->m_parent == this) windows[i]->m_parent = nullptr;
    }
    if (parent) {
        parent->m_children.Remove(this);
        parent->Invalidate();
    }
    m_parent = nullptr;
    SetFocus(false);
    FireDestroy();
}

// ---- small accessors ---------------------------------------------------------

void GLWindow::SetBuffered(bool buffered) {
    m_buffered = buffered;
    Invalidate();
}

void GLWindow::SetColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    GLWindowLock lock;
    m_quad.SetColor(r, g, b, a);
}

void GLWindow::SetColor(const void* rgba) {
    if (!rgba) return;
    GLWindowLock lock;
    m_quad.SetColor(static_cast<const uint8_t*>(rgba));
}

// r, g, b, a in memory order.
unsigned GLWindow::GetColor() {
    GLWindowLock lock;
    unsigned packed;
    std::memcpy(&packed, m_quad.GetColor(), sizeof packed);
    return packed;
}

void GLWindow::GetSize(int* width, int* height) {
    GLWindowLock lock;
    *width = m_size[0];
    *height = m_size[1];
}

float GLWindow::GetAspect() {
    GLWindowLock lock;
    return m_aspect;
}

unsigned GLWindow::GetChildCount() {
    GLWindowLock lock;
    return m_children.Count();
}

GLWindow* GLWindow::GetChild(unsigned index) {
    GLWindowLock lock;
    return static_cast<GLWindow*>(m_children.Get(index));
}

bool GLWindow::HoldsGLObjects() { return m_surface.GetTexture() != 0; }
