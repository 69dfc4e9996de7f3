// The window manager: every live window, the draw order of the top-level
// windows, the pressed, capture and focus windows that input is routed by,
// input dispatch and the per-frame window pass. One instance,
// g_window_manager.
//
// Threads and locks: one recursive lock (m_lock) guards both lists, the three
// window pointers and every window's tree links and geometry. The render
// thread holds it for the whole of ProcessFrame and DestroyAll, so every
// create, resize, paint, error and destroy handler runs under it. The main
// thread holds it for the whole of every Dispatch* call, so every input
// handler runs under it too. A thread that holds the lock must never wait for
// the next frame pass (the render thread would wait for the lock).
// The three window pointers are written under the lock and may be read
// without it (they are atomics).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/VCriticalSection.h"
#include "base/VPtrList.h"
#include "framework/gl/GLRect.h"
#include "framework/gl/GLTapRun.h"

class GLCamera;
class GLWindow;

class GLWindowManager {
public:
    GLWindowManager() = default;
    // Makes no OpenGL call (there is no context at program exit): windows
    // still alive that hold no OpenGL object are deleted; the others are left.
    ~GLWindowManager();
    GLWindowManager(const GLWindowManager&) = delete;
    GLWindowManager& operator=(const GLWindowManager&) = delete;

    // Lists and lock (any thread).
    void Lock();
    void Unlock();
    bool IsAlive(const void* window);
    void Register(GLWindow* window);    // window constructor
    void Unregister(GLWindow* window);  // window destructor (frame pass)
    // A window goes to the front below the windows kept on top, unless it is
    // one (GLWindow::SetKeptOnTop).
    void AddTopLevel(GLWindow* window);     // frame pass
    void RemoveTopLevel(GLWindow* window);  // frame pass
    void BringToFront(GLWindow* window);
    void SendToBack(GLWindow* window);
    // The array is valid only while the lock is held.
    GLWindow* const* GetWindows(unsigned* count);
    unsigned GetTopLevelCount();
    GLWindow* GetTopLevel(unsigned index);

    GLWindow* GetFocus() const { return m_focus.load(); }
    void SetFocusWindow(GLWindow* window);
    // Boxes (windows kept on top) and the focus, for every box in one place,
    // as for a modal dialog: a box that comes up takes the focus from the
    // window that held it, and when it goes gives it back, while that window
    // still stands, shown and enabled. Meanwhile a window that a box covers
    // whole (no tap can reach it) asks for the focus in vain: the box keeps
    // it for that window, which is the one it gives the focus to. Whether
    // the box covering the window (GLWindow::SetFocus) keeps it; manager lock.
    bool KeepFocusForBox(GLWindow* window);
    GLWindow* GetCapture() const { return m_capture.load(); }
    void SetCaptureWindow(GLWindow* window);
    GLWindow* GetPressed() const { return m_pressed.load(); }

    // The main window's client size from the primary environment; 0, 0
    // without one. Top-level windows are laid out in it.
    static void ScreenSize(int* width, int* height);
    // The screen's bottom edge above the window's (GLEnv::GetScreenOriginY), 0
    // without an environment: what a viewport on the screen adds to its y.
    static int ScreenOriginY();
    // Whether OpenGL work may be done: an environment with a current context.
    static bool CanDraw();

    // Frame passes ended so far (any thread). A pass draws the windows it
    // makes, so a press that came in after it ended was made with them on
    // the screen.
    uint64_t GetEndedPasses() const { return m_endedPasses.load(); }
    // An event that comes in now (any thread).
    GLArrival ArrivalNow() const;

    // Creation requests are refused from DestroyAll until the next ProcessFrame.
    bool IsClosed() const { return m_closed.load(); }

    // Hit testing, point in main-window client pixels (y downwards).
    GLWindow* WindowFromPoint(const GLPoint* point);

