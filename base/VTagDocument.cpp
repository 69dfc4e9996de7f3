/*
 * Keeps the document as one byte string, finds values in it by searching for literal tags, and
 * converts the whole string to and from the stored forms. A loader reads the file through Load,
 * converts the bytes in local strings and calls Replace only when nothing can fail any more; a
 * saver builds its bytes first and hands them to Save. The search position is an offset into the
 * text, so replacing the text resets it, while the tag writers only append and leave it valid.
 */
#include "base/VTagDocument.h"

#include <string_view>

#include "base/VSystem.h"

namespace {

// The encoded form's per-character mapping, shared by every reader and writer
// of both programs (a golden file in the tests pins them): byte c, taken as
// signed 8-bit, is stored as c x kEncodeK1 + kEncodeK2.
constexpr int32_t kEncodeK1 = 7919;
constexpr int32_t kEncodeK2 = 104729;

// Load and Save both refuse a null or empty path here, before VSystem is called.
bool UsablePath(const char* path) { return path && path[0]; }

bool Load(const char* path, std::string* bytes) {
    return UsablePath(path) && VSystem::ReadWholeFile(path, bytes, VTagDocument::kMaxFileBytes);
}

bool Save(const char* path, const std::string& bytes) {
    return UsablePath(path) && VSystem::SaveFileAtomic(path, bytes.data(), bytes.size());
}

// The string is rebuilt from a plain pointer, so its length is measured anew and ends at the first
// NUL.
std::string UpToNul(const std::string& bytes) { return std::string(bytes.c_str()); }

void PutLe16(std::string* out, uint16_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
}

void PutLe32(std::string* out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Needs bytes[at + 3] to exist, which DecodeText's loop condition ensures. Taking the highest byte
// first lets each shift move it into place: C8 73 09 00 gives 0x000973C8.
uint32_t GetLe32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
    return v;
}

}  // namespace

std::string VTagDocument::GetValue(const char* name) {
    const std::string open = std::string("<") + (name ? name : "") + ">";
    // Another name or a finished walk (-1) starts at offset 0; otherwise the search goes on from
    // the last closing tag.
    if (open != m_tag || m_pos == -1) {
        m_tag = open;
        m_pos = 0;
    }
    // Never measured with strlen: the walk would cost the whole text per item.
    const std::string_view text(m_text);
    const size_t p = text.find(open, static_cast<size_t>(m_pos));
    if (p == std::string::npos) {
        m_pos = -1;
        return std::string();
    }
    m_pos = static_cast<int64_t>(p);
    const size_t start = p + open.size();
    const std::string close = std::string("</") + (name ? name : "") + ">";
    const size_t q = text.find(close, p);
    if (q == std::string::npos) {
        m_pos = -1;
        return std::string();
    }
    // The next search starts at this closing tag, so the value is not scanned again. With two
    // elements named a, holding 1 and 2 back to back, the opening tags match at 0 and 8 and the
    // closing tags at 4 and 12; a third call finds nothing from 12 on and resets the position.
    m_pos = static_cast<int64_t>(q);
    // A name holding "<" or "/" can make the closing tag start inside the
    // opening tag's own bytes; such a value is empty.
    return q >= start ? std::string(text.substr(start, q - start)) : std::string();
}
std::string VTagDocument::GetValue(const std::string& name) { return GetValue(name.c_str()); }

void VTagDocument::SetText(const char* text) {
    m_text = text ? text : "";
    m_pos = -1;
}
void VTagDocument::SetText(const std::string& text) { SetText(text.c_str()); }

void VTagDocument::SetTextWide(const char16_t* text) {
    if (text && text[0] == 0xFEFF)
        ++text;
    SetText(VSystem::WideToString(text));
}

void VTagDocument::AddElement(const char* name, const char* value) {
    const std::string n = name ? name : "";
    m_text += "<" + n + ">" + (value ? value : "") + "</" + n + ">\r\n";
}
// Passing c_str ends name and value at a NUL, so appending cannot bring one into the text.
void VTagDocument::AddElement(const std::string& name, const std::string& value) {
    AddElement(name.c_str(), value.c_str());
}

void VTagDocument::OpenElement(const char* name) {
    m_text += std::string("<") + (name ? name : "") + ">\r\n";
}
void VTagDocument::OpenElement(const std::string& name) { OpenElement(name.c_str()); }

