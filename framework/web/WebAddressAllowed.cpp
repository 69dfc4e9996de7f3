/*
 * Judges an address by its scheme after checks on the whole text: length, UTF-8 and control bytes
 * come first, so the later helpers work on bounded text without spaces. A web address then needs
 * only a host, while a file address is reduced to a path, decoded, and resolved on disk together
 * with the data folder before the two are compared. Each failed step gives false, and so does an
 * unlisted scheme. Nothing is kept between calls, but the file answer depends on the disk at that
 * moment.
 */
#include "framework/web/WebAddressAllowed.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Bytes of the UTF-8 sequence led by lead (0 when no lead byte), with the
// range its second byte must lie in (overlongs, surrogates and code points
// above U+10FFFF excluded).
int SequenceLength(unsigned char lead, unsigned char* low, unsigned char* high)
{
    *low = 0x80;
    *high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0)
            *low = 0xA0;
        if (lead == 0xED)
            *high = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0)
            *low = 0x90;
        if (lead == 0xF4)
            *high = 0x8F;
        return 4;
    }
    return 0;
}

bool IsValidUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char low = 0, high = 0;
        const int length = SequenceLength(static_cast<unsigned char>(text[i]), &low, &high);
        // The length is tested before the inner loop, so a sequence cut off by the end of the text
        // is refused and never read past.
        if (length == 0 || i + length > text.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            // Only the second byte has the narrowed range: E0 80 80 fails because 80 is below A0,
            // while E0 A0 80 passes.
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += static_cast<size_t>(length);
    }
    return true;
}

bool HasControlByte(const std::string& text)
{
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // The unsigned copy matters: where char is signed, bytes from 0x80 up would be negative
        // and every non-ASCII address would be refused.
        if (byte < 0x21 || byte == 0x7F)
            return true;
    }
    return false;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

// The host of an authority "user@host:port": what lies after the last "@"
// and before the port ("[...]" for IPv6).
bool HasHost(const std::string& rest)
{
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = authority.rfind('@');
    const std::string host_port = at == std::string::npos ? authority : authority.substr(at + 1);
    if (!host_port.empty() && host_port[0] == '[') {
        const size_t close = host_port.find(']');
        // A closing bracket at index 1 means "[]", an empty host.
        return close != std::string::npos && close > 1;
    }
    return !host_port.empty() && host_port[0] != ':';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decodes path; false for a bad escape or an escaped NUL.
bool PercentDecode(const std::string& path, std::string* decoded)
{
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded->push_back(path[i]);
            continue;
        }
        const int high = i + 2 < path.size() ? HexValue(path[i + 1]) : -1;
        const int low = i + 2 < path.size() ? HexValue(path[i + 2]) : -1;
        // An escaped NUL would end the path early in RealPath's c_str(), so a different file would
        // be checked than the one named.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        decoded->push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// "file:" followed by "//" and an empty or "localhost" host, or by the path
// itself; the query and fragment are no part of the file.
bool FileInside(const std::string& address, const std::string& data_folder)
{
    std::string rest = address.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        rest = rest.substr(2);
        const size_t slash = rest.find('/');
        if (slash == std::string::npos)
            return false;
        const std::string host = rest.substr(0, slash);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0)
            return false;
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/')
        return false;
    std::string path;
    // The cut comes before decoding, so an escaped "%3F" stays a question mark within the file
    // name.
    if (!PercentDecode(rest.substr(0, rest.find_first_of("?#")), &path))
        return false;
    const std::string folder = RealPath(data_folder);
    const std::string file = RealPath(path);
    // RealPath gives an empty string on failure, as for a missing file. An empty folder would
    // match as a prefix of every absolute path, so it must stop here.
    if (folder.empty() || file.empty())
        return false;
    // With folder "/srv/data" (9 bytes), "/srv/data/a" has its slash at index 9 and passes;
    // "/srv/data2/a" has "2" there and fails. The folder itself is too short.
    return file.size() > folder.size() + 1 && file.compare(0, folder.size(), folder) == 0 &&
           file[folder.size()] == '/';
}

}  // namespace

bool WebAddressAllowed(const char* address, const std::string& data_folder)
{
    if (!address)
        return false;
    const std::string text(address);
    if (text.empty() || text.size() > kWebAddressMax || !IsValidUtf8(text) || HasControlByte(text))
        return false;
    if (StartsWithNoCase(text, "http://"))
        return HasHost(text.substr(7));
    if (StartsWithNoCase(text, "https://"))
        return HasHost(text.substr(8));
    if (StartsWithNoCase(text, "file:"))
        return FileInside(text, data_folder);
    return false;
}
