/*
 * Turns the tagged layout text into key definitions and hands out pointers to them.
 * ZVReadKeyLayout peels the text in nested steps, root, keyboard, then the elements inside, and
 * builds a separate ZVKeyLayout. ZVLoadKeyLayout moves that result into the shared tables under
 * the lock and sets g_loaded last. The lookups fall back to one shared empty key, so callers get a
 * definition and not null.
 */
#include "widgets/text/ZVKeyLayout.h"

#include <algorithm>
#include <mutex>

#include "base/VSystem.h"
#include "base/VTagDocument.h"

std::vector<ZVKeySet> g_key_sets;

namespace {

constexpr int MAX_VKEY = 255;
constexpr int MAX_UNIT = 0xFFFF;

const KeyDef kEmptyKey;
std::mutex g_layout_lock;
KeyDef g_specials[KEY_SPECIAL_COUNT];
bool g_loaded = false;  // under g_layout_lock; g_key_sets and g_specials are set

// Indexed by ZVSpecialKey, so the order must match that enum; ZVReadKeyLayout also asks for the
// elements in this order.
const char* const kSpecialNames[KEY_SPECIAL_COUNT] = {"space", "canc",  "back",
                                                      "enter", "left", "right"};

// A code outside 0 to max becomes 0 and is not clamped: a vkey of 300 gives 0, not 255.
int ReadCode(VTagDocument* doc, const char* name, int max) {
    const int value = VSystem::ToInt(doc->GetValue(name));
    return value >= 0 && value <= max ? value : 0;
}

// vkey then char of one element's text.
void ReadPair(const std::string& text, int* vkey, char16_t* chars) {
    VTagDocument doc;
    doc.SetText(text);
    *vkey = ReadCode(&doc, "vkey", MAX_VKEY);
    chars[0] = static_cast<char16_t>(ReadCode(&doc, "char", MAX_UNIT));
    chars[1] = 0;
}

KeyDef ReadKey(const std::string& text, bool canShift) {
    KeyDef key;
    ReadPair(text, &key.vkey, key.chars);
    // Without a shift element the key sends the same thing in both states; special keys stop here
    // even if their text has one.
    key.shiftVkey = key.vkey;
    key.shiftChars[0] = key.chars[0];
    if (!canShift) return key;
    VTagDocument doc;
    doc.SetText(text);
    const std::string shift = doc.GetValue("shift");
    if (!shift.empty()) ReadPair(shift, &key.shiftVkey, key.shiftChars);
    return key;
}

ZVKeySet ReadSet(const std::string& text) {
    VTagDocument doc;
    doc.SetText(text);
    ZVKeySet set;
    // Repeated GetValue calls walk through the key elements, and an empty value ends the set. Keys
    // after the 26th are still walked but dropped.
    for (std::string key = doc.GetValue("key"); !key.empty(); key = doc.GetValue("key")) {
        if (set.size() < ZV_KEYS_PER_SET) set.push_back(ReadKey(key, true));
    }
    return set;
}

}  // namespace

ZVKeyLayout ZVReadKeyLayout(const std::string& text) {
    ZVKeyLayout layout;
    VTagDocument file, root, keyboard;
    file.SetText(text);
    root.SetText(file.GetValue("root"));
    keyboard.SetText(root.GetValue("keyboard"));
    for (int i = 0; i < KEY_SPECIAL_COUNT; ++i) {
        layout.specials[i] = ReadKey(keyboard.GetValue(kSpecialNames[i]), false);
    }
    for (std::string set = keyboard.GetValue("key_set"); !set.empty();
         set = keyboard.GetValue("key_set")) {
        layout.sets.push_back(ReadSet(set));
    }
    return layout;
}

size_t ZVLoadKeyLayout(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_layout_lock);
    if (g_loaded) return g_key_sets.size();
    VTagDocument file;
    // A failed read leaves g_loaded false and the tables untouched, so a later call can try again.
    if (!file.LoadText(path)) return 0;
    ZVKeyLayout layout = ZVReadKeyLayout(file.GetText());
    std::copy(std::begin(layout.specials), std::end(layout.specials), g_specials);
    g_key_sets = std::move(layout.sets);
    g_loaded = true;
    return g_key_sets.size();
}

const KeyDef* ZVEmptyKey() { return &kEmptyKey; }

const KeyDef* ZVKeySpecial(ZVSpecialKey key) {
    std::lock_guard<std::mutex> lock(g_layout_lock);
    return g_loaded ? &g_specials[key] : &kEmptyKey;
}

const KeyDef* ZVKeyOfSet(size_t set, size_t index) {
    if (set >= g_key_sets.size() || index >= g_key_sets[set].size()) return &kEmptyKey;
    return &g_key_sets[set][index];
}
