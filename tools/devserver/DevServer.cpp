/*
 * Runs a loopback TCP server that plays the server side of a framed protocol, so a client can be
 * driven through normal, refused and broken exchanges. A client holds two connections: a request
 * login creates a Session and yields an id, and an event login quoting that id attaches the
 * second. Requests are recorded and answered on the event connection, where the Push methods also
 * write. Each connection runs Serve on its own worker thread. m_lock guards sessions, records and
 * workers and is released before sending, a session's write_lock keeps its event frames whole, and
 * m_echo_lock is taken before either. The end of the file loads parameter files.
 */
#include "tools/devserver/DevServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "tools/devserver/DevWire.h"

namespace zvdev {

namespace {

constexpr int kLoginWaitMs = 30000;
// Bounds how long the accept and serving loops can take to notice a stop or drop flag, since each
// wakes at least this often to check.
constexpr int kPollMs = 100;

// Login and command codes of the protocol, as the server sees them.
enum : uint16_t {
  // Codes overlap because their meaning depends on the stage: 1 is the greeting when the server
  // speaks first, but the user-disabled reply after a request login.
  kGreeting = 1,
  kUserDisabled = 1,
  kAccepted = 2,
  kRejected = 3,
  kMaxConnections = 15,
  kHeartbeat = 4,
  kShutdown = 6,
  kMessage = 7,
  kChange = 8,
  kGetValue = 9,
  kValue = 10,
  kReload = 11,
  kDateTime = 12,
  kVersion = 13,
  kType = 14,
  kProduct = 16,
  kData = 1000,
  kApplicationCommand = 0xFFFE,
};

std::string NowText() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

}  // namespace

// Shared by the thread serving the request connection, the one serving the event connection and
// any thread pushing events. The shared_ptr keeps it valid for a pusher even after it has left
// m_sessions.
struct DevServer::Session {
  int id = 0;
  // Goes from true to false once, when an event login claims the session, and is not set back, so
  // an id is good for one event login.
  bool awaiting_event = true;  // under DevServer::m_lock
  int request_fd = -1;         // under DevServer::m_lock
  std::mutex write_lock;
  // Atomic because EventSessions reads it under m_lock alone. -1 means there is no event
  // connection to write to.
  std::atomic<int> event_fd{-1};  // written under write_lock
  // Abrupt closes asked for by the script: the serving thread resets the connection.
  std::atomic<bool> drop_request{false};
  std::atomic<bool> drop_event{false};
};

namespace {

// Closing with unread data or a zero linger time resets the connection.
void ResetOnClose(int fd) {
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

}  // namespace

DevServer::DevServer(DevServerOptions options) : m_options(std::move(options)) {
  m_next_client_id = m_options.first_client_id;
}

DevServer::~DevServer() { Stop(); }

// Returns false with the socket closed and no thread started if any step of the setup fails.
bool DevServer::Start() {
  m_listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listen_fd < 0) return false;
  // Lets the port be bound again while connections of an earlier run linger in TIME_WAIT.
  int reuse = 1;
  setsockopt(m_listen_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(m_options.port);
  socklen_t len = sizeof a;
  // With port 0 the kernel picks a free port, so getsockname reads the address back and m_port
  // holds the real number.
  if (bind(m_listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen_fd, 64) != 0 ||
      getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(m_listen_fd);
    m_listen_fd = -1;
    return false;
  }
  m_port = ntohs(a.sin_port);
  m_acceptor = std::thread(&DevServer::AcceptLoop, this);
  if (m_options.heartbeat_ms) m_heartbeat = std::thread(&DevServer::HeartbeatLoop, this);
  return true;
}

// Only the first call does the work; later ones, the destructor's included, return at once.
void DevServer::Stop() {
  if (m_stopping.exchange(true)) return;
  // The acceptor goes first: once it has ended, no connection can be added to m_open_fds behind
  // the shutdown loop below.
  if (m_acceptor.joinable()) m_acceptor.join();
  if (m_listen_fd >= 0) ::close(m_listen_fd);
  m_listen_fd = -1;
  std::vector<Worker> workers;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Shutdown wakes threads blocked in a read or a send, such as a login wait of up to 30 seconds
    // or a write to a client that has stopped reading. The descriptors stay open here because
    // Serve closes its own.
    for (int fd : m_open_fds) shutdown(fd, SHUT_RDWR);
    // The workers are moved out so they can be joined without m_lock, which each Serve needs on
    // its way out; joining under the lock would deadlock.
    workers.swap(m_workers);
  }
  // The flag was set before m_lock was taken above, so the heartbeat thread either sees it in its
  // check or is already waiting and gets this wake-up.
  m_changed.notify_all();
  if (m_heartbeat.joinable()) m_heartbeat.join();
  for (Worker& w : workers) w.thread.join();
}

// The caller must hold m_lock. Each call first clears out finished workers, so the list does not
// grow with every connection ever served.
void DevServer::SpawnLocked(std::function<void()> body) {
  auto finished = std::remove_if(m_workers.begin(), m_workers.end(), [](Worker& w) {
    if (!w.done->load()) return false;
    // Joining under m_lock cannot deadlock: done is set only after the body has returned, so the
    // thread needs no lock any more. It also leaves the thread object empty, as remove_if must be
    // able to move another one over it.
    w.thread.join();
    return true;
  });
  m_workers.erase(finished, m_workers.end());
  auto done = std::make_shared<std::atomic<bool>>(false);
  m_workers.push_back({std::thread([body, done] {
                         body();
                         done->store(true);
                       }),
                       done});
}

void DevServer::Log(const std::string& line) {
  if (m_options.verbose) std::fprintf(stderr, "uvo-devserver: %s\n", line.c_str());
}

void DevServer::AcceptLoop() {
  while (!m_stopping) {
    pollfd p{m_listen_fd, POLLIN, 0};
    // The timeout lets the loop look at m_stopping even when nobody connects.
    if (poll(&p, 1, kPollMs) <= 0) continue;
    int fd = accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Events are small and go out one by one: no waiting for the peer's ACK.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The descriptor is listed and its worker started under one lock, so Serve cannot remove the
    // entry before it has been added.
    std::lock_guard<std::mutex> hold(m_lock);
    m_open_fds.push_back(fd);
    SpawnLocked([this, fd] { Serve(fd); });
  }
}

bool DevServer::WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
    // into an error return instead of a SIGPIPE that would end the process.
    ssize_t r = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

// Runs one connection from greeting to close on its own worker thread and is the only place that
// closes its descriptor.
void DevServer::Serve(int fd) {
  DevReader reader(fd);
  // Which kind a connection is shows only in its login; one accepted while a
  // client waits for its event login is taken as that event connection.
  bool looks_like_event;
  LoginAnswer answer;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    looks_like_event = std::any_of(m_sessions.begin(), m_sessions.end(),
                                   [](const auto& s) { return s.second->awaiting_event; });
    // Copied once, so a SetAnswer during this login affects later connections but not this one.
    answer = m_options.answer;
  }
  // A bad greeting carries code 2 where 1 is expected, and is aimed at one kind of connection
  // only. With kBadGreetingEvent the request login passes normally; its session then awaits an
  // event login, so the next connection gets the bad code.
  const bool bad_greeting = (answer == LoginAnswer::kBadGreetingRequest && !looks_like_event) ||
                            (answer == LoginAnswer::kBadGreetingEvent && looks_like_event);
  const std::string greeting = answer == LoginAnswer::kShortGreeting ? std::string(1, kGreeting)
                               : Code(bad_greeting ? kAccepted : kGreeting);
  const bool refused = bad_greeting || answer == LoginAnswer::kShortGreeting;
  std::string text;
  if (WriteAll(fd, FrameMessage(greeting)) && !refused &&
      reader.Read(&text, kLoginWaitMs) == DevReader::Result::kMessage) {
    ScrambleInPlace(text);
    // An event login is "||" followed by the client id, so "||7" claims session 7. Anything else
    // is taken as a request login.
    if (text.compare(0, 2, "||") == 0) {
      const int id = std::atoi(text.c_str() + 2);
      Record({id, Link::kEvent, true, 0, "", text});
      std::shared_ptr<Session> session;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = m_sessions.find(id);
        // Check and claim happen under one lock, so of two logins quoting the same id only one
        // gets the session. A login then refused on purpose has used up the claim as well.
        if (it != m_sessions.end() && it->second->awaiting_event) session = it->second;
        if (session) session->awaiting_event = false;
      }
      uint16_t reply = 0;  // any other code accepts
      if (!session || answer == LoginAnswer::kEventRejected) reply = kRejected;
      if (session && answer == LoginAnswer::kMaxConnections) reply = kMaxConnections;
      Log("event login of client " + std::to_string(id) + (reply ? " refused" : " accepted"));
      if (reply != 0)
        WriteAll(fd, FrameMessage(Code(reply)));
      else if (AcceptEvents(session, fd))
        ServeEvents(session, fd, reader);
    } else if (answer == LoginAnswer::kUnanswered) {
      // A login that hangs: the client's connect waits on it.
      Record({-1, Link::kRequest, true, 0, "", text});
      Log("request login held unanswered");
      KeepUntilClosed(reader);
    } else {
      const size_t bar = text.find('|');
      // The split is at the first bar, so a password may contain bars but a user name may not. One
      // trailing zero byte is dropped: "bob|pw" plus a zero gives user "bob" and password "pw".
      const std::string user = text.substr(0, bar);
      std::string password = bar == std::string::npos ? "" : text.substr(bar + 1);
      if (!password.empty() && password.back() == '\0') password.pop_back();
      // An empty configured password makes every request login invalid.
      const bool valid = bar != std::string::npos && user == m_options.user && password == m_options.password &&
                         !m_options.password.empty();
      std::shared_ptr<Session> session;
      if (valid && answer != LoginAnswer::kUserDisabled) {
        session = std::make_shared<Session>();
        std::lock_guard<std::mutex> hold(m_lock);
        session->id = m_next_client_id++;
        session->request_fd = fd;
        // Registered before the reply goes out, because the client may open its event connection
        // as soon as it has read the id.
        m_sessions[session->id] = session;
      }
      Record({session ? session->id : -1, Link::kRequest, true, 0, "", text});
      Log("request login of user \"" + user + "\"" + (session ? " accepted" : " refused"));
      std::string reply = Code(kRejected);
      if (valid && answer == LoginAnswer::kUserDisabled) reply = Code(kUserDisabled);
      if (session) reply = Code(kAccepted) + Int32(session->id);
      // The session exists and is served as usual; only the id is missing from the reply.
      if (session && answer == LoginAnswer::kShortAcceptReply) reply = Code(kAccepted);
      if (WriteAll(fd, FrameMessage(reply)) && session) ServeRequests(session, fd, reader);
    }
  } else {
    // Refused at the greeting: keep the connection until the client lets go.
    KeepUntilClosed(reader);
  }
  // The descriptor leaves the list and is closed under the same lock. Otherwise Stop could shut
  // down a number the system had already given to another socket.
  std::lock_guard<std::mutex> hold(m_lock);
  m_open_fds.erase(std::remove(m_open_fds.begin(), m_open_fds.end(), fd), m_open_fds.end());
  ::close(fd);
}

