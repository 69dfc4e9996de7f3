/*
 * Loads a regular file into a byte vector by checking the open descriptor's type and size before
 * allocating, then looping over read until that size has arrived, with the descriptor closed on
 * each way out.
 */
#include "framework/gl/VFileBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FdCloser {
 public:
  explicit FdCloser(int fd) : m_fd(fd) {}
  ~FdCloser() { if (m_fd >= 0) ::close(m_fd); }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
 private:
  int m_fd;
};

// A zero from read means the file ended before size bytes arrived, for example because it shrank
// after fstat, and counts as failure; a size of 0 succeeds without reading.
bool ReadAll(int fd, uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool VReadFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>* out) {
  out->clear();
  if (!path) return false;
  // O_NONBLOCK so that opening a FIFO cannot hang; it is refused below.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  FdCloser closer(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) return false;
  try {
    out->resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!ReadAll(fd, out->data(), out->size())) {
    out->clear();
    return false;
  }
  return true;
}
