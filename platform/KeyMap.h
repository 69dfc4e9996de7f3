// X key symbols to the client's key codes (the Windows virtual-key numbering
// that the toolkit, the keyboard layout file and the screens use) and to text.
//
// Pure functions, any thread.
#pragma once

// Key codes the client tests for.
enum : int {
  kKeyBack = 8,
  kKeyTab = 9,
  kKeyReturn = 13,
  kKeyShift = 16,
  kKeyControl = 17,
  kKeyMenu = 18,  // Alt
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyDelete = 46,
  kKeyNumpad0 = 96,
  kKeyF1 = 112,
  kKeyF10 = 121,
};

// The key code of a key symbol; 0 for a symbol the client has no code for.
int VirtualKeyFromKeySym(unsigned long keysym);
// Whether the symbol is one of the keypad's (its code then depends on Num Lock,
// so the caller passes the symbol the modifiers select).
bool IsKeypadKeySym(unsigned long keysym);
// The character a key symbol types, or 0 when it types none.
char32_t UnicodeFromKeySym(unsigned long keysym);