void DevServer::KeepUntilClosed(DevReader& reader) {
  std::string ignored;
  while (!m_stopping && reader.Read(&ignored, kPollMs) != DevReader::Result::kClosed) {
  }
}

// Reads, records and answers requests until the client closes, the server stops or a drop is asked
// for. Serve closes the descriptor afterwards.
void DevServer::ServeRequests(const std::shared_ptr<Session>& session, int fd, DevReader& reader) {
  std::string payload;
  while (!m_stopping && !session->drop_request) {
    {
      std::unique_lock<std::mutex> hold(m_lock);
      // While reading is stopped, requests pile up in the socket buffers until the client's own
      // sends stall. The short wait keeps the stop and drop flags checked.
      if (m_stop_reading) {
        m_changed.wait_for(hold, std::chrono::milliseconds(10));
        continue;
      }
    }
    DevReader::Result r = reader.Read(&payload, kPollMs);
    if (r == DevReader::Result::kClosed) break;
    if (r == DevReader::Result::kTimeOut) continue;
    const uint16_t code = ReadCode(payload);
    Record({session->id, Link::kRequest, false, code, payload.size() >= 2 ? payload.substr(2) : "", payload});
    Answer(session, payload);
  }
  if (session->drop_request) ResetOnClose(fd);
  std::lock_guard<std::mutex> hold(m_lock);
  // Whichever connection ends last removes the session: this side marks itself gone and erases
  // only if no event connection is left, and ServeEvents does the reverse. Erasing by id twice
  // does no harm.
  if (session->request_fd == fd) session->request_fd = -1;
  if (session->event_fd < 0) m_sessions.erase(session->id);
}

