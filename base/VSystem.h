#pragma once
// Stateless helpers: text conversion, ASCII case mapping, trimming, paths,
// files and folders, folder listings, the per-user and data folders, atomic
// saving, a message, the local time and locale-free number texts.
//
// Text conventions: bytes (UTF-8 in files, XML and on the wire) are char /
// std::string; wide text is UTF-16 in char16_t / std::u16string. Two mappings:
//   UTF-8 (Utf8To*, WideToUtf8*): every valid character decodes, and each
//     invalid sequence (a byte that cannot lead, a cut sequence, an overlong
//     form, an encoded surrogate, a value above U+10FFFF) becomes one
//     kUtf8StandIn, a character the fonts draw. A lone surrogate in wide text
//     is written as U+FFFD.
//   local (LocalTo*, WideToLocal, WideToString): byte b is U+00bb and back; a
//     wide text holding a character above U+00FF converts to an empty text.
// Array forms return a new[] array that the caller frees with delete[], null
// for null input; string forms return values. Both end at the first NUL.
// Nothing here depends on the C locale.
//
// Paths use "/" and are never truncated. Every function may be called from
// any thread; none changes the process's current folder (except ChangeDir).

#include <cstddef>
#include <string>
#include <vector>

class VSystem {
public:
    VSystem() = delete;

    // What the UTF-8 decoder shows for each invalid sequence.
    static constexpr char16_t kUtf8StandIn = u'?';

    // Text conversion.
    static char16_t* Utf8ToWide(const char* text);
    static std::u16string Utf8ToWide(const std::string& text);
    static char* WideToUtf8(const char16_t* text);
    static std::string WideToUtf8(const std::u16string& text);
    static char16_t* LocalToWide(const char* text);
    static std::u16string LocalToWide(const std::string& text);
    static char* WideToLocal(const char16_t* text);
    static std::string WideToLocal(const std::u16string& text);
    static std::u16string Utf8ToWString(const char* text);
    static std::u16string Utf8ToWString(const std::string& text);
    static std::string WideToUtf8String(const char16_t* text);
    static std::string WideToUtf8String(const std::u16string& text);
    static std::u16string LocalToWString(const char* text);
    static std::u16string LocalToWString(const std::string& text);
    static std::string WideToString(const char16_t* text);
    static std::string WideToString(const std::u16string& text);

    // ASCII case mapping in place (null stays null) and on copies.
    static char16_t* ToUpperW(char16_t* text);
    static char16_t* ToLowerW(char16_t* text);
    static char* ToUpperA(char* text);
    static char* ToLowerA(char* text);
    static std::string ToUpperCopy(const std::string& text);
    static std::u16string ToUpperCopy(const std::u16string& text);
    static std::string ToLowerCopy(const std::string& text);
    static std::u16string ToLowerCopy(const std::u16string& text);
    // Strips leading and trailing U+0020 only (tabs and line ends stay).
    static std::string Trim(const std::string& text);
    static std::u16string Trim(const std::u16string& text);

    // Paths and names ("/" is the separator).
    // Appends "/" unless the path ends in one; an empty path stays empty.
    static std::string WithBackslash(const std::string& path);
    // The text after the last "."; the whole text without one.
    static std::string FileExtension(const std::string& name);
    // The text after the first character of the last occurrence of separator;
    // the whole text when it does not occur, empty for an empty separator.
    static std::string TextAfterLast(const std::string& text, const std::string& separator);
    // The text before the last occurrence of separator; empty when it does not
    // occur or separator is empty.
    static std::string TextBeforeLast(const std::string& text, const std::string& separator);
    static std::string FileNamePart(const std::string& path);
    static std::string FolderPart(const std::string& path);
    // Full path of the running program; empty when unavailable.
    static std::string ModuleFileName();
    // The process's current folder (no final "/"); empty when unavailable.
    static std::string CurrentDir();

