#pragma once
// A small tagged text held in one byte string: elements are
// "<name>" value "</name>", found by plain text search (no XML parser: no
// attributes, entities, escapes or comments; nesting is read by making a value
// the text of another document). The reader of every small file of both
// programs, in three stored forms:
//   raw      the text's bytes (LoadText, SaveRaw; SaveText adds one "\n")
//   UTF-16   little-endian units, U+FEFF first, byte b as U+00bb
//   encoded  one signed 32-bit little-endian word per byte of the text
// Every saver writes through VSystem::SaveFileAtomic (mode 0600, old file kept
// on failure); every loader requires a regular file and leaves the document
// unchanged when it fails.
//
// The text never holds a NUL byte: every setter and loader ends it at the
// first one. A walk over the elements of one name continues where the last
// one ended, so walking n elements costs one pass over the text.
//
// Not locked: one thread at a time.

#include <cstdint>
#include <string>

class VTagDocument {
public:
    VTagDocument() = default;

    // The value of the next element called name: repeated calls walk the
    // elements of that name in order, give "" after the last one and then
    // start again; a call with another name restarts at the start of the text.
    // "" also for a missing element or closing tag.
    std::string GetValue(const char* name);
    std::string GetValue(const std::string& name);

    void SetText(const char* text);
    void SetText(const std::string& text);
    // Skips one leading U+FEFF; the rest through the local mapping (an empty
    // text when a character is above U+00FF).
    void SetTextWide(const char16_t* text);
    std::string GetText() const { return m_text; }
    // Valid until the next change.
    const char* CStr() const { return m_text.c_str(); }
    size_t GetLength() const { return m_text.size(); }

    // Writers end every tag line with CR LF and never move the search position.
    void AddElement(const char* name, const char* value);
    void AddElement(const std::string& name, const std::string& value);
    void OpenElement(const char* name);
    void OpenElement(const std::string& name);
    void CloseElement(const char* name);
    void CloseElement(const std::string& name);

    bool LoadText(const char* path);
    bool LoadText(const std::string& path);
    // False (document unchanged) also when a character does not convert.
    bool LoadUnicode(const char* path);
    bool LoadUnicode(const std::string& path);
    bool LoadEncoded(const char* path);
    bool LoadEncoded(const std::string& path);

    bool SaveText(const char* path) const;
    bool SaveText(const std::string& path) const;
    bool SaveRaw(const char* path) const;
    bool SaveRaw(const std::string& path) const;
    bool SaveUnicode(const char* path) const;
    bool SaveEncoded(const char* path) const;
    bool SaveEncoded(const std::string& path) const;

    // The encoded form over bytes: one word per byte of text, and back (whole
    // words only, the text ending at the first 0 byte).
    static std::string EncodeText(const std::string& text);
    static std::string DecodeText(const std::string& bytes);

    // Largest file any loader reads.
    static constexpr size_t kMaxFileBytes = 64u << 20;

private:
    void Replace(std::string text);

    std::string m_text;
    std::string m_tag;   // opening tag of the last search
    int64_t m_pos = -1;  // where the next search for m_tag starts; -1 = none
};