bool DevServer::AcceptEvents(const std::shared_ptr<Session>& session, int fd) {
  // Registered before the acceptance leaves, under the write lock: the client's
  // first requests may be answered (and its changes echoed to every session)
  // before this thread runs again, and a broadcast that looked for event
  // connections in between would skip this one. An event found meanwhile waits
  // for the lock, so none overtakes the acceptance.
  std::lock_guard<std::mutex> hold(session->write_lock);
  session->event_fd = fd;
  // The first event travels in the same write as the acceptance, so the client may receive both in
  // one read.
  if (WriteAll(fd, FrameMessage(Code(0)) + m_options.first_event)) return true;
  session->event_fd = -1;
  return false;
}

// Events are written by other threads; this one watches for the close and records whatever the
// client sends here, without answering it.
void DevServer::ServeEvents(const std::shared_ptr<Session>& session, int fd, DevReader& reader) {
  m_changed.notify_all();
  std::string payload;
  while (!m_stopping && !session->drop_event) {
    DevReader::Result r = reader.Read(&payload, kPollMs);
    if (r == DevReader::Result::kClosed) break;
    if (r == DevReader::Result::kMessage)
      Record({session->id, Link::kEvent, false, ReadCode(payload), payload.size() >= 2 ? payload.substr(2) : "",
              payload});
  }
  {
    // Taking the write lock waits out a send in progress. Once event_fd is -1 no writer can use
    // the descriptor, so Serve may close it.
    std::lock_guard<std::mutex> hold(session->write_lock);
    if (session->drop_event) ResetOnClose(fd);
    session->event_fd = -1;
  }
  std::lock_guard<std::mutex> hold(m_lock);
  if (session->request_fd < 0) m_sessions.erase(session->id);
  m_changed.notify_all();
}

