/*
 * Wraps one IPv4 TCP descriptor for both ends of a connection: Connect resolves a host and
 * connects within a time limit, while Bind, Listen and Accept run in that order and Accept hands
 * out a new object per connection. The sending and receiving methods go through SendOnce and
 * RecvOnce and differ in how they treat errors after the first bytes. m_last_op and m_errno carry
 * the latest operation and recorded failure to ErrorText and PrintError. m_handle_lock is not held
 * during blocking calls, so another thread can call Shutdown while a receive waits.
 */
#include "base/VTCPSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

std::atomic<int> g_winsock_users{0};

namespace {

// PrintError indexes this with m_last_op, so the order must follow the numeric VTCP_OP_ values.
const char* const kOpNames[] = {"",     "socket", "bind",   "listen", "accept", "connect",
                                "recive", "send", "option", "select", "close"};

// strerror_r comes in a GNU and a POSIX form; both end up here.
[[maybe_unused]] const char* ErrnoText(const char* gnu_result, const char*) { return gnu_result; }
[[maybe_unused]] const char* ErrnoText(int, const char* buffer) { return buffer; }

const char* ErrnoString(int number, char* buffer, size_t size) {
  buffer[0] = 0;
  // The return type of strerror_r picks the overload. The GNU pointer may refer to a static string
  // instead of buffer, so it is used as returned; the POSIX int is dropped and buffer is read.
  return ErrnoText(strerror_r(number, buffer, size), buffer);
}

// poll on one descriptor, EINTR retried against the original deadline.
int PollOne(int fd, short events, unsigned ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  pollfd p{fd, events, 0};
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Once the deadline has passed the wait is 0, which still checks the descriptor once, so ms ==
    // 0 is a pure readiness test.
    int r = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (r >= 0 || errno != EINTR) return r;
  }
}

}  // namespace

VTCPSocket::VTCPSocket() : VTCPSocket(false) {}

VTCPSocket::VTCPSocket(bool create_socket) {
  // Counts live objects. The default constructor delegates here and must not count again, since
  // the destructor subtracts only one.
  ++g_winsock_users;
  std::memset(m_error_text, 0, sizeof m_error_text);
  std::memset(&m_address, 0, sizeof m_address);
  m_peer_text[0] = 0;
  if (create_socket) CreateSocket();
}

// Takes ownership of an accepted descriptor; address is the remote end, which PeerAddress then
// reports.
VTCPSocket::VTCPSocket(int handle, const sockaddr_in& address)
    : m_connected(1), m_socket(handle), m_address(address) {
  ++g_winsock_users;
  std::memset(m_error_text, 0, sizeof m_error_text);
  m_peer_text[0] = 0;
}

VTCPSocket::~VTCPSocket() {
  Close();
  --g_winsock_users;
}

int VTCPSocket::Fail() {
  // errno has to be saved before another library call can change it; the -1 lets callers write
  // "return Fail()".
  m_errno = errno;
  return -1;
}

bool VTCPSocket::CreateSocket() {
  std::lock_guard<std::mutex> hold(m_handle_lock);
  m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Timeouts belong to the descriptor, and a new one has none, so the remembered values start
  // again at 0.
  m_recv_timeout_ms = 0;
  m_send_timeout_ms = 0;
  if (m_socket >= 0) return true;
  Fail();
  m_socket = VTCP_NO_SOCKET;
  return false;
}

void VTCPSocket::ReleaseSocket() {
  std::lock_guard<std::mutex> hold(m_handle_lock);
  if (!HasSocket()) return;
  ::close(m_socket);
  m_socket = VTCP_NO_SOCKET;
}

bool VTCPSocket::ResolveHost(const char* host) {
  if (inet_pton(AF_INET, host, &m_address.sin_addr) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;  // only IPv4 answers are used
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* answer = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &answer) != 0 || !answer) return false;
  // Only the first answer is used, and its address is copied out before the list is freed.
  const auto* in = reinterpret_cast<const sockaddr_in*>(answer->ai_addr);
  m_address.sin_family = AF_INET;
  m_address.sin_addr = in->sin_addr;
  freeaddrinfo(answer);
  return true;
}

