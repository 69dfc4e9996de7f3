#pragma once
// A container of numbered binary blobs with an 8-character tag, stored as one
// file or one memory image (the "DUV" pack format; integers unsigned 32-bit
// little-endian):
//   0            8 bytes   tag, the first three "DUV"
//   8            4         count n
//   12           4 × n     size of each blob
//   12 + 4 × n   the blobs, concatenated in order
// A pack either owns copies of its blobs or is attached to memory that
// outlives it. Pack images are untrusted: every count and size is checked
// against the bytes actually given before anything is allocated or copied.
// A pack has no lock; one thread uses it at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GLPack {
 public:
  static constexpr size_t HEADER_BYTES = 12;
  static constexpr size_t TAG_BYTES = 8;
  static constexpr size_t MAX_FILE_BYTES = size_t{1} << 30;
  static const char EMPTY_TAG[];  // a new pack, and after a failed load from memory
  static const char RESET_TAG[];  // after Reset

  GLPack();
  explicit GLPack(const std::string& tag);
  ~GLPack();
  GLPack(const GLPack&) = delete;
  GLPack& operator=(const GLPack&) = delete;

  // Frees owned blobs and empties the pack (reset tag); the owning flag stays.
  void Reset();
  // Owning packs only. A missing file, or one whose tag does not start with
  // "DUV", leaves the pack as it was; any other failure leaves it reset.
  bool LoadFile(const char* path);
  // Owning packs only: copies the blobs of the image (length bytes), which
  // may be one of this pack's own blobs.
  bool LoadMemory(const char* image, size_t length);
  // Points into the image (length bytes, which must outlive the pack); the
  // pack no longer owns its blobs and refuses to load or add from then on.
  // An owning pack refuses an image inside its own blobs (OpenNested looks
  // into a blob without copying).
  bool Attach(const char* image, size_t length);
  // A new pack attached to blob index, bounded by that blob; null when there
  // is no such blob or it is not a pack image.
  std::unique_ptr<GLPack> OpenNested(unsigned index) const;

  // Owning packs only: append a copy of size bytes (or the whole file).
  bool AddBlob(const char* data, size_t size);
  bool AddFile(const char* path);

  // Write through a temporary file renamed over path, so a failed save leaves
  // any earlier file in place. An empty pack is not saved. A tag shorter than
  // 8 characters is padded with zero bytes.
  bool SaveFile(const char* path) const;
  bool SaveBlob(const char* path, unsigned index) const;
  // The pack image (GetTotalSize bytes); null for an empty pack.
  std::unique_ptr<char[]> Serialize() const;

  uint64_t GetTotalSize() const;
  unsigned GetCount() const { return static_cast<unsigned>(m_blobs.size()); }
  const char* GetBlob(unsigned index) const;
  uint32_t GetBlobSize(unsigned index) const;
  const std::string& GetTag() const { return m_tag; }
  void SetTag(const std::string& tag) { m_tag = tag; }
  bool OwnsBlobs() const { return m_owns; }

 private:
  bool Parse(const char* image, size_t length, bool copy);
  bool InOwnBlob(const char* p) const;
  void FreeBlobs();
  void TagBytes(char out[TAG_BYTES]) const;

  std::vector<const char*> m_blobs;  // owned new[] copies when m_owns
  std::vector<uint32_t> m_sizes;
  std::string m_tag;
  bool m_owns = true;
};
