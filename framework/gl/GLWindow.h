// GLWindow: the base of every on-screen element. A node of the window tree
// (a parent, children in draw order) with its own off-screen surface (whose
// camera is the window's camera) and a textured quad that shows the surface
// when the window is buffered. Widgets override the virtual handlers; any user
// may instead store a callback with user data beside each handler; the handler
// runs first, then the callback.
//
// Threads: a window may be constructed and may request work on any thread,
// but it never does OpenGL work there. Create, resize, redraw and destroy are
// recorded as a pending state (m_state, changed only by compare-and-swap, so a
// destroy is never overwritten) and carried out by the render thread in the
// window manager's frame pass. Only the frame pass deletes a window; other
// threads test a window with GLIsWindow before touching it.
//
// Locks: the window manager's recursive lock guards the tree links, the
// geometry, the queued transforms and the focus and capture pointers; the
// constructor, Resize, Destroy, placement, z-order, focus and capture take
// it, and so do the size, aspect, centre, colour, child and rectangle
// getters and GLIsWindow. Create, Invalidate and the flag setters take no
// lock (but hiding or disabling the focus window drops the focus under
// it), so a caller holding the data lock (a widget's update callback, a
// widget creating itself) may call them; it must call none of the others.
//
// Every input handler (mouse, pointer, key, focus) runs on the main thread
// with the manager's lock held for the whole dispatch; create, resize, paint,
// error and destroy handlers run on the render thread with the same lock held.
// A handler must therefore never wait for a frame pass.
#pragma once

#include <GL/gl.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/VPtrList.h"
#include "framework/gl/GLCamera.h"
#include "framework/gl/GLOffScreen.h"
#include "framework/gl/GLRect.h"
#include "framework/gl/GLTex.h"

enum {
    GLW_STATE_IDLE = 0,
    GLW_STATE_CREATE = 1,   // create or resize requested
    GLW_STATE_DESTROY = 2,
    GLW_STATE_REDRAW = 3,   // surface redraw requested (buffered windows)
};

enum {
    GLW_ERROR_EMPTY_REQUEST = 1,  // create or resize requested with a size of 0 or less
    GLW_ERROR_EMPTY_CREATE = 2,   // creation carried out with no size or a zero parent height
    GLW_ERROR_SURFACE = 3,        // the surface set-up failed
    GLW_ERROR_EMPTY_RESIZE = 4,   // resize carried out with no size or a zero parent height
};

enum {
    GLW_PASS_ALL = -1,   // normal painting
    GLW_PASS_COLOR = 0,  // colour channels only (first of the two alpha passes)
};

enum {
    GLW_BUTTON_LEFT = 1,
    GLW_BUTTON_RIGHT = 2,
    GLW_BUTTON_MIDDLE = 4,
};

class GLWindow;

typedef void (*GLWindowCallback)(GLWindow* window, GLCamera* camera, void* user);
typedef void (*GLDestroyCallback)(GLWindow* window, void* user);
typedef void (*GLPaintCallback)(GLWindow* window, GLCamera* camera, int pass, void* user);
typedef int (*GLErrorCallback)(GLWindow* window, int code, void* user);
typedef void (*GLButtonCallback)(GLWindow* window, int button, const GLPoint* point, int keys,
                                 void* user);
typedef void (*GLMoveCallback)(GLWindow* window, const GLPoint* point, int keys, void* user);
typedef void (*GLWheelCallback)(GLWindow* window, const GLPoint* point, int keys, int delta,
                                void* user);
typedef void (*GLPointerCallback)(GLWindow* window, int id, const GLPoint* point, void* user);
typedef void (*GLFocusCallback)(GLWindow* window, void* user);
// ascii may be null (injected keys carry UTF-16 text only).
typedef void (*GLKeyCallback)(GLWindow* window, int virtualKey, const char* ascii,
                              const char16_t* unicode, void* user);

// Set while a buffered window renders its children into its surface
// (render thread only).
extern bool g_in_surface_pass;

