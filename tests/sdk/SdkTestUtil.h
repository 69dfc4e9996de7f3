// Helpers of the SDK tests and benchmarks: a loopback listener with raw POSIX
// peers, a temporary folder, a capture of the SDK's reports through its file
// sink, and a wait for a condition.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/vsk_error/vskError.h"

namespace sdktest {

constexpr int kWaitMs = 10000;

// True once pred holds, polled every 2 ms; false after ms.
inline bool Eventually(const std::function<bool()>& pred, int ms = kWaitMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A listening socket on 127.0.0.1 with a free port.
class Listener {
 public:
  Listener() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_fd, 16);
    socklen_t len = sizeof a;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
  }
  ~Listener() { Close(); }
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }
  uint16_t Port() const { return m_port; }
  int Accept() { return ::accept(m_fd, nullptr, nullptr); }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

// A port on which nothing listens (bound once, then released).
inline uint16_t RefusedPort() {
  Listener l;
  uint16_t port = l.Port();
  l.Close();
  return port;
}

// A raw client connection to 127.0.0.1:port; -1 on failure.
inline int ConnectTo(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

inline bool RecvExactly(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::recv(fd, buf + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

inline bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t r = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/zvsdk-XXXXXX";
    m_path = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(m_path); }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sends every report of its lifetime to a file in a temporary folder only.
class ReportCapture {
 public:
  ReportCapture() : m_flags(vaskel::g_log_flags.load()), m_path(vaskel::g_log_path), m_cap(vaskel::g_log_max_size) {
    vaskel::g_log_path = m_dir.Path() + "/vsk_system.log";
    vaskel::g_log_max_size = 0;
    vaskel::g_log_flags = vaskel::LOG_FILE;
  }
  ~ReportCapture() {
    vaskel::g_log_flags = m_flags;
    vaskel::g_log_path = m_path;
    vaskel::g_log_max_size = m_cap;
  }
  std::string Text() const { return ReadAll(vaskel::g_log_path); }
  bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }

 private:
  TempDir m_dir;
  int m_flags;
  std::string m_path;
  int m_cap;
};

}  // namespace sdktest