    // The data folder: current folder + "/data/".
    static std::string DataFolder();
    // The per-user folder: $XDG_CONFIG_HOME/uvoremote/ (an absolute one),
    // else $HOME/.config/uvoremote/; always ends in "/". False (and *folder
    // unchanged) when neither variable gives one. Not created here:
    // SaveFileAtomic creates it when a file is first saved.
    static bool PerUserFolder(std::string* folder);
    // PerUserFolder, else DataFolder().
    static std::string UserDataFolder();

    // Files and folders. A null path gives false.
    // An existing file or folder that opens for reading.
    static bool PathExists(const char* path);
    static bool PathExists(const std::string& path);
    // A regular file (after symbolic links) that opens for reading.
    static bool FileExists(const char* path);
    static bool FileExists(const std::string& path);
    // A regular file after symbolic links (a directory opens like a file on
    // Linux, with a huge size, so every loader checks this first).
    static bool IsRegularFile(const std::string& path);
    static bool DeleteFile(const char* path);
    static bool DeleteFile(const std::string& path);
    // With overwrite false an existing target makes it fail; a target that is
    // the source itself always fails (it would be truncated).
    static bool CopyFile(const char* source, const char* target, bool overwrite);
    static bool CopyFile(const std::string& source, const std::string& target, bool overwrite);
    // Creates one folder level; true when it was created. Linux has no hidden
    // attribute (a hidden folder is one whose name starts with "."), so hidden
    // changes nothing.
    static bool MakeDir(const char* path, bool hidden);
    static bool MakeDir(const std::string& path, bool hidden);
    static bool ChangeDir(const char* path);
    static bool ChangeDir(const std::string& path);
    // Appends the bytes of text (creating the file); false when text or path
    // is null or the file does not open or the write falls short.
    static bool AppendToFile(const char* text, const char* path);
    static bool AppendToFile(const std::string& text, const std::string& path);
    // Deletes the folder's content (and with remove_folder the folder itself),
    // stopping at the first failure. Symbolic links are removed, never
    // followed. False when path is not a folder (then nothing is deleted).
    static bool DeleteFolder(const char* path, bool remove_folder);
    static bool DeleteFolder(const std::string& path, bool remove_folder);
    // One entry per directory entry, "." and ".." included, in the system's
    // order: "<DIR>  name" or "<FILE> name". An empty path lists the current
    // folder; a missing path or a non-folder lists nothing.
    static std::vector<std::string> ListFolder(const std::string& path);
    // The same lines, each followed by "\n".
    static std::string ListFolderText(const std::string& path);
    // The bare names, each followed by "\n".
    static std::string ListFolderNames(const std::string& path);

    // Reads a whole regular file of at most max_bytes into *bytes; false (and
    // *bytes unchanged) when it is not a regular file, does not open, is
    // larger, does not fit in memory or reads short. Opening does not block
    // on a FIFO.
    static bool ReadWholeFile(const std::string& path, std::string* bytes, size_t max_bytes);
    // Writes a temporary file in the same folder, flushes it to disk and
    // renames it over path, with mode 0600; missing parent folders are created
    // with mode 0700. False on any failure, the previous file then intact and
    // errno naming the cause.
    static bool SaveFileAtomic(const std::string& path, const void* bytes, size_t length);
    // Creates path and every missing parent with mode 0700; true when the
    // folder exists afterwards.
    static bool MakeDirChain(const std::string& path);

    // Other.
    // Writes "caption: text" to standard error (base has no windows; the
    // platform layer shows real message boxes). Nothing when either is null.
    static void ShowMessage(const char* caption, const char* text);
    // Local date and time as d/m/yyyy h:m:s without leading zeros.
    static std::string LocalTimeText();
    static std::string IntToString(int value);
    // atoi rules (leading white space, optional sign, digits up to the first
    // non-digit, 0 when none), saturated at the int range.
    static int ToInt(const std::string& text);
    // As ToInt; 0 for null.
    static int SafeAtoi(const char* text);
    // atof rules for decimal forms (no hexadecimal floats) with "." as the
    // decimal point, as a float; 0 for null, for a non-finite value and for a
    // value outside the float range.
    static float SafeAtof(const char* text);
};