class GLWindow {
public:
    GLWindow();
    // Frame pass only (render thread, manager lock held).
    virtual ~GLWindow();
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    // Z-order, flags and focus.
    virtual void BringToFront();
    virtual void SendToBack();
    virtual void SetVisible(bool visible);
    virtual bool IsVisible();
    virtual void SetEnabled(bool enabled);
    virtual bool IsEnabled();
    virtual void SetFocusable(bool focusable);
    virtual bool IsFocusable();
    // True gives this window the focus when it is focusable, shown and
    // enabled, unless a box covers it whole: the box then gives it the focus
    // when it goes (GLWindowManager::KeepFocusForBox). False drops the focus
    // when this window holds it.
    virtual void SetFocus(bool focus);
    virtual bool HasFocus();
    // A top-level window kept on top (a message box, which covers the screen
    // and takes every tap until it is closed) stays above every top-level
    // window made or brought to the front after it. Set before the window's
    // creation; any thread.
    void SetKeptOnTop(bool kept) { m_keptOnTop = kept; }
    bool IsKeptOnTop() const { return m_keptOnTop.load(); }
    // Tells this window apart from a later one at its address.
    unsigned GetSerial() const { return m_serial; }
    // Whether the window, and every window it lies in, stood on the screen
    // as it does now when the first `passes` frame passes had ended: made,
    // and last shown and enabled, in one of them. A press reaches only a
    // window that stood when its tap run began (GLTapRun). Manager lock.
    bool StoodWithin(uint64_t passes);

    // Life-cycle handlers: render thread, manager lock held for the whole
    // frame pass; they must never wait for a frame pass.
    virtual void OnCreate(GLWindow* window, GLCamera* camera);
    virtual void OnDestroy(GLWindow* window);
    virtual void OnResize(GLWindow* window, GLCamera* camera);
    virtual void OnPaint(GLWindow* window, GLCamera* camera, int pass);
    virtual void OnError(GLWindow* window, int code);
    virtual void SetOnCreate(GLWindowCallback callback, void* user);
    virtual void SetOnDestroy(GLDestroyCallback callback, void* user);
    virtual void SetOnResize(GLWindowCallback callback, void* user);
    virtual void SetOnPaint(GLPaintCallback callback, void* user);
    virtual void SetOnError(GLErrorCallback callback, void* user);

