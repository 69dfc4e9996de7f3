// The scrambler and the text helpers.
#include "src/vsk_string/vskString.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>

#include "src/vsk_string/vskDefaultKey.h"
#include "tests/sdk/SdkTestUtil.h"

using vaskel::vskString;

TEST(Scrambler, DefaultKeyChangesEveryByte) {
  unsigned char net = 0;
  // Folds the key into one byte by XOR. Applied to a text byte, a whole key acts like this single
  // value, so a result of 0 would leave every text as it was.
  for (const char* p = vaskel::VSK_DEFAULT_KEY; *p; ++p) net ^= static_cast<unsigned char>(*p);
  EXPECT_NE(net, 0);
  // The length is taken up to the first zero byte, just as the loop above stops there, so a zero
  // inside the key would show here.
  EXPECT_EQ(std::string(vaskel::VSK_DEFAULT_KEY).size(), 38u);
}

TEST(Scrambler, TwiceRestoresAndKeyOrderDoesNotMatter) {
  std::string bytes;
  // Every byte value occurs once, 00 included, so a scrambler that stopped at a zero would be
  // caught.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (const std::string key : {"", "ab", "x", vaskel::VSK_DEFAULT_KEY}) {
    SCOPED_TRACE(key);
    std::string text = bytes;
    vskString::Crypt(text, key);
    // Without this check a Crypt that did nothing would pass the round trip below.
    EXPECT_NE(text, bytes);
    vskString::DeCrypt(text, key);
    EXPECT_EQ(text, bytes);
  }
  // XOR does not depend on order: 0x61 and 0x62 fold to 0x03 either way round.
  EXPECT_EQ(vskString::CryptCopy(bytes, "ab"), vskString::CryptCopy(bytes, "ba"));
  EXPECT_EQ(vskString::CryptCopy(bytes, ""), vskString::CryptCopy(bytes, vaskel::VSK_DEFAULT_KEY));
  std::string buffer = bytes;
  // Only the first 10 bytes may change; the rest of the buffer is compared untouched.
  vskString::DataCrypt(&buffer[0], 10, "");
  EXPECT_EQ(buffer.substr(10), bytes.substr(10));
  vskString::DataDeCrypt(&buffer[0], 10, "");
  EXPECT_EQ(buffer, bytes);

  sdktest::ReportCapture reports;
  vskString::DataCrypt(nullptr, 4, "");
  EXPECT_TRUE(reports.Contains("io_buffer == 0"));
}

TEST(Strings, TrimSplitFind) {
  struct TrimCase {
    std::string in;
    bool left;
    std::string out;
  };
  // The flag picks the one side that is trimmed: true takes the spaces in front and leaves those
  // behind. Text made only of spaces comes back unchanged from a left trim.
  const TrimCase trims[] = {{"  host ", true, "host "}, {"host ", false, "host"}, {"a  ", false, "a"},
                            {"   ", true, "   "},      {"", false, ""}};
  for (const auto& c : trims) EXPECT_EQ(vskString::TrimCopy(c.in, " ", c.left), c.out) << c.in;

  struct SplitCase {
    std::string text, delimiter;
    std::deque<std::string> pieces;
  };
  // Neighbouring and trailing delimiters yield empty pieces, so "a||b|" gives four. Text without
  // the delimiter is one piece.
  const SplitCase splits[] = {{"host:1234", ":", {"host", "1234"}},
                              {"a||b|", "|", {"a", "", "b", ""}},
                              {"abc", ":", {"abc"}},
                              {"abc", "", {"abc"}}};
  for (const auto& c : splits) {
    // Split appends to the queue it is given and does not clear it, which the entry already there
    // proves.
    std::deque<std::string> out{"kept"};
    vskString::Split(c.text, &out, c.delimiter);
    std::deque<std::string> expected = c.pieces;
    expected.push_front("kept");
    EXPECT_EQ(out, expected) << c.text;
  }

  int pos = 0;
  // The results fit a fourth argument that ignores case and a fifth that searches from the end.
  // The backslashes are at 1 and 3 and the last one is found; below, "AB" is found at 1 only
  // because case is ignored.
  EXPECT_EQ(vskString::Find("a\\b\\c", "\\", &pos, true, true), 3);
  EXPECT_EQ(vskString::Find("xAbab", "AB", &pos, true, false), 1);
  pos = 2;
  EXPECT_EQ(vskString::Find("xAbab", "ab", &pos, false, false), 3);
  // A position beyond the three characters of the text must give -1 and not read outside it.
  pos = 9;
  EXPECT_EQ(vskString::Find("abc", "a", &pos, false, true), -1);

  std::string text = "aXbxc";
  // The replacement contains the text searched for, so the search has to go on behind what was
  // inserted or it would never end. The flag ignores case, hence the X is replaced too.
  vskString::ReplaceAll(text, "x", "xx", true);
  EXPECT_EQ(text, "axxbxxc");
  EXPECT_TRUE(vskString::EqualsNoCase("HeLLo", "hello"));
}

