/*
 * Runs a small state machine over the bytes as they arrive, so a message may be split anywhere,
 * even inside a chunk. Feed stops right after the end byte and leaves what follows to its caller.
 * Reset must come before the next message.
 */
#include "src/vsk_netdata/vskFrameReader.h"

namespace vaskel {

void vskFrameReader::Reset() {
  m_state = State::kLength;
  m_chunk_left = 0;
  m_total = 0;
  m_edges = 0;
  m_begun = false;
}

size_t vskFrameReader::Feed(const char* data, size_t len, std::vector<char>* payload) {
  size_t used = 0;
  while (used < len && (m_state == State::kLength || m_state == State::kChunk)) {
    m_begun = true;
    if (m_state == State::kLength) {
      const uint32_t length = static_cast<unsigned char>(data[used]);
      if (length == 0) {
        m_state = State::kDone;
        ++used;
        break;
      }
      // Checked before the chunk's own bytes are taken; the offending length byte stays unused.
      // The 64-bit total keeps the sum from wrapping.
      if (m_total + length > m_max_payload) {
        m_state = State::kTooLong;
        break;
      }
      m_total += length;
      m_chunk_left = length;
      ++m_edges;
      m_state = State::kChunk;
      ++used;
      continue;
    }
    const size_t take = len - used < m_chunk_left ? len - used : m_chunk_left;
    payload->insert(payload->end(), data + used, data + used + take);
    used += take;
    m_chunk_left -= static_cast<uint32_t>(take);
    if (m_chunk_left == 0) {
      m_state = State::kLength;
      ++m_edges;
    }
  }
  return used;
}

}  // namespace vaskel
