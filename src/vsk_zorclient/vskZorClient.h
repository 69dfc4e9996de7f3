// vskZorClient: the SDK's client of the home-automation server. It keeps two TCP
// connections to one server: the request connection (requests, changes and
// heartbeats, written by the send thread and by immediate requests) and the
// event connection (replies and events, read by the receive thread, which
// dispatches each to a handler and then to a callback pointer).
//
// Threads:
// - Connect and Close run on the caller's thread (the application's connect and
//   logout workers) and never on the client's own threads: Close waits for them.
// - Send_ requests may come from any thread.
// - m_on_connect runs on the caller of Connect; every server event on the
//   receive thread; the connection-lost callback on the thread that saw the
//   loss (at most once per login, never after a shutdown or Close); the
//   heartbeat-failure message on the send thread. A loss the send thread
//   finds waits while the event connection holds bytes the receive thread has
//   not read, so a shutdown notice among them names the end: for as long as a
//   begun message keeps bringing bytes (VSK_BACKLOG_QUIET_MS without one ends
//   the wait), up to VSK_BACKLOG_WAIT_MS in all.
// - PartialDescriptionBytes and LinkChecksForTest may be read from any thread.
// - No callback is ever called with m_lock or m_write_lock held, so callbacks
//   may take their own locks (the data lock, the window manager's) and queue
//   requests.
// Locks: m_lock guards m_flags, m_send_queue, m_message_buffer and the link
// state; m_write_lock guards every write on the request connection, so frames
// never interleave and queueing never waits for the network. Order: m_write_lock
// is never taken while m_lock is held (the login takes m_lock inside it).
// m_send_wake is set by every queueing and by the stop, so the send thread
// writes a queued request as soon as it can and sleeps only when idle.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/VCriticalSection.h"
#include "base/VEvent.h"
#include "base/VThread.h"
#include "src/vsk_netdata/vskNetDataMessage.h"
#include "src/vsk_socket/vskSocket.h"
#include "src/vsk_zorclient/vskIZorClient.h"

namespace vaskel {

constexpr int DEFAULT_PORT = 16548;

// State bits of m_flags.
enum {
  FLAG_STOP_SEND = 0x01,
  FLAG_SEND_ENDED = 0x02,
  FLAG_STOP_RECV = 0x04,
  FLAG_RECV_ENDED = 0x08,
  FLAG_AUTHENTICATED = 0x10,
  FLAG_USER_DISABLED = 0x20,
  FLAG_MAX_CONNECTIONS = 0x40,
};

// Login codes: the first two bytes (uint16 little-endian) of a login message.
enum : uint16_t {
  AUTH_GREETING = 1,
  AUTH_USER_DISABLED = 1,
  AUTH_ACCEPTED = 2,
  AUTH_REJECTED = 3,
  AUTH_MAX_CONNECTIONS = 15,
};

// Command codes after login (uint16 little-endian, then the body).
enum : uint16_t {
  CMD_HEARTBEAT = 4,
  CMD_SERVER_SHUTDOWN = 6,
  CMD_SERVER_MESSAGE = 7,
  CMD_KREL_PARAMETER_CHANGE = 8,
  CMD_GET_KREL_PARAMETER_VALUE = 9,
  CMD_KREL_PARAMETER_VALUE = 10,
  CMD_RELOAD_INTERFACE = 11,
  CMD_UVO_DATE_TIME = 12,
  CMD_UVO_VERSION = 13,
  CMD_UVO_TYPE = 14,
  CMD_UVO_PRODUCT = 16,
  CMD_DATA = 1000,
  CMD_APPLICATION_COMMAND = 0xFFFE,
};

// Data item 1 is the interface description.
constexpr int32_t DATA_ID_INTERFACE = 1;

constexpr int VSK_SOCKET_TIMEOUT_MS = 25000;    // login waits, sends
constexpr int VSK_RECV_POLL_MS = 250;           // receive thread's poll
constexpr unsigned VSK_SEND_POLL_MS = 5;        // longest wait of the idle send thread
constexpr unsigned VSK_HEARTBEAT_MS = 30000;    // heartbeat after this long without sending
constexpr unsigned VSK_LINK_LOST_MS = 70000;    // link lost after this long without any message
// A loss found by a send waits at most this long for the event connection's
// unread bytes: as long as the client would wait for a silent server.
constexpr unsigned VSK_BACKLOG_WAIT_MS = VSK_LINK_LOST_MS;
// ... and no longer once a begun message has brought no byte for this long:
// a sender that went silent, or a reply trickling slower than this, would
// otherwise hold the loss (and the changes queued behind it) for the whole wait.
constexpr unsigned VSK_BACKLOG_QUIET_MS = 2000;
constexpr unsigned VSK_THREAD_STACK = 1048576;

class vskZorClient : public vskIZorClient {
 public:
  vskZorClient();
  // Stops the threads (the owner should have closed the client first).
  ~vskZorClient() override;
  vskZorClient(const vskZorClient&) = delete;
  vskZorClient& operator=(const vskZorClient&) = delete;

