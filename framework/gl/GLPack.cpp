/*
 * Reads, builds and writes packs of blobs. Loading and attaching both go through Parse, which
 * checks the image and then either copies the blobs or points into it. m_owns records which of the
 * two holds and decides whether FreeBlobs deletes, so it may change only while the pack has no
 * blobs. m_blobs and m_sizes run in parallel and must keep equal lengths. Saving and Serialize
 * emit the same layout, and finished files go through WriteReplacing.
 */
#include "framework/gl/GLPack.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "base/VSystem.h"

// The two tags differ just in their last character: a digit 0 here, a letter O in the next.
const char GLPack::EMPTY_TAG[] = "DUVNULL0";
const char GLPack::RESET_TAG[] = "DUVNULLO";

namespace {

constexpr char MAGIC[] = "DUV";
constexpr size_t MAGIC_BYTES = 3;

uint32_t ReadLe32(const char* p) {
  // Unsigned bytes keep values from 0x80 up from being sign-extended. The bytes 2C 01 00 00 give
  // 0x2C + 0x100 = 300.
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

void WriteLe32(uint32_t v, char* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// Trailing zero bytes are the padding of a short tag, not part of it.
std::string TagFrom(const char* bytes) {
  size_t n = GLPack::TAG_BYTES;
  while (n > 0 && bytes[n - 1] == '\0') --n;
  return std::string(bytes, n);
}

struct Piece {
  const char* data;
  size_t size;
};

bool WriteAll(int fd, const Piece& piece) {
  size_t done = 0;
  while (done < piece.size) {
    ssize_t n = ::write(fd, piece.data + done, piece.size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write may take part of the data, hence the loop; one that takes nothing counts as failure,
    // or the loop could run for ever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes the pieces to a temporary file beside path and renames it over path:
// a failed write never truncates or deletes an earlier file.
bool WriteReplacing(const char* path, const std::vector<Piece>& pieces) {
  if (!path || !*path) return false;
  // The temporary file sits in the same directory because rename cannot cross file systems.
  std::string temp = std::string(path) + ".XXXXXX";
  int fd = ::mkstemp(&temp[0]);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0644) == 0;
  for (const Piece& piece : pieces) ok = ok && WriteAll(fd, piece);
  ok = ok && ::fsync(fd) == 0;
  // close stands before ok so that it runs after a failed write too; the other way round the
  // descriptor would leak.
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

GLPack::GLPack() : m_tag(EMPTY_TAG) {}

GLPack::GLPack(const std::string& tag) : m_tag(tag) {}

GLPack::~GLPack() { FreeBlobs(); }

void GLPack::FreeBlobs() {
  if (m_owns) {
    for (const char* blob : m_blobs) delete[] blob;
  }
  m_blobs.clear();
  m_sizes.clear();
}

void GLPack::Reset() {
  FreeBlobs();
  m_tag = RESET_TAG;
}

// Expects an empty pack, since blobs are appended. A failure can leave it partly filled, and the
// callers then reset or discard it.
bool GLPack::Parse(const char* image, size_t length, bool copy) {
  if (length < HEADER_BYTES || std::memcmp(image, MAGIC, MAGIC_BYTES) != 0) return false;
  const uint64_t count = ReadLe32(image + TAG_BYTES);
  const uint64_t room = length - HEADER_BYTES;
  // Dividing avoids any overflow in 4 × count. For a 50-byte image with blobs of 10 and 20 bytes,
  // room is 38, so up to 9 sizes would fit; the 2 sizes take 8 bytes, and the total of 30 just
  // fits the 30 left.
  if (count > room / 4) return false;
  const char* sizes = image + HEADER_BYTES;
  uint64_t total = 0;
  // Fewer than 2^32 sizes, each below 2^32, cannot overflow a 64-bit sum.
  for (uint64_t i = 0; i < count; ++i) total += ReadLe32(sizes + 4 * i);
  if (total > room - 4 * count) return false;
  m_tag = TagFrom(image);
  try {
    m_sizes.resize(count);
    m_blobs.reserve(count);
    const char* blob = sizes + 4 * count;
    for (uint64_t i = 0; i < count; ++i) {
      m_sizes[i] = ReadLe32(sizes + 4 * i);
      if (copy) {
        char* owned = new char[m_sizes[i] == 0 ? 1 : m_sizes[i]];
        std::memcpy(owned, blob, m_sizes[i]);
        m_blobs.push_back(owned);
      } else {
        m_blobs.push_back(blob);
      }
      blob += m_sizes[i];
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool GLPack::LoadFile(const char* path) {
  if (!path || !*path || !m_owns) return false;
  std::string bytes;
  if (!VSystem::ReadWholeFile(path, &bytes, MAX_FILE_BYTES)) return false;
  const char* image = bytes.data();
  if (bytes.size() >= TAG_BYTES && std::memcmp(image, MAGIC, MAGIC_BYTES) != 0) return false;
  Reset();
  if (Parse(image, bytes.size(), true)) return true;
  Reset();
  return false;
}

bool GLPack::LoadMemory(const char* image, size_t length) {
  if (!image || !m_owns) return false;
  // The image may be one of this pack's own blobs (a nested pack opened in
  // place): copy out of it before they are freed.
  GLPack loaded;
  const bool ok = loaded.Parse(image, length, true);
  Reset();
  if (!ok) {
    m_tag = EMPTY_TAG;
    return false;
  }
  m_blobs.swap(loaded.m_blobs);
  m_sizes.swap(loaded.m_sizes);
  m_tag = loaded.m_tag;
  return true;
}

bool GLPack::Attach(const char* image, size_t length) {
  if (!image || InOwnBlob(image)) return false;
  const bool owned = m_owns;
  // Runs while the pack still owns its blobs, so the copies are freed.
  Reset();
  m_owns = false;
  if (Parse(image, length, false)) return true;
  // Must precede restoring m_owns: these pointers lead into the caller's image, and an owning
  // Reset would delete them.
  Reset();
  m_owns = owned;
  m_tag = EMPTY_TAG;
  return false;
}

// An owning pack frees its blobs when it is reset, attaching included.
bool GLPack::InOwnBlob(const char* p) const {
  if (!m_owns) return false;
  // std::less orders pointers into unrelated arrays, for which a plain < gives no specified
  // result.
  const std::less<const char*> before;
  for (size_t i = 0; i < m_blobs.size(); ++i) {
    if (!before(p, m_blobs[i]) && before(p, m_blobs[i] + std::max<uint32_t>(m_sizes[i], 1))) return true;
  }
  return false;
}

std::unique_ptr<GLPack> GLPack::OpenNested(unsigned index) const {
  if (index >= m_blobs.size()) return nullptr;
  auto nested = std::make_unique<GLPack>();
  // The nested pack borrows this pack's memory, so it must not be used after this pack is reset or
  // destroyed.
  if (!nested->Attach(m_blobs[index], m_sizes[index])) return nullptr;
  return nested;
}

bool GLPack::AddBlob(const char* data, size_t size) {
  if (!m_owns || (!data && size > 0) || size > UINT32_MAX || m_blobs.size() >= UINT32_MAX) return false;
  char* copy = new (std::nothrow) char[size == 0 ? 1 : size];
  if (!copy) return false;
  if (size > 0) std::memcpy(copy, data, size);
  try {
    m_blobs.push_back(copy);
    m_sizes.push_back(static_cast<uint32_t>(size));
  } catch (const std::bad_alloc&) {
    // If the second push_back threw, the pointer is already in m_blobs and has to come out before
    // the copy is deleted.
    if (m_blobs.size() > m_sizes.size()) m_blobs.pop_back();
    delete[] copy;
    return false;
  }
  return true;
}

bool GLPack::AddFile(const char* path) {
  if (!m_owns || !path || !*path) return false;
  std::string bytes;
  if (!VSystem::ReadWholeFile(path, &bytes, std::min<size_t>(MAX_FILE_BYTES, UINT32_MAX))) return false;
  return AddBlob(bytes.data(), bytes.size());
}

void GLPack::TagBytes(char out[TAG_BYTES]) const {
  std::memset(out, 0, TAG_BYTES);
  // A tag longer than 8 characters is cut to its first 8.
  std::memcpy(out, m_tag.data(), std::min(m_tag.size(), TAG_BYTES));
}

bool GLPack::SaveFile(const char* path) const {
  if (m_blobs.empty()) return false;
  char header[HEADER_BYTES];
  TagBytes(header);
  WriteLe32(static_cast<uint32_t>(m_blobs.size()), header + TAG_BYTES);
  std::vector<char> sizes(4 * m_sizes.size());
  for (size_t i = 0; i < m_sizes.size(); ++i) WriteLe32(m_sizes[i], &sizes[4 * i]);
  std::vector<Piece> pieces{{header, HEADER_BYTES}, {sizes.data(), sizes.size()}};
  for (size_t i = 0; i < m_blobs.size(); ++i) pieces.push_back({m_blobs[i], m_sizes[i]});
  return WriteReplacing(path, pieces);
}

bool GLPack::SaveBlob(const char* path, unsigned index) const {
  if (index >= m_blobs.size()) return false;
  return WriteReplacing(path, {{m_blobs[index], m_sizes[index]}});
}

std::unique_ptr<char[]> GLPack::Serialize() const {
  if (m_blobs.empty()) return nullptr;
  const uint64_t total = GetTotalSize();
  std::unique_ptr<char[]> image(new (std::nothrow) char[total]);
  if (!image) return nullptr;
  TagBytes(image.get());
  WriteLe32(static_cast<uint32_t>(m_blobs.size()), image.get() + TAG_BYTES);
  char* out = image.get() + HEADER_BYTES;
  for (uint32_t size : m_sizes) {
    WriteLe32(size, out);
    out += 4;
  }
  for (size_t i = 0; i < m_blobs.size(); ++i) {
    if (m_sizes[i] > 0) std::memcpy(out, m_blobs[i], m_sizes[i]);
    out += m_sizes[i];
  }
  return image;
}

uint64_t GLPack::GetTotalSize() const {
  uint64_t total = HEADER_BYTES + 4 * static_cast<uint64_t>(m_sizes.size());
  for (uint32_t size : m_sizes) total += size;
  return total;
}

const char* GLPack::GetBlob(unsigned index) const { return index < m_blobs.size() ? m_blobs[index] : nullptr; }

// A size of 0 means an empty blob or a bad index; GetBlob tells them apart, being null just for
// the latter.
uint32_t GLPack::GetBlobSize(unsigned index) const { return index < m_sizes.size() ? m_sizes[index] : 0; }
