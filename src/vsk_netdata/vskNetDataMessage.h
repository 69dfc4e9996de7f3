// vskNetDataMessage: one message framed for the wire. The payload is cut into
// chunks of at most 255 bytes, each behind a length byte, and a 0 byte ends the
// message; the empty payload is framed as the one-byte payload 00 (01 00 00).
// vskSocket::RecvMessage undoes the framing on receipt.
//
// Threads: a plain value object; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vaskel {

// Largest payload a receiver accepts, far above any interface description; a
// longer message is a protocol error that closes the connection.
constexpr uint32_t VSK_MAX_PAYLOAD = 64u * 1024u * 1024u;
constexpr uint32_t VSK_CHUNK_MAX = 255;

class vskNetDataMessage {
 public:
  vskNetDataMessage();
  vskNetDataMessage(const void* data, uint32_t len);  // null or 0 frames the empty payload
  vskNetDataMessage(const vskNetDataMessage& other);
  vskNetDataMessage& operator=(const vskNetDataMessage& other);
  ~vskNetDataMessage() = default;

  uint32_t Size() const { return m_size; }
  const uint8_t* Buffer() const { return m_buffer.get(); }

  bool SetEmpty();
  // Decodes the framed bytes into out; false (with what fits copied) when the
  // payload is longer than capacity.
  bool GetData(char* out, uint32_t capacity) const;
  // Frames into a byte vector instead of an owned buffer.
  static bool Transform(const char* data, int len, std::vector<char>* out);
  static bool Transform(const std::vector<char>& payload, std::vector<char>* out);
  // Bytes of the frame of a len-byte payload (len >= 1).
  static uint64_t FramedSize(uint64_t len) { return len + (len + VSK_CHUNK_MAX - 1) / VSK_CHUNK_MAX + 1; }

 private:
  bool SetData(const char* data, uint32_t len);
  void CopyFrom(const vskNetDataMessage& other);

  std::unique_ptr<uint8_t[]> m_buffer;
  uint32_t m_size = 0;
};

}  // namespace vaskel
