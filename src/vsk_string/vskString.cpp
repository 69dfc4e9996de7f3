/*
 * Transforms text handed in by the caller and keeps nothing between calls. The Copy forms
 * duplicate the text and run the in-place function on the duplicate. Related operations meet in
 * one helper, so a change there reaches all its users: Scramble serves both encoding and decoding,
 * FormatInto both formatters, Find also Replace, and ParseUnsigned both integer parsers, which
 * then apply their own sign and range rules. Conversions between byte, wide and UTF-8 text are
 * handed to VSystem.
 */
#include "src/vsk_string/vskString.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "base/VSystem.h"
#include "src/vsk_error/vskError.h"
#include "src/vsk_string/vskDefaultKey.h"

#define VSK_MODULE "vsk_string"

namespace vaskel {

namespace {

// The net effect of XORing a byte with every key character in turn.
unsigned char NetKeyByte(const std::string& key) {
  const std::string& k = key.empty() ? std::string(VSK_DEFAULT_KEY) : key;
  unsigned char x = 0;
  // XOR is associative, so the key folds into one byte and the data needs a single pass: key "ab"
  // gives 0x61 ^ 0x62 = 0x03, which turns 'A' (0x41) into 'B' (0x42) and back.
  for (char c : k) x ^= static_cast<unsigned char>(c);
  return x;
}

// A byte equal to the net key byte becomes 0, so scrambled data must travel with its length and
// not as a C string.
void Scramble(char* io_buffer, unsigned len, const std::string& key) {
  if (!io_buffer) {
    VSK_REPORT(6, "io_buffer == 0");
    return;
  }
  const unsigned char x = NetKeyByte(key);
  for (unsigned i = 0; i < len; ++i) io_buffer[i] = static_cast<char>(io_buffer[i] ^ x);
}

// Bytes above 0x7F pass through, so UTF-8 sequences stay intact, and the length never changes,
// which ReplaceAll depends on.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void FormatInto(std::string& out, int buffer_size, const char* format, va_list args) {
  if (buffer_size <= 0 || !format) return;
  // Zero-filled, so the append below finds a terminator even if vsnprintf fails before writing.
  std::vector<char> buffer(static_cast<size_t>(buffer_size));
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  out += buffer.data();
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Above the highest base, 36, so a character that is no digit ends the number in any base.
  return 99;
}

// The digits of text in base after space, sign and prefix, as strtoul reads them.
struct ParsedNumber {
  // Value of the digits without the sign; meaningless once overflow is set, so callers test
  // overflow first.
  unsigned long magnitude = 0;
  bool negative = false;
  bool overflow = false;
};

ParsedNumber ParseUnsigned(const std::string& text, int base) {
  ParsedNumber n;
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) n.negative = text[i++] == '-';
  // The prefix counts only when a hex digit follows: "0x1F" in base 0 reads 31, while "0xg" falls
  // to octal, reads the 0 and stops at the x.
  const bool hex_prefix = i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                          DigitValue(text[i + 2]) < 16;
  if ((base == 0 || base == 16) && hex_prefix) {
    base = 16;
    i += 2;
  } else if (base == 0) {
    base = (i < text.size() && text[i] == '0') ? 8 : 10;
  }
  if (base < 2 || base > 36) return ParsedNumber{};
  for (; i < text.size(); ++i) {
    int d = DigitValue(text[i]);
    if (d >= base) break;
    // Tested before multiplying, because unsigned arithmetic would wrap unnoticed. Later digits
    // are still scanned, but the flag stays set.
    if (n.magnitude > (ULONG_MAX - static_cast<unsigned long>(d)) / static_cast<unsigned long>(base))
      n.overflow = true;
    else
      n.magnitude = n.magnitude * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
  }
  return n;
}

}  // namespace

void vskString::DataCrypt(char* io_buffer, unsigned len, std::string key) { Scramble(io_buffer, len, key); }
void vskString::DataDeCrypt(char* io_buffer, unsigned len, std::string key) { Scramble(io_buffer, len, key); }

std::string& vskString::Crypt(std::string& text, std::string key) {
  if (!text.empty()) Scramble(&text[0], static_cast<unsigned>(text.size()), key);
  return text;
}

std::string& vskString::DeCrypt(std::string& text, std::string key) { return Crypt(text, key); }

