// Input of the main window: turns its platform events (keys with their code and
// UTF-16 text, buttons, moves, wheel turns) into window-manager dispatches, and
// runs the main thread's message loop. The on-screen keyboard injects keys
// through it as if they were typed.
//
// Threads: PumpMessages, HandleEvent, the event entries, Inject* and Send* run
// on the main thread (the thread that owns the main window), and so does every
// hook. Attach and Detach may be called from any thread (GLEnv::Create attaches
// on the render thread): the attached window is atomic. The translation
// buffers are reused for every key event; handlers copy what they keep.
//
// A press or release goes out with when it came in (GLArrival, which the
// window manager's tap runs read): for the loop, the frame passes ended when
// it was waited for and taken from the main window or, found already queued,
// when the event before it came in, and the time the X server gave the
// event; for an entry or an injection, both from when it is called (the
// second pointer family has no X source: only injectors call it).
#pragma once

#include "framework/gl/GLRect.h"
#include "framework/gl/GLTapRun.h"
#include "platform/MainWindow.h"

#include <atomic>
#include <cstdint>

class GLWindow;

typedef void (*GLInputButtonHook)(int button, const GLPoint* point, int keys, void* user);
typedef void (*GLInputMoveHook)(const GLPoint* point, int keys, void* user);
typedef void (*GLInputWheelHook)(const GLPoint* point, int keys, int delta, void* user);
typedef void (*GLInputPointerMoveHook)(int id, const GLPoint* point, void* user);
typedef void (*GLInputKeyHook)(int virtualKey, const char* ascii, const char16_t* unicode,
                               void* user);
// Every event of the main window, after its own handling.
typedef void (*GLInputRawHook)(const PlatformEvent* event, void* user);

class GLInput {
 public:
  // Room of the text buffers handed to key handlers, terminator included.
  static constexpr int kAsciiSize = 5;
  static constexpr int kUnicodeSize = PlatformEvent::kMaxText + 1;

  GLInput() = default;
  GLInput(const GLInput&) = delete;
  GLInput& operator=(const GLInput&) = delete;

  // From now on the window's events are dispatched; null detaches.
  void Attach(MainWindow* window);
  void Detach() { Attach(nullptr); }
  MainWindow* GetWindow() const { return m_window.load(); }

  // Main thread: the window's events until the desktop's close request (0) or
  // a quit request (its code); returns that code. Events are dispatched only
  // while a window is attached.
  int PumpMessages(MainWindow* window);
  void HandleEvent(const PlatformEvent& event);

  // The key codes a mouse event carries, from the buttons and modifiers held:
  // the Windows MK_ bits first (WParamFromModifiers), then KeysFromWParam.
  static unsigned WParamFromModifiers(unsigned modifiers);
  // 8, 46 and 13 come back unchanged; otherwise an OR of key codes: Control
  // 0x11, left 0x01, middle 0x04, right 0x02, Shift 0x10, and Alt 0x12.
  static int KeysFromWParam(unsigned wparam, bool alt);

  // Event entries: the hook when set, then the window manager's dispatch.
  void KeyDown(int virtualKey, const char* ascii, const char16_t* unicode);
  void KeyUp(int virtualKey, const char* ascii, const char16_t* unicode);
  void MouseDown(int button, const GLPoint* point, int keys);
  void MouseUp(int button, const GLPoint* point, int keys);
  // A release that never came (the focus went away or the window was unmapped
  // while the button was held): the mouse-up hook and the window manager's
  // mouse-up routing, but never a click.
  void LostMouseUp(int button, const GLPoint* point, int keys);
  void MouseMove(const GLPoint* point, int keys);
  void MouseWheel(const GLPoint* point, int keys, int delta);
  void PointerDown(int id, const GLPoint* point, int extra);
  void PointerUp(int id, const GLPoint* point, int extra);
  void PointerMove(int id, const GLPoint* point);

