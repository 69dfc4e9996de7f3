// vskString: the SDK's static text functions: the XOR data scrambler of the login
// texts and data replies, formatting, search and replace, trimming, splitting,
// case changes, byte/wide/UTF-8 conversions and number texts.
//
// No state; any thread. Wide text is UTF-16 (char16_t). Nothing here depends on
// the C locale: bytes map one to one to U+0000..U+00FF, case mapping is ASCII and
// "." is always the decimal point.
#pragma once

#include <deque>
#include <string>

namespace vaskel {

class vskString {
 public:
  // Scrambler: every byte is XORed with every character of key in turn (an empty
  // key means VSK_DEFAULT_KEY). Applying it twice restores the bytes.
  static void DataCrypt(char* io_buffer, unsigned len, std::string key);
  static void DataDeCrypt(char* io_buffer, unsigned len, std::string key);
  static std::string& Crypt(std::string& text, std::string key);
  static std::string& DeCrypt(std::string& text, std::string key);
  static std::string CryptCopy(const std::string& text, std::string key);
  static std::string DeCryptCopy(const std::string& text, std::string key);

  // Formats through a buffer of buffer_size bytes (longer results are cut).
  static void AppendFormat(std::string& out, int buffer_size, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  static void Format(std::string& out, int buffer_size, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // Forward: first occurrence at or after *pos; reverse: last one starting at or
  // before length - *pos. -1 when absent. *pos is not changed (null = 0).
  static int Find(const std::string& text, const std::string& pattern, int* pos, bool nocase,
                  bool reverse);
  static int Replace(std::string& text, const std::string& pattern, const std::string& replacement,
                     bool nocase, bool reverse, int* pos);
  static void ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement,
                         bool nocase);
  static bool EqualsNoCase(const std::string& a, const std::string& b);

  // Removes leading (left) or trailing characters that occur in chars; a text made
  // only of such characters is left unchanged.
  static std::string& Trim(std::string& text, const std::string& chars, bool left);
  static std::string TrimCopy(const std::string& text, const std::string& chars, bool left);
  // Appends every piece between delimiters, empty pieces included.
  static void Split(const std::string& text, std::deque<std::string>* out, const std::string& delimiter);

  static void ToLower(std::string& text);
  static void ToUpper(std::string& text);
  static void Reverse(std::string& text);
  static std::string ToLowerCopy(const std::string& text);
  static std::string ToUpperCopy(const std::string& text);
  static std::string ReverseCopy(const std::string& text);
  static int Length(const std::string& text) { return static_cast<int>(text.size()); }

  // Byte-to-character copy into io_buffer (at most len_buffer - 1 characters and a 0).
  static void AsWide(const std::string& text, char16_t* io_buffer, int len_buffer);
  // len characters (0 = up to the terminator) back to bytes; "" when one is above U+00FF.
  static std::string FromWide(const char16_t* text, int len);
  static std::string WideToUtf8(const char16_t* text);
  static std::string WideToUtf8(const std::u16string& text);
  static std::u16string Utf8ToWide(const char* text);
  static std::u16string Utf8ToWide(const std::string& text);

  // strtoul/strtol rules (leading space, sign, base prefixes), saturating.
  static unsigned long ToULong(const std::string& text, int base);
  static long ToLong(const std::string& text, int base);
  static double ToDouble(const std::string& text);
  static std::string FromInt(int value);
  static std::string FromUInt(unsigned value);
  static std::string FromFloat(float x, int decimals);
  static std::string FromDouble(double x, int decimals);
};

}  // namespace vaskel