    // Mouse handlers: main thread, manager lock held for the whole dispatch;
    // they must never wait for a frame pass. Points are relative to the
    // window's offset in its draw target.
    virtual void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys);
    virtual void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys);
    // Before OnMouseUp when the button is released over the same window.
    virtual void OnClick(GLWindow* window, int button, const GLPoint* point, int keys);
    virtual void OnMouseMove(GLWindow* window, const GLPoint* point, int keys);
    virtual void OnMouseWheel(GLWindow* window, const GLPoint* point, int keys, int delta);
    virtual void SetOnMouseDown(GLButtonCallback callback, void* user);
    virtual void SetOnMouseUp(GLButtonCallback callback, void* user);
    virtual void SetOnClick(GLButtonCallback callback, void* user);
    virtual void SetOnMouseMove(GLMoveCallback callback, void* user);
    virtual void SetOnMouseWheel(GLWheelCallback callback, void* user);

    // The second pointer family (an id in place of a button): main thread,
    // manager lock held for the whole dispatch; never wait for a frame pass.
    virtual void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra);
    virtual void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra);
    virtual void OnPointerClick(GLWindow* window, int id, const GLPoint* point);
    virtual void OnPointerMove(GLWindow* window, int id, const GLPoint* point);
    virtual void SetOnPointerDown(GLButtonCallback callback, void* user);
    virtual void SetOnPointerUp(GLButtonCallback callback, void* user);
    virtual void SetOnPointerClick(GLPointerCallback callback, void* user);
    virtual void SetOnPointerMove(GLPointerCallback callback, void* user);

    // Focus and key handlers: manager lock held (keys: main thread, for the
    // whole dispatch); never wait for a frame pass.
    virtual void OnGotFocus(GLWindow* window);
    virtual void OnLostFocus(GLWindow* window);
    virtual void OnKeyDown(GLWindow* window, int virtualKey, const char* ascii,
                           const char16_t* unicode);
    virtual void OnKeyUp(GLWindow* window, int virtualKey, const char* ascii,
                         const char16_t* unicode);
    virtual void SetOnGotFocus(GLFocusCallback callback, void* user);
    virtual void SetOnLostFocus(GLFocusCallback callback, void* user);
    virtual void SetOnKeyDown(GLKeyCallback callback, void* user);
    virtual void SetOnKeyUp(GLKeyCallback callback, void* user);

    // Requests (any thread). A null parent makes a top-level window.
    void Create(int width, int height, GLWindow* parent);
    void CreateEx(int width, int height, int format, bool depth, bool keepAlpha, GLWindow* parent);
    void RequestCreate(int width, int height, int format, bool depth, bool keepAlpha, bool lazy,
                       GLWindow* parent);
    void CreateRelative(float fx, float fy, GLWindow* parent);
    void CreateRelativeEx(float fx, float fy, int format, bool depth, bool keepAlpha,
                          GLWindow* parent);
    void RequestCreateRelative(float fx, float fy, int format, bool depth, bool keepAlpha,
                               bool lazy, GLWindow* parent);
    // Keeps the top-left corner and lays the children out again.
    void Resize(int width, int height);
    void ResizeRelative(float fx, float fy);
    void Invalidate();
    // Marks the window and every descendant for destruction at the next pass.
    void Destroy();

    // Carried out by the frame pass (render thread, manager lock held).
    void ProcessCreate();
    void RenderToSurface();
    void ProcessDestroy();
    void Draw();

    // Events: the virtual handler, then the stored callback.
    void FireCreate();
    void FireDestroy();
    void FireResize();
    void FirePaint(int pass);
    int FireError(int code);
    void FireMouseDown(int button, const GLPoint* point, int keys);
    void FireMouseUp(int button, const GLPoint* point, int keys);
    void FireClick(int button, const GLPoint* point, int keys);
    void FireMouseMove(const GLPoint* point, int keys);
    void FireMouseWheel(const GLPoint* point, int keys, int delta);
    void FirePointerDown(int id, const GLPoint* point, int extra);
    void FirePointerUp(int id, const GLPoint* point, int extra);
    void FirePointerClick(int id, const GLPoint* point);
    void FirePointerMove(int id, const GLPoint* point);
    void FireGotFocus();
    void FireLostFocus();
    void FireKeyDown(int virtualKey, const char* ascii, const char16_t* unicode);
    void FireKeyUp(int virtualKey, const char* ascii, const char16_t* unicode);

    // Capture: true takes it; false releases it only when this window holds it.
    void SetCapture(bool capture);
    bool HasCapture();

    void SetBuffered(bool buffered);
    bool IsBuffered() const { return m_buffered.load(); }
    // Whether the window's own surface, when buffered, keeps a correct alpha
    // channel; inside a buffered ancestor's surface every window paints so.
    void SetKeepAlpha(bool keepAlpha) { m_keepAlpha = keepAlpha; }
    bool GetKeepAlpha() const { return m_keepAlpha; }
    void SetColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void SetColor(const void* rgba);
    unsigned GetColor();

    int GetState() const { return m_state.load(); }
    void GetSize(int* width, int* height);
    float GetAspect();
    GLWindow* GetParent() const { return m_parent.load(); }
    GLCamera* GetCamera() { return m_surface.GetCamera(); }
    unsigned GetChildCount();
    GLWindow* GetChild(unsigned index);
    // Whether the window holds an OpenGL object that needs the context to free.
    bool HoldsGLObjects();

    // Placement in the parent's world units (any thread, manager lock).
    void SetCenter(float x, float y);
    void GetCenter(float* x, float* y);
    // Top-left pixel position with y from the parent's bottom / top.
    void SetPositionFromBottom(int x, int y);
    void SetPosition(int x, int y);
    // After the parent's resize: placed again at the last rectangle's corner,
    // quad rebuilt for the parent's new height.
    void Relayout();

    // Rectangles in pixels relative to the parent (y downwards).
    void UpdateScreenRect();
    // All -1 while the camera is not the standard one.
    GLRect GetScreenRect();
    // The last valid screen rectangle.
    GLRect GetRect();
    GLRect GetAbsoluteRect();
    void GetTargetSize(int* width, int* height);
    void GetTargetOffset(int* x, int* y);
    void GetClipRect(int* x, int* y, int* width, int* height);
    // x, y relative to this window.
    GLWindow* ChildFromPoint(int x, int y);
    bool IsTransformed() const { return m_transformed; }

    // Transforms of a buffered window's quad for its next draw.
    void Rotate(float x, float y, float z);
    void RotateRadians(float x, float y, float z);
    void Translate(float x, float y, float z);

    // Largest width or height a window may ask for.
    static constexpr int kMaxSide = int(GLOffScreen::kMaxTextureSide);