  // Logs in on both connections ("host" or "host:port") and starts the threads;
  // true only when both logins were accepted and both threads run.
  bool Connect(const std::string& user, const std::string& password, const std::string& address,
               int default_port) override;
  // Stops both threads and closes both connections; queued requests stay queued.
  bool Close() override;
  int GetClientId() override { return m_client_id.load(); }
  int GetFlags();
  // Waits up to ms milliseconds until every queued request has been written
  // (none queued, none being written); false when some are still unsent, as
  // without a connection. Any thread but the client's own.
  bool WaitQueueEmpty(int ms);
  // Drops every queued request (a login to another server or user must not
  // receive what was meant for the last one).
  void ClearQueue();
  // Bytes received on the event connection into replies carrying the
  // interface description that were not yet whole: it grows while a long
  // description comes in over a slow link, and with no other message.
  uint64_t PartialDescriptionBytes() const { return m_recv_socket.WatchedPartialBytes(); }

  // Requests: queued for the send thread, or with immediate written at once
  // (false when that write fails). Queued requests wait for the next login.
  bool Send_GetData(int id, bool immediate);
  bool Send_GetUvoDateTime(bool immediate);
  bool Send_GetUvoVersion(bool immediate);
  bool Send_GetUvoType(bool immediate);
  bool Send_GetUvoProduct(bool immediate);
  bool Send_KrelParameterChange(const int* id, const char* value, int len, bool immediate);
  bool Send_GetKrelParameterValue(const int* id, bool immediate);
  bool Send_ApplicationCommand(const std::string& text, bool immediate);

  // Handlers: nothing here; see vskIVathMessage.
  void OnConnect(bool, const char16_t*) override {}
  void OnServerMessage(const char16_t*, int) override {}
  void OnUvoDateTime(const char16_t*) override {}
  void OnUvoVersion(const char16_t*) override {}
  void OnUvoType(int) override {}
  void OnUvoProduct(const char16_t*) override {}
  void OnServerShutdown() override {}
  void OnReloadInterface() override {}
  void OnUnknownCommand() override {}
  void OnData(int, const char*, int) override {}
  void OnKrelParameterChange(const int*, const char*, int) override {}
  void OnKrelParameterValue(const int*, const char*, int) override {}
  void OnApplicationCommand(int, const std::string&, const std::string&) override {}
  virtual void OnConnectionLost() {}

  // Tests only: how long a chunk of a begun message may take (before Connect).
  void SetChunkTimeoutForTest(int ms) { m_recv_socket.SetChunkTimeout(ms); }
  // Tests only: how long a loss found by a send may wait for the event
  // connection's unread bytes (before Connect).
  void SetBacklogWaitForTest(unsigned ms) { m_backlog_wait_ms = ms; }
  // Tests only: how long the send thread goes without sending before it sends
  // a heartbeat (before Connect).
  void SetHeartbeatForTest(unsigned ms) { m_heartbeat_ms = ms; }
  // Tests only: called on the receive thread as each wait for a new message
  // begins with nothing unread in hand (before Connect).
  void SetQuietWaitHookForTest(void (*hook)()) { m_recv_socket.SetQuietWaitHookForTest(hook); }
  // Tests only: how many link checks the receive thread has made, one after
  // each poll in which nothing arrived, counted once the check has run.
  unsigned LinkChecksForTest() const { return m_link_checks.load(); }