std::string vskString::CryptCopy(const std::string& text, std::string key) {
  std::string copy = text;
  return Crypt(copy, key);
}

std::string vskString::DeCryptCopy(const std::string& text, std::string key) { return CryptCopy(text, key); }

void vskString::AppendFormat(std::string& out, int buffer_size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatInto(out, buffer_size, format, args);
  va_end(args);
}

void vskString::Format(std::string& out, int buffer_size, const char* format, ...) {
  // Cleared before the arguments are read, so no argument may point into out; AppendFormat changes
  // out only after formatting.
  out.clear();
  va_list args;
  va_start(args, format);
  FormatInto(out, buffer_size, format, args);
  va_end(args);
}

int vskString::Find(const std::string& text, const std::string& pattern, int* pos, bool nocase,
                    bool reverse) {
  const size_t start = (pos && *pos > 0) ? static_cast<size_t>(*pos) : 0;
  const std::string& t = nocase ? ToLowerCopy(text) : text;
  const std::string& p = nocase ? ToLowerCopy(pattern) : pattern;
  size_t found;
  if (reverse) {
    // Without this test the subtraction below would wrap and rfind would search the whole text.
    if (start > t.size()) return -1;
    // The offset counts back from the end: in "a/b/c" an offset of 0 finds the slash at 3, while
    // an offset of 3 starts at index 2 and finds the one at 1.
    found = t.rfind(p, t.size() - start);
  } else {
    found = t.find(p, start);
  }
  return found == std::string::npos ? -1 : static_cast<int>(found);
}

int vskString::Replace(std::string& text, const std::string& pattern, const std::string& replacement,
                       bool nocase, bool reverse, int* pos) {
  int at = Find(text, pattern, pos, nocase, reverse);
  if (at >= 0) text.replace(static_cast<size_t>(at), pattern.size(), replacement);
  return at;
}

void vskString::ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement,
                           bool nocase) {
  // An empty pattern matches at every position, so the loop below would never end.
  if (pattern.empty()) return;
  // Matches are looked up in this folded twin while text keeps its own case. Both get the same
  // edits, so an index found in one holds in the other.
  std::string search = nocase ? ToLowerCopy(text) : text;
  const std::string p = nocase ? ToLowerCopy(pattern) : pattern;
  size_t from = 0, at;
  while ((at = search.find(p, from)) != std::string::npos) {
    text.replace(at, pattern.size(), replacement);
    search.replace(at, pattern.size(), replacement);
    // Going on after the inserted text keeps a replacement from being matched again: "a" to "aa"
    // turns "aba" into "aabaa".
    from = at + replacement.size();
  }
}

bool vskString::EqualsNoCase(const std::string& a, const std::string& b) {
  return ToLowerCopy(a) == ToLowerCopy(b);
}

std::string& vskString::Trim(std::string& text, const std::string& chars, bool left) {
  if (left) {
    size_t first = text.find_first_not_of(chars);
    if (first != std::string::npos) text.erase(0, first);
    return text;
  }
  size_t last = text.find_last_not_of(chars);
  if (last != std::string::npos) text.erase(last + 1);
  return text;
}

std::string vskString::TrimCopy(const std::string& text, const std::string& chars, bool left) {
  std::string copy = text;
  return Trim(copy, chars, left);
}

void vskString::Split(const std::string& text, std::deque<std::string>* out, const std::string& delimiter) {
  if (!out) return;
  if (delimiter.empty()) {
    out->push_back(text);
    return;
  }
  size_t from = 0, at;
  while ((at = text.find(delimiter, from)) != std::string::npos) {
    out->push_back(text.substr(from, at - from));
    from = at + delimiter.size();
  }
  // The rest is added even when empty: "a,,b," split at "," gives "a", "", "b" and "", and an
  // empty text gives one empty piece.
  out->push_back(text.substr(from));
}

void vskString::ToLower(std::string& text) {
  for (char& c : text) c = AsciiLower(c);
}

void vskString::ToUpper(std::string& text) {
  for (char& c : text) c = AsciiUpper(c);
}

void vskString::Reverse(std::string& text) { text.assign(text.rbegin(), text.rend()); }

std::string vskString::ToLowerCopy(const std::string& text) {
  std::string copy = text;
  ToLower(copy);
  return copy;
}

