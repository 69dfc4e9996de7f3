// vskSocket: the SDK's connection: owns one VTCPSocket, remembers whether a
// connection was opened, reads exact byte counts within the receive timeout, and
// sends and receives whole framed messages. Received bytes pass through a
// read-ahead buffer (a message costs one system call, not two per chunk); every
// receive operation takes from it first.
//
// Threads: no lock. Each connection is used by one thread at a time (its owner
// serialises writes); Shutdown may be called from any thread to wake a blocked
// call, the abort flag may be set from any thread, and WatchedPartialBytes,
// HoldsUnread and StalledMs may be read from any thread. SetProgressWatch and
// SetQuietWaitHookForTest are called before the connection is used.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/VTCPSocket.h"
#include "src/vsk_netdata/vskFrameReader.h"
#include "src/vsk_socket/vskISocket.h"

namespace vaskel {

enum { SOCK_FLAG_OPEN = 0x01 };

// How long a chunk of a begun message may take from its length byte, and the
// wait for the next length byte after a chunk; a whole message may take as
// long as its chunks keep coming.
constexpr int VSK_CHUNK_TIMEOUT_MS = 25000;

class vskSocket : public vskISocket {
 public:
  vskSocket();
  explicit vskSocket(VTCPSocket* tcp);  // takes ownership
  ~vskSocket() override;
  vskSocket(const vskSocket&) = delete;
  vskSocket& operator=(const vskSocket&) = delete;

  bool Connect(const char* host, int port) override;
  bool Close() override;
  bool TestFlags(int bits) override { return (m_flags & bits) != 0; }
  int RecvAll(char* buf, int size) override;
  int RecvWait(char* buf, int size, unsigned ms) override;
  // Exactly len bytes, every wait bounded by the receive timeout.
  bool Recv(char* buf, unsigned len) override;
  // One framed message. A receive timeout before its first length byte gives
  // false with the connection open ("nothing arrived"); once a message has begun
  // each of its chunks must be whole within the chunk timeout from its length
  // byte (and the next length byte follow a chunk within it), and a step past
  // that deadline, a peer that closes, a payload above VSK_MAX_PAYLOAD or a set
  // abort flag close the connection.
  bool RecvMessage(std::vector<char>& payload) override;
  bool SendMessage(const char* payload, int len) override;
  bool Send(const char* bytes, int len) override;
  bool SetRecvTimeout(int ms) override { return m_tcp && m_tcp->SetRecvTimeout(ms); }
  bool SetSendTimeout(int ms) override { return m_tcp && m_tcp->SetSendTimeout(ms); }
  int GetRecvTimeout() override { return m_tcp ? m_tcp->GetRecvTimeout() : 0; }
  int GetSendTimeout() override { return m_tcp ? m_tcp->GetSendTimeout() : 0; }
  std::string GetPeerAddress() override;
  bool IsOpen() override { return TestFlags(SOCK_FLAG_OPEN); }
  void SetKeepAlive(bool on) override;
  // Every message is written in one call: with no delay it leaves at once
  // instead of waiting for the peer's acknowledgement of the previous one.
  bool SetNoDelay(bool on);
  bool GetKeepAlive() override { return m_tcp && m_tcp->GetKeepAlive(); }
  bool WaitReadable(unsigned ms) override;
  bool WaitWritable(unsigned ms) override;
  void OnExternallyClose() override;

  // Wakes a send or receive blocked in another thread; the connection stays
  // open until Close.
  void Shutdown();
  void SetChunkTimeout(int ms) { m_chunk_timeout_ms = ms; }
  // When the flag becomes true, a message being read is given up (and the
  // connection closed) at the next chunk or wait slice.
  void SetAbortFlag(const std::atomic<bool>* flag) { m_abort = flag; }
  // The messages whose arrival counts as progress: those whose payload begins
  // with prefix (empty: none).
  void SetProgressWatch(std::string prefix) { m_watch = std::move(prefix); }
  // Bytes received into watched messages that were not yet whole: it grows
  // while a long watched message comes in, not with a message that arrives
  // whole in one read, nor with any other message, whole or split, nor while
  // nothing comes.
  uint64_t WatchedPartialBytes() const { return m_watched_bytes.load(); }
  // Whether the connection holds bytes its reader has not taken in: in the
  // kernel, in the read-ahead buffer or in a message begun. False only while
  // RecvMessage waits for a new message with nothing buffered and the kernel
  // holds nothing; between two such waits the answer is true.
  bool HoldsUnread();
  // How long RecvMessage has waited inside a begun message with no byte
  // arriving; 0 while it reads, dispatches or waits between messages, and
  // while the kernel holds bytes it has not yet woken for.
  unsigned StalledMs();
  // Tests only: called on the reading thread at the start of each wait
  // between messages, inside the span HoldsUnread reads as a wait.
  void SetQuietWaitHookForTest(void (*hook)()) { m_quiet_wait_hook = hook; }

  void (*m_on_close)(vskSocket*) = nullptr;

 private:
  enum class Fill { kData, kTimeOut, kClosed };
  // Reads what has arrived into the empty buffer, waiting up to wait_ms
  // (0: the socket's own receive timeout). Between messages the wait is
  // marked for HoldsUnread.
  Fill FillBuffer(int wait_ms, bool between_messages);
  // A wait with nothing buffered and no message begun.
  bool WaitBetweenMessages(int wait_ms);
  // A wait for the rest of a begun message, marked for StalledMs.
  bool WaitInsideMessage(int wait_ms);
  // One read into the empty buffer, without a wait of its own.
  Fill ReadArrived();
  // The outcome of a failed fill: a time-out inside a request (begun) or a
  // closed peer closes the connection.
  bool FailedFill(Fill fill, bool begun);
  size_t Buffered() const { return m_rx_end - m_rx_begin; }
  size_t TakeBuffered(char* out, size_t max);
  // Whether bytes are readable within wait_ms; 0 looks once without waiting.
  bool WaitForData(int wait_ms);
  // Milliseconds left of the step that began at tick started; 0 when past.
  int StepTimeLeft(unsigned started) const;
  bool Aborted() const { return m_abort && m_abort->load(); }
  // Counts the bytes a message being read has used, once its payload shows it
  // watched; returns the new decision (unknown while the payload is shorter
  // than the watched prefix).
  enum class Watch { kUnknown, kWatched, kOther };
  Watch CountProgress(Watch watch, const std::vector<char>& payload, size_t used_so_far, size_t used);

  int m_flags = 0;
  VTCPSocket* m_tcp = nullptr;
  int m_chunk_timeout_ms = VSK_CHUNK_TIMEOUT_MS;
  const std::atomic<bool>* m_abort = nullptr;
  std::string m_watch;
  std::atomic<uint64_t> m_watched_bytes{0};
  // Odd while a wait between messages lasts; a change shows the reader moved.
  std::atomic<uint64_t> m_quiet_waits{0};
  void (*m_quiet_wait_hook)() = nullptr;
  // Odd while a wait inside a message lasts, which began at m_stall_start.
  std::atomic<uint64_t> m_inner_waits{0};
  std::atomic<unsigned> m_stall_start{0};
  std::vector<char> m_rx;
  size_t m_rx_begin = 0, m_rx_end = 0;
  vskFrameReader m_reader;
};

}  // namespace vaskel
