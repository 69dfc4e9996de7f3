// DevServer: a development home-automation server on 127.0.0.1. It speaks the
// server side of the protocol: both login exchanges (checking user and
// password), data items, version, date and time, type and product answers,
// heartbeats, and a parameter store whose accepted changes go back to every
// logged-in client as parameter-changed events. Tests start it in-process on a
// free port, script what it sends (events, silence, malformed input, abrupt
// closes) and read the record of what the client sent, decoded.
//
// Threads: one acceptor, one thread per connection, one heartbeat thread. Every
// public operation may be called from any thread; m_lock guards the sessions,
// the store, the record and the switches; each session's event connection has
// its own write lock, so pushed frames never interleave; m_echo_lock orders the
// echoes of changes (see HoldEchoes).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zvdev {

// How the server answers a login (for testing the client's outcomes).
enum class LoginAnswer {
  kNormal,
  kUserDisabled,        // request login: "user temporarily disabled"
  kEventRejected,       // event login: authentication failed
  kMaxConnections,      // event login: connection limit reached
  kBadGreetingRequest,  // the request connection is greeted with a wrong code
  kBadGreetingEvent,    // the event connection is greeted with a wrong code
  kShortGreeting,       // every greeting is one byte, shorter than its code
  kShortAcceptReply,    // the request login is accepted without the client id
  kUnanswered,          // the request login is read and never answered
};

enum class Malformed {
  kChunkLongerThanData,  // a length byte promising more than follows, then silence
  kMissingEndByte,       // a chunk without its end byte, then a normal frame
  kTruncatedFrame,       // part of a frame, then the event connection closes
  kUnknownCode,          // payload 05 00
  kShortBodies,          // codes 7, 8, 10, 14, 1000 and 0xFFFE with a 2-byte body
  kInvalidUtf8,          // a server message whose text is not UTF-8
};

struct DevServerOptions {
  uint16_t port = 0;  // 0: any free port
  std::string user = "demo";
  std::string password;
  int first_client_id = 7;
  std::map<int, std::string> data;        // data id -> bytes; 1 is the interface description
  std::map<int, std::string> parameters;  // parameter id -> value bytes
  std::string version = "UVO development server 1.0";
  std::string product = "UVO development server";
  int type = 1;
  unsigned heartbeat_ms = 10000;  // 0: none
  LoginAnswer answer = LoginAnswer::kNormal;
  // Framed events sent in the same write as each event login's acceptance.
  std::string first_event;
  bool verbose = false;  // one line per event on standard error (never a password)
};

enum class Link { kRequest, kEvent };

// One message the client sent. A login's payload is its unscrambled text.
struct DevRecord {
  int client_id;
  Link link;
  bool login;
  uint16_t code;       // commands only
  std::string body;    // commands only: the payload after the code
  std::string payload;
};

class DevServer {
 public:
  explicit DevServer(DevServerOptions options);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  bool Start();  // false when the port cannot be bound
  void Stop();
  uint16_t Port() const { return m_port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

  // Script: each push goes to the event connection of every logged-in client;
  // the result is how many received it.
  int PushPayload(const std::string& payload);
  int PushRaw(const std::string& bytes);  // unframed bytes
  int PushMessage(int level, const std::string& utf8);
  int PushShutdown();
  int PushReload();
  int PushParameterChange(int id, const std::string& value);
  int PushParameterValue(int id, const std::string& value);
  int PushApplicationCommand(int code, const std::string& text);
  int PushData(int id, const std::string& bytes);  // scrambled as the protocol wants
  int PushUvoDateTime(const std::string& text);
  int PushUvoVersion(const std::string& text);
  int PushUvoType(int value);
  int PushUvoProduct(const std::string& text);
  int PushMalformed(Malformed kind);
  // The same framed payload count times, written as fast as the socket takes it.
  int PushRepeated(const std::string& payload, int count);
  // Full chunks without end until the connection breaks or the server stops.
  void PushEndless();

  void SetSilent(bool silent);       // no heartbeats
  void SetStopReading(bool stop);    // request connections are no longer read
  void CloseEventConnections();      // abruptly
  void CloseRequestConnections();    // abruptly
  void SetAnswer(LoginAnswer answer);
  // While held, the echoes of accepted changes wait (in order) instead of
  // going out, so that a test can look at the client before the echo;
  // releasing sends the waiting ones.
  void HoldEchoes(bool hold);
  // Sends the first count waiting echoes (all, when fewer wait) and keeps
  // holding the rest: an echo that comes late, after the client's next change.
  void ReleaseEchoes(size_t count);

  std::vector<DevRecord> Records();
  void ClearRecords();
  // Waits until pred holds over the record; false after timeout_ms.
  bool WaitFor(const std::function<bool(const std::vector<DevRecord>&)>& pred, int timeout_ms);
  // Commands of that code received on request connections.
  size_t CountCode(uint16_t code);
  bool WaitForCode(uint16_t code, size_t count, int timeout_ms);
  // Clients whose both logins were accepted and whose event connection is open.
  int LoggedInClients();
  bool WaitForClients(int count, int timeout_ms);
  bool Parameter(int id, std::string* value);

 private:
  struct Session;

  void AcceptLoop();
  void Serve(int fd);
  void KeepUntilClosed(class DevReader& reader);
  void ServeRequests(const std::shared_ptr<Session>& session, int fd, class DevReader& reader);
  bool AcceptEvents(const std::shared_ptr<Session>& session, int fd);
  void ServeEvents(const std::shared_ptr<Session>& session, int fd, class DevReader& reader);
  void Answer(const std::shared_ptr<Session>& session, const std::string& payload);
  void HeartbeatLoop();
  bool WriteAll(int fd, const std::string& bytes);
  bool WriteEvent(const std::shared_ptr<Session>& session, const std::string& bytes);
  int Broadcast(const std::string& bytes);
  void Record(DevRecord record);
  void Log(const std::string& line);
  void SendHeldEchoes(size_t count);  // m_echo_lock held
  std::vector<std::shared_ptr<Session>> EventSessions();

  DevServerOptions m_options;
  uint16_t m_port = 0;
  int m_listen_fd = -1;
  std::atomic<bool> m_stopping{false};
  std::thread m_acceptor;
  std::thread m_heartbeat;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // Starts body on a worker thread, joining the workers that have finished (under m_lock).
  void SpawnLocked(std::function<void()> body);
  std::vector<Worker> m_workers;  // under m_lock

  std::mutex m_lock;
  std::condition_variable m_changed;  // the record or the sessions changed; the stop
  std::map<int, std::shared_ptr<Session>> m_sessions;
  std::vector<int> m_open_fds;
  std::vector<DevRecord> m_records;
  int m_next_client_id = 0;
  bool m_silent = false;
  bool m_stop_reading = false;

  // Serialises the echoes of changes, so that released ones keep their order
  // with later ones; taken before m_lock and any write lock.
  std::mutex m_echo_lock;
  bool m_hold_echoes = false;         // under m_echo_lock
  std::vector<std::string> m_held;    // framed echoes, under m_echo_lock
};

// Loads the whole file; false when it cannot be read (a folder cannot), with
// "cannot read PATH: reason" in error.
bool LoadFile(const std::string& path, std::string* bytes, std::string* error = nullptr);
// "<id> <value>" per line, blank lines and lines starting with "#" skipped; a
// value "hex:0A0B" gives those bytes, anything else the text itself. False at
// the first line that is not of that form, with "PATH:LINE: reason" in error.
bool LoadParameters(const std::string& path, std::map<int, std::string>* parameters, std::string* error = nullptr);

}  // namespace zvdev