TEST(Strings, Numbers) {
  struct ULongCase {
    std::string text;
    unsigned long value;
  };
  // Digits count up to the first other character, and text without any gives 0. Too large a number
  // stops at ULONG_MAX, while -1 gets there by wrapping round.
  const ULongCase ulongs[] = {{"16548x", 16548}, {" 42", 42},      {"abc", 0},
                              {"-1", ULONG_MAX}, {"99999999999999999999999", ULONG_MAX}};
  for (const auto& c : ulongs) EXPECT_EQ(vskString::ToULong(c.text, 10), c.value) << c.text;
  EXPECT_EQ(vskString::ToULong("0x1F", 16), 31u);
  EXPECT_EQ(vskString::ToLong("-12z", 10), -12);
  EXPECT_EQ(vskString::ToLong("-99999999999999999999", 10), LONG_MIN);

  struct DoubleCase {
    double x;
    int decimals;
    std::string text;
  };
  // Zeros at the end go, and the point with them, but only behind a point: 1000 keeps its own.
  // 0.125 is exact in binary, a true tie between 0.12 and 0.13, and goes to the even digit.
  const DoubleCase doubles[] = {{2.50, 2, "2.5"}, {3.0, 2, "3"}, {1000.25, 0, "1000"}, {-0.5, 1, "-0.5"}, {0.125, 2, "0.12"}};
  for (const auto& c : doubles) EXPECT_EQ(vskString::FromDouble(c.x, c.decimals), c.text) << c.x;
  EXPECT_EQ(vskString::FromFloat(1.5f, 3), "1.5");
  EXPECT_DOUBLE_EQ(vskString::ToDouble(" 2.5e1x"), 25.0);
  EXPECT_EQ(vskString::FromInt(-7), "-7");
  EXPECT_EQ(vskString::FromUInt(4000000000u), "4000000000");
}

// A library may switch the C locale (GTK does); nothing here may follow it.
TEST(Strings, IndependentOfTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // A copy, because the next setlocale call may overwrite the string the pointer leads to.
  std::string saved = old ? old : "C";
  // German writes a decimal comma, so code that follows the locale would print 2,75 and read
  // "2.75" as 2.
  bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(vskString::FromDouble(2.75, 2), "2.75");
  EXPECT_DOUBLE_EQ(vskString::ToDouble("2.75"), 2.75);
  char16_t wide[4];
  // The bytes E9 80 are not complete UTF-8, so each must become one unit of its own value. The
  // literal is split because the a would otherwise be read as a further hex digit.
  vskString::AsWide(std::string("\xE9\x80" "a"), wide, 4);
  EXPECT_EQ(std::u16string(wide), std::u16string({0xE9, 0x80, 'a'}));
  const char16_t latin[] = {0x63, 0xE9, 0};
  EXPECT_EQ(vskString::FromWide(latin, 0), "c\xE9");
  const char16_t euro[] = {0x20AC, 0};
  // 0x20AC does not fit into one byte, and the result is then empty.
  EXPECT_EQ(vskString::FromWide(euro, 0), "");
  // The size counts the terminator, so 4 units hold three characters.
  vskString::AsWide("abcdef", wide, 4);
  EXPECT_EQ(std::u16string(wide), u"abc");
  // The locale belongs to the whole process, and GTEST_SKIP returns from the test, so it is
  // restored first.
  std::setlocale(LC_ALL, saved.c_str());
  if (!switched) GTEST_SKIP() << "no other locale installed; checked in the C locale only";
}
