#include "framework/gl/GLInput.h"

#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"
#include "platform/KeyMap.h"

#include <cstring>

namespace {

// The Windows MK_ bits that mouse events carry.
enum : unsigned {
  kMkLButton = 0x01,
  kMkRButton = 0x02,
  kMkShift = 0x04,
  kMkControl = 0x08,
  kMkMButton = 0x10,
};

// X numbers the buttons left 1, middle 2, right 3.
int ButtonFromPlatform(int button) {
  switch (button) {
    case 1: return GLW_BUTTON_LEFT;
    case 2: return GLW_BUTTON_MIDDLE;
    case 3: return GLW_BUTTON_RIGHT;
    default: return 0;
  }
}

unsigned ModifierOfButton(int button) {
  switch (button) {
    case GLW_BUTTON_LEFT: return kModButtonLeft;
    case GLW_BUTTON_MIDDLE: return kModButtonMiddle;
    case GLW_BUTTON_RIGHT: return kModButtonRight;
    default: return 0;
  }
}

int KeysOf(unsigned modifiers) {
  return GLInput::KeysFromWParam(GLInput::WParamFromModifiers(modifiers),
                                 (modifiers & kModAlt) != 0);
}

bool Alive(GLWindow* window) { return window && g_window_manager.IsAlive(window); }

// A button's time is the X server's, from when it made the event: a press
// whose dispatch waited out a long frame pass and the release queued behind
// it keep the times a double tap is told by.
GLArrival MadeAt(const PlatformEvent& event, GLArrival came) {
  if (event.timeMs != 0) came.ms = event.timeMs;
  return came;
}

constexpr int kWheelNotch = 120;

}  // namespace

void GLInput::Attach(MainWindow* window) { m_window.store(window); }

// An event waited for came in as it is taken; one already queued came in
// behind the one before it and keeps that one's mark (those queued before
// the loop, its start). A tap queued while a dispatch waited out the frame
// pass that made a keyboard under it came in before that pass ended, though
// it is taken after.
int GLInput::PumpMessages(MainWindow* window) {
  if (!window) return 0;
  GLArrival came = g_window_manager.ArrivalNow();
  for (;;) {
    PlatformEvent event = window->NextEvent(0);
    if (event.kind == PlatformEventKind::kNone) {
      event = window->NextEvent();
      came = g_window_manager.ArrivalNow();
    }
    if (event.kind == PlatformEventKind::kQuit) return event.quitCode;
    if (event.kind == PlatformEventKind::kClose) return 0;  // the main window's end
    if (m_window.load()) Dispatch(event, came);
  }
}

void GLInput::HandleEvent(const PlatformEvent& event) {
  Dispatch(event, g_window_manager.ArrivalNow());
}

void GLInput::Dispatch(const PlatformEvent& event, const GLArrival& came) {
  switch (event.kind) {
    case PlatformEventKind::kKeyDown:
    case PlatformEventKind::kKeyUp:
      HandleKey(event);
      break;
    case PlatformEventKind::kButtonDown:
    case PlatformEventKind::kButtonUp:
      HandleButton(event, MadeAt(event, came));
      break;
    case PlatformEventKind::kMotion:
      m_lastPoint = {event.x, event.y};
      MouseMove(&m_lastPoint, KeysOf(event.modifiers));
      break;
    case PlatformEventKind::kWheel: {
      GLPoint point{event.x, event.y};
      MouseWheel(&point, KeysOf(event.modifiers), event.wheelDelta / kWheelNotch);
      break;
    }
    case PlatformEventKind::kFocusLost:
      ReleaseHeldButtons();
      break;
    default:
      break;
  }
  if (m_raw.fn) m_raw.fn(&event, m_raw.user);
}

// The text handed on is always terminated: at most eight UTF-16 units, and its
// Latin-1 part (up to four bytes) as the ASCII text. Keys with Alt held, Alt
// itself and F10 are the system's (menu keys), not the windows'.
void GLInput::HandleKey(const PlatformEvent& event) {
  if ((event.modifiers & kModAlt) || event.virtualKey == kKeyMenu || event.virtualKey == kKeyF10)
    return;
  std::memset(m_ascii, 0, sizeof m_ascii);
  std::memset(m_unicode, 0, sizeof m_unicode);
  for (int i = 0; i < kUnicodeSize - 1 && event.text[i]; ++i) m_unicode[i] = event.text[i];
  for (int i = 0; i < kAsciiSize - 1 && m_unicode[i] && m_unicode[i] <= 0xff; ++i)
    m_ascii[i] = char(m_unicode[i]);
  if (event.kind == PlatformEventKind::kKeyDown)
    KeyDown(event.virtualKey, m_ascii, m_unicode);
  else
    KeyUp(event.virtualKey, m_ascii, m_unicode);
}

