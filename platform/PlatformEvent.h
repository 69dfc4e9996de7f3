// An event of the main window, already translated from X: what the input layer
// routes to windows. Plain data, no X types.
#pragma once

#include <cstdint>

enum class PlatformEventKind {
  kNone,        // nothing the client handles (expose, configure, ...)
  kKeyDown,
  kKeyUp,
  kButtonDown,  // button: 1 left, 2 middle, 3 right (X numbering)
  kButtonUp,
  kMotion,
  kWheel,       // wheelDelta: +120 a notch away from the user, -120 towards
  // The window lost the keyboard focus or was unmapped: a held button's
  // release may never come.
  kFocusLost,
  // The desktop's close request (WM_DELETE_WINDOW), or the window destroyed
  // by another client.
  kClose,
  kQuit,        // PlatformRequestQuit
};

// Modifier bits of PlatformEvent::modifiers.
enum : unsigned {
  kModShift = 1u << 0,
  kModControl = 1u << 1,
  kModAlt = 1u << 2,
  kModButtonLeft = 1u << 3,
  kModButtonMiddle = 1u << 4,
  kModButtonRight = 1u << 5,
};

struct PlatformEvent {
  static constexpr int kMaxText = 8;

  PlatformEventKind kind = PlatformEventKind::kNone;
  int x = 0;  // client pixels, y downwards (pointer events)
  int y = 0;
  int button = 0;
  int wheelDelta = 0;
  unsigned modifiers = 0;  // held before this event
  int virtualKey = 0;      // key events: the client's key code (0 when unknown)
  bool repeat = false;     // key down: auto-repeat of a held key
  // Key events: the key's text as UTF-16, always terminated; empty when the
  // key gives none.
  char16_t text[kMaxText + 1] = {};
  int quitCode = 0;  // kQuit
  // Button events: when the X server made the event, in its milliseconds
  // (wrapping); 0 when not known.
  uint32_t timeMs = 0;
};