void VTagDocument::CloseElement(const char* name) {
    m_text += std::string("</") + (name ? name : "") + ">\r\n";
}
void VTagDocument::CloseElement(const std::string& name) { CloseElement(name.c_str()); }

void VTagDocument::Replace(std::string text) {
    m_text.swap(text);
    m_pos = -1;
}

bool VTagDocument::LoadText(const char* path) {
    std::string bytes;
    if (!Load(path, &bytes))
        return false;
    Replace(UpToNul(bytes));
    return true;
}
bool VTagDocument::LoadText(const std::string& path) { return LoadText(path.c_str()); }

bool VTagDocument::LoadUnicode(const char* path) {
    std::string bytes;
    if (!Load(path, &bytes))
        return false;
    std::u16string units;
    // A unit needs two bytes, so an odd last byte is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t u = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (u == 0)
            break;
        // Typographic single quotes become ESC (0x1B), not the apostrophe.
        if (u == 0x2018 || u == 0x2019)
            u = 0x1B;
        units.push_back(u);
    }
    size_t first = !units.empty() && units[0] == 0xFEFF ? 1 : 0;
    std::string text;
    for (size_t i = first; i < units.size(); ++i) {
        // One byte per character has no room above 0xFF. Returning before Replace keeps the old
        // text.
        if (units[i] > 0xFF)
            return false;
        text.push_back(static_cast<char>(units[i]));
    }
    Replace(std::move(text));
    return true;
}
bool VTagDocument::LoadUnicode(const std::string& path) { return LoadUnicode(path.c_str()); }

bool VTagDocument::LoadEncoded(const char* path) {
    std::string bytes;
    if (!Load(path, &bytes))
        return false;
    // Decoding accepts any bytes, so only the reading can fail.
    Replace(DecodeText(bytes));
    return true;
}
bool VTagDocument::LoadEncoded(const std::string& path) { return LoadEncoded(path.c_str()); }

// LoadText gives this text back one newline longer; SaveRaw adds nothing.
bool VTagDocument::SaveText(const char* path) const { return Save(path, m_text + "\n"); }
bool VTagDocument::SaveText(const std::string& path) const { return SaveText(path.c_str()); }
bool VTagDocument::SaveRaw(const char* path) const { return Save(path, m_text); }
bool VTagDocument::SaveRaw(const std::string& path) const { return SaveRaw(path.c_str()); }

bool VTagDocument::SaveUnicode(const char* path) const {
    std::string bytes;
    PutLe16(&bytes, 0xFEFF);
    // The unsigned cast keeps byte E9 as 00E9. Sign extension would make it FFE9, which
    // LoadUnicode refuses.
    for (const char c : m_text)
        PutLe16(&bytes, static_cast<unsigned char>(c));
    return Save(path, bytes);
}

bool VTagDocument::SaveEncoded(const char* path) const { return Save(path, EncodeText(m_text)); }
bool VTagDocument::SaveEncoded(const std::string& path) const { return SaveEncoded(path.c_str()); }

std::string VTagDocument::EncodeText(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() * 4);
    for (const char c : text) {
        // For example, 'A' (65) becomes 65 x 7919 + 104729 = 619464, while byte E9 counts as -23
        // and becomes -77408.
        const int32_t w = static_cast<int32_t>(static_cast<signed char>(c)) * kEncodeK1 + kEncodeK2;
        PutLe32(&bytes, static_cast<uint32_t>(w));
    }
    return bytes;
}

std::string VTagDocument::DecodeText(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size() / 4);
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        // 64-bit arithmetic: an arbitrary word must not overflow.
        const int64_t w = static_cast<int32_t>(GetLe32(bytes, at));
        // Exact for words made by EncodeText: (619464 - 104729) / 7919 = 65, and -77408 gives -23,
        // whose low 8 bits are E9. Other words round toward zero, so one less than 7919 away from
        // kEncodeK2 gives 0 and ends the text.
        const int64_t c = (w - kEncodeK2) / kEncodeK1;
        const char byte = static_cast<char>(static_cast<uint8_t>(c & 0xFF));
        if (byte == 0)
            break;
        text.push_back(byte);
    }
    return text;
}
