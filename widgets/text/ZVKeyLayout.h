#pragma once
// The on-screen keyboard's layout: what each key sends (KeyDef), the six
// special keys and the character key sets of "keyboard.xml".
//
// The file is tagged text searched textually: root, keyboard, then space,
// canc, back, enter, left, right (each vkey, char) and the key_set elements,
// each a run of key elements (vkey, char, optional shift with vkey, char;
// vkey and char come before shift, as the search takes the first of a name).
// A set keeps at most ZV_KEYS_PER_SET keys, the rest are ignored; a code out
// of range reads as 0.
//
// Threads: ZVReadKeyLayout is pure. ZVLoadKeyLayout may run on any thread
// (the keyboard that builds first may not be on the render thread): it fills
// g_key_sets and the special keys once, under its own lock, and never
// changes them afterwards, so pointers into them stay valid and readers need
// no lock once their own call to ZVLoadKeyLayout has returned.
#include <cstddef>
#include <string>
#include <vector>

// What one key sends: a virtual-key code and up to three UTF-16 units
// (zero-terminated), plain and while shift is on.
struct KeyDef {
    int vkey = 0;
    int shiftVkey = 0;
    char16_t chars[4] = {};
    char16_t shiftChars[4] = {};
};

using ZVKeySet = std::vector<KeyDef>;

enum ZVSpecialKey { KEY_SPACE, KEY_CANC, KEY_BACK, KEY_ENTER, KEY_LEFT, KEY_RIGHT, KEY_SPECIAL_COUNT };

constexpr size_t ZV_KEYS_PER_SET = 26;  // rows of 10, 10 and 6

struct ZVKeyLayout {
    KeyDef specials[KEY_SPECIAL_COUNT];
    std::vector<ZVKeySet> sets;
};

// The key sets in file order; empty until a layout was loaded.
extern std::vector<ZVKeySet> g_key_sets;

// Reads a layout file's text; a missing element reads as an empty definition.
ZVKeyLayout ZVReadKeyLayout(const std::string& text);
// Loads the file at path into g_key_sets and the special keys unless a layout
// is already there (a failed load is tried again by the next call). Gives the
// number of key sets.
size_t ZVLoadKeyLayout(const std::string& path);
// The definition of a key that sends nothing and shows no label.
const KeyDef* ZVEmptyKey();
// A special key's definition: an empty one until a layout was loaded.
const KeyDef* ZVKeySpecial(ZVSpecialKey key);
// Key index of set (below the count ZVLoadKeyLayout gave the caller): an
// empty definition for a key the set does not have.
const KeyDef* ZVKeyOfSet(size_t set, size_t index);