  // Callbacks, filled by the application before Connect.
  void (*m_on_connect)(vskZorClient* client, bool ok, const char16_t* text) = nullptr;
  void (*m_on_server_message)(vskZorClient* client, const char16_t* text, int level) = nullptr;
  void (*m_on_server_shutdown)(vskZorClient* client) = nullptr;
  void (*m_on_connection_lost)(vskZorClient* client) = nullptr;
  void (*m_on_reload_interface)(vskZorClient* client) = nullptr;
  void (*m_on_unknown_command)(vskZorClient* client) = nullptr;
  void (*m_on_data)(vskZorClient* client, int id, const char* data, int len) = nullptr;
  void (*m_on_krel_parameter_change)(vskZorClient* client, const int* id, const char* value, int len) = nullptr;
  void (*m_on_krel_parameter_value)(vskZorClient* client, const int* id, const char* value, int len) = nullptr;
  void (*m_on_application_command)(vskZorClient* client, int code, const std::string& first,
                                   const std::string& rest) = nullptr;
  void (*m_on_uvo_date_time)(vskZorClient* client, const char16_t* text) = nullptr;
  void (*m_on_uvo_version)(vskZorClient* client, const char16_t* text) = nullptr;
  void (*m_on_uvo_type)(vskZorClient* client, int value) = nullptr;
  void (*m_on_uvo_product)(vskZorClient* client, const char16_t* text) = nullptr;

 private:
  int connect_send_socket(const std::string& user, const std::string& password);
  int connect_recv_socket();
  void close_send_socket();
  bool send_login(vskSocket& socket, std::string& text);
  void set_flags(int set, int clear);
  bool add_message(const char* payload, int len);
  bool add_message(uint16_t code, const char* body, int len);
  bool request(uint16_t code, const char* body, int len, bool immediate);
  bool write_request(const uint8_t* bytes, uint32_t size);
  void stop_threads();
  // Claims the single connection-lost report of this login.
  bool claim_link_lost();
  void report_link_lost();
  void tell_link_lost();
  // A loss the send thread found: the event connection may still bring what
  // ended the link (a shutdown notice behind a long reply), so the receive
  // thread reads what it holds first. True when the loss is still this
  // thread's to report.
  bool claim_send_loss();
  // Waits, up to m_backlog_wait_ms, while the event connection holds unread
  // bytes that have not stalled and the receive thread runs; a stop ends it
  // at once.
  void wait_event_backlog();
  std::unique_ptr<vskNetDataMessage> take_queued();
  // The message take_queued handed out has been written, requeued or lost.
  void end_write();
  // A write that Close cut short: the message goes back to the front of the
  // queue, to be sent whole after the next login, and nothing is reported.
  bool requeue_if_closing(std::unique_ptr<vskNetDataMessage>& message);
  void on_command_from_server(uint16_t code, char* body, int len);
  void receive_loop(VThread* thread);
  // Reports the link lost when no message came for too long; true then.
  bool link_found_dead(unsigned last_recv);
  void send_loop();
  static void thread_send(VThread* thread, void* user);
  static void thread_recv(VThread* thread, void* user);

  std::atomic<int> m_client_id{-1};
  int m_flags = 0;
  std::string m_host = "localhost";
  uint16_t m_port = DEFAULT_PORT;
  vskSocket m_send_socket;
  vskSocket m_recv_socket;
  VThread m_send_thread;
  VThread m_recv_thread;
  VCriticalSection m_lock;
  VCriticalSection m_write_lock;
  VEvent m_send_wake;  // a request was queued, or the send thread must stop
  std::deque<std::unique_ptr<vskNetDataMessage>> m_send_queue;
  int m_in_flight = 0;  // taken from the queue, write not finished; under m_lock
  std::vector<char> m_message_buffer;
  // Link state of the current login, under m_lock.
  bool m_link_reported = false;  // connection lost or shutdown already told
  bool m_closing = false;        // Close is stopping the threads
  // Set while stopping: the receive thread gives up a message being read.
  std::atomic<bool> m_abort_recv{false};
  std::atomic<unsigned> m_link_checks{0};
  unsigned m_backlog_wait_ms = VSK_BACKLOG_WAIT_MS;
  unsigned m_heartbeat_ms = VSK_HEARTBEAT_MS;
};

// The client of the program.
extern vskZorClient g_client;

}  // namespace vaskel
