#pragma once
// Which page addresses a web view may open. Addresses come from the server's
// interface description, so each is checked before a helper starts and again
// by the helper for every main-frame navigation, redirects included.
//
// Any thread; no state. Plain std and POSIX only: the helper program compiles
// this file too (it links nothing of the client).

#include <string>

// The longest address kept (bytes, without the final NUL).
constexpr size_t kWebAddressMax = 1023;

// True for valid UTF-8 of 1 to kWebAddressMax bytes, with no byte below 0x21
// and no 0x7F, that is either http:// or https:// with a host, or a file:
// address whose path (percent-decoded, after symbolic links) lies inside
// data_folder.
bool WebAddressAllowed(const char* address, const std::string& data_folder);
