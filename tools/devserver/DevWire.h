// The development server's own framing and scrambling, written apart from the
// client's so that a fault in one cannot hide behind the same fault in the
// other. Only the key constant is shared.
//
// Threads: free functions without state; a DevReader belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zvdev {

// Length-prefixed chunks of at most 255 bytes and a 0 byte; the empty payload
// goes out as the one byte 00.
std::string FrameMessage(const std::string& payload);
// XOR with every character of the shared default key.
void ScrambleInPlace(std::string& bytes);

std::string Code(uint16_t code);
std::string Int32(int32_t value);
// A data reply's payload: the data code, then the item id and its bytes,
// scrambled as the protocol wants.
std::string DataPayload(int32_t id, const std::string& bytes);
uint16_t ReadCode(const std::string& payload);
int32_t ReadInt32(const std::string& bytes, size_t at);

// Reads framed messages from a descriptor through a small buffer, waiting with
// poll so that a stop request is seen.
class DevReader {
 public:
  explicit DevReader(int fd) : m_fd(fd) {}
  enum class Result { kMessage, kTimeOut, kClosed };
  // first_ms bounds the wait for the first byte, then each later wait is
  // bounded by 30 s; a payload over 64 MiB counts as closed.
  Result Read(std::string* payload, int first_ms);

 private:
  Result Next(unsigned char* byte, int wait_ms);

  int m_fd;
  unsigned char m_buffer[65536];
  size_t m_pos = 0, m_len = 0;
};

}  // namespace zvdev
