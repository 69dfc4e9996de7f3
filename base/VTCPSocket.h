// VTCPSocket: a blocking IPv4 stream socket over POSIX sockets, the only object
// of the client that touches the network. It knows nothing of framing.
//
// Threads: one thread may send while another receives on the same object, and
// any thread may call Shutdown to wake a blocked call: m_handle_lock orders it
// against the descriptor's creation and close, so it never reaches a descriptor
// number that was closed and reused. Closing while another thread is inside a
// send or receive is the owner's business. Objects may be created and destroyed
// on any thread (the live-object counter is atomic).
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>

// Codes of the last operation tried (m_last_op).
enum {
  VTCP_OP_NONE = 0,
  VTCP_OP_SOCKET = 1,
  VTCP_OP_BIND = 2,
  VTCP_OP_LISTEN = 3,
  VTCP_OP_ACCEPT = 4,
  VTCP_OP_CONNECT = 5,
  VTCP_OP_RECV = 6,
  VTCP_OP_SEND = 7,
  VTCP_OP_OPTION = 8,
  VTCP_OP_SELECT = 9,
  VTCP_OP_CLOSE = 10,
};

// The descriptor value that means "no socket".
constexpr int VTCP_NO_SOCKET = -1;

// Upper bound of a connect; an unanswered connect would otherwise hold its
// thread for about two minutes on Linux.
constexpr unsigned VTCP_CONNECT_TIMEOUT_MS = 25000;

// Number of live VTCPSocket objects (there is no socket library to start here).
extern std::atomic<int> g_winsock_users;

class VTCPSocket {
 public:
  VTCPSocket();
  explicit VTCPSocket(bool create_socket);
  VTCPSocket(int handle, const sockaddr_in& address);  // an accepted connection
  ~VTCPSocket();
  VTCPSocket(const VTCPSocket&) = delete;
  VTCPSocket& operator=(const VTCPSocket&) = delete;

  // Client side.
  bool Connect(const char* host, uint16_t port);
  bool Close();
  // Bound of the next connects (VTCP_CONNECT_TIMEOUT_MS unless set).
  void SetConnectTimeout(unsigned ms) { m_connect_timeout_ms = ms; }
  // Shuts both directions down without closing the descriptor, so that a call
  // blocked in another thread returns at once.
  void Shutdown();
  // Bytes that have arrived and wait to be read (0 without a socket). Any
  // thread: like Shutdown, it never reaches a descriptor that was closed.
  int PendingBytes();

  bool Send(const char* data, int len);
  int Recv(char* buf, int size);

  bool WaitReadable(unsigned ms);
  bool WaitReadable(int seconds, int microseconds);
  bool WaitWritable(unsigned ms);
  bool WaitWritable(int seconds, int microseconds);

  bool SetRecvTimeout(int ms);
  bool SetSendTimeout(int ms);
  int GetRecvTimeout();
  int GetSendTimeout();
  int SetKeepAlive(bool on);
  bool GetKeepAlive();

  const char* PeerAddress();
  const char* ErrorText();

  // Server side and variants, complete for other users of the class.
  bool Bind(const char* address, uint16_t port);
  bool Listen(int backlog);
  VTCPSocket* Accept();

  int SendOnce(const char* data, int len);
  int SendCount(const char* data, int len);
  bool SendRetry(const char* data, int len, int max_errors);
  int RecvOnce(char* buf, int size, bool remove);
  bool RecvExact(char* buf, int size);
  bool RecvRetry(char* buf, int size, int max_errors);

  void PrintError();
  int LastErrorNumber() const { return m_errno; }
  uint16_t GetPort() const { return m_port; }
  const sockaddr_in& GetAddress() const { return m_address; }
  int GetHandle() const { return m_socket; }

 private:
  bool HasSocket() const { return m_socket != VTCP_NO_SOCKET; }
  bool CreateSocket();
  void ReleaseSocket();
  bool ConnectWithin(unsigned ms);
  bool ResolveHost(const char* host);
  bool Wait(short events, unsigned ms);
  bool SetTimeout(int option, int ms, int* remembered);
  int Fail();  // remembers errno of a failed call; returns -1

  char m_error_text[256];
  uint8_t m_connected = 0;
  int m_last_op = VTCP_OP_NONE;
  int m_socket = VTCP_NO_SOCKET;
  sockaddr_in m_address;
  uint16_t m_port = 0;
  int m_errno = 0;
  // Timeouts as set: Linux rounds what it reports back.
  int m_recv_timeout_ms = 0;
  int m_send_timeout_ms = 0;
  unsigned m_connect_timeout_ms = VTCP_CONNECT_TIMEOUT_MS;
  char m_peer_text[INET_ADDRSTRLEN];
  std::mutex m_handle_lock;  // guards changes of m_socket against Shutdown
};
