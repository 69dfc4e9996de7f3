// The on-screen keyboard's layout file as the keyboard reads it: tagged text
// searched by name (root, keyboard, the six special keys, the key sets), each
// set 26 keys of one UTF-16 unit each, read the same by an XML parser.
#include "base/VSystem.h"
#include "base/VTagDocument.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

struct Key {
  int vkey = 0, ch = 0, shiftVkey = 0, shiftCh = 0;
  bool operator==(const Key& o) const {
    return vkey == o.vkey && ch == o.ch && shiftVkey == o.shiftVkey && shiftCh == o.shiftCh;
  }
};

Key ReadKey(const std::string& text) {
  VTagDocument key;
  key.SetText(text);
  Key k;
  k.vkey = VSystem::ToInt(key.GetValue("vkey"));
  k.ch = VSystem::ToInt(key.GetValue("char"));
  k.shiftVkey = k.vkey;
  k.shiftCh = k.ch;
  std::string shift = key.GetValue("shift");
  if (!shift.empty()) {
    VTagDocument s;
    s.SetText(shift);
    k.shiftVkey = VSystem::ToInt(s.GetValue("vkey"));
    k.shiftCh = VSystem::ToInt(s.GetValue("char"));
  }
  return k;
}

int Int(const TiXmlElement* e, const char* name) {
  const TiXmlElement* c = e ? e->FirstChildElement(name) : nullptr;
  return c && c->GetText() ? VSystem::ToInt(c->GetText()) : 0;
}

const std::string kLayout = ZV_DATA_DIR "/keyboard.xml";

TEST(KeyboardLayout, ReadsAsTheKeyboardReadsIt) {
  VTagDocument file;
  ASSERT_TRUE(file.LoadText(kLayout));
  VTagDocument root, keyboard;
  root.SetText(file.GetValue("root"));
  keyboard.SetText(root.GetValue("keyboard"));
  struct Special { const char* name; int vkey; } specials[] = {
      {"space", 32}, {"canc", 46}, {"back", 8}, {"enter", 13}, {"left", 37}, {"right", 39}};
  for (const Special& s : specials) EXPECT_EQ(ReadKey(keyboard.GetValue(s.name)).vkey, s.vkey) << s.name;
  EXPECT_EQ(ReadKey(keyboard.GetValue("space")).ch, ' ');

  std::vector<std::vector<Key>> sets;
  for (std::string set = keyboard.GetValue("key_set"); !set.empty(); set = keyboard.GetValue("key_set")) {
    VTagDocument keys;
    keys.SetText(set);
    sets.emplace_back();
    for (std::string key = keys.GetValue("key"); !key.empty(); key = keys.GetValue("key"))
      sets.back().push_back(ReadKey(key));
  }
  // Letters; digits with punctuation; the other symbols with the euro sign.
  ASSERT_EQ(sets.size(), 3u);
  std::set<int> typed;
  for (size_t i = 0; i < sets.size(); ++i) {
    SCOPED_TRACE("key set " + std::to_string(i));
    EXPECT_EQ(sets[i].size(), 26u);
    for (const Key& k : sets[i]) {
      for (int ch : {k.ch, k.shiftCh}) {
        EXPECT_TRUE((ch > 32 && ch < 127) || ch == 0x20AC) << ch;
        typed.insert(ch);
      }
      // The code a US keyboard gives the key typing it, none the edit field ignores.
      for (int vkey : {k.vkey, k.shiftVkey}) {
        EXPECT_TRUE((vkey >= 48 && vkey <= 57) || (vkey >= 65 && vkey <= 90) ||
                    (vkey >= 186 && vkey <= 192) || (vkey >= 219 && vkey <= 222))
            << vkey;
      }
    }
  }
  for (int ch = 33; ch < 127; ++ch) EXPECT_EQ(typed.count(ch), 1u) << "no key types " << char(ch);
  EXPECT_EQ(typed.count(0x20AC), 1u);
  for (int ch : {'.', ':', '/', '-', '_', '@'}) {
    EXPECT_TRUE(std::any_of(sets[1].begin(), sets[1].end(), [ch](const Key& k) { return k.ch == ch; }))
        << char(ch) << " beside the digits";
  }
  // The first set is the letters, shifted to capitals on the same key code.
  for (const Key& k : sets[0]) {
    EXPECT_TRUE(k.ch >= 'a' && k.ch <= 'z') << k.ch;
    EXPECT_EQ(k.shiftCh, k.ch - 'a' + 'A');
    EXPECT_EQ(k.vkey, k.shiftCh);
  }

  // An XML parser reads the same keys: the textual search misses none.
  TiXmlDocument parsed;
  ASSERT_TRUE(parsed.LoadFile(kLayout.c_str()));
  const TiXmlElement* kb = parsed.RootElement()->FirstChildElement("keyboard");
  ASSERT_NE(kb, nullptr);
  size_t n = 0;
  for (const TiXmlElement* set = kb->FirstChildElement("key_set"); set; set = set->NextSiblingElement("key_set"), ++n) {
    ASSERT_LT(n, sets.size());
    size_t i = 0;
    for (const TiXmlElement* key = set->FirstChildElement("key"); key; key = key->NextSiblingElement("key"), ++i) {
      ASSERT_LT(i, sets[n].size());
      const TiXmlElement* shift = key->FirstChildElement("shift");
      Key want{Int(key, "vkey"), Int(key, "char"), shift ? Int(shift, "vkey") : Int(key, "vkey"),
               shift ? Int(shift, "char") : Int(key, "char")};
      EXPECT_TRUE(want == sets[n][i]) << "set " << n << " key " << i;
    }
  }
  EXPECT_EQ(n, sets.size());
}

}  // namespace