// Like Windows, a button's own event counts it held on the press and no longer
// held on the release. A release of a button not held is dropped: its
// mouse-up went out already when the focus was lost, and a late real release
// must not click.
void GLInput::HandleButton(const PlatformEvent& event, const GLArrival& came) {
  const int button = ButtonFromPlatform(event.button);
  if (!button) return;
  const bool press = event.kind == PlatformEventKind::kButtonDown;
  if (!press && !(m_held & button)) return;
  m_lastPoint = {event.x, event.y};
  if (press) {
    m_held |= button;
    m_heldModifiers = event.modifiers | ModifierOfButton(button);
    Press(button, &m_lastPoint, KeysOf(m_heldModifiers), came);
    return;
  }
  m_held &= ~button;
  m_heldModifiers = event.modifiers & ~ModifierOfButton(button);
  Release(button, &m_lastPoint, KeysOf(m_heldModifiers), came);
}

void GLInput::ReleaseHeldButtons() {
  for (int button : {GLW_BUTTON_LEFT, GLW_BUTTON_RIGHT, GLW_BUTTON_MIDDLE}) {
    if (!(m_held & button)) continue;
    m_held &= ~button;
    m_heldModifiers &= ~ModifierOfButton(button);
    LostMouseUp(button, &m_lastPoint, KeysOf(m_heldModifiers));
  }
}

unsigned GLInput::WParamFromModifiers(unsigned modifiers) {
  unsigned w = 0;
  if (modifiers & kModButtonLeft) w |= kMkLButton;
  if (modifiers & kModButtonRight) w |= kMkRButton;
  if (modifiers & kModShift) w |= kMkShift;
  if (modifiers & kModControl) w |= kMkControl;
  if (modifiers & kModButtonMiddle) w |= kMkMButton;
  return w;
}

int GLInput::KeysFromWParam(unsigned wparam, bool alt) {
  if (wparam == 8 || wparam == 46 || wparam == 13) return int(wparam);
  int keys = 0;
  if (wparam & kMkControl) keys |= 0x11;
  if (wparam & kMkLButton) keys |= 0x01;
  if (wparam & kMkMButton) keys |= 0x04;
  if (wparam & kMkRButton) keys |= 0x02;
  if (wparam & kMkShift) keys |= 0x10;
  if (alt) keys |= 0x12;
  return keys;
}

void GLInput::KeyDown(int virtualKey, const char* ascii, const char16_t* unicode) {
  if (m_keyDown.fn) m_keyDown.fn(virtualKey, ascii, unicode, m_keyDown.user);
  g_window_manager.DispatchKeyDown(virtualKey, ascii, unicode);
}

void GLInput::KeyUp(int virtualKey, const char* ascii, const char16_t* unicode) {
  if (m_keyUp.fn) m_keyUp.fn(virtualKey, ascii, unicode, m_keyUp.user);
  g_window_manager.DispatchKeyUp(virtualKey, ascii, unicode);
}

void GLInput::MouseDown(int button, const GLPoint* point, int keys) {
  Press(button, point, keys, g_window_manager.ArrivalNow());
}

void GLInput::Press(int button, const GLPoint* point, int keys, const GLArrival& came) {
  if (m_mouseDown.fn) m_mouseDown.fn(button, point, keys, m_mouseDown.user);
  g_window_manager.DispatchMouseDown(button, point, keys, came);
}

void GLInput::MouseUp(int button, const GLPoint* point, int keys) {
  Release(button, point, keys, g_window_manager.ArrivalNow());
}

void GLInput::Release(int button, const GLPoint* point, int keys, const GLArrival& came) {
  if (m_mouseUp.fn) m_mouseUp.fn(button, point, keys, m_mouseUp.user);
  g_window_manager.DispatchMouseUp(button, point, keys, came);
}

