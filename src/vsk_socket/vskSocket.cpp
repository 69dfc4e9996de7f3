#include "src/vsk_socket/vskSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "src/vsk_error/vskError.h"
#include "src/vsk_netdata/vskNetDataMessage.h"
#include "src/vsk_systemutility/vskSystemUtility.h"

#define VSK_MODULE "vsk_socket"

namespace vaskel {

namespace {

// Waits inside a message are cut into slices so that an abort is seen promptly.
constexpr int kWaitSliceMs = 100;
constexpr size_t kReadAheadBytes = 64 * 1024;

}  // namespace

vskSocket::vskSocket() {
  // No descriptor until Connect makes one: a client that never logs in (the
  // demo) opens no internet socket at all.
  m_tcp = new (std::nothrow) VTCPSocket(false);
  if (!m_tcp) VSK_REPORT(5, "Can not allocate memory for the VTCPSocket");
}

vskSocket::vskSocket(VTCPSocket* tcp) : m_flags(tcp ? SOCK_FLAG_OPEN : 0), m_tcp(tcp) {}

vskSocket::~vskSocket() {
  if (!Close()) VSK_REPORT(1, "Closing socket");
  delete m_tcp;
}

bool vskSocket::Connect(const char* host, int port) {
  if (!Close()) {
    VSK_REPORT(1, "Closing socket");
    return false;
  }
  if (!m_tcp) return false;
  // A port out of range is refused rather than wrapped to another port.
  const bool in_range = port > 0 && port <= 65535;
  const bool ok = in_range && m_tcp->Connect(host, static_cast<uint16_t>(port));
  if (!ok) VSK_REPORT(1, std::string("Connecting to ") + (host ? host : "") + " " + m_tcp->ErrorText());
  // Open also after a failure, so that the next Close releases the handle.
  m_flags |= SOCK_FLAG_OPEN;
  return ok;
}

bool vskSocket::Close() {
  m_rx_begin = m_rx_end = 0;
  if (!IsOpen() || !m_tcp) return true;
  if (!m_tcp->Close()) {
    VSK_REPORT(1, "Closing socket " + GetPeerAddress());
    return false;
  }
  m_flags &= ~SOCK_FLAG_OPEN;
  return true;
}

void vskSocket::Shutdown() {
  if (m_tcp) m_tcp->Shutdown();
}

int vskSocket::RecvAll(char* buf, int size) {
  if (!m_tcp || !IsOpen() || size <= 0) return 0;
  const int buffered = static_cast<int>(TakeBuffered(buf, static_cast<size_t>(size)));
  if (buffered == size) return size;
  const int r = m_tcp->Recv(buf + buffered, size - buffered);
  if (r > 0) return buffered + r;
  return buffered > 0 && r < 0 ? buffered : r;
}

int vskSocket::RecvWait(char* buf, int size, unsigned ms) {
  if (!WaitReadable(ms)) return 0;
  return RecvAll(buf, size);
}

size_t vskSocket::TakeBuffered(char* out, size_t max) {
  const size_t n = Buffered() < max ? Buffered() : max;
  std::memcpy(out, m_rx.data() + m_rx_begin, n);
  m_rx_begin += n;
  return n;
}

bool vskSocket::WaitForData(int wait_ms) {
  if (!m_abort) return m_tcp->WaitReadable(static_cast<unsigned>(wait_ms));
  // At least one look, so that a wait of 0 still finds bytes that are here.
  int left = wait_ms;
  do {
    const int slice = left < kWaitSliceMs ? left : kWaitSliceMs;
    if (m_tcp->WaitReadable(static_cast<unsigned>(slice))) return true;
    left -= slice;
  } while (left > 0 && !Aborted());
  return false;
}

vskSocket::Fill vskSocket::FillBuffer(int wait_ms, bool between_messages) {
  if (wait_ms > 0) {
    const bool arrived = between_messages ? WaitBetweenMessages(wait_ms) : WaitForData(wait_ms);
    if (!arrived) return Fill::kTimeOut;
  }
  return ReadArrived();
}

bool vskSocket::WaitBetweenMessages(int wait_ms) {
  // Only the wait is marked, not the read after it: once bytes leave the
  // kernel they are in the buffer, and the mark must be gone by then.
  ++m_quiet_waits;
  if (m_quiet_wait_hook) m_quiet_wait_hook();
  const bool arrived = WaitForData(wait_ms);
  ++m_quiet_waits;
  return arrived;
}

bool vskSocket::WaitInsideMessage(int wait_ms) {
  // The wait begins once the reader has used every byte it had: a stall counts
  // from the later of the last arrival and the reader's catching up.
  m_stall_start = vskSystemUtility::TickCount();
  ++m_inner_waits;
  const bool arrived = WaitForData(wait_ms);
  ++m_inner_waits;
  return arrived;
}

bool vskSocket::HoldsUnread() {
  const uint64_t wait = m_quiet_waits.load();
  if (wait % 2 == 0) return true;  // reading, dispatching, or about to wait again
  if (m_tcp && m_tcp->PendingBytes() > 0) return true;
  // Still the same wait: the kernel was looked at while the buffer was empty.
  return m_quiet_waits.load() != wait;
}

unsigned vskSocket::StalledMs() {
  const uint64_t wait = m_inner_waits.load();
  if (wait % 2 == 0) return 0;
  const unsigned start = m_stall_start.load();
  // Bytes in the kernel have arrived, also when the reader has not run since.
  if (m_tcp && m_tcp->PendingBytes() > 0) return 0;
  if (m_inner_waits.load() != wait) return 0;  // the reader moved on meanwhile
  return vskSystemUtility::TickCount() - start;
}

vskSocket::Fill vskSocket::ReadArrived() {
  if (m_rx.empty()) m_rx.resize(kReadAheadBytes);
  const int r = m_tcp->RecvOnce(m_rx.data(), static_cast<int>(m_rx.size()), true);
  if (r < 0) return Fill::kTimeOut;
  if (r == 0) return Fill::kClosed;
  m_rx_begin = 0;
  m_rx_end = static_cast<size_t>(r);
  return Fill::kData;
}

bool vskSocket::FailedFill(Fill fill, bool begun) {
  if (fill == Fill::kClosed) {
    OnExternallyClose();
    if (m_on_close) m_on_close(this);
    Close();
    return false;
  }
  if (!begun) return false;  // the plain poll time-out: nothing arrived, the connection stays
  if (!Aborted())
    VSK_REPORT(1, std::string("receiving data from socket == -1 with opened packet, possible attack or very bad "
                              "connection ") + m_tcp->ErrorText());
  Close();
  return false;
}

bool vskSocket::Recv(char* buf, unsigned len) {
  if (!m_tcp || !IsOpen()) {
    VSK_REPORT(1, "socket is not opened");
    return false;
  }
  unsigned received = 0;
  for (;;) {
    received += static_cast<unsigned>(TakeBuffered(buf + received, len - received));
    if (received == len) return true;
    const Fill fill = FillBuffer(GetRecvTimeout(), false);
    if (fill != Fill::kData) return FailedFill(fill, received > 0);
  }
}

bool vskSocket::RecvMessage(std::vector<char>& payload) {
  payload.clear();
  if (!m_tcp || !IsOpen()) {
    VSK_REPORT(1, "socket is not opened");
    return false;
  }
  m_reader.Reset();
  uint64_t edges = 0;
  unsigned step_start = 0;  // tick of the last chunk edge
  Watch watch = m_watch.empty() ? Watch::kOther : Watch::kUnknown;
  size_t message_used = 0;
  for (;;) {
    const size_t used = m_reader.Feed(m_rx.data() + m_rx_begin, Buffered(), &payload);
    m_rx_begin += used;
    if (m_reader.Complete()) return true;
    watch = CountProgress(watch, payload, message_used, used);
    message_used += used;
    if (m_reader.TooLong()) {
      VSK_REPORT(1, "Message longer than the payload limit, connection closed");
      Close();
      return false;
    }
    const bool begun = m_reader.Begun();
    if (!begun) {
      const Fill fill = FillBuffer(GetRecvTimeout(), true);
      if (fill != Fill::kData) return FailedFill(fill, false);
      continue;
    }
    if (Aborted()) {
      Close();
      return false;
    }
    // Once a message has begun, a pause must not desynchronise the stream: each
    // chunk, and the wait for the next length byte, may take the chunk time-out.
    // The deadline is per step, not per message, so that a long message over a
    // slow link arrives; a chunk longer than its data, filled a few bytes at a
    // time by the messages behind it, still ends at its deadline. Bytes already
    // here count even past it: only a wait beyond it breaks the step.
    if (m_reader.Edges() != edges) {
      edges = m_reader.Edges();
      step_start = vskSystemUtility::TickCount();
    }
    if (!WaitInsideMessage(StepTimeLeft(step_start))) return FailedFill(Fill::kTimeOut, true);
    const Fill fill = ReadArrived();
    if (fill != Fill::kData) return FailedFill(fill, true);
  }
}

vskSocket::Watch vskSocket::CountProgress(Watch watch, const std::vector<char>& payload, size_t used_so_far,
                                          size_t used) {
  if (watch == Watch::kUnknown) {
    if (payload.size() < m_watch.size()) return watch;
    if (!std::equal(m_watch.begin(), m_watch.end(), payload.begin())) return Watch::kOther;
    // The bytes that came before the payload showed what it is count too.
    m_watched_bytes += used_so_far;
    watch = Watch::kWatched;
  }
  if (watch == Watch::kWatched) m_watched_bytes += used;
  return watch;
}

int vskSocket::StepTimeLeft(unsigned started) const {
  const unsigned elapsed = vskSystemUtility::TickCount() - started;
  if (m_chunk_timeout_ms <= 0 || elapsed >= static_cast<unsigned>(m_chunk_timeout_ms)) return 0;
  return m_chunk_timeout_ms - static_cast<int>(elapsed);
}

bool vskSocket::SendMessage(const char* payload, int len) {
  vskNetDataMessage message(payload, len > 0 ? static_cast<uint32_t>(len) : 0);
  return Send(reinterpret_cast<const char*>(message.Buffer()), static_cast<int>(message.Size()));
}

bool vskSocket::Send(const char* bytes, int len) { return m_tcp && m_tcp->Send(bytes, len); }

std::string vskSocket::GetPeerAddress() {
  const char* text = m_tcp ? m_tcp->PeerAddress() : nullptr;
  return text ? text : "";
}

void vskSocket::SetKeepAlive(bool on) {
  if (m_tcp) m_tcp->SetKeepAlive(on);
}

bool vskSocket::SetNoDelay(bool on) {
  if (!m_tcp || m_tcp->GetHandle() == VTCP_NO_SOCKET) return false;
  int value = on ? 1 : 0;
  return setsockopt(m_tcp->GetHandle(), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
}

bool vskSocket::WaitReadable(unsigned ms) {
  return m_tcp && IsOpen() && (Buffered() > 0 || m_tcp->WaitReadable(ms));
}
bool vskSocket::WaitWritable(unsigned ms) { return m_tcp && IsOpen() && m_tcp->WaitWritable(ms); }

void vskSocket::OnExternallyClose() { VSK_REPORT(0, "The socket closed connection externally."); }

}  // namespace vaskel
