// Turns the main window's X key events into key events with the client's key
// code and the key's text (internal to platform/, used by MainWindow).
//
// Main thread only (it uses the main thread's X connection). Text of a press
// comes from Xutf8LookupString through an input context of the window (so
// compose sequences work); a release gets the text of the press of the same key
// (Xlib's input method gives none for releases), else the text of its key
// symbol. Detectable auto-repeat is asked for, so a held key sends repeated
// presses (marked as repeats) and one release; where the server cannot, the
// release/press pairs of X's auto-repeat are merged into repeated presses.
#pragma once

#include "platform/PlatformEvent.h"

#include <bitset>

union _XEvent;

class KeyTranslator {
 public:
  KeyTranslator(void* display, unsigned long window);  // Display*, Window
  ~KeyTranslator();
  KeyTranslator(const KeyTranslator&) = delete;
  KeyTranslator& operator=(const KeyTranslator&) = delete;

  // False when the event is to be dropped (half of an auto-repeat pair).
  bool Translate(const _XEvent& ev, PlatformEvent* out);
  bool HasDetectableAutoRepeat() const { return m_detectable; }

 private:
  static constexpr int kKeyCodes = 256;

  bool IsRepeatRelease(const _XEvent& ev);
  void PressText(const _XEvent& ev, PlatformEvent* out);

  void* m_display;
  void* m_im = nullptr;  // XIM
  void* m_ic = nullptr;  // XIC
  bool m_detectable = false;
  std::bitset<kKeyCodes> m_down;
  char16_t m_pressText[kKeyCodes][PlatformEvent::kMaxText + 1] = {};
};

// Converts UTF-8 to UTF-16 into out (room for max units plus the terminator):
// stops before a character that would not fit; an invalid sequence ends the
// text. Returns the number of units written.
int Utf8ToUtf16Bounded(const char* text, int length, char16_t* out, int max);
