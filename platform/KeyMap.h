// X key symbols to the client's key codes (the Windows virtual-key numbering
// that the toolkit, the keyboard layout file and the screens use) and to text.
//
// Pure functions, any thread.
#pragma once

// Key codes the client tests for.
enum : int {
  kVkBack = 8,
  kVkTab = 9,
  kVkReturn = 13,
  kVkShift = 16,
  kVkControl = 17,
  kVkMenu = 18,  // Alt
  kVkEscape = 27,
  kVkSpace = 32,
  kVkLeft = 37,
  kVkUp = 38,
  kVkRight = 39,
  kVkDown = 40,
  kVkDelete = 46,
  kVkNumpad0 = 96,
  kVkF1 = 112,
};

// The key code of a key symbol; 0 for a symbol the client has no code for.
int VirtualKeyFromKeySym(unsigned long keysym);
// Whether the symbol is one of the keypad's (its code then depends on Num Lock,
// so the caller passes the symbol the modifiers select).
bool IsKeypadKeySym(unsigned long keysym);
// The character a key symbol types, or 0 when it types none.
char32_t UnicodeFromKeySym(unsigned long keysym);