// Replies go to the session's event connection, not to the one the request came in on. A body too
// short for its id is dropped without a reply.
void DevServer::Answer(const std::shared_ptr<Session>& session, const std::string& payload) {
  const uint16_t code = ReadCode(payload);
  const std::string body = payload.size() >= 2 ? payload.substr(2) : "";
  const int32_t id = ReadInt32(body, 0);
  switch (code) {
    case kChange: {
      if (body.size() < 4) return;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        // Stored before the echo, so a client that asks for the value after seeing the change gets
        // the new one. m_lock is released first because Broadcast takes it again.
        m_options.parameters[id] = body.substr(4);
      }
      // Held across the broadcast so that held and direct echoes cannot overtake one another. The
      // echo reaches every event connection, the sender's included.
      std::lock_guard<std::mutex> echo(m_echo_lock);
      if (m_hold_echoes)
        m_held.push_back(FrameMessage(Code(kChange) + body));
      else
        Broadcast(FrameMessage(Code(kChange) + body));
      return;
    }
    case kGetValue: {
      std::string value;
      // An unknown id gets no reply at all.
      if (body.size() >= 4 && Parameter(id, &value)) WriteEvent(session, FrameMessage(Code(kValue) + Int32(id) + value));
      return;
    }
    case kData: {
      std::string data;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = m_options.data.find(id);
        if (body.size() < 4 || it == m_options.data.end()) return;
        data = it->second;
      }
      WriteEvent(session, FrameMessage(DataPayload(id, data)));
      return;
    }
    case kDateTime:
      WriteEvent(session, FrameMessage(Code(kDateTime) + NowText() + '\0'));
      return;
    case kVersion:
      WriteEvent(session, FrameMessage(Code(kVersion) + m_options.version + '\0'));
      return;
    case kType:
      WriteEvent(session, FrameMessage(Code(kType) + Int32(m_options.type)));
      return;
    case kProduct:
      WriteEvent(session, FrameMessage(Code(kProduct) + m_options.product + '\0'));
      return;
    default:
      return;  // heartbeats, application commands and the rest are only recorded
  }
}

void DevServer::HeartbeatLoop() {
  const std::string heartbeat = FrameMessage(Code(kHeartbeat));
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.heartbeat_ms);
    // Record notifies the same condition, so the predicate keeps such wake-ups from ending the
    // wait early; it ends on a stop or when the interval is over.
    if (m_changed.wait_until(hold, until, [&] { return m_stopping.load(); })) return;
    if (std::chrono::steady_clock::now() < until || m_silent) continue;
    // Broadcast locks m_lock through EventSessions, and the mutex is not recursive.
    hold.unlock();
    Broadcast(heartbeat);
    hold.lock();
  }
}

