/*
 * Converts between payloads and the bytes on the wire, using explicit little-endian integers. An
 * outgoing payload is built first, scrambled where needed, and framed last by FrameMessage.
 * Incoming bytes pass through DevReader, whose Next refills one buffer and whose Read strips the
 * chunk lengths. Bytes received beyond one message stay buffered for the next Read, so a
 * connection needs the same reader throughout.
 */
#include "tools/devserver/DevWire.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "src/vsk_string/vskDefaultKey.h"

namespace zvdev {

namespace {

constexpr size_t kMaxPayload = 64u * 1024u * 1024u;
constexpr int kInsideMessageMs = 30000;

}  // namespace

std::string FrameMessage(const std::string& payload) {
  // A zero length ends a frame, so an empty payload is replaced by one zero byte and leaves as 01
  // 00 00.
  const std::string bytes = payload.empty() ? std::string(1, '\0') : payload;
  std::string frame;
  // Room for one length byte per chunk and the end byte: 300 payload bytes reserve 303, exactly
  // two lengths, the data and the end.
  frame.reserve(bytes.size() + bytes.size() / 255 + 2);
  size_t at = 0;
  while (at < bytes.size()) {
    size_t n = bytes.size() - at;
    if (n > 255) n = 255;
    frame.push_back(static_cast<char>(n));
    frame.append(bytes, at, n);
    at += n;
  }
  frame.push_back('\0');
  return frame;
}

void ScrambleInPlace(std::string& bytes) {
  // XOR undoes itself, so a second call restores the bytes.
  for (char& b : bytes)
    for (const char* k = vaskel::VSK_DEFAULT_KEY; *k; ++k) b = static_cast<char>(b ^ *k);
}

std::string Code(uint16_t code) {
  return std::string{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
}

std::string Int32(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

std::string DataPayload(int32_t id, const std::string& bytes) {
  constexpr uint16_t kDataCode = 1000;
  std::string body = Int32(id) + bytes;
  // The id is scrambled with the bytes; the code is put in front afterwards and stays readable.
  ScrambleInPlace(body);
  return Code(kDataCode) + body;
}

uint16_t ReadCode(const std::string& payload) {
  if (payload.size() < 2) return 0xFFFF;
  return static_cast<uint16_t>(static_cast<unsigned char>(payload[0]) | (static_cast<unsigned char>(payload[1]) << 8));
}

int32_t ReadInt32(const std::string& bytes, size_t at) {
  if (bytes.size() < at + 4) return -1;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

DevReader::Result DevReader::Next(unsigned char* byte, int wait_ms) {
  if (m_pos == m_len) {
    pollfd p{m_fd, POLLIN, 0};
    int r;
    do {
      r = poll(&p, 1, wait_ms);
    } while (r < 0 && errno == EINTR);
    // Only a timeout returns here; a failed poll goes on to recv, which reports the outcome.
    if (r == 0) return Result::kTimeOut;
    ssize_t n;
    do {
      n = recv(m_fd, m_buffer, sizeof m_buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return Result::kClosed;
    m_pos = 0;
    m_len = static_cast<size_t>(n);
  }
  *byte = m_buffer[m_pos++];
  return Result::kMessage;
}

DevReader::Result DevReader::Read(std::string* payload, int first_ms) {
  payload->clear();
  unsigned char length;
  Result r = Next(&length, first_ms);
  if (r != Result::kMessage) return r;
  while (length != 0) {
    if (payload->size() + length > kMaxPayload) return Result::kClosed;
    for (unsigned i = 0; i < length; ++i) {
      unsigned char b;
      r = Next(&b, kInsideMessageMs);
      // Even a timeout counts as closed here: part of the message is already consumed, so a later
      // Read could not find the start of a frame.
      if (r != Result::kMessage) return Result::kClosed;
      payload->push_back(static_cast<char>(b));
    }
    r = Next(&length, kInsideMessageMs);
    if (r != Result::kMessage) return Result::kClosed;
  }
  return Result::kMessage;
}

}  // namespace zvdev
