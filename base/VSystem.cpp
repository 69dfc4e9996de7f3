/*
 * Wraps the POSIX calls and text handling that the client needs: conversion between UTF-8, UTF-16
 * and single-byte text, ASCII case mapping, path splitting, file and folder work, and tolerant
 * number parsing. The helpers in the unnamed namespace do the real conversions and the read and
 * write loops; the public overloads mostly adapt argument and result types around them. Failures
 * come back as false, null, zero or empty text. No state is kept here, but relative paths depend
 * on the current folder of the process.
 */
#include "base/VSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>
#include <new>

namespace {

// ---- text ----

size_t Length(const char16_t* text) {
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Continuation bytes have the bit form 10xxxxxx, so only the top two bits are compared.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Values from 0x10000 up need a surrogate pair: U+1F600 leaves 0xF600 after the subtraction, whose
// upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
void AppendUtf16(uint32_t cp, std::u16string* out) {
    if (cp < 0x10000) {
        out->push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// Bytes a lead byte announces, the old five- and six-byte forms included so
// that each counts as one sequence; 0 for a byte that cannot lead (a
// continuation byte, 0xFE, 0xFF).
size_t AnnouncedLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return lead < 0xFE ? 6 : 0;
}

// A whole sequence of len bytes decodes to cp: shortest form of a scalar value.
bool IsShortestScalar(uint32_t cp, size_t len) {
    // Indexed by sequence length, 1 to 4; lengths 5 and 6 fall off the table and are refused. The
    // bytes C0 80 decode to 0 with length 2, below 0x80, so they count as overlong.
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (len >= std::size(kLeast))
        return false;
    return cp >= kLeast[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// A server text with one bad byte must still show: each invalid sequence (a
// byte that cannot lead; a lead byte with the continuation bytes that follow
// it, up to as many as it announces, when they are too few or give an
// overlong form, a surrogate or a value above U+10FFFF) becomes one stand-in,
// and decoding goes on at the next byte. Only continuation bytes are taken
// into a sequence, so no valid character is ever lost.
std::u16string DecodeUtf8(const char* text, size_t n) {
    std::u16string out;
    // Enough for the whole result: no sequence yields more units than it has bytes, as even four
    // bytes give just two.
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t announced = AnnouncedLength(lead);
        if (announced == 0) {
            out.push_back(VSystem::kUtf8StandIn);
            ++i;
            continue;
        }
        // The shift leaves the payload bits of the lead byte: mask 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. E2 82 AC starts with 2, grows to 0x82 and ends as 0x20AC. Six
        // bytes carry 31 bits, so cp cannot overflow.
        uint32_t cp = announced == 1 ? lead : lead & (0x7Fu >> announced);
        size_t len = 1;
        for (; len < announced && i + len < n && IsContinuation(static_cast<unsigned char>(text[i + len])); ++len)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + len]) & 0x3F);
        i += len;
        if (len == announced && IsShortestScalar(cp, len))
            AppendUtf16(cp, &out);
        else
            out.push_back(VSystem::kUtf8StandIn);
    }
    return out;
}

// The size of cp picks one to four bytes; U+20AC becomes E2 82 AC. Surrogates are not checked
// here, so the caller has to replace them first, as EncodeUtf8 does.
void AppendUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A lone surrogate has no UTF-8 form; it becomes U+FFFD so the output is
// always valid UTF-8.
std::string EncodeUtf8(const char16_t* text, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = text[i];
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        // The bound comes first, so a high surrogate at the very end counts as a lone one.
        const bool low_next = i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (high && low_next) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i then skips
            // the low half, which would otherwise be taken for a lone surrogate.
            AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00), &out);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(0xFFFD, &out);
        } else {
            AppendUtf8(u, &out);
        }
    }
    return out;
}

std::u16string Utf8ToU16(const char* text) {
    return text ? DecodeUtf8(text, std::strlen(text)) : std::u16string();
}

std::string U16ToUtf8(const char16_t* text) {
    return text ? EncodeUtf8(text, Length(text)) : std::string();
}

