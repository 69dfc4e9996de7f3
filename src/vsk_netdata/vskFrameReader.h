// vskFrameReader: undoes the framing of one message over plain bytes, as they
// come: length byte, that many payload bytes, again, until a 0 length byte. It
// accepts any chunk lengths from 1 to 255 and stops at a payload longer than
// its limit. vskSocket::RecvMessage feeds it from the connection; tests and the
// fuzz target feed it directly.
//
// Threads: a plain value object; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/vsk_netdata/vskNetDataMessage.h"

namespace vaskel {

class vskFrameReader {
 public:
  explicit vskFrameReader(uint32_t max_payload = VSK_MAX_PAYLOAD) : m_max_payload(max_payload) {}

  // Starts a new message.
  void Reset();
  // Consumes bytes of the current message, appending its payload bytes to
  // *payload; returns how many bytes it used. It uses none after the end byte
  // or once the payload is too long.
  size_t Feed(const char* data, size_t len, std::vector<char>* payload);

  bool Complete() const { return m_state == State::kDone; }
  bool TooLong() const { return m_state == State::kTooLong; }
  // At least one byte of the current message has been consumed.
  bool Begun() const { return m_begun; }
  // Chunk edges the current message has passed: each length byte and each
  // chunk's last byte. The receive gives every step between two edges its own
  // deadline.
  uint64_t Edges() const { return m_edges; }

 private:
  enum class State { kLength, kChunk, kDone, kTooLong };

  uint32_t m_max_payload;
  State m_state = State::kLength;
  uint32_t m_chunk_left = 0;
  uint64_t m_total = 0;
  uint64_t m_edges = 0;
  bool m_begun = false;
};

}  // namespace vaskel
