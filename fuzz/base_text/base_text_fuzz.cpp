// Outside bytes through the foundation's text readers: the UTF-8 decoder, the
// tagged-text search, the encoded form and the number parsers. Checks their
// round-trip properties besides memory safety.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/VSystem.h"
#include "base/VTagDocument.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

void Utf8(const std::string& bytes) {
    const std::string text(bytes.c_str());
    const std::u16string wide = VSystem::Utf8ToWide(text);
    // Every byte gives at most one unit, and only an empty text gives nothing;
    // what the decoder gives holds no lone surrogate, so it encodes and decodes
    // back unchanged.
    Check(wide.size() <= text.size() && wide.empty() == text.empty());
    Check(VSystem::Utf8ToWide(VSystem::WideToUtf8(wide)) == wide);

    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                              static_cast<uint8_t>(bytes[i + 1]) << 8));
    const std::string utf8 = VSystem::WideToUtf8(units);
    const std::u16string back = VSystem::Utf8ToWide(utf8);
    // What the encoder writes is always valid UTF-8: it decodes and encodes back to the same bytes.
    Check(VSystem::WideToUtf8(back) == utf8);
}

void Tags(const std::string& bytes) {
    VTagDocument doc;
    doc.SetText(bytes);
    const std::string name = bytes.substr(0, bytes.size() < 4 ? bytes.size() : 4);
    for (const char* n : {"item", "a", name.c_str()}) {
        for (int i = 0; i < 4; ++i)
            Check(doc.GetValue(n).size() <= bytes.size());
    }
    const std::string decoded = VTagDocument::DecodeText(bytes);
    Check(decoded.size() <= bytes.size() / 4);
    Check(VTagDocument::DecodeText(VTagDocument::EncodeText(decoded)) == decoded);
}

void Numbers(const std::string& bytes) {
    const int i = VSystem::SafeAtoi(bytes.c_str());
    Check(VSystem::ToInt(bytes) == i);
    const float f = VSystem::SafeAtof(bytes.c_str());
    Check(f == f && f - f == 0.0f);  // finite
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Utf8(bytes);
    Tags(bytes);
    Numbers(bytes);
    return 0;
}
