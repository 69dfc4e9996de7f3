/*
 * Turns X key symbols into virtual-key codes and into characters, using two separate lookups that
 * share no state. Both try contiguous symbol ranges by arithmetic first and then scan a small
 * constant table for the symbols outside them. A result of 0 means no match in either lookup, so
 * callers can chain a second attempt.
 */
#include "platform/KeyMap.h"

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_CURRENCY
#define XK_XKB_KEYS
#include <X11/keysymdef.h>

namespace {

struct KeyCode {
  unsigned long keysym;
  int vk;
};

// Keys outside the ranges computed below.
constexpr KeyCode kTable[] = {
    {XK_BackSpace, 8},    {XK_Tab, 9},          {XK_ISO_Left_Tab, 9}, {XK_Clear, 12},
    {XK_Return, 13},      {XK_KP_Enter, 13},    {XK_Shift_L, 16},     {XK_Shift_R, 16},
    {XK_Control_L, 17},   {XK_Control_R, 17},   {XK_Alt_L, 18},       {XK_Alt_R, 18},
    {XK_Meta_L, 18},      {XK_Meta_R, 18},      {XK_Pause, 19},       {XK_Caps_Lock, 20},
    {XK_Escape, 27},      {XK_space, 32},       {XK_KP_Space, 32},    {XK_Prior, 33},
    {XK_KP_Prior, 33},    {XK_Next, 34},        {XK_KP_Next, 34},     {XK_End, 35},
    {XK_KP_End, 35},      {XK_Home, 36},        {XK_KP_Home, 36},     {XK_Left, 37},
    {XK_KP_Left, 37},     {XK_Up, 38},          {XK_KP_Up, 38},       {XK_Right, 39},
    {XK_KP_Right, 39},    {XK_Down, 40},        {XK_KP_Down, 40},     {XK_Print, 44},
    {XK_Insert, 45},      {XK_KP_Insert, 45},   {XK_Delete, 46},      {XK_KP_Delete, 46},
    {XK_KP_Begin, 12},    {XK_Super_L, 91},     {XK_Super_R, 92},     {XK_Menu, 93},
    {XK_KP_Multiply, 106}, {XK_KP_Add, 107},    {XK_KP_Separator, 108}, {XK_KP_Subtract, 109},
    {XK_KP_Decimal, 110}, {XK_KP_Divide, 111},  {XK_Num_Lock, 144},   {XK_Scroll_Lock, 145},
    {XK_semicolon, 186},  {XK_equal, 187},      {XK_comma, 188},      {XK_minus, 189},
    {XK_period, 190},     {XK_slash, 191},      {XK_grave, 192},      {XK_bracketleft, 219},
    {XK_backslash, 220},  {XK_bracketright, 221}, {XK_apostrophe, 222},
};

// Keypad symbols that type a character.
struct KeypadText {
  unsigned long keysym;
  char32_t ch;
};
// Digits are absent here because UnicodeFromKeySym computes them from their range before it scans
// this table.
constexpr KeypadText kKeypadText[] = {
    {XK_KP_Space, U' '}, {XK_KP_Tab, U'\t'},    {XK_KP_Enter, U'\r'},   {XK_KP_Equal, U'='},
    {XK_KP_Multiply, U'*'}, {XK_KP_Add, U'+'},  {XK_KP_Separator, U','}, {XK_KP_Subtract, U'-'},
    {XK_KP_Decimal, U'.'}, {XK_KP_Divide, U'/'},
};

}  // namespace

// Both letter cases give one code, as the code names the key and not the character: XK_a and XK_A
// both return 65.
int VirtualKeyFromKeySym(unsigned long keysym) {
  if (keysym >= XK_0 && keysym <= XK_9) return int(keysym - XK_0) + '0';
  if (keysym >= XK_A && keysym <= XK_Z) return int(keysym - XK_A) + 'A';
  if (keysym >= XK_a && keysym <= XK_z) return int(keysym - XK_a) + 'A';
  // The keypad digits keep codes apart from the main row: XK_KP_7 gives 96 + 7 = 103, while XK_7
  // gives 55.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return int(keysym - XK_KP_0) + kKeyNumpad0;
  // XK_F10 gives 112 + 9 = 121, which is kKeyF10.
  if (keysym >= XK_F1 && keysym <= XK_F24) return int(keysym - XK_F1) + kKeyF1;
  for (const KeyCode& k : kTable)
    if (k.keysym == keysym) return k.vk;
  return 0;
}

// The range also takes in the keypad's navigation symbols, such as XK_KP_Home, which the keys send
// with Num Lock off.
bool IsKeypadKeySym(unsigned long keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

char32_t UnicodeFromKeySym(unsigned long keysym) {
  // Latin-1 symbols are their own code points; 0x01000000 + U marks any other.
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
    return char32_t(keysym);
  // For example 0x010020ac becomes U+20AC.
  if (keysym >= 0x01000100 && keysym <= 0x0110ffff) return char32_t(keysym - 0x01000000);
  // The euro's own symbol lies outside the offset form above, so it needs its own case.
  if (keysym == XK_EuroSign) return U'\u20ac';
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return char32_t(U'0' + (keysym - XK_KP_0));
  for (const KeypadText& k : kKeypadText)
    if (k.keysym == keysym) return k.ch;
  switch (keysym) {
    case XK_BackSpace: return U'\b';
    case XK_Tab: return U'\t';
    case XK_Return: return U'\r';
    case XK_Escape: return U'\x1b';
    default: return 0;
  }
}
