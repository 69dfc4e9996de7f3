// One saved login and the file that keeps them, "login.xml" in the per-user
// folder: a sequence of "login" elements (name, local, user, psw,
// save_settings, save_psw, favorite) in the encoded tagged-text form. The
// password is stored only for an entry that saves it, in that reversible
// encoding, never in clear text and never logged; the file is its user's
// alone (mode 0600, folder 0700).
//
// Threads: plain data and functions without state; the login window calls
// them on the render thread (its OnCreate and OnDestroy), tests on any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr const char* kLoginFileName = "login.xml";
// What a hostile file can make us hold: entries past this count are ignored,
// a longer field is cut to this many UTF-16 units.
constexpr size_t kMaxLoginEntries = 256;
constexpr size_t kMaxLoginFieldUnits = 256;

struct LoginEntry {
  LoginEntry() = default;
  LoginEntry(const LoginEntry&) = default;
  LoginEntry& operator=(const LoginEntry&) = default;
  ~LoginEntry();  // wipes the password

  std::u16string m_name;
  std::u16string m_local;  // the server's address
  std::u16string m_user;
  std::u16string m_psw;
  uint8_t m_favorite = 0;
  uint8_t m_save_settings = 0;
  uint8_t m_save_psw = 0;
};

using LoginList = std::vector<std::unique_ptr<LoginEntry>>;

// The file's order: by the first UTF-16 unit of the name, ASCII letters
// lowered, an empty name first; with std::stable_sort ties keep list order.
bool CompareLoginNames(const LoginEntry* a, const LoginEntry* b);

// Appends the file's entries (each trimmed, up to the first empty one, at
// most kMaxLoginEntries) to *entries; false when the file cannot be read.
bool ReadLoginFile(const std::string& path, LoginList* entries);
// The file's text: the entries sorted, a password only where it is saved, a
// field holding one of the file's own tags saved empty (it would read back
// shifted).
std::string LoginFileText(const LoginList& entries);
// Saves the entries atomically, or deletes the file when there are none;
// false when the file could not be written or deleted (the old one stays).
bool WriteLoginEntries(const std::string& path, const LoginList& entries);

// Wipes a text that held a password before it is freed.
void WipeText(std::u16string& text);
void WipeText(std::string& text);