bool VTCPSocket::ConnectWithin(unsigned ms) {
  int flags = fcntl(m_socket, F_GETFL);
  // In non-blocking mode connect returns at once with EINPROGRESS, so ms bounds the wait instead
  // of the system's own connect timeout.
  fcntl(m_socket, F_SETFL, flags | O_NONBLOCK);
  int r = ::connect(m_socket, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address);
  bool ok = r == 0;
  // An interrupted connect carries on in the background, so EINTR is waited for as well; connect
  // is not called again.
  if (!ok && (errno == EINPROGRESS || errno == EINTR)) {
    int ready = PollOne(m_socket, POLLOUT, ms);
    int error = 0;
    socklen_t len = sizeof error;
    // Writable only means that the attempt has ended. SO_ERROR tells how: 0 is success, anything
    // else is put into errno for Fail to record.
    if (ready > 0 && getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &len) == 0) {
      ok = error == 0;
      errno = error;
    } else if (ready == 0) {
      errno = ETIMEDOUT;
    }
  }
  // Must come before the flags are restored, because fcntl can overwrite errno.
  if (!ok) Fail();
  fcntl(m_socket, F_SETFL, flags);
  return ok;
}

bool VTCPSocket::Connect(const char* host, uint16_t port) {
  if (HasSocket()) Close();
  if (!host || !*host || port == 0) return false;
  m_last_op = VTCP_OP_SOCKET;
  if (!CreateSocket()) return false;
  m_last_op = VTCP_OP_CONNECT;
  m_port = port;
  std::memset(&m_address, 0, sizeof m_address);
  m_address.sin_family = AF_INET;
  m_address.sin_port = htons(port);
  // An unresolved name releases the descriptor and clears port and address. After a failed connect
  // the descriptor stays until Close, the next Connect or Bind, or destruction.
  if (!ResolveHost(host)) {
    m_port = 0;
    m_last_op = VTCP_OP_SOCKET;
    std::memset(&m_address, 0, sizeof m_address);
    ReleaseSocket();
    return false;
  }
  m_connected = ConnectWithin(m_connect_timeout_ms) ? 1 : 0;
  return m_connected != 0;
}

bool VTCPSocket::Close() {
  if (!HasSocket()) return true;
  m_last_op = VTCP_OP_CLOSE;
  std::lock_guard<std::mutex> hold(m_handle_lock);
  // Ends the sending direction first, so the peer reads the end of the stream after the data
  // already queued.
  if (m_connected) shutdown(m_socket, SHUT_WR);
  int r = ::close(m_socket);
  if (r != 0) Fail();
  // Cleared even when close reports an error: Linux has freed the number by then, and a second
  // close could hit a descriptor opened since.
  m_socket = VTCP_NO_SOCKET;
  return r == 0;
}

void VTCPSocket::Shutdown() {
  std::lock_guard<std::mutex> hold(m_handle_lock);
  // Wakes a thread blocked on this socket but keeps the descriptor number reserved; releasing it
  // is left to Close.
  if (HasSocket()) shutdown(m_socket, SHUT_RDWR);
}

int VTCPSocket::PendingBytes() {
  std::lock_guard<std::mutex> hold(m_handle_lock);
  int bytes = 0;
  // 0 also stands for no socket or a failed query, so it does not show that the connection has
  // ended.
  if (!HasSocket() || ioctl(m_socket, FIONREAD, &bytes) != 0) return 0;
  return bytes;
}

int VTCPSocket::SendOnce(const char* data, int len) {
  if (!HasSocket()) return 0;
  m_last_op = VTCP_OP_SEND;
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
    // that would end the process.
    ssize_t r = ::send(m_socket, data, static_cast<size_t>(len), MSG_NOSIGNAL);
    if (r >= 0) return static_cast<int>(r);
    if (errno != EINTR) return Fail();
  }
}

bool VTCPSocket::Send(const char* data, int len) {
  if (!HasSocket() || len < 0) return false;
  int sent = 0;
  do {
    // send may take only part: if 600 of 1000 bytes go out, the next round offers 400 from data +
    // 600.
    int r = SendOnce(data + sent, len - sent);
    if (r <= 0) return false;
    sent += r;
  } while (sent < len);
  return true;
}

int VTCPSocket::SendCount(const char* data, int len) {
  if (!HasSocket() || len < 0) return 0;
  int first = SendOnce(data, len);
  if (first <= 0) return first;
  int sent = first;
  while (sent < len) {
    int r = SendOnce(data + sent, len - sent);
    if (r == 0) return 0;
    // An error after some progress returns the count so far, while an error on the first send
    // returns -1.
    if (r < 0) break;
    sent += r;
  }
  return sent;
}