    // Input dispatch (main thread). Each holds the lock for the whole call.
    // A press goes to the topmost window under the point; while a window
    // holds the capture (an open pop-up) it goes there instead, unless a
    // window above the capture's top-level window takes it (a box over the
    // pop-up): the pop-up's tap-outside rule is for a press nothing above it
    // takes, and that press's release goes where the press went.
    // Presses and releases came in when the call is made, before it waits
    // for the lock, unless the caller says when they came in. A press
    // reaches only a window that stood when its tap run began, and a later
    // press of a run only the window the first one reached (GLTapRun):
    // neither a press that came in before the frame pass that drew the
    // window under it, nor the second tap of a double tap on a window the
    // first one made, showed, enabled or uncovered. Such a press goes
    // nowhere, and so do its release and click.
    void DispatchMouseDown(int button, const GLPoint* point, int keys);
    void DispatchMouseDown(int button, const GLPoint* point, int keys, const GLArrival& came);
    void DispatchMouseUp(int button, const GLPoint* point, int keys);
    void DispatchMouseUp(int button, const GLPoint* point, int keys, const GLArrival& came);
    // A release that never came (focus lost while the button was held): the
    // release target gets its mouse-up, but never a click.
    void DispatchLostMouseUp(int button, const GLPoint* point, int keys);
    void DispatchMouseMove(const GLPoint* point, int keys);
    void DispatchMouseWheel(const GLPoint* point, int keys, int delta);
    void DispatchKeyDown(int virtualKey, const char* ascii, const char16_t* unicode);
    void DispatchKeyUp(int virtualKey, const char* ascii, const char16_t* unicode);
    void DispatchPointerDown(int id, const GLPoint* point, int extra);
    void DispatchPointerDown(int id, const GLPoint* point, int extra, const GLArrival& came);
    void DispatchPointerUp(int id, const GLPoint* point, int extra);
    void DispatchPointerUp(int id, const GLPoint* point, int extra, const GLArrival& came);
    void DispatchPointerMove(int id, const GLPoint* point);

    // Frame pass (render thread): pending creations, redraws and
    // destructions, then the window tree is drawn (only while the OpenGL
    // environment is ready).
    void ProcessFrame();
    // Destroys and deletes every window, repeating while destroy handlers
    // leave windows behind (bounded); creation requests are ignored from
    // here on until the next ProcessFrame. Draws nothing.
    void DestroyAll();

private:
    enum { kDestroyRounds = 16 };

    // Where the last press went: its release and click follow it.
    enum class PressWent { kRouted, kNowhere, kPastCapture };
    // A box on the screen and the window it gives the focus back to.
    struct BoxFocus {
        GLWindow* box;
        GLWindow* back;
        unsigned backSerial;
    };

    unsigned FrontIndex(GLWindow* window);
    int TopLevelIndexAt(const GLPoint* point);
    int TopLevelIndexOf(GLWindow* window);
    bool TakenAboveCapture(const GLPoint* point);
    void BoxOpened(GLWindow* box);
    void BoxClosed(GLWindow* box);
    bool Stands(GLWindow* window, unsigned serial);
    void ProcessRequests();
    void DrawWindows();
    void Forget(GLWindow* window);
    GLWindow* CaptureTarget();
    GLWindow* PressTarget(const GLPoint* point, const GLArrival& came, bool* takesFocus);
    // What the first press of the tap run reached (null: nothing); a later
    // press may reach only that window, while it lives.
    void RunReached(GLWindow* window);
    bool RunFirstReached(GLWindow* window) const;
    GLWindow* ReleaseTarget();
    bool Captures() const;
    GLWindow* HoverTarget(const GLPoint* point);
    GLWindow* KeyTarget();

    VPtrList m_windows;
    VPtrList m_topLevel;
    VCriticalSection m_lock;
    std::atomic<GLWindow*> m_pressed{nullptr};
    std::atomic<GLWindow*> m_capture{nullptr};
    std::atomic<GLWindow*> m_focus{nullptr};
    std::atomic<bool> m_closed{false};
    std::atomic<uint64_t> m_endedPasses{0};  // written under the lock
    PressWent m_pressWent = PressWent::kRouted;  // under the lock
    std::vector<BoxFocus> m_boxes;           // under the lock, bottom to top
    GLTapRun m_run;                          // under the lock
    GLWindow* m_runFirst = nullptr;          // ... and what its first press reached,
    unsigned m_runFirstSerial = 0;           // told apart from a later window there
};

extern GLWindowManager g_window_manager;
// Camera the top-level windows are drawn and hit-tested under instead of the
// default camera; null unless set.
extern GLCamera* g_scene_camera;

// Holds the window manager's lock for a scope.
class GLWindowLock {
public:
    GLWindowLock() { g_window_manager.Lock(); }
    ~GLWindowLock() { g_window_manager.Unlock(); }
    GLWindowLock(const GLWindowLock&) = delete;
    GLWindowLock& operator=(const GLWindowLock&) = delete;
};

void GLLockWindows();
void GLUnlockWindows();
// Whether a window is still alive; every thread but the render thread tests
// a window with it before touching it.
bool GLIsWindow(const void* window);
GLWindow* const* GLGetWindowList(unsigned* count);
GLWindow* GLGetCapture();
void GLSetSceneCamera(GLCamera* camera);
