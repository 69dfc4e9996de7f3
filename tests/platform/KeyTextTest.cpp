// The bounded UTF-8 to UTF-16 conversion of key text: always terminated,
// never past its room.
#include "platform/KeyTranslator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeyTextTest, ConvertsBoundedAndTerminated) {
  struct Case {
    std::string utf8;
    int max;
    std::u16string expected;
  };
  const Case cases[] = {
      {"a", 8, u"a"},
      {"\xe2\x82\xac", 8, u"\u20ac"},
      {"\xc3\xa4\xc3\xb6", 8, u"\u00e4\u00f6"},
      {"\xf0\x9f\x98\x80", 8, u"\U0001f600"},  // a surrogate pair
      {"\xf0\x9f\x98\x80", 1, u""},            // the pair does not fit: nothing of it
      {"abcdefghij", 8, u"abcdefgh"},
      {"a\xc3", 8, u"a"},                      // cut sequence
      {"a\xc0\xaf", 8, u"a"},                  // overlong
      {"a\xed\xa0\x80", 8, u"a"},              // an encoded surrogate
      {"", 8, u""},
  };
  for (const Case& c : cases) {
    char16_t out[PlatformEvent::kMaxText + 1];
    std::fill(std::begin(out), std::end(out), u'#');
    const int n = Utf8ToUtf16Bounded(c.utf8.data(), int(c.utf8.size()), out, c.max);
    EXPECT_EQ(std::u16string(out), c.expected) << c.utf8;
    EXPECT_EQ(n, int(c.expected.size()));
  }
}

}  // namespace