private:
    template <typename F>
    struct Slot {
        F function = nullptr;
        void* user = nullptr;
    };

    bool Request(int width, int height, int format, bool depth, bool keepAlpha, bool lazy,
                 GLWindow* parent);
    bool RequestResize(int width, int height);
    bool ParentGone();
    GLWindow* LiveParent();
    void MarkDestroy();
    void MarkShown();
    void BuildQuad(int parentHeight);
    void QueueRotation(float x, float y, float z, bool radians);
    void PaintWithAlpha(bool reportErrors);
    void DrawSurfaceQuad();
    // No buffered window above it or itself: it is drawn into the screen.
    bool DrawsOnScreen();
    bool ContainsPoint(int x, int y) const;
    void ParentSize(int* width, int* height);
    const GLCamera* HitCamera();
    bool IsScreenCamera(const GLCamera* camera) const;

    bool m_transformed = false;
    std::atomic<bool> m_resizing{false};
    std::atomic<bool> m_created{false};
    std::atomic<bool> m_firstCreate{false};
    bool m_lazySurface = true;
    std::atomic<bool> m_buffered{false};
    int m_format = GL_RGBA;
    bool m_depth = false;
    bool m_keepAlpha = true;
    std::vector<std::pair<float, float>> m_translations;
    std::atomic<int> m_state{GLW_STATE_IDLE};
    Slot<GLWindowCallback> m_onCreate;
    Slot<GLDestroyCallback> m_onDestroy;
    Slot<GLWindowCallback> m_onResize;
    Slot<GLPaintCallback> m_onPaint;
    Slot<GLErrorCallback> m_onError;
    Slot<GLButtonCallback> m_onMouseDown;
    Slot<GLButtonCallback> m_onMouseUp;
    Slot<GLButtonCallback> m_onClick;
    Slot<GLMoveCallback> m_onMouseMove;
    Slot<GLWheelCallback> m_onMouseWheel;
    Slot<GLButtonCallback> m_onPointerDown;
    Slot<GLButtonCallback> m_onPointerUp;
    Slot<GLPointerCallback> m_onPointerClick;
    Slot<GLPointerCallback> m_onPointerMove;
    std::atomic<bool> m_focusable{true};
    // The frame pass that first drew the window as it stands: its first
    // creation's, or a later one's where it was shown or enabled since; 0
    // before it was made.
    std::atomic<uint64_t> m_shownPass{0};
    std::atomic<bool> m_keptOnTop{false};
    Slot<GLFocusCallback> m_onGotFocus;
    Slot<GLFocusCallback> m_onLostFocus;
    Slot<GLKeyCallback> m_onKeyDown;
    Slot<GLKeyCallback> m_onKeyUp;
    const unsigned m_serial;          // tells windows at a reused address apart
    std::atomic<GLWindow*> m_parent{nullptr};
    std::atomic<unsigned> m_parentSerial{0};  // 0: requested without a parent
    GLOffScreen m_surface;
    float m_center[2] = {0.0f, 0.0f};
    int m_size[2] = {0, 0};
    int m_prevSize[2] = {0, 0};
    GLRect m_screenRect;
    GLRect m_rect;
    float m_aspect = 1.0f;
    bool m_surfaceSet = false;  // the last surface set-up succeeded
    std::atomic<bool> m_visible{true};
    std::atomic<bool> m_enabled{true};
    GLTex m_quad;
    unsigned m_quadGeneration = 0;  // the surface generation the quad shows
    VPtrList m_children;
};