std::u16string LocalToU16(const char* text) {
    std::u16string out;
    // Each byte becomes the code point of the same value. The detour over unsigned char keeps 0xE9
    // from turning into 0xFFE9 where char is signed.
    for (; text && *text; ++text)
        out.push_back(static_cast<unsigned char>(*text));
    return out;
}

std::string U16ToLocal(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        // A single character above 0xFF empties the whole result, so the caller never gets a text
        // with characters left out.
        if (*text > 0xFF)
            return std::string();
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

// The caller owns the array and must free it with delete[]. The extra element holds the
// terminating zero.
template <typename Char>
Char* NewArray(const std::basic_string<Char>& text) {
    Char* out = new Char[text.size() + 1];
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return out;
}

// Plain range checks keep the mapping independent of the locale. Bytes from 0x80 up pass
// unchanged, so UTF-8 sequences stay whole.
template <typename Char>
Char ToUpperAscii(Char c) { return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c; }
template <typename Char>
Char ToLowerAscii(Char c) { return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c; }

// Works up to the terminating zero in the caller's own buffer and returns the same pointer; null
// passes through as null.
template <typename Char, typename Map>
Char* MapInPlace(Char* text, Map map) {
    for (Char* p = text; p && *p; ++p)
        *p = map(*p);
    return text;
}

template <typename Char, typename Map>
std::basic_string<Char> MapCopy(std::basic_string<Char> text, Map map) {
    for (Char& c : text)
        c = map(c);
    return text;
}

// Removes the space character only; tabs and line breaks at the ends stay. A text of nothing but
// spaces becomes empty.
template <typename Char>
std::basic_string<Char> TrimSpaces(const std::basic_string<Char>& text) {
    const size_t first = text.find_first_not_of(Char(' '));
    if (first == std::basic_string<Char>::npos)
        return std::basic_string<Char>();
    const size_t last = text.find_last_not_of(Char(' '));
    return text.substr(first, last - first + 1);
}

// ---- files ----

class Fd {
public:
    // Takes ownership of the descriptor and closes it on destruction; copying is deleted so that
    // no two objects close the same number. A negative value from a failed open is accepted, and
    // ok() tells it apart.
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { if (m_fd >= 0) ::close(m_fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
    // Closes now and reports the result (a failed close can mean lost data).
    bool Close() {
        // The member is cleared before closing so that the destructor does not close the number
        // again, which another thread may by then have received for a different file.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

int OpenForReading(const char* path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; regular files ignore it.
    return ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// A write may take fewer bytes than asked: when 40000 of 65536 are taken, the loop goes on with
// the remaining 25536. An interrupted call is simply repeated.
bool WriteAll(int fd, const void* bytes, size_t length) {
    const char* p = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = ::read(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file came before length bytes were read, for instance because
        // the file shrank after its size was taken.
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Names are copied because the next readdir may overwrite the entry. Having the full list first
// also means that DeleteContent does not remove entries while it is still reading the folder.
std::vector<std::string> EntryNames(DIR* dir) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    return names;
}

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

// Deletes the content of the open folder dir_fd (taking ownership of it),
// without following symbolic links and without changing the current folder.
bool DeleteContent(int dir_fd) {
    // On success the stream owns dir_fd, and closedir closes it at the end; the number stays
    // usable for the calls below until then. It is closed directly only when no stream was made.
    DIR* dir = ::fdopendir(dir_fd);
    if (!dir) {
        ::close(dir_fd);
        return false;
    }
    const std::vector<std::string> names = EntryNames(dir);
    bool result = true;
    for (const std::string& name : names) {
        // The folder itself and its parent are listed too; going into them would delete outside
        // the intended content.
        if (IsDotEntry(name))
            continue;
        struct stat st {};
        // Without AT_SYMLINK_NOFOLLOW a link to a folder would look like a folder; with it, the
        // link itself is unlinked and its target stays.
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            result = false;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes this fail if the entry was replaced by a link after the check
            // above. The recursive call closes sub, and the folder must be empty before
            // AT_REMOVEDIR can remove it.
            const int sub = ::openat(dir_fd, name.c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            result = sub >= 0 && DeleteContent(sub) &&
                     ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0;
        } else {
            result = ::unlinkat(dir_fd, name.c_str(), 0) == 0;
        }
        // The first failure ends the work; entries already deleted are gone, and the caller sees
        // false.
        if (!result)
            break;
    }
    ::closedir(dir);
    return result;
}

// Folder and name of path for a sibling temporary file.
bool SplitPath(const std::string& path, std::string* folder, std::string* name) {
    // Examples: "a/b.txt" gives "a" and "b.txt", "b.txt" gives "." and "b.txt", "/b" gives "/" and
    // "b". A path ending in a slash has no file name and fails.
    const size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
    return !name->empty();
}

// A rename is a change of the folder, so the folder needs its own fsync to make it last. No result
// is reported, as the new file is already in place by then.
void SyncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok())
        ::fsync(dir.get());
}

// The range from tab to carriage return covers codes 9 to 13, which with the space is what isspace
// accepts in the C locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// ---- text conversion ----

char16_t* VSystem::Utf8ToWide(const char* text) { return text ? NewArray(Utf8ToU16(text)) : nullptr; }
// The string overloads go through c_str(), so the text ends at its first zero character even when
// the string is longer.
std::u16string VSystem::Utf8ToWide(const std::string& text) { return Utf8ToU16(text.c_str()); }
// Null gives null here, whereas the variants that return a string give an empty one. A non-null
// result has to be freed with delete[].
char* VSystem::WideToUtf8(const char16_t* text) { return text ? NewArray(U16ToUtf8(text)) : nullptr; }
std::string VSystem::WideToUtf8(const std::u16string& text) { return U16ToUtf8(text.c_str()); }
char16_t* VSystem::LocalToWide(const char* text) { return text ? NewArray(LocalToU16(text)) : nullptr; }
std::u16string VSystem::LocalToWide(const std::string& text) { return LocalToU16(text.c_str()); }
// Text that does not fit into single bytes gives an array holding an empty string, not null.
char* VSystem::WideToLocal(const char16_t* text) { return text ? NewArray(U16ToLocal(text)) : nullptr; }
std::string VSystem::WideToLocal(const std::u16string& text) { return U16ToLocal(text.c_str()); }
std::u16string VSystem::Utf8ToWString(const char* text) { return Utf8ToU16(text); }
std::u16string VSystem::Utf8ToWString(const std::string& text) { return Utf8ToU16(text.c_str()); }
std::string VSystem::WideToUtf8String(const char16_t* text) { return U16ToUtf8(text); }
std::string VSystem::WideToUtf8String(const std::u16string& text) { return U16ToUtf8(text.c_str()); }
std::u16string VSystem::LocalToWString(const char* text) { return LocalToU16(text); }
std::u16string VSystem::LocalToWString(const std::string& text) { return LocalToU16(text.c_str()); }
std::string VSystem::WideToString(const char16_t* text) { return U16ToLocal(text); }
std::string VSystem::WideToString(const std::u16string& text) { return U16ToLocal(text.c_str()); }

// ---- case and trimming ----

char16_t* VSystem::ToUpperW(char16_t* text) { return MapInPlace(text, ToUpperAscii<char16_t>); }
char16_t* VSystem::ToLowerW(char16_t* text) { return MapInPlace(text, ToLowerAscii<char16_t>); }
char* VSystem::ToUpperA(char* text) { return MapInPlace(text, ToUpperAscii<char>); }
char* VSystem::ToLowerA(char* text) { return MapInPlace(text, ToLowerAscii<char>); }
std::string VSystem::ToUpperCopy(const std::string& text) { return MapCopy(text, ToUpperAscii<char>); }
std::u16string VSystem::ToUpperCopy(const std::u16string& text) {
    return MapCopy(text, ToUpperAscii<char16_t>);
}
std::string VSystem::ToLowerCopy(const std::string& text) { return MapCopy(text, ToLowerAscii<char>); }
std::u16string VSystem::ToLowerCopy(const std::u16string& text) {
    return MapCopy(text, ToLowerAscii<char16_t>);
}
std::string VSystem::Trim(const std::string& text) { return TrimSpaces(text); }
std::u16string VSystem::Trim(const std::u16string& text) { return TrimSpaces(text); }

// ---- paths and names ----

std::string VSystem::WithBackslash(const std::string& path) {
    // An empty path stays empty; adding a slash would turn it into the root folder. The separator
    // added is a forward slash.
    if (path.empty() || path.back() == '/')
        return path;
    return path + "/";
}

std::string VSystem::FileExtension(const std::string& name) {
    // "a.tar.gz" gives "gz"; a name without a dot comes back whole, so "README" gives "README".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string VSystem::TextAfterLast(const std::string& text, const std::string& separator) {
    // rfind finds an empty separator at the end of the text, and the substr below would then start
    // past the end and throw.
    if (separator.empty())
        return std::string();
    const size_t at = text.rfind(separator);
    return at == std::string::npos ? text : text.substr(at + 1);
}

std::string VSystem::TextBeforeLast(const std::string& text, const std::string& separator) {
    // An empty separator would match at the end and return the whole text. Otherwise "a/b/c" with
    // "/" gives "a/b", and a missing separator gives empty text.
    if (separator.empty())
        return std::string();
    const size_t at = text.rfind(separator);
    return at == std::string::npos ? std::string() : text.substr(0, at);
}

std::string VSystem::FileNamePart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string VSystem::FolderPart(const std::string& path) {
    // The slash itself is dropped: "a/b.txt" gives "a". A path without a slash gives empty text,
    // not ".".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string VSystem::ModuleFileName() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", &buffer[0], buffer.size());
        if (n < 0)
            return std::string();
        // readlink cuts a long path silently and adds no terminator. A result that fills the
        // buffer may therefore be cut, so the call is repeated with twice the room.
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string VSystem::CurrentDir() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(&buffer[0], buffer.size())) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        // ERANGE just means that the buffer is too small; any other error, such as a deleted
        // current folder, ends the loop with empty text.
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string VSystem::DataFolder() {
    // Follows the current folder, so a ChangeDir alters later results. From "/opt/x" the result is
    // "/opt/x/data/"; if the folder cannot be found out, it is the relative "data/".
    const std::string current = CurrentDir();
    return current.empty() ? std::string("data/") : WithBackslash(current) + "data/";
}

// XDG_CONFIG_HOME goes before HOME. The result ends in a slash and the folder is not created here;
// when both variables are unusable, *folder is left as it was.
bool VSystem::PerUserFolder(std::string* folder) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (config && config[0] == '/') {
        *folder = WithBackslash(config) + "uvoremote/";
        return true;
    }
    const char* home = std::getenv("HOME");
    if (home && home[0]) {
        *folder = WithBackslash(home) + ".config/uvoremote/";
        return true;
    }
    return false;
}

std::string VSystem::UserDataFolder() {
    std::string folder;
    return PerUserFolder(&folder) ? folder : DataFolder();
}

// ---- files and folders ----

bool VSystem::PathExists(const char* path) {
    if (!path)
        return false;
    // The test is an actual open, so folders count as existing, while a path that this process may
    // not read gives false.
    Fd fd(OpenForReading(path));
    return fd.ok();
}
bool VSystem::PathExists(const std::string& path) { return PathExists(path.c_str()); }

bool VSystem::FileExists(const char* path) {
    if (!path)
        return false;
    Fd fd(OpenForReading(path));
    struct stat st {};
    // Asking the open descriptor ties the type check to the very file that was opened. Unlike
    // IsRegularFile, this also needs read permission.
    return fd.ok() && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}
bool VSystem::FileExists(const std::string& path) { return FileExists(path.c_str()); }

bool VSystem::IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// unlink removes a symbolic link itself, not its target, and does not remove folders.
bool VSystem::DeleteFile(const char* path) { return path && ::unlink(path) == 0; }
bool VSystem::DeleteFile(const std::string& path) { return DeleteFile(path.c_str()); }

bool VSystem::CopyFile(const char* source, const char* target, bool overwrite) {
    if (!source || !target)
        return false;
    Fd in(::open(source, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat from {};
    if (!in.ok() || ::fstat(in.get(), &from) != 0 || !S_ISREG(from.st_mode))
        return false;
    struct stat to {};
    // Device and inode reveal the same file behind another name or link. Opening it with O_TRUNC
    // would empty the source before a byte was copied.
    if (::stat(target, &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
        return false;
    // Without overwrite, O_EXCL makes the open fail when the target exists, with no gap between
    // check and creation.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    // The source's permission bits, less the umask, apply only when the target is newly created.
    Fd out(::open(target, flags, from.st_mode & 0777));
    if (!out.ok())
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return out.Close();
        if (!WriteAll(out.get(), buffer, static_cast<size_t>(n)))
            return false;
    }
}
bool VSystem::CopyFile(const std::string& source, const std::string& target, bool overwrite) {
    return CopyFile(source.c_str(), target.c_str(), overwrite);
}

// Makes one level only and fails when the folder already exists; MakeDirChain accepts both cases.
// The hidden argument has no effect.
bool VSystem::MakeDir(const char* path, bool /*hidden*/) {
    return path && ::mkdir(path, 0777) == 0;
}
bool VSystem::MakeDir(const std::string& path, bool hidden) { return MakeDir(path.c_str(), hidden); }

// The current folder belongs to the whole process, so this shifts relative paths in every thread.
bool VSystem::ChangeDir(const char* path) { return path && ::chdir(path) == 0; }
bool VSystem::ChangeDir(const std::string& path) { return ChangeDir(path.c_str()); }

bool VSystem::AppendToFile(const char* text, const char* path) {
    if (!text || !path)
        return false;
    // O_APPEND places each write at the current end, even if another process has added to the file
    // meanwhile.
    Fd fd(::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    return fd.ok() && WriteAll(fd.get(), text, std::strlen(text)) && fd.Close();
}
bool VSystem::AppendToFile(const std::string& text, const std::string& path) {
    return AppendToFile(text.c_str(), path.c_str());
}

bool VSystem::DeleteFolder(const char* path, bool remove_folder) {
    if (!path || !path[0])
        return false;
    // A link to a folder is not a folder to empty: O_NOFOLLOW, and without
    // final slashes, which would make the system follow the link anyway.
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0)
        return false;
    const bool emptied = DeleteContent(dir_fd);
    if (!remove_folder)
        return emptied;
    // The folder can only be removed once it is empty, so a failed emptying leaves it standing.
    return emptied && ::rmdir(folder.c_str()) == 0;
}
bool VSystem::DeleteFolder(const std::string& path, bool remove_folder) {
    return DeleteFolder(path.c_str(), remove_folder);
}

std::vector<std::string> VSystem::ListFolder(const std::string& path) {
    std::vector<std::string> lines;
    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (!dir)
        return lines;
    for (const std::string& name : EntryNames(dir)) {
        struct stat st {};
        // Flags 0 follow links, so a link to a folder is marked <DIR>; a link without a target
        // fails the check and is marked <FILE>. Entries keep the order of the file system and
        // include "." and "..".
        const bool folder = ::fstatat(::dirfd(dir), name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
        lines.push_back((folder ? "<DIR>  " : "<FILE> ") + name);
    }
    ::closedir(dir);
    return lines;
}

std::string VSystem::ListFolderText(const std::string& path) {
    std::string text;
    for (const std::string& line : ListFolder(path))
        text += line + "\n";
    return text;
}

std::string VSystem::ListFolderNames(const std::string& path) {
    std::string text;
    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (!dir)
        return text;
    for (const std::string& name : EntryNames(dir))
        text += name + "\n";
    ::closedir(dir);
    return text;
}

bool VSystem::ReadWholeFile(const std::string& path, std::string* bytes, size_t max_bytes) {
    Fd fd(OpenForReading(path.c_str()));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The sign is checked before the cast, and the limit before memory is taken.
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > max_bytes)
        return false;
    std::string content;
    try {
        content.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        return false;  // files are untrusted: a huge one is a failed read, not an exception
    }
    // Reads exactly the size measured above. *bytes is replaced only after that succeeds, so a
    // failed read leaves the caller's text unchanged.
    if (!ReadAll(fd.get(), &content[0], content.size()))
        return false;
    bytes->swap(content);
    return true;
}

bool VSystem::MakeDirChain(const std::string& path) {
    if (path.empty())
        return false;
    // Starting at 1 skips a leading slash. "/a/b/c" makes "/a" and "/a/b" here and the full path
    // below; levels that already exist are accepted.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // EEXIST is also reported when a plain file has that name, so the type has the last word.
    return IsDirectory(path);
}

bool VSystem::SaveFileAtomic(const std::string& path, const void* bytes, size_t length) {
    std::string folder;
    std::string name;
    if (!SplitPath(path, &folder, &name) || !MakeDirChain(folder))
        return false;
    // The temporary file lies in the target's folder because rename works only within one file
    // system. mkostemp replaces the six X in place, so temp then holds the real name.
    std::string temp = folder + "/." + name + ".XXXXXX";
    Fd fd(::mkostemp(&temp[0], O_CLOEXEC));
    if (!fd.ok())
        return false;
    // The order matters: the data must reach the disk before the rename, or a crash could leave
    // the final name on an incomplete file. Each step runs only if the previous one succeeded.
    const bool written = ::fchmod(fd.get(), 0600) == 0 &&
                         (length == 0 || WriteAll(fd.get(), bytes, length)) &&
                         ::fsync(fd.get()) == 0 && fd.Close();
    // rename swaps the file in one step, so a reader finds either the old content or the new, not
    // a mixture.
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        // The caller may report why the save failed, not why the clean-up did.
        const int cause = errno;
        ::unlink(temp.c_str());
        errno = cause;
        return false;
    }
    SyncFolder(folder);
    return true;
}

// ---- other ----

void VSystem::ShowMessage(const char* caption, const char* text) {
    if (!caption || !text)
        return;
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

std::string VSystem::LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm t {};
    if (!::localtime_r(&now, &t))
        return std::string();
    // Numbers are not padded: 5 March 2024, 09:07:03 reads "5/3/2024 9:7:3". tm_mon counts from 0
    // and tm_year from 1900.
    return IntToString(t.tm_mday) + "/" + IntToString(t.tm_mon + 1) + "/" +
           IntToString(t.tm_year + 1900) + " " + IntToString(t.tm_hour) + ":" +
           IntToString(t.tm_min) + ":" + IntToString(t.tm_sec);
}

std::string VSystem::IntToString(int value) { return std::to_string(value); }

int VSystem::ToInt(const std::string& text) { return SafeAtoi(text.c_str()); }

int VSystem::SafeAtoi(const char* text) {
    if (!text)
        return 0;
    while (IsSpace(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // One past INT_MAX is enough to know the value saturates either way.
    const int64_t limit = static_cast<int64_t>(std::numeric_limits<int>::max()) + 1;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Further digits are skipped once the limit is reached. The largest value that still grows
        // is 2147483647, and ten times that plus 9 fits easily into 64 bits.
        if (value < limit)
            value = value * 10 + (*text - '0');
    }
    // "-2147483648" stops at exactly the limit and becomes the smallest int, while the same digits
    // without a sign are cut to 2147483647.
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

float VSystem::SafeAtof(const char* text) {
    if (!text)
        return 0.0f;
    while (IsSpace(*text))
        ++text;
    // The sign is taken by hand because from_chars does not accept a leading '+'.
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // from_chars takes a '-' of its own, which atof would not after a sign.
    if (*text == '-')
        return 0.0f;
    double value = 0.0;
    // Reads the longest valid start, so "2.5x" gives 2.5. The decimal point is a dot in every
    // locale.
    const auto parsed = std::from_chars(text, text + std::strlen(text), value,
                                        std::chars_format::general);
    // from_chars also accepts "inf" and "nan", hence the finite check. Values too large for a
    // float give 0, not infinity: "1e39" fits a double but ends here.
    if (parsed.ec != std::errc() || !std::isfinite(value) ||
        std::fabs(value) > std::numeric_limits<float>::max())
        return 0.0f;
    return static_cast<float>(negative ? -value : value);
}