std::string vskString::ToUpperCopy(const std::string& text) {
  std::string copy = text;
  ToUpper(copy);
  return copy;
}

std::string vskString::ReverseCopy(const std::string& text) {
  std::string copy = text;
  Reverse(copy);
  return copy;
}

void vskString::AsWide(const std::string& text, char16_t* io_buffer, int len_buffer) {
  if (!io_buffer || len_buffer <= 0) {
    VSK_REPORT(6, "io_buffer or len_buffer == 0");
    return;
  }
  const std::u16string wide = VSystem::LocalToWString(text);
  const size_t n = std::min(wide.size(), static_cast<size_t>(len_buffer - 1));
  std::copy(wide.begin(), wide.begin() + static_cast<long>(n), io_buffer);
  io_buffer[n] = 0;
}

std::string vskString::FromWide(const char16_t* text, int len) {
  if (!text) return "";
  // A positive len is taken as it stands, zeros included, so text must hold that many characters;
  // otherwise it must be terminated.
  const std::u16string wide = len > 0 ? std::u16string(text, static_cast<size_t>(len)) : std::u16string(text);
  return VSystem::WideToString(wide);
}

std::string vskString::WideToUtf8(const char16_t* text) {
  return text ? VSystem::WideToUtf8String(std::u16string(text)) : std::string();
}

std::string vskString::WideToUtf8(const std::u16string& text) { return VSystem::WideToUtf8String(text); }

std::u16string vskString::Utf8ToWide(const char* text) {
  return text ? VSystem::Utf8ToWString(std::string(text)) : std::u16string();
}

std::u16string vskString::Utf8ToWide(const std::string& text) { return VSystem::Utf8ToWString(text); }

unsigned long vskString::ToULong(const std::string& text, int base) {
  ParsedNumber n = ParseUnsigned(text, base);
  if (n.overflow) return ULONG_MAX;
  // A minus sign wraps as in strtoul: "-1" gives ULONG_MAX, the same value as an overflow.
  return n.negative ? 0UL - n.magnitude : n.magnitude;
}

long vskString::ToLong(const std::string& text, int base) {
  ParsedNumber n = ParseUnsigned(text, base);
  const unsigned long limit = n.negative ? static_cast<unsigned long>(LONG_MAX) + 1UL : LONG_MAX;
  if (n.overflow || n.magnitude > limit) return n.negative ? LONG_MIN : LONG_MAX;
  if (!n.negative) return static_cast<long>(n.magnitude);
  // LONG_MIN has no positive counterpart in long, so its magnitude cannot be cast and then
  // negated.
  return n.magnitude == limit ? LONG_MIN : -static_cast<long>(n.magnitude);
}

double vskString::ToDouble(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars skips no space and takes no leading plus, so both are consumed beforehand. It stops
  // at the first character that does not fit: "1.5kg" gives 1.5.
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (first < last && *first == '-') return 0.0;  // a second sign is no number
  double value = 0.0;
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Overflow gives HUGE_VAL as strtod does; underflow gives 0.
    const std::string digits(first, result.ptr);
    size_t e = digits.find_first_of("eE");
    value = (e != std::string::npos && e + 1 < digits.size() && digits[e + 1] == '-') ? 0.0 : HUGE_VAL;
  } else if (result.ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

std::string vskString::FromInt(int value) { return std::to_string(value); }
std::string vskString::FromUInt(unsigned value) { return std::to_string(value); }
std::string vskString::FromFloat(float x, int decimals) { return FromDouble(static_cast<double>(x), decimals); }

std::string vskString::FromDouble(double x, int decimals) {
  constexpr int kMaxDecimals = 100;
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  // Room for the longest result: 309 digits before the point, 100 after it, the point and a sign
  // make 411 characters.
  char buffer[512];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
  if (text.find('.') != std::string::npos) {
    // Only texts with a point are trimmed, so "100" keeps its zeros. 1.999 with 2 decimals goes
    // from "2.00" to "2." and then "2".
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  const double whole = std::trunc(x);
  // Whole values in int range are written as integers, which also turns -0.0 into "0". Infinity
  // minus itself is NaN and fails the comparison, so it keeps the text from to_chars.
  if (x - whole == 0.0 && whole >= INT_MIN && whole <= INT_MAX) return FromInt(static_cast<int>(whole));
  return text;
}

}  // namespace vaskel
