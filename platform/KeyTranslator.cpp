/*
 * Turns X key presses and releases into platform key events that carry a key code, modifiers and
 * UTF-16 text. Translate finds the code from the key symbols, and PressText gets the text from the
 * input context, or from the plain symbol when there is none. The text of a press is stored by
 * keycode so that the later release can report the same text. The set of held keys, also indexed
 * by keycode, tells a repeat from a first press.
 */
#include "platform/KeyTranslator.h"

#include "platform/KeyMap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace {

Display* Dpy(void* display) { return static_cast<Display*>(display); }

// Returns the new unit count, or -1 with nothing written when c does not fit, so a surrogate pair
// is never split. U+1F600 less 0x10000 is 0xf600, which gives 0xd83d and 0xde00.
int AppendUnit(char32_t c, char16_t* out, int n, int max) {
  if (c >= 0x10000) {
    if (n + 2 > max) return -1;
    c -= 0x10000;
    out[n] = char16_t(0xd800 + (c >> 10));
    out[n + 1] = char16_t(0xdc00 + (c & 0x3ff));
    return n + 2;
  }
  if (n + 1 > max) return -1;
  out[n] = char16_t(c);
  return n + 1;
}

// Clearing the whole buffer first supplies the terminator; passing 0 leaves the text empty.
void SetText(char32_t c, PlatformEvent* out) {
  std::memset(out->text, 0, sizeof out->text);
  if (c) AppendUnit(c, out->text, 0, PlatformEvent::kMaxText);
}

}  // namespace

int Utf8ToUtf16Bounded(const char* text, int length, char16_t* out, int max) {
  int n = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (int i = 0; i < length;) {
    unsigned char b = p[i];
    // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot start a
    // character.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= length) break;
    // The mask keeps the lead byte's payload bits. E2 82 AC starts with 2, then becomes 0x82 and
    // finally 0x20ac.
    char32_t c = extra == 0 ? b : char32_t(b & (0x3f >> extra));
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xc0) != 0x80) valid = false;
      c = (c << 6) | (p[i + k] & 0x3f);
    }
    // The smallest value each length may encode: C0 80 decodes to 0, below 0x80, and so ends the
    // text as an overlong form.
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (!valid || c < kMin[extra] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) break;
    int next = AppendUnit(c, out, n, max);
    if (next < 0) break;
    n = next;
    i += extra + 1;
  }
  out[n] = 0;
  return n;
}

KeyTranslator::KeyTranslator(void* display, unsigned long window) : m_display(display) {
  Display* dpy = Dpy(display);
  Bool supported = False;
  m_detectable = XkbSetDetectableAutoRepeat(dpy, True, &supported) && supported;
  // The user's input method when one is set, else Xlib's built-in one.
  XSetLocaleModifiers("");
  XIM im = XOpenIM(dpy, nullptr, nullptr, nullptr);
  if (!im) {
    XSetLocaleModifiers("@im=none");
    im = XOpenIM(dpy, nullptr, nullptr, nullptr);
  }
  // Without an input method both handles stay null and PressText falls back to XLookupString.
  if (!im) return;
  m_im = im;
  m_ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                   Window(window), XNFocusWindow, Window(window), nullptr);
  if (m_ic) XSetICFocus(static_cast<XIC>(m_ic));
}

// The input context belongs to the input method, so it goes first. The display connection must
// still be open here.
KeyTranslator::~KeyTranslator() {
  if (m_ic) XDestroyIC(static_cast<XIC>(m_ic));
  if (m_im) XCloseIM(static_cast<XIM>(m_im));
}

bool KeyTranslator::Translate(const XEvent& ev, PlatformEvent* out) {
  XKeyEvent key = ev.xkey;
  const bool press = ev.type == KeyPress;
  const unsigned code = key.keycode % kKeyCodes;
  // Returning before m_down is cleared keeps the key marked as held, so the press that follows is
  // reported as a repeat.
  if (!press && IsRepeatRelease(ev)) return false;

  char latin[8];
  KeySym selected = 0;  // the symbol the modifiers select
  XLookupString(&key, latin, sizeof latin, &selected, nullptr);
  KeySym base = XLookupKeysym(&key, 0);
  out->kind = press ? PlatformEventKind::kKeyDown : PlatformEventKind::kKeyUp;
  // The unmodified symbol names the key, so Shift+1 still gives the code of 1. Keypad keys use the
  // selected symbol instead: one key gives 103 as XK_KP_7 or 36 as XK_KP_Home.
  out->virtualKey = VirtualKeyFromKeySym(IsKeypadKeySym(base) ? selected : base);
  if (!out->virtualKey) out->virtualKey = VirtualKeyFromKeySym(selected);
  out->modifiers = 0;
  if (key.state & ShiftMask) out->modifiers |= kModShift;
  if (key.state & ControlMask) out->modifiers |= kModControl;
  if (key.state & Mod1Mask) out->modifiers |= kModAlt;

  if (press) {
    out->repeat = m_down.test(code);
    m_down.set(code);
    PressText(ev, out);
    // Delete types nothing (X's input method would give DEL).
    if (out->virtualKey == kKeyDelete) SetText(0, out);
    std::memcpy(m_pressText[code], out->text, sizeof out->text);
    return true;
  }
  // The stored text is left in place, as the next press of this key overwrites it.
  m_down.reset(code);
  if (m_pressText[code][0])
    std::memcpy(out->text, m_pressText[code], sizeof out->text);
  else if (out->virtualKey != kKeyDelete)
    SetText(UnicodeFromKeySym(selected), out);
  return true;
}

void KeyTranslator::PressText(const XEvent& ev, PlatformEvent* out) {
  XKeyEvent key = ev.xkey;
  if (m_ic) {
    char utf8[64];
    KeySym keysym = 0;
    Status status = 0;
    int length = Xutf8LookupString(static_cast<XIC>(m_ic), &key, utf8, sizeof utf8 - 1, &keysym,
                                   &status);
    if (status == XLookupChars || status == XLookupBoth) {
      Utf8ToUtf16Bounded(utf8, length, out->text, PlatformEvent::kMaxText);
      return;
    }
    // A symbol without characters (some locales give no text for symbols
    // beyond theirs): the symbol's own character, if any.
    if (status == XLookupKeySym) SetText(UnicodeFromKeySym(keysym), out);
    return;  // nothing, or a step of a compose sequence
  }
  char latin[8];
  KeySym keysym = 0;
  XLookupString(&key, latin, sizeof latin, &keysym, nullptr);
  SetText(UnicodeFromKeySym(keysym), out);
}

// Without detectable auto-repeat a held key sends a release and a press with
// the same time stamp: the release is dropped, the press becomes a repeat.
bool KeyTranslator::IsRepeatRelease(const XEvent& ev) {
  if (m_detectable) return false;
  Display* dpy = Dpy(m_display);
  // XPeekEvent blocks on an empty queue, so this check must come first.
  if (XEventsQueued(dpy, QueuedAfterReading) == 0) return false;
  XEvent next;
  XPeekEvent(dpy, &next);
  return next.type == KeyPress && next.xkey.keycode == ev.xkey.keycode &&
         next.xkey.time == ev.xkey.time && next.xkey.window == ev.xkey.window;
}
