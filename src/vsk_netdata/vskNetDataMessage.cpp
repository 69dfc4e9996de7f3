/*
 * Frames a payload into one exactly sized block and decodes it again. FramedSize gives the size
 * first, then Frame fills it without bounds checks, so the two must agree. An object owns its
 * frame, while Transform writes the same bytes into the caller's vector. A failed allocation
 * leaves an object with no buffer and size 0.
 */
#include "src/vsk_netdata/vskNetDataMessage.h"

#include <cstring>
#include <new>

#include "src/vsk_error/vskError.h"

#define VSK_MODULE "vsk_netdata"

namespace vaskel {

namespace {

const char kEmptyPayload = 0;

// Full chunks copy with a constant size (inlined as vector moves); the short
// last chunk through the library's memcpy: told that a length is at most 255
// bytes, the compiler would inline a "rep movs" whose start-up cost dominates
// such short copies.
#if defined(__clang__)
[[gnu::noinline]]
#else
[[gnu::noipa]]
#endif
void CopyShort(void* to, const void* from, size_t n) { std::memcpy(to, from, n); }

inline void CopyChunk(void* to, const void* from, size_t n) {
  if (n == VSK_CHUNK_MAX)
    std::memcpy(to, from, VSK_CHUNK_MAX);
  else
    CopyShort(to, from, n);
}

// Writes the frame of len >= 1 payload bytes into out (FramedSize(len) bytes).
void Frame(const char* data, uint32_t len, uint8_t* out) {
  // A payload of 300 bytes gives the length byte 255 with 255 bytes, the length byte 45 with 45
  // bytes, and the end byte: 303 bytes, as FramedSize computes from 300 + 2 + 1.
  uint32_t offset = 0;
  for (uint32_t done = 0; done < len; done += VSK_CHUNK_MAX) {
    const uint32_t chunk = len - done < VSK_CHUNK_MAX ? len - done : VSK_CHUNK_MAX;
    out[offset] = static_cast<uint8_t>(chunk);
    CopyChunk(out + offset + 1, data + done, chunk);
    offset += chunk + 1;
  }
  out[offset] = 0;
}

}  // namespace

vskNetDataMessage::vskNetDataMessage() { SetEmpty(); }

vskNetDataMessage::vskNetDataMessage(const void* data, uint32_t len) { SetData(static_cast<const char*>(data), len); }

vskNetDataMessage::vskNetDataMessage(const vskNetDataMessage& other) { CopyFrom(other); }

vskNetDataMessage& vskNetDataMessage::operator=(const vskNetDataMessage& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

void vskNetDataMessage::CopyFrom(const vskNetDataMessage& other) {
  // The old frame is released before the new one is allocated, so a failed copy leaves this object
  // empty and does not keep its former content.
  m_buffer.reset();
  m_size = 0;
  if (!other.m_buffer) return;
  m_buffer.reset(new (std::nothrow) uint8_t[other.m_size]);
  if (!m_buffer) {
    VSK_REPORT(5, "!m_buffer");
    return;
  }
  std::memcpy(m_buffer.get(), other.m_buffer.get(), other.m_size);
  m_size = other.m_size;
}

bool vskNetDataMessage::SetEmpty() { return SetData(&kEmptyPayload, 1); }

bool vskNetDataMessage::SetData(const char* data, uint32_t len) {
  if (!data || len == 0) {
    data = &kEmptyPayload;
    len = 1;
  }
  m_buffer.reset();
  m_size = 0;
  const uint64_t size = FramedSize(len);
  // The frame can outgrow 32 bits although len fits in them, so the size is computed in 64 bits
  // and refused before it is narrowed for m_size.
  if (size > UINT32_MAX) return false;
  m_buffer.reset(new (std::nothrow) uint8_t[size]);
  if (!m_buffer) return false;
  Frame(data, len, m_buffer.get());
  m_size = static_cast<uint32_t>(size);
  return true;
}

bool vskNetDataMessage::GetData(char* out, uint32_t capacity) const {
  if (!m_buffer) {
    VSK_REPORT(1, "m_buffer == 0");
    return false;
  }
  if (!out) {
    VSK_REPORT(6, "!pBuffer");
    return false;
  }
  if (capacity == 0) {
    VSK_REPORT(6, "len == 0");
    return false;
  }
  uint32_t total = 0;
  for (uint32_t at = 0; at < m_size;) {
    const uint32_t k = m_buffer[at];
    if (k == 0) return true;
    // Clipped to the bytes left in the buffer, so a length byte that promises more never reads
    // past the end; the loop then runs out and the result is false.
    const uint32_t available = m_size - at - 1 < k ? m_size - at - 1 : k;
    // Fills out to its last byte before failing: with a capacity of 100 and a payload of 300, the
    // first 100 bytes are copied.
    if (total + available > capacity) {
      CopyChunk(out + total, m_buffer.get() + at + 1, capacity - total);
      return false;
    }
    CopyChunk(out + total, m_buffer.get() + at + 1, available);
    total += available;
    at += k + 1;
  }
  return false;  // no end byte: not a frame of this class
}

bool vskNetDataMessage::Transform(const char* data, int len, std::vector<char>* out) {
  if (!out) {
    VSK_REPORT(6, "io_netdata == 0");
    return false;
  }
  if (!data || len <= 0) {
    data = &kEmptyPayload;
    len = 1;
  }
  const uint32_t n = static_cast<uint32_t>(len);
  // Unlike the owned buffer, a vector that cannot grow throws here.
  out->resize(FramedSize(n));
  Frame(data, n, reinterpret_cast<uint8_t*>(out->data()));
  return true;
}

bool vskNetDataMessage::Transform(const std::vector<char>& payload, std::vector<char>* out) {
  return Transform(payload.data(), static_cast<int>(payload.size()), out);
}

}  // namespace vaskel