void GLInput::LostMouseUp(int button, const GLPoint* point, int keys) {
  if (m_mouseUp.fn) m_mouseUp.fn(button, point, keys, m_mouseUp.user);
  g_window_manager.DispatchLostMouseUp(button, point, keys);
}

void GLInput::MouseMove(const GLPoint* point, int keys) {
  if (m_mouseMove.fn) m_mouseMove.fn(point, keys, m_mouseMove.user);
  g_window_manager.DispatchMouseMove(point, keys);
}

void GLInput::MouseWheel(const GLPoint* point, int keys, int delta) {
  if (m_mouseWheel.fn) m_mouseWheel.fn(point, keys, delta, m_mouseWheel.user);
  g_window_manager.DispatchMouseWheel(point, keys, delta);
}

void GLInput::PointerDown(int id, const GLPoint* point, int extra) {
  const GLArrival came = g_window_manager.ArrivalNow();
  if (m_pointerDown.fn) m_pointerDown.fn(id, point, extra, m_pointerDown.user);
  g_window_manager.DispatchPointerDown(id, point, extra, came);
}

void GLInput::PointerUp(int id, const GLPoint* point, int extra) {
  const GLArrival came = g_window_manager.ArrivalNow();
  if (m_pointerUp.fn) m_pointerUp.fn(id, point, extra, m_pointerUp.user);
  g_window_manager.DispatchPointerUp(id, point, extra, came);
}

void GLInput::PointerMove(int id, const GLPoint* point) {
  if (m_pointerMove.fn) m_pointerMove.fn(id, point, m_pointerMove.user);
  g_window_manager.DispatchPointerMove(id, point);
}

void GLInput::InjectKeyDown(int vk, const char* ascii, const char16_t* unicode) {
  KeyDown(vk, ascii, unicode);
}
void GLInput::InjectKeyUp(int vk, const char* ascii, const char16_t* unicode) {
  KeyUp(vk, ascii, unicode);
}
void GLInput::InjectMouseDown(int button, const GLPoint* point, int keys) {
  MouseDown(button, point, keys);
}
void GLInput::InjectMouseUp(int button, const GLPoint* point, int keys) {
  MouseUp(button, point, keys);
}
void GLInput::InjectMouseMove(const GLPoint* point, int keys) { MouseMove(point, keys); }
void GLInput::InjectMouseWheel(const GLPoint* point, int keys, int delta) {
  MouseWheel(point, keys, delta);
}
void GLInput::InjectPointerDown(int id, const GLPoint* point, int extra) {
  PointerDown(id, point, extra);
}
void GLInput::InjectPointerUp(int id, const GLPoint* point, int extra) {
  PointerUp(id, point, extra);
}
void GLInput::InjectPointerMove(int id, const GLPoint* point) { PointerMove(id, point); }

void GLInput::SendKeyDown(GLWindow* w, int vk, const char* ascii, const char16_t* unicode) {
  if (Alive(w)) w->FireKeyDown(vk, ascii, unicode);
}
void GLInput::SendKeyUp(GLWindow* w, int vk, const char* ascii, const char16_t* unicode) {
  if (Alive(w)) w->FireKeyUp(vk, ascii, unicode);
}
void GLInput::SendMouseDown(GLWindow* w, int button, const GLPoint* point, int keys) {
  if (Alive(w)) w->FireMouseDown(button, point, keys);
}
void GLInput::SendMouseUp(GLWindow* w, int button, const GLPoint* point, int keys) {
  if (Alive(w)) w->FireMouseUp(button, point, keys);
}
void GLInput::SendMouseMove(GLWindow* w, const GLPoint* point, int keys) {
  if (Alive(w)) w->FireMouseMove(point, keys);
}
void GLInput::SendMouseWheel(GLWindow* w, const GLPoint* point, int keys, int delta) {
  if (Alive(w)) w->FireMouseWheel(point, keys, delta);
}
void GLInput::SendPointerDown(GLWindow* w, int id, const GLPoint* point, int extra) {
  if (Alive(w)) w->FirePointerDown(id, point, extra);
}
void GLInput::SendPointerUp(GLWindow* w, int id, const GLPoint* point, int extra) {
  if (Alive(w)) w->FirePointerUp(id, point, extra);
}
void GLInput::SendPointerMove(GLWindow* w, int id, const GLPoint* point) {
  if (Alive(w)) w->FirePointerMove(id, point);
}
