/*
 * Turns saved logins into tagged text and back. Reading decodes the file, takes one login block
 * after another and fills an entry from each; writing sorts pointers to the entries, builds a
 * document from them and either returns its text or saves it encoded. The two directions must
 * agree on tag names and on the words "true" and "false".
 */
#include "app/LoginEntry.h"

#include "base/VSystem.h"
#include "base/VTagDocument.h"

#include <string.h>

#include <algorithm>

namespace {

// A field added to the reader and writer belongs here too, or HoldsFileTag would let its tag
// through inside a value.
const char* const kFieldTags[] = {"login",         "name",     "local",   "user", "psw",
                                  "save_settings", "save_psw", "favorite"};

char16_t FoldedFirst(const std::u16string& name) {
  const char16_t c = name[0];
  return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// The match is exact, brackets included: "a<b" is kept, while "x</psw>" counts as a tag.
bool HoldsFileTag(const std::string& text) {
  for (const char* tag : kFieldTags) {
    const std::string name(tag);
    if (text.find("<" + name + ">") != std::string::npos ||
        text.find("</" + name + ">") != std::string::npos)
      return true;
  }
  return false;
}

std::string FieldText(const std::u16string& value) {
  std::string text = VSystem::WideToUtf8String(value);
  if (HoldsFileTag(text)) WipeText(text);
  return text;
}

std::u16string ReadField(VTagDocument& entry, const char* name) {
  std::string bytes = entry.GetValue(name);
  std::u16string text = VSystem::Utf8ToWString(bytes);
  WipeText(bytes);
  if (text.size() > kMaxLoginFieldUnits) {
    // With 300 units, 256 stay, or 255 when the last one kept would be a high surrogate.
    size_t keep = kMaxLoginFieldUnits;
    // A cut never leaves half a surrogate pair.
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    // Shrinking alone would leave the cut units in the buffer, and they may be part of a password.
    std::fill(text.begin() + std::ptrdiff_t(keep), text.end(), u'\0');
    text.resize(keep);
  }
  return text;
}

const char* Flag(uint8_t value) { return value ? "true" : "false"; }

}  // namespace

LoginEntry::~LoginEntry() { WipeText(m_psw); }

void WipeText(std::u16string& text) {
  std::fill(text.begin(), text.end(), u'\0');
  text.clear();
}

void WipeText(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

bool CompareLoginNames(const LoginEntry* a, const LoginEntry* b) {
  // Testing b first makes two empty names compare as equal, which the sort's strict ordering
  // requires.
  if (b->m_name.empty()) return false;
  if (a->m_name.empty()) return true;
  return FoldedFirst(a->m_name) < FoldedFirst(b->m_name);
}

bool ReadLoginFile(const std::string& path, LoginList* entries) {
  VTagDocument file;
  if (!file.LoadEncoded(path)) return false;
  VTagDocument entry;
  for (size_t count = 0; count < kMaxLoginEntries; ++count) {
    const std::string text = VSystem::Trim(file.GetValue("login"));
    // A missing or blank block ends the reading, so entries after it are not loaded.
    if (text.empty()) break;
    entry.SetText(text);
    auto login = std::make_unique<LoginEntry>();
    login->m_name = ReadField(entry, "name");
    login->m_local = ReadField(entry, "local");
    login->m_user = ReadField(entry, "user");
    login->m_psw = ReadField(entry, "psw");
    login->m_save_settings = entry.GetValue("save_settings") == "true";
    login->m_save_psw = entry.GetValue("save_psw") == "true";
    login->m_favorite = entry.GetValue("favorite") == "true";
    entries->push_back(std::move(login));
  }
  return true;
}

namespace {

VTagDocument LoginDocument(const LoginList& entries) {
  // Sorting pointers leaves the caller's list in its own order.
  std::vector<const LoginEntry*> sorted;
  sorted.reserve(entries.size());
  for (const auto& e : entries) sorted.push_back(e.get());
  std::stable_sort(sorted.begin(), sorted.end(), CompareLoginNames);
  VTagDocument doc;
  for (const LoginEntry* e : sorted) {
    // A named local, so that this copy of the password can be wiped below.
    std::string psw = e->m_save_psw ? FieldText(e->m_psw) : std::string();
    doc.OpenElement("login");
    doc.AddElement("name", FieldText(e->m_name));
    doc.AddElement("local", FieldText(e->m_local));
    doc.AddElement("user", FieldText(e->m_user));
    doc.AddElement("psw", psw);
    doc.AddElement("save_settings", Flag(e->m_save_settings));
    doc.AddElement("save_psw", Flag(e->m_save_psw));
    doc.AddElement("favorite", Flag(e->m_favorite));
    doc.CloseElement("login");
    WipeText(psw);
  }
  return doc;
}

}  // namespace

std::string LoginFileText(const LoginList& entries) { return LoginDocument(entries).GetText(); }

bool WriteLoginEntries(const std::string& path, const LoginList& entries) {
  // With nothing to save, a file that is already absent counts as success.
  if (entries.empty()) return !VSystem::PathExists(path) || VSystem::DeleteFile(path);
  return LoginDocument(entries).SaveEncoded(path);
}