// Returns a snapshot, so callers can do slow socket writes without holding m_lock. A session in it
// may lose its connection meanwhile, which WriteEvent checks for.
std::vector<std::shared_ptr<DevServer::Session>> DevServer::EventSessions() {
  std::vector<std::shared_ptr<Session>> out;
  std::lock_guard<std::mutex> hold(m_lock);
  for (const auto& s : m_sessions)
    if (s.second->event_fd >= 0) out.push_back(s.second);
  return out;
}

bool DevServer::WriteEvent(const std::shared_ptr<Session>& session, const std::string& bytes) {
  std::lock_guard<std::mutex> hold(session->write_lock);
  return session->event_fd >= 0 && WriteAll(session->event_fd, bytes);
}

// Returns how many event connections took the whole write, not how many clients have read it.
int DevServer::Broadcast(const std::string& bytes) {
  int count = 0;
  for (const auto& session : EventSessions()) count += WriteEvent(session, bytes) ? 1 : 0;
  return count;
}

int DevServer::PushPayload(const std::string& payload) { return Broadcast(FrameMessage(payload)); }
int DevServer::PushRaw(const std::string& bytes) { return Broadcast(bytes); }
int DevServer::PushMessage(int level, const std::string& utf8) {
  return PushPayload(Code(kMessage) + Int32(level) + utf8 + '\0');
}
int DevServer::PushShutdown() { return PushPayload(Code(kShutdown)); }
int DevServer::PushReload() { return PushPayload(Code(kReload)); }
int DevServer::PushParameterChange(int id, const std::string& value) {
  return PushPayload(Code(kChange) + Int32(id) + value);
}
int DevServer::PushParameterValue(int id, const std::string& value) {
  return PushPayload(Code(kValue) + Int32(id) + value);
}
int DevServer::PushApplicationCommand(int code, const std::string& text) {
  return PushPayload(Code(kApplicationCommand) + Int32(code) + text + '\0');
}
int DevServer::PushData(int id, const std::string& bytes) { return PushPayload(DataPayload(id, bytes)); }
int DevServer::PushUvoDateTime(const std::string& text) { return PushPayload(Code(kDateTime) + text + '\0'); }
int DevServer::PushUvoVersion(const std::string& text) { return PushPayload(Code(kVersion) + text + '\0'); }
int DevServer::PushUvoType(int value) { return PushPayload(Code(kType) + Int32(value)); }
int DevServer::PushUvoProduct(const std::string& text) { return PushPayload(Code(kProduct) + text + '\0'); }

// Sends input the client has to cope with. The result is the number of connections reached by the
// push, for kShortBodies by the last of its six.
int DevServer::PushMalformed(Malformed kind) {
  switch (kind) {
    case Malformed::kChunkLongerThanData:
      // The length byte announces 200 bytes but three follow, so whatever is sent next is read as
      // the rest of the chunk.
      return PushRaw(std::string(1, static_cast<char>(200)) + "abc");
    case Malformed::kMissingEndByte:
      return PushRaw(std::string{2, 7, 0} + FrameMessage(Code(kReload)));
    case Malformed::kTruncatedFrame: {
      // Announces five bytes, delivers two and then closes the connection in the middle of the
      // chunk.
      int n = PushRaw(std::string{5, 'a', 'b'});
      CloseEventConnections();
      return n;
    }
    case Malformed::kUnknownCode:
      return PushPayload(Code(5));
    case Malformed::kShortBodies: {
      int n = 0;
      for (uint16_t code : {kMessage, kChange, kValue, kType, kData, kApplicationCommand})
        n = PushPayload(Code(code) + "xy");
      return n;
    }
    case Malformed::kInvalidUtf8:
      // C3 opens a two-byte sequence that 28 cannot continue, and FF never occurs in UTF-8. The
      // literal is split because "bad" consists of hex digits and would be swallowed by the escape
      // before it.
      return PushPayload(Code(kMessage) + Int32(1) + "\xC3\x28" "bad\xFF" + '\0');
  }
  return 0;
}