bool VTCPSocket::SendRetry(const char* data, int len, int max_errors) {
  if (!HasSocket() || len < 0) return false;
  int first = SendOnce(data, len);
  if (first <= 0) return false;
  int sent = first, errors = 0;
  // Only consecutive errors count, since progress resets them. The first send gets no retry, and
  // with max_errors 0 it is the only one.
  while (sent < len && errors < max_errors) {
    int r = SendOnce(data + sent, len - sent);
    if (r == 0) return false;
    if (r < 0) {
      ++errors;
      continue;
    }
    errors = 0;
    sent += r;
  }
  return sent == len;
}

int VTCPSocket::RecvOnce(char* buf, int size, bool remove) {
  if (!HasSocket()) return 0;
  m_last_op = VTCP_OP_RECV;
  for (;;) {
    // MSG_PEEK leaves the bytes queued, so the next receive returns them again.
    ssize_t r = ::recv(m_socket, buf, static_cast<size_t>(size), remove ? 0 : MSG_PEEK);
    if (r >= 0) return static_cast<int>(r);
    if (errno != EINTR) return Fail();
  }
}

int VTCPSocket::Recv(char* buf, int size) {
  if (!HasSocket()) return 0;
  int first = RecvOnce(buf, size, true);
  if (first <= 0) return first;
  int got = first;
  while (got < size) {
    int r = RecvOnce(buf + got, size - got, true);
    if (r == 0) return 0;  // the peer closed: what was read is lost to the caller
    // A later error, such as an expired receive timeout, yields the partial count: 60 of 100 bytes
    // read returns 60.
    if (r < 0) break;
    got += r;
  }
  return got;
}

bool VTCPSocket::RecvExact(char* buf, int size) {
  if (!HasSocket() || size < 0) return false;
  int got = 0;
  do {
    int r = RecvOnce(buf + got, size - got, true);
    // A close or error midway gives false, although buf may already hold the first bytes.
    if (r <= 0) return false;
    got += r;
  } while (got < size);
  return true;
}

bool VTCPSocket::RecvRetry(char* buf, int size, int max_errors) {
  if (!HasSocket() || size < 0) return false;
  int first = RecvOnce(buf, size, true);
  if (first <= 0) return false;
  int got = first, errors = 0;
  // Each expired receive timeout counts as one error, so with max_errors 3 and a 2000 ms timeout a
  // stall after the first bytes lasts about 6 seconds.
  while (got < size && errors < max_errors) {
    int r = RecvOnce(buf + got, size - got, true);
    if (r == 0) return false;
    if (r < 0) {
      ++errors;
      continue;
    }
    errors = 0;
    got += r;
  }
  return got == size;
}

bool VTCPSocket::Wait(short events, unsigned ms) {
  if (!HasSocket()) return false;
  m_last_op = VTCP_OP_SELECT;
  int r = PollOne(m_socket, events, ms);
  if (r < 0) Fail();
  // poll also reports hang-ups and errors as ready, so true means the next call will not wait, not
  // that it will succeed.
  return r > 0;
}

bool VTCPSocket::WaitReadable(unsigned ms) { return Wait(POLLIN, ms); }
bool VTCPSocket::WaitWritable(unsigned ms) { return Wait(POLLOUT, ms); }

bool VTCPSocket::WaitReadable(int seconds, int microseconds) {
  // Parts below a millisecond are dropped: 1 second and 2500 microseconds wait 1002 ms.
  return Wait(POLLIN, static_cast<unsigned>(seconds) * 1000u + static_cast<unsigned>(microseconds) / 1000u);
}

bool VTCPSocket::WaitWritable(int seconds, int microseconds) {
  return Wait(POLLOUT, static_cast<unsigned>(seconds) * 1000u + static_cast<unsigned>(microseconds) / 1000u);
}

bool VTCPSocket::SetTimeout(int option, int ms, int* remembered) {
  // A zero timeval means no timeout to the system, so 0 is refused and a negative ms is the way to
  // ask for that.
  if (!HasSocket() || ms == 0) return false;
  m_last_op = VTCP_OP_OPTION;
  timeval tv{};
  if (ms > 0) {
    tv.tv_sec = ms / 1000;
    // 1500 ms becomes 1 second and 500000 microseconds.
    tv.tv_usec = (ms % 1000) * 1000;
  }
  if (setsockopt(m_socket, SOL_SOCKET, option, &tv, sizeof tv) != 0) {
    Fail();
    return false;
  }
  *remembered = ms > 0 ? ms : 0;
  return true;
}

