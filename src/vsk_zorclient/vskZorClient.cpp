/*
 * Logs in to the home-automation server on two connections and then keeps them alive with one
 * thread each. The first login yields a client id, which the second login presents to join the
 * event connection to it. After that, requests are either framed and queued for the send loop or
 * written at once, while the receive loop reads messages and hands each one to the dispatch
 * switch. The two loops share the flags under m_lock, and whichever loop ends first raises the
 * other's stop flag, so they end as a pair. A lost link can be noticed by both loops, so the
 * report has to be claimed first. Close must run between two logins, because it clears the stop
 * flags and the client id.
 */
#include "src/vsk_zorclient/vskZorClient.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "src/vsk_error/vskError.h"
#include "src/vsk_string/vskString.h"
#include "src/vsk_systemutility/vskSystemUtility.h"

#define VSK_MODULE "vsk_zorclient"

namespace vaskel {

// Constructed during static initialisation; the constructor only wires members together, and no
// thread runs before Connect.
vskZorClient g_client;

namespace {

// Little-endian: the bytes E8 03 give 1000. The casts to unsigned char matter, since a signed E8
// would extend its sign and turn the result into 0xFFE8. The caller checks that two bytes are
// there.
uint16_t ReadCode(const char* p) {
  return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}

// Starts at the highest byte and shifts it up, so 2C 01 00 00 gives 300. It reads four bytes
// unconditionally; callers check the length first.
int32_t ReadInt32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<int32_t>(v);
}

// The inverse of ReadInt32: 300 is appended as 2C 01 00 00. Shifting an unsigned copy keeps
// negative values well defined, so -2 becomes FE FF FF FF.
void AppendInt32(std::vector<char>& out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A UTF-8 text of a body: up to its first 0 byte or the end of the body, never beyond.
std::u16string BodyText(const char* p, int len) {
  if (len <= 0) return std::u16string();
  const void* nul = std::memchr(p, 0, static_cast<size_t>(len));
  const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : static_cast<size_t>(len);
  return vskString::Utf8ToWide(std::string(p, n));
}

// Cuts at the first 0 byte as BodyText does, but keeps the bytes undecoded: a 5-byte body "ab", 0,
// "cd" gives "ab".
std::string BodyBytes(const char* p, int len) {
  if (len <= 0) return std::string();
  const void* nul = std::memchr(p, 0, static_cast<size_t>(len));
  return std::string(p, nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : static_cast<size_t>(len));
}

// The login texts hold the password: no copy of them outlives the send.
void Wipe(void* bytes, size_t n) {
  if (n) explicit_bzero(bytes, n);
}

// How a reply carrying the interface description begins on the wire: the
// data code, then its item id, scrambled like the rest of the body.
std::string DescriptionReplyStart() {
  // CMD_DATA goes out as E8 03 and stays readable; only the four id bytes after it are scrambled,
  // hence the offset of 2 below. The result must match the wire bytes, because the socket compares
  // messages before receive_loop unscrambles them.
  std::vector<char> start{static_cast<char>(CMD_DATA & 0xFF), static_cast<char>(CMD_DATA >> 8)};
  AppendInt32(start, DATA_ID_INTERFACE);
  vskString::DataCrypt(start.data() + 2, 4, "");
  return std::string(start.begin(), start.end());
}

}  // namespace

vskZorClient::vskZorClient() {
  m_send_thread.SetEntry(&vskZorClient::thread_send, this);
  m_recv_thread.SetEntry(&vskZorClient::thread_recv, this);
  m_recv_socket.SetAbortFlag(&m_abort_recv);
  m_recv_socket.SetProgressWatch(DescriptionReplyStart());
}

// The threads use the members, so they must end before the members are destroyed. A derived class
// is already gone at this point, and its handlers no longer run, which is why its owner closes the
// client earlier.
vskZorClient::~vskZorClient() { stop_threads(); }

int vskZorClient::GetFlags() {
  std::lock_guard<VCriticalSection> hold(m_lock);
  return m_flags;
}

void vskZorClient::set_flags(int set, int clear) {
  std::lock_guard<VCriticalSection> hold(m_lock);
  // Clears before it sets, so a bit named in both arguments ends up set. Doing both under one lock
  // keeps a bit raised by another thread from being overwritten.
  m_flags = (m_flags & ~clear) | set;
}

bool vskZorClient::Connect(const std::string& user, const std::string& password, const std::string& address,
                           int default_port) {
  std::deque<std::string> pieces;
  vskString::Split(address, &pieces, ":");
  // A negative default becomes a value above 65535, so the range check below turns it into port 0.
  // In the same way 70000 gives 0, where a bare cast would give 4464.
  unsigned long port = default_port < 0 ? ULONG_MAX : static_cast<unsigned long>(default_port);
  if (pieces.size() < 2) {
    m_host = address;
  } else {
    m_host = pieces[0];
    vskString::Trim(m_host, " ", true);
    vskString::Trim(m_host, " ", false);
    port = vskString::ToULong(pieces[1], 10);
  }
  // A port beyond 16 bits is a failed connect, not a wrap to another port.
  m_port = port <= 65535 ? static_cast<uint16_t>(port) : 0;

  // Needed even before the first login: stop_threads raises the stop flags and Close clears them
  // again. If they stayed set, the new receive loop would end before its first read and the send
  // loop would take nothing from the queue.
  if (!Close()) {
    VSK_REPORT(1, "Can not close the previous connection");
    return false;
  }
  // Both login steps return 0 to go on, 1 for a failed connection and 2 for a login that was
  // turned down. A 1 ends Connect without calling OnConnect; a 2 reaches the checks below, which
  // choose the text from the flags.
  int r = connect_send_socket(user, password);
  if (r == 1) {
    VSK_REPORT(1, "Send vskSocket connection failed");
    Close();
    return false;
  }
  if (r == 0) {
    r = connect_recv_socket();
    if (r == 1) {
      VSK_REPORT(1, "Receive vskSocket connection failed");
      Close();
      return false;
    }
  }
  const int flags = GetFlags();
  if (r == 0) {
    {
      // Close left m_closing set. It must be reset before the threads start, or claim_link_lost
      // would refuse to report a real loss during this login.
      std::lock_guard<VCriticalSection> hold(m_lock);
      m_link_reported = false;
      m_closing = false;
    }
    m_abort_recv = false;
    // From here on, events may reach the handlers on the receive thread before OnConnect has been
    // called on this one.
    if (!m_send_thread.Start(VSK_THREAD_STACK)) {
      VSK_REPORT(1, "Can not start send thread");
      Close();
      return false;
    }
    if (!m_recv_thread.Start(VSK_THREAD_STACK)) {
      VSK_REPORT(1, "Can not start recv thread");
      Close();
      return false;
    }
  }
  auto tell = [this](bool ok, const char16_t* text) {
    OnConnect(ok, text);
    if (m_on_connect) m_on_connect(this, ok, text);
  };
  // Tested before FLAG_AUTHENTICATED, because the reply for a disabled user sets both flags and
  // would otherwise be told as a success.
  if (flags & FLAG_USER_DISABLED) {
    tell(false, u"User is temporary disabled");
    Close();
    return false;
  }
  if (flags & FLAG_MAX_CONNECTIONS) {
    tell(false, u"Max connections reach");
    Close();
    return false;
  }
  if (flags & FLAG_AUTHENTICATED) {
    tell(true, u"Authentication success!");
    return true;
  }
  tell(false, u"Authentication failed!");
  return false;
}

void vskZorClient::close_send_socket() {
  std::lock_guard<VCriticalSection> hold(m_write_lock);
  if (!m_send_socket.Close()) VSK_REPORT(1, "vskSocket send can not be closed");
}

// Consumes the text: it is scrambled in place, framed, sent, and then both the frame and the text
// are overwritten whether or not the send worked. The text must not be empty.
bool vskZorClient::send_login(vskSocket& socket, std::string& text) {
  vskString::Crypt(text, "");
  std::vector<char> frame;
  vskNetDataMessage::Transform(text.data(), static_cast<int>(text.size()), &frame);
  const bool ok = socket.Send(frame.data(), static_cast<int>(frame.size()));
  Wipe(frame.data(), frame.size());
  Wipe(&text[0], text.size());
  return ok;
}

int vskZorClient::connect_send_socket(const std::string& user, const std::string& password) {
  // Held for the whole login, so an immediate request from another thread cannot slip its frame
  // between the login messages. close_send_socket takes the same lock again below, so the lock has
  // to be recursive.
  std::lock_guard<VCriticalSection> hold(m_write_lock);
  m_send_socket.Close();
  if (!m_send_socket.Connect(m_host.c_str(), m_port)) {
    VSK_REPORT(1, "Send vskSocket not connected");
    set_flags(0, FLAG_AUTHENTICATED);
    return 1;
  }
  m_send_socket.SetSendTimeout(VSK_SOCKET_TIMEOUT_MS);
  m_send_socket.SetRecvTimeout(VSK_SOCKET_TIMEOUT_MS);
  m_send_socket.SetKeepAlive(true);
  m_send_socket.SetNoDelay(true);
  std::vector<char> reply;
  if (!m_send_socket.RecvMessage(reply)) {
    VSK_REPORT(1, "Can not receive authentication response");
    return 1;
  }
  if (reply.size() < 2 || ReadCode(reply.data()) != AUTH_GREETING) {
    VSK_REPORT(1, "KrelVath can not authenticate others clients");
    close_send_socket();
    set_flags(0, FLAG_AUTHENTICATED);
    return 2;
  }
  // Built in one reserved buffer, so that no temporary copy of the password is left behind.
  std::string text;
  // The 2 covers the bar and the closing 0 byte: a user of 5 bytes and a password of 8 take
  // exactly 15, so no append reallocates.
  text.reserve(user.size() + password.size() + 2);
  text += user;
  text += '|';
  text += password;
  text += '\0';
  const bool sent = send_login(m_send_socket, text);
  if (!sent) {
    VSK_REPORT(1, "Send Can not send authentication data");
    close_send_socket();
    set_flags(0, FLAG_AUTHENTICATED);
    return 1;
  }
  if (!m_send_socket.RecvMessage(reply)) {
    VSK_REPORT(1, "Send Can not receive authentication response");
    close_send_socket();
    set_flags(0, FLAG_AUTHENTICATED);
    return 1;
  }
  // A reply shorter than its fields is a failed login.
  const uint16_t code = reply.size() >= 2 ? ReadCode(reply.data()) : 0;
  // The code 1 was the greeting in the first message; as the answer to the login it means a
  // disabled user. Only the position in the exchange tells the two apart.
  if (reply.size() >= 2 && code == AUTH_USER_DISABLED) {
    VSK_REPORT(1, "User if temporary disabled.");
    close_send_socket();
    set_flags(FLAG_AUTHENTICATED | FLAG_USER_DISABLED, 0);
    return 2;
  }
  // Six bytes are the 2-byte code and the 4-byte client id behind it. The id is stored for
  // connect_recv_socket, which sends it back on the second connection.
  if (reply.size() >= 6 && code == AUTH_ACCEPTED) {
    m_client_id = ReadInt32(reply.data() + 2);
    set_flags(FLAG_AUTHENTICATED, 0);
    return 0;
  }
  VSK_REPORT(1, "Authentication Failed");
  close_send_socket();
  set_flags(0, FLAG_AUTHENTICATED);
  return 2;
}

// Runs before the receive thread is started, so the event socket needs no lock here. Its failures
// after connecting call Close, which also drops the request connection that was already accepted.
int vskZorClient::connect_recv_socket() {
  m_recv_socket.Close();
  if (!m_recv_socket.Connect(m_host.c_str(), m_port)) {
    VSK_REPORT(1, "Receive vskSocket not connected");
    close_send_socket();
    set_flags(0, FLAG_AUTHENTICATED);
    return 1;
  }
  m_recv_socket.SetSendTimeout(VSK_SOCKET_TIMEOUT_MS);
  m_recv_socket.SetRecvTimeout(VSK_SOCKET_TIMEOUT_MS);
  m_recv_socket.SetKeepAlive(true);
  m_recv_socket.SetNoDelay(true);
  std::vector<char> reply;
  if (!m_recv_socket.RecvMessage(reply)) {
    VSK_REPORT(1, "Recv Can not receive authentication response");
    Close();
    return 1;
  }
  if (reply.size() < 2 || ReadCode(reply.data()) != AUTH_GREETING) {
    VSK_REPORT(1, "Recv Uvo can not authenticate others clients");
    Close();
    return 1;
  }
  // -1 marks "no client" in m_client_id, so a server that sends FF FF FF FF as the id cannot be
  // used.
  if (m_client_id == -1) {
    VSK_REPORT(1, "Uvo send an invalid id client");
    Close();
    return 1;
  }
  // The user and password fields stay empty: client 7 sends "||7|", the OS description and a 0
  // byte. The description holds no bar of its own, so the number of fields is fixed.
  std::string text = "||" + vskString::FromInt(m_client_id) + "|" + vskSystemUtility::OsDescription() + '\0';
  if (!send_login(m_recv_socket, text)) {
    VSK_REPORT(1, "Recv Can not send Client ID to Uvo");
    Close();
    return 1;
  }
  if (!m_recv_socket.RecvMessage(reply)) {
    Close();
    return 1;
  }
  // A reply too short to hold a code counts as a rejection. Codes other than the two tested below
  // let the login go on.
  const uint16_t code = reply.size() >= 2 ? ReadCode(reply.data()) : uint16_t{AUTH_REJECTED};
  if (code == AUTH_REJECTED) {
    VSK_REPORT(1, "Authentication Failed");
    Close();
    return 2;
  }
  if (code == AUTH_MAX_CONNECTIONS) {
    VSK_REPORT(1, "Max Connections Reach");
    Close();
    // Set after Close, which clears all flags; the other order would lose the reason before
    // Connect reads it.
    set_flags(FLAG_MAX_CONNECTIONS, 0);
    return 2;
  }
  set_flags(FLAG_AUTHENTICATED, 0);
  return 0;
}

void vskZorClient::stop_threads() {
  {
    // Done before the sockets are shut down: a write or read that fails because of the shutdown
    // then finds m_closing set, so the message is requeued and no lost link is reported.
    std::lock_guard<VCriticalSection> hold(m_lock);
    m_flags |= FLAG_STOP_SEND | FLAG_STOP_RECV;
    m_closing = true;
  }
  // Wake both threads wherever they wait: a send blocked on a stalled server,
  // a receive inside an endless message.
  m_abort_recv = true;
  m_send_wake.Set();
  // Called without m_write_lock on purpose. A writer blocked in Send holds that lock, and waiting
  // for it here would last until its timeout.
  m_send_socket.Shutdown();
  m_recv_socket.Shutdown();
  m_send_thread.Stop();
  m_recv_thread.Stop();
  // Lowered only after both threads have stopped, since the next login reads through the same
  // socket, which watches this flag.
  m_abort_recv = false;
}

bool vskZorClient::Close() {
  stop_threads();
  {
    std::lock_guard<VCriticalSection> hold(m_write_lock);
    if (!m_send_socket.Close()) {
      VSK_REPORT(1, "vskSocket send can not be closed");
      return false;
    }
  }
  if (!m_recv_socket.Close()) {
    VSK_REPORT(1, "vskSocket receive can not be closed");
    return false;
  }
  // Clears the stop flags together with the login state. The send queue is left alone, so waiting
  // requests go out after the next login.
  set_flags(0, ~0);
  m_client_id = -1;
  return true;
}

bool vskZorClient::add_message(const char* payload, int len) {
  if (!payload || len <= 0) {
    VSK_REPORT(5, "Can not allocate vskNetDataMessage");
    return false;
  }
  std::lock_guard<VCriticalSection> hold(m_lock);
  // A scratch buffer shared by all queueing threads, hence filled under m_lock. The next call
  // overwrites it, so a queued message must not depend on it.
  m_message_buffer.assign(payload, payload + len);
  std::unique_ptr<vskNetDataMessage> message(
      new (std::nothrow) vskNetDataMessage(m_message_buffer.data(), static_cast<uint32_t>(len)));
  if (!message || !message->Buffer()) {
    VSK_REPORT(5, "Can not allocate vskNetDataMessage");
    return false;
  }
  m_send_queue.push_back(std::move(message));
  // Set under m_lock: the send thread may take the message before the event, never lose the wake-up.
  m_send_wake.Set();
  return true;
}

bool vskZorClient::add_message(uint16_t code, const char* body, int len) {
  // The code goes first, low byte first: a request with code 13 and no body is just 0D 00.
  std::vector<char> payload{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
  if (body && len > 0) payload.insert(payload.end(), body, body + len);
  return add_message(payload.data(), static_cast<int>(payload.size()));
}

bool vskZorClient::write_request(const uint8_t* bytes, uint32_t size) {
  std::lock_guard<VCriticalSection> hold(m_write_lock);
  return m_send_socket.Send(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
}

// An immediate request passes by the queue, so it can overtake requests queued earlier, and
// WaitQueueEmpty does not count it. When its write fails it is neither requeued nor reported as a
// lost link; the caller only gets false.
bool vskZorClient::request(uint16_t code, const char* body, int len, bool immediate) {
  if (!immediate) return add_message(code, body, len);
  std::vector<char> payload{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
  if (body && len > 0) payload.insert(payload.end(), body, body + len);
  const vskNetDataMessage frame(payload.data(), static_cast<uint32_t>(payload.size()));
  const bool ok = write_request(frame.Buffer(), frame.Size());
  if (!ok) VSK_REPORT(1, "vskNetDataMessage lost for server.");
  return ok;
}

// For item 1 the payload is E8 03 01 00 00 00. Unlike a received data message, its body is not
// scrambled.
bool vskZorClient::Send_GetData(int id, bool immediate) {
  std::vector<char> body;
  AppendInt32(body, id);
  return request(CMD_DATA, body.data(), 4, immediate);
}

bool vskZorClient::Send_GetUvoDateTime(bool immediate) { return request(CMD_UVO_DATE_TIME, nullptr, 0, immediate); }
bool vskZorClient::Send_GetUvoVersion(bool immediate) { return request(CMD_UVO_VERSION, nullptr, 0, immediate); }
bool vskZorClient::Send_GetUvoType(bool immediate) { return request(CMD_UVO_TYPE, nullptr, 0, immediate); }
bool vskZorClient::Send_GetUvoProduct(bool immediate) { return request(CMD_UVO_PRODUCT, nullptr, 0, immediate); }

bool vskZorClient::Send_KrelParameterChange(const int* id, const char* value, int len, bool immediate) {
  if (!id) {
    VSK_REPORT(6, "id == 0");
    return false;
  }
  std::vector<char> body;
  AppendInt32(body, *id);
  // A null or empty value still sends the change, with the id as its whole body.
  if (value && len > 0) body.insert(body.end(), value, value + len);
  return request(CMD_KREL_PARAMETER_CHANGE, body.data(), static_cast<int>(body.size()), immediate);
}

bool vskZorClient::Send_GetKrelParameterValue(const int* id, bool immediate) {
  if (!id) {
    VSK_REPORT(6, "id == 0");
    return false;
  }
  std::vector<char> body;
  AppendInt32(body, *id);
  return request(CMD_GET_KREL_PARAMETER_VALUE, body.data(), 4, immediate);
}

// The text ends with a 0 byte, so "ab" makes a 3-byte body. No number precedes it, unlike the
// application commands that arrive from the server.
bool vskZorClient::Send_ApplicationCommand(const std::string& text, bool immediate) {
  std::vector<char> body(text.begin(), text.end());
  body.push_back('\0');
  return request(CMD_APPLICATION_COMMAND, body.data(), static_cast<int>(body.size()), immediate);
}

// Testing and setting under one lock lets just one thread win when both loops see the same loss.
// The winner calls the callbacks after the lock is released.
bool vskZorClient::claim_link_lost() {
  std::lock_guard<VCriticalSection> hold(m_lock);
  if (m_link_reported || m_closing) return false;
  m_link_reported = true;
  return true;
}

void vskZorClient::report_link_lost() {
  if (claim_link_lost()) tell_link_lost();
}

void vskZorClient::tell_link_lost() {
  OnConnectionLost();
  if (m_on_connection_lost) m_on_connection_lost(this);
}

// The wait must come before the claim: meanwhile the receive thread may read a shutdown notice,
// which marks the end as reported, and the claim then returns false.
bool vskZorClient::claim_send_loss() {
  wait_event_backlog();
  return claim_link_lost();
}

void vskZorClient::wait_event_backlog() {
  const unsigned start = vskSystemUtility::TickCount();
  // The receive thread's end and Close both set FLAG_STOP_SEND.
  while (m_recv_socket.HoldsUnread() && m_recv_socket.StalledMs() < VSK_BACKLOG_QUIET_MS &&
         !(GetFlags() & FLAG_STOP_SEND) && vskSystemUtility::TickCount() - start < m_backlog_wait_ms) {
    if (m_send_wake.Wait(VSK_SEND_POLL_MS) == VWaitResult::Failed) return;
  }
}

std::unique_ptr<vskNetDataMessage> vskZorClient::take_queued() {
  std::lock_guard<VCriticalSection> hold(m_lock);
  // Once the thread must stop, the rest waits for the next login.
  if (m_send_queue.empty() || (m_flags & FLAG_STOP_SEND)) return nullptr;
  std::unique_ptr<vskNetDataMessage> message = std::move(m_send_queue.front());
  m_send_queue.pop_front();
  // Raised under the same lock as the removal, so WaitQueueEmpty never finds the queue empty while
  // this message is still unwritten. Each message taken needs one end_write.
  ++m_in_flight;
  return message;
}

void vskZorClient::end_write() {
  std::lock_guard<VCriticalSection> hold(m_lock);
  --m_in_flight;
}

bool vskZorClient::WaitQueueEmpty(int ms) {
  const unsigned start = vskSystemUtility::TickCount();
  for (;;) {
    {
      std::lock_guard<VCriticalSection> hold(m_lock);
      if (m_send_queue.empty() && m_in_flight == 0) return true;
    }
    // Tested after the queue, so a wait of 0 ms still looks once.
    if (int(vskSystemUtility::TickCount() - start) >= ms) return false;
    VThread::SleepMs(1);
  }
}

void vskZorClient::ClearQueue() {
  std::lock_guard<VCriticalSection> hold(m_lock);
  m_send_queue.clear();
}

bool vskZorClient::requeue_if_closing(std::unique_ptr<vskNetDataMessage>& message) {
  std::lock_guard<VCriticalSection> hold(m_lock);
  if (!m_closing) return false;
  // Only the send thread takes messages out, so the front is the place this one came from and the
  // order is kept. After a true return the caller's pointer is empty.
  m_send_queue.push_front(std::move(message));
  return true;
}

void vskZorClient::thread_send(VThread*, void* user) { static_cast<vskZorClient*>(user)->send_loop(); }
void vskZorClient::thread_recv(VThread* thread, void* user) { static_cast<vskZorClient*>(user)->receive_loop(thread); }

void vskZorClient::send_loop() {
  const char heartbeat_payload[] = {static_cast<char>(CMD_HEARTBEAT), 0};
  const vskNetDataMessage heartbeat(heartbeat_payload, 2);
  {
    // Immediate requests may be writing already: the socket's state is the write lock's.
    std::lock_guard<VCriticalSection> hold(m_write_lock);
    m_send_socket.SetSendTimeout(VSK_SOCKET_TIMEOUT_MS);
  }
  // Counting starts now, so the first heartbeat waits a full period. Only this loop moves the time
  // on; immediate requests do not delay a heartbeat.
  unsigned last_send = vskSystemUtility::TickCount();
  for (;;) {
    // Read before any write: the clock may be moved on as soon as the server has the bytes.
    const unsigned now = vskSystemUtility::TickCount();
    // Each message leaves the queue under m_lock and is written under the write
    // lock only: queueing never waits for the network.
    bool sent = false, failed = false;
    while (std::unique_ptr<vskNetDataMessage> message = take_queued()) {
      const bool written = write_request(message->Buffer(), message->Size());
      const bool requeued = !written && requeue_if_closing(message);
      // Comes after the requeue, so a message put back is in the queue before it stops counting as
      // in flight.
      end_write();
      if (!written) {
        if (requeued) break;
        VSK_REPORT(1, "vskNetDataMessage lost for server.");
        failed = true;
        break;
      }
      sent = true;
    }
    if (failed) {
      if (claim_send_loss()) tell_link_lost();
      break;
    }
    if (sent) {
      // Uses the time read before the write, so a slow write makes the next heartbeat come
      // earlier, not later.
      last_send = now;
    } else if (now - last_send >= m_heartbeat_ms) {
      if (!write_request(heartbeat.Buffer(), heartbeat.Size())) {
        VSK_REPORT(1, "Can not send HeartBeat to server.");
        // One claim covers both reports, so a heartbeat cut short by Close, or one that fails
        // after a shutdown notice, tells the application nothing.
        if (claim_send_loss()) {
          OnServerMessage(u"Can not send HeartBeat to server.", 2);
          if (m_on_server_message) m_on_server_message(this, u"Can not send HeartBeat to server.", 2);
          tell_link_lost();
        }
        break;
      }
      last_send = now;
    }
    if (GetFlags() & FLAG_STOP_SEND) break;
    // A queued request or a stop wakes the thread at once; the period only paces the heartbeat check.
    if (m_send_wake.Wait(VSK_SEND_POLL_MS) == VWaitResult::Failed) break;
  }
  // Without a working request connection the receive thread has no reason to go on. Requests
  // queued from now on stay until the next login.
  set_flags(FLAG_SEND_ENDED | FLAG_STOP_RECV, 0);
  m_abort_recv = true;  // the receive thread must end too, even inside a message
}

void vskZorClient::receive_loop(VThread* thread) {
  // Replaces the 25-second login timeout, so an idle loop looks at the stop flag and the age of
  // the link about every 250 ms.
  m_recv_socket.SetRecvTimeout(VSK_RECV_POLL_MS);
  unsigned last_recv = vskSystemUtility::TickCount();
  std::vector<char> payload;
  while (!(GetFlags() & FLAG_STOP_RECV)) {
    if (m_recv_socket.RecvMessage(payload)) {
      // Every message shows the server alive, whatever its code, body or length.
      last_recv = vskSystemUtility::TickCount();
      if (payload.size() < 2) continue;
      const uint16_t code = ReadCode(payload.data());
      char* body = payload.data() + 2;
      const int len = static_cast<int>(payload.size() - 2);
      if (code == CMD_SERVER_SHUTDOWN) {
        {
          // Marked before the handlers run, since the send thread may fail on the closing
          // connection at the same moment and would otherwise report a loss.
          std::lock_guard<VCriticalSection> hold(m_lock);
          m_link_reported = true;  // a shutdown is no lost connection
        }
        on_command_from_server(code, body, len);
        break;
      }
      // Only data bodies arrive scrambled, and the item id is part of them, so this must happen
      // before the dispatch reads the id.
      if (code == CMD_DATA) vskString::DataDeCrypt(body, static_cast<unsigned>(len), "");
      on_command_from_server(code, body, len);
      continue;  // more may be waiting: sleep only when nothing arrived
    }
    // A failed receive has two meanings: a socket no longer open is a lost link, while an open one
    // just had nothing to deliver in this poll.
    if (!m_recv_socket.IsOpen()) {
      report_link_lost();
      break;
    }
    if (GetFlags() & FLAG_STOP_RECV) break;
    if (link_found_dead(last_recv)) break;
    // The receive already waited for data: no sleep here, a message arriving now is read at once.
    if (!thread->SleepUnlessStopped(0u)) break;
  }
  // The send thread is not woken here; it sees the flag at its next poll, within about 5 ms when
  // idle. The flag also ends a wait in wait_event_backlog.
  set_flags(FLAG_RECV_ENDED | FLAG_STOP_SEND, 0);
}

bool vskZorClient::link_found_dead(unsigned last_recv) {
  // Strictly more than the limit: at 70000 ms of silence the link still counts as alive, at 70001
  // it is dead.
  const bool dead = vskSystemUtility::TickCount() - last_recv > VSK_LINK_LOST_MS;
  if (dead) {
    VSK_REPORT(1, "HeartBeat not received from server");
    report_link_lost();
  }
  ++m_link_checks;
  return dead;
}

// The handler runs first, then the callback pointer if one is set. Both get pointers into the
// receive buffer, which the next message overwrites, so they must copy what they want to keep.
void vskZorClient::on_command_from_server(uint16_t code, char* body, int len) {
  // Commands with fixed fields: a body shorter than them is dropped.
  const bool has_int = len >= 4;
  const int32_t first_int = has_int ? ReadInt32(body) : 0;
  switch (code) {
    case CMD_DATA:
      if (!has_int) return;
      // The id takes the first four bytes: the body 01 00 00 00 78 gives item 1 with one byte of
      // data. A body of exactly four bytes is passed on with length 0.
      OnData(first_int, body + 4, len - 4);
      if (m_on_data) m_on_data(this, first_int, body + 4, len - 4);
      return;
    // Nothing to do: receive_loop has already noted the time of arrival, which is all a heartbeat
    // is for.
    case CMD_HEARTBEAT:
      return;
    case CMD_SERVER_SHUTDOWN:
      OnServerShutdown();
      if (m_on_server_shutdown) m_on_server_shutdown(this);
      return;
    case CMD_SERVER_MESSAGE: {
      if (!has_int) return;
      const std::u16string text = BodyText(body + 4, len - 4);
      OnServerMessage(text.c_str(), first_int);
      if (m_on_server_message) m_on_server_message(this, text.c_str(), first_int);
      return;
    }
    case CMD_KREL_PARAMETER_CHANGE: {
      if (!has_int) return;
      const int id = first_int;
      OnKrelParameterChange(&id, body + 4, len - 4);
      if (m_on_krel_parameter_change) m_on_krel_parameter_change(this, &id, body + 4, len - 4);
      return;
    }
    case CMD_KREL_PARAMETER_VALUE: {
      if (!has_int) return;
      const int id = first_int;
      OnKrelParameterValue(&id, body + 4, len - 4);
      if (m_on_krel_parameter_value) m_on_krel_parameter_value(this, &id, body + 4, len - 4);
      return;
    }
    case CMD_RELOAD_INTERFACE:
      OnReloadInterface();
      if (m_on_reload_interface) m_on_reload_interface(this);
      return;
    case CMD_UVO_DATE_TIME: {
      // These texts have no number in front, so even an empty body is passed on, as an empty text.
      const std::u16string text = BodyText(body, len);
      OnUvoDateTime(text.c_str());
      if (m_on_uvo_date_time) m_on_uvo_date_time(this, text.c_str());
      return;
    }
    case CMD_UVO_VERSION: {
      const std::u16string text = BodyText(body, len);
      OnUvoVersion(text.c_str());
      if (m_on_uvo_version) m_on_uvo_version(this, text.c_str());
      return;
    }
    case CMD_UVO_TYPE:
      if (!has_int) return;
      OnUvoType(first_int);
      if (m_on_uvo_type) m_on_uvo_type(this, first_int);
      return;
    case CMD_UVO_PRODUCT: {
      const std::u16string text = BodyText(body, len);
      OnUvoProduct(text.c_str());
      if (m_on_uvo_product) m_on_uvo_product(this, text.c_str());
      return;
    }
    case CMD_APPLICATION_COMMAND: {
      if (!has_int) return;
      const std::string text = BodyBytes(body + 4, len - 4);
      const size_t bar = text.find('|');
      // Splits at the first bar only: "open|a|b" gives "open" and "a|b". Without a bar, substr
      // takes the whole text and the rest is empty.
      const std::string first = text.substr(0, bar);
      const std::string rest = bar == std::string::npos ? std::string() : text.substr(bar + 1);
      OnApplicationCommand(first_int, first, rest);
      if (m_on_application_command) m_on_application_command(this, first_int, first, rest);
      return;
    }
    // Also reached by CMD_GET_KREL_PARAMETER_VALUE, a code this client sends but does not expect
    // to receive. The connection stays up.
    default:
      VSK_REPORT(1, "Received unknown command from server:\n");
      OnUnknownCommand();
      if (m_on_unknown_command) m_on_unknown_command(this);
      return;
  }
}

}  // namespace vaskel