// Sends the same frame count times to each session in turn, batched to save system calls, and
// returns how many sessions took them all.
int DevServer::PushRepeated(const std::string& payload, int count) {
  const std::string frame = FrameMessage(payload);
  // A 100-byte frame gives 655 per batch, so a count of 1000 goes out as 655 and then 345 frames.
  // A frame above 64 KiB would divide to 0, hence the minimum of 1.
  const int per_batch = std::max(1, static_cast<int>(65536 / frame.size()));
  std::string batch;
  for (int i = 0; i < per_batch; ++i) batch += frame;
  int delivered = 0;
  for (const auto& session : EventSessions()) {
    bool ok = true;
    for (int left = count; ok && left > 0; left -= per_batch)
      ok = WriteEvent(session, left >= per_batch ? batch : batch.substr(0, frame.size() * static_cast<size_t>(left)));
    delivered += ok ? 1 : 0;
  }
  return delivered;
}

void DevServer::PushEndless() {
  // Taken before the lock below, since EventSessions locks m_lock itself. Clients that log in
  // later are not flooded.
  auto sessions = EventSessions();
  std::lock_guard<std::mutex> hold(m_lock);
  SpawnLocked([this, sessions] {
    // A length byte of 255 followed by 255 bytes of data: a full chunk, repeated without an end,
    // so the message never completes.
    const std::string chunk = std::string(1, static_cast<char>(0xFF)) + std::string(255, 'e');
    bool any = true;
    while (any && !m_stopping) {
      any = false;
      // The write stands left of the || so that it runs for every session; the other way round,
      // the first success would skip the rest. The loop ends once no session accepts a chunk.
      for (const auto& s : sessions) any = WriteEvent(s, chunk) || any;
    }
  });
}

void DevServer::SetSilent(bool silent) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_silent = silent;
}

// A read already under way may still deliver one more request before the pause takes hold.
void DevServer::SetStopReading(bool stop) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_stop_reading = stop;
}

// Turning the hold off sends everything held so far, oldest first, before any new echo can go out.
void DevServer::HoldEchoes(bool hold) {
  std::lock_guard<std::mutex> echo(m_echo_lock);
  m_hold_echoes = hold;
  if (!hold) SendHeldEchoes(m_held.size());
}

// Lets out the oldest echoes while the hold itself stays as it is; a count beyond the number held
// releases them all.
void DevServer::ReleaseEchoes(size_t count) {
  std::lock_guard<std::mutex> echo(m_echo_lock);
  SendHeldEchoes(count);
}

// The caller must hold m_echo_lock, which guards m_held and keeps the order of echoes.
void DevServer::SendHeldEchoes(size_t count) {
  const auto end = m_held.begin() + static_cast<std::ptrdiff_t>(std::min(count, m_held.size()));
  for (auto it = m_held.begin(); it != end; ++it) Broadcast(*it);
  m_held.erase(m_held.begin(), end);
}

void DevServer::SetAnswer(LoginAnswer answer) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_options.answer = answer;
}

void DevServer::CloseEventConnections() {
  for (const auto& session : EventSessions()) {
    // Set before the shutdown, so the serving thread it wakes finds the flag and resets the
    // connection.
    session->drop_event = true;
    std::lock_guard<std::mutex> hold(session->write_lock);
    if (session->event_fd >= 0) shutdown(session->event_fd, SHUT_RDWR);
  }
}

void DevServer::CloseRequestConnections() {
  std::lock_guard<std::mutex> hold(m_lock);
  for (const auto& s : m_sessions) s.second->drop_request = true;
  // Cuts short the pause of a thread that has stopped reading; one inside a read notices the flag
  // when its poll interval runs out.
  m_changed.notify_all();
}

void DevServer::Record(DevRecord record) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_records.push_back(std::move(record));
  }
  m_changed.notify_all();
}

std::vector<DevRecord> DevServer::Records() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_records;
}

void DevServer::ClearRecords() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_records.clear();
}

// The predicate runs with m_lock held, so it must use the records passed to it: calling Records or
// CountCode from it would deadlock. On a timeout the result is the predicate's last answer.
bool DevServer::WaitFor(const std::function<bool(const std::vector<DevRecord>&)>& pred, int timeout_ms) {
  std::unique_lock<std::mutex> hold(m_lock);
  return m_changed.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return pred(m_records); });
}