  // For code that injects events (the on-screen keyboard): the entries above,
  // hooks included. The texts are the injector's; ascii may be null.
  void InjectKeyDown(int virtualKey, const char* ascii, const char16_t* unicode);
  void InjectKeyUp(int virtualKey, const char* ascii, const char16_t* unicode);
  void InjectMouseDown(int button, const GLPoint* point, int keys);
  void InjectMouseUp(int button, const GLPoint* point, int keys);
  void InjectMouseMove(const GLPoint* point, int keys);
  void InjectMouseWheel(const GLPoint* point, int keys, int delta);
  void InjectPointerDown(int id, const GLPoint* point, int extra);
  void InjectPointerUp(int id, const GLPoint* point, int extra);
  void InjectPointerMove(int id, const GLPoint* point);

  // Straight to one window, past routing and hooks, when it is alive.
  void SendKeyDown(GLWindow* window, int virtualKey, const char* ascii, const char16_t* unicode);
  void SendKeyUp(GLWindow* window, int virtualKey, const char* ascii, const char16_t* unicode);
  void SendMouseDown(GLWindow* window, int button, const GLPoint* point, int keys);
  void SendMouseUp(GLWindow* window, int button, const GLPoint* point, int keys);
  void SendMouseMove(GLWindow* window, const GLPoint* point, int keys);
  void SendMouseWheel(GLWindow* window, const GLPoint* point, int keys, int delta);
  void SendPointerDown(GLWindow* window, int id, const GLPoint* point, int extra);
  void SendPointerUp(GLWindow* window, int id, const GLPoint* point, int extra);
  void SendPointerMove(GLWindow* window, int id, const GLPoint* point);

  void SetOnMouseDown(GLInputButtonHook hook, void* user) { m_mouseDown = {hook, user}; }
  void SetOnMouseUp(GLInputButtonHook hook, void* user) { m_mouseUp = {hook, user}; }
  void SetOnMouseMove(GLInputMoveHook hook, void* user) { m_mouseMove = {hook, user}; }
  void SetOnMouseWheel(GLInputWheelHook hook, void* user) { m_mouseWheel = {hook, user}; }
  void SetOnPointerDown(GLInputButtonHook hook, void* user) { m_pointerDown = {hook, user}; }
  void SetOnPointerUp(GLInputButtonHook hook, void* user) { m_pointerUp = {hook, user}; }
  void SetOnPointerMove(GLInputPointerMoveHook hook, void* user) { m_pointerMove = {hook, user}; }
  void SetOnKeyDown(GLInputKeyHook hook, void* user) { m_keyDown = {hook, user}; }
  void SetOnKeyUp(GLInputKeyHook hook, void* user) { m_keyUp = {hook, user}; }
  void SetOnRawMessage(GLInputRawHook hook, void* user) { m_raw = {hook, user}; }

 private:
  template <typename F>
  struct Hook {
    F fn = nullptr;
    void* user = nullptr;
  };

  // came: when the event came in.
  void Dispatch(const PlatformEvent& event, const GLArrival& came);
  void HandleKey(const PlatformEvent& event);
  void HandleButton(const PlatformEvent& event, const GLArrival& came);
  void Press(int button, const GLPoint* point, int keys, const GLArrival& came);
  void Release(int button, const GLPoint* point, int keys, const GLArrival& came);
  void ReleaseHeldButtons();

  std::atomic<MainWindow*> m_window{nullptr};
  // Main thread: the translation buffers of the last key event, the buttons
  // pressed and not yet released, and the last pointer position.
  char m_ascii[kAsciiSize] = {};
  char16_t m_unicode[kUnicodeSize] = {};
  int m_held = 0;  // GLW_BUTTON_* bits
  unsigned m_heldModifiers = 0;
  GLPoint m_lastPoint;

  Hook<GLInputButtonHook> m_mouseDown, m_mouseUp, m_pointerDown, m_pointerUp;
  Hook<GLInputMoveHook> m_mouseMove;
  Hook<GLInputWheelHook> m_mouseWheel;
  Hook<GLInputPointerMoveHook> m_pointerMove;
  Hook<GLInputKeyHook> m_keyDown, m_keyUp;
  Hook<GLInputRawHook> m_raw;
};