bool VTCPSocket::SetRecvTimeout(int ms) { return SetTimeout(SO_RCVTIMEO, ms, &m_recv_timeout_ms); }
bool VTCPSocket::SetSendTimeout(int ms) { return SetTimeout(SO_SNDTIMEO, ms, &m_send_timeout_ms); }
int VTCPSocket::GetRecvTimeout() { return HasSocket() ? m_recv_timeout_ms : 0; }
int VTCPSocket::GetSendTimeout() { return HasSocket() ? m_send_timeout_ms : 0; }

int VTCPSocket::SetKeepAlive(bool on) {
  int value = on ? 1 : 0;
  return setsockopt(m_socket, SOL_SOCKET, SO_KEEPALIVE, &value, sizeof value);
}

bool VTCPSocket::GetKeepAlive() {
  int value = 0;
  socklen_t len = sizeof value;
  if (getsockopt(m_socket, SOL_SOCKET, SO_KEEPALIVE, &value, &len) != 0) return false;
  return value != 0;
}

const char* VTCPSocket::PeerAddress() {
  if (!HasSocket()) return nullptr;
  // Gives the remote address after Connect or Accept, but the local one after Bind. The text lives
  // in this object and the next call overwrites it.
  if (!inet_ntop(AF_INET, &m_address.sin_addr, m_peer_text, sizeof m_peer_text)) m_peer_text[0] = 0;
  return m_peer_text;
}

const char* VTCPSocket::ErrorText() {
  std::memset(m_error_text, 0, sizeof m_error_text);
  if (m_last_op < VTCP_OP_SOCKET || m_last_op > VTCP_OP_CLOSE) {
    std::snprintf(m_error_text, sizeof m_error_text, "no error\n");
    return m_error_text;
  }
  char reason[160];
  // m_errno keeps the last recorded failure and success does not clear it, so the text is
  // meaningful right after a failed call.
  std::snprintf(m_error_text, sizeof m_error_text, "error number: %i\n%s", m_errno,
                ErrnoString(m_errno, reason, sizeof reason));
  return m_error_text;
}

void VTCPSocket::PrintError() {
  if (m_last_op < VTCP_OP_SOCKET || m_last_op > VTCP_OP_CLOSE) {
    std::printf("no error\n");
    return;
  }
  char reason[160];
  std::printf("error number: %i\n%s: %s\n", m_errno, kOpNames[m_last_op],
              ErrnoString(m_errno, reason, sizeof reason));
}

bool VTCPSocket::Bind(const char* address, uint16_t port) {
  if (HasSocket()) Close();
  if (port == 0) return false;
  m_last_op = VTCP_OP_SOCKET;
  if (!CreateSocket()) return false;
  int reuse = 1;
  // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
  setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  m_port = port;
  std::memset(&m_address, 0, sizeof m_address);
  m_address.sin_family = AF_INET;
  m_address.sin_port = htons(port);
  // A null address keeps this value and listens on all interfaces; otherwise inet_pton replaces it
  // and accepts numeric addresses only.
  m_address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (address && inet_pton(AF_INET, address, &m_address.sin_addr) != 1) {
    // inet_pton leaves errno alone for malformed text, so a cause is supplied for Fail.
    errno = EINVAL;
    Fail();
    return false;
  }
  m_last_op = VTCP_OP_BIND;
  if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address) == 0) return true;
  Fail();
  return false;
}

bool VTCPSocket::Listen(int backlog) {
  if (!HasSocket()) return false;
  m_last_op = VTCP_OP_LISTEN;
  if (::listen(m_socket, backlog) == 0) return true;
  Fail();
  return false;
}

VTCPSocket* VTCPSocket::Accept() {
  if (!HasSocket()) return nullptr;
  m_last_op = VTCP_OP_ACCEPT;
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  int fd;
  do {
    // The close-on-exec flag is not inherited from the listening socket, so it is requested again.
    fd = ::accept4(m_socket, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Fail();
    return nullptr;
  }
  // The caller owns the new object, and deleting it closes that connection while this socket goes
  // on listening.
  return new VTCPSocket(fd, peer);
}