size_t DevServer::CountCode(uint16_t code) {
  std::lock_guard<std::mutex> hold(m_lock);
  return static_cast<size_t>(std::count_if(m_records.begin(), m_records.end(), [&](const DevRecord& r) {
    return !r.login && r.link == Link::kRequest && r.code == code;
  }));
}

bool DevServer::WaitForCode(uint16_t code, size_t count, int timeout_ms) {
  return WaitFor(
      [&](const std::vector<DevRecord>& records) {
        // Counts by the same rule as CountCode, which cannot be called here because the lock is
        // already held.
        return static_cast<size_t>(std::count_if(records.begin(), records.end(), [&](const DevRecord& r) {
                 return !r.login && r.link == Link::kRequest && r.code == code;
               })) >= count;
      },
      timeout_ms);
}

int DevServer::LoggedInClients() { return static_cast<int>(EventSessions().size()); }

bool DevServer::WaitForClients(int count, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Waits for exactly this number, so more clients than asked for also keep it waiting. The count
  // is checked before the deadline, so even a zero timeout looks once.
  while (LoggedInClients() != count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool DevServer::Parameter(int id, std::string* value) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = m_options.parameters.find(id);
  if (it == m_options.parameters.end()) return false;
  *value = it->second;
  return true;
}

bool LoadFile(const std::string& path, std::string* bytes, std::string* error) {
  auto fail = [&](int code) {
    if (error) *error = "cannot read " + path + ": " + std::strerror(code);
    return false;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct stat info {};
  // A directory can be opened read-only and would fail only at the read, so it is caught here. If
  // fstat itself fails, info is still all zero and errno is reported instead.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int code = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    return fail(code);
  }
  std::string text;
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before the close, which may overwrite errno.
      const int code = errno;
      ::close(fd);
      return fail(code);
    }
    text.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  *bytes = std::move(text);
  return true;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One "<id> <value>" line; an empty text when it is sound, else why not.
std::string ParseParameterLine(const std::string& line, int* id, std::string* value) {
  // Without a blank id_end is npos, so the whole line counts as the id and the missing value is
  // reported further down.
  const size_t id_end = line.find_first_of(" \t");
  const std::string id_text = line.substr(0, id_end);
  char* end = nullptr;
  // strtol reports overflow only through errno and does not clear it on success. The explicit
  // range check is still needed where long is wider than 32 bits.
  errno = 0;
  const long n = std::strtol(id_text.c_str(), &end, 10);
  if (id_text.empty() || *end != '\0' || errno == ERANGE || n < INT32_MIN || n > INT32_MAX)
    return "'" + id_text + "' is not a numeric id";
  const size_t value_start = id_end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", id_end);
  if (value_start == std::string::npos) return "id " + id_text + " has no value";
  *id = static_cast<int>(n);
  *value = line.substr(value_start);
  // Plain values are kept as they stand, trailing blanks included. The "hex:" form gives raw
  // bytes: "hex:0aff" becomes two, 0*16+10 = 10 and 15*16+15 = 255.
  if (value->compare(0, 4, "hex:") != 0) return "";
  const std::string digits = value->substr(4);
  if (digits.empty() || digits.size() % 2 != 0) return "hex value of odd or no length";
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexValue(digits[i]), low = HexValue(digits[i + 1]);
    if (high < 0 || low < 0) return "'" + digits.substr(i, 2) + "' is not a hex byte";
    bytes += static_cast<char>(high * 16 + low);
  }
  *value = bytes;
  return "";
}

}  // namespace

// Adds to the given map: a repeated id takes the last value, and entries read before a faulty line
// stay in place when false is returned.
bool LoadParameters(const std::string& path, std::map<int, std::string>* parameters, std::string* error) {
  std::string text;
  if (!LoadFile(path, &text, error)) return false;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Accepts files with CRLF line ends, whose carriage return would otherwise become part of the
    // value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    // Blank lines and comments are skipped but still counted, so the number in an error message
    // matches the file.
    if (first == std::string::npos || line[first] == '#') continue;
    int id = 0;
    std::string value;
    const std::string why = ParseParameterLine(line.substr(first), &id, &value);
    if (!why.empty()) {
      if (error) *error = path + ":" + std::to_string(number) + ": " + why;
      return false;
    }
    (*parameters)[id] = value;
  }
  return true;
}

}  // namespace zvdev
