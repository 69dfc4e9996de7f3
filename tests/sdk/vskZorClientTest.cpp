// The two-connection client against the development server over loopback:
// login outcomes, the login texts, heartbeat and link-lost timing (through the
// clock hook), every event and request, malformed input, losses, Close, relogin.
#include "src/vsk_zorclient/vskZorClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/VClock.h"
#include "src/vsk_error/vskError.h"
#include "src/vsk_systemutility/vskSystemUtility.h"
#include "tests/sdk/ClientHarness.h"
#include "tests/sdk/SdkTestUtil.h"
#include "tools/devserver/DevWire.h"

using namespace vaskel;
using sdktest::CallbackLog;
using sdktest::Eventually;
using sdktest::kWaitMs;
using zvdev::DevRecord;
using zvdev::DevServer;
using zvdev::LoginAnswer;

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// A change large enough that a few dozen fill the loopback buffers.
constexpr int kBigChange = 60000;
// More than a loopback connection buffers while its reader does not read.
constexpr long kMaxBufferedBytes = 32L * 1024 * 1024;
// A write into buffers with room ends at once; one that has not ended after
// this long waits for the peer (or a starved send thread did not run, and the
// test then just proves less).
constexpr int kWriteBlockedMs = 2000;
// Bytes through the client and the development server in sanitizer builds
// move at a few megabytes a second, far fewer on a starved machine: a wait
// for bytes to arrive allows 100 kB a second on top of the usual wait.
inline int WaitMsForBytes(long bytes) { return kWaitMs + static_cast<int>(bytes / 100); }

// A slow link's pace: pieces of 4 KiB, one each 250 ms (16 KiB a second),
// pausing longer than the receive thread's poll.
constexpr size_t kPieceBytes = 4096;
constexpr int kPaceMs = 250;

// A reply carrying a description of that many bytes, framed, in the pieces
// the slow link brings.
std::vector<std::string> SlowReply(size_t bytes) {
  std::string text(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>('a' + i % 26);
  const std::string frame = zvdev::FrameMessage(zvdev::DataPayload(DATA_ID_INTERFACE, text));
  std::vector<std::string> pieces;
  for (size_t at = 0; at < frame.size(); at += kPieceBytes) pieces.push_back(frame.substr(at, kPieceBytes));
  return pieces;
}

// A reply over the slow link that keeps coming until it goes: its first
// piece is there once it is made, the next follow at the link's pace. A wait
// behind it holds however late the test comes, where a reply at full speed
// would reach the payload limit within a second and end the link.
class PacedReply {
 public:
  explicit PacedReply(DevServer& server)
      : m_server(server), m_pieces(SlowReply(1 << 20)), m_begun(server.PushRaw(m_pieces[0]) == 1) {
    m_thread = std::thread([this] { Run(); });
  }
  ~PacedReply() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }
  bool Begun() const { return m_begun; }

 private:
  void Run() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (size_t i = 1; i < m_pieces.size(); ++i) {
      if (m_changed.wait_for(hold, std::chrono::milliseconds(kPaceMs), [this] { return m_stop; })) return;
      m_server.PushRaw(m_pieces[i]);
    }
  }

  DevServer& m_server;
  const std::vector<std::string> m_pieces;
  const bool m_begun;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_stop = false;  // under m_lock
  std::thread m_thread;
};

// Each callback line up to its first argument: what happened, short enough
// to read when a long reply is among them.
std::vector<std::string> Heads(const std::vector<std::string>& lines) {
  std::vector<std::string> heads;
  for (const std::string& line : lines) {
    const size_t bar = line.find('|');
    const size_t second = bar == std::string::npos ? bar : line.find('|', bar + 1);
    heads.push_back(line.substr(0, second));
  }
  return heads;
}

// Held shut by the test: the thread that comes to it waits inside until the
// test opens it, as the receive thread waits in a callback that takes long.
class Door {
 public:
  void PassThrough() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_reached = true;
    m_changed.notify_all();
    m_changed.wait(hold, [&] { return m_open; });
  }
  bool WaitReached() {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(kWaitMs), [&] { return m_reached; });
  }
  void Open() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_open = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_reached = false, m_open = false;
};

// How long a test holds the receive thread to see that a loss waits for it:
// a loss that does not wait comes within milliseconds of its finding.
constexpr int kHeldMs = 500;

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log_flags = 0;
    VClock::SetOffsetForTest(0);
    StartServer(sdktest::DefaultServerOptions());
    sdktest::WireCallbacks(client);
    log().Clear();
  }
  void TearDown() override {
    client.Close();
    server->Stop();
    VClock::SetOffsetForTest(0);
    g_log_flags = LOG_STDOUT;
  }
  void StartServer(zvdev::DevServerOptions options) {
    if (server) server->Stop();
    server = std::make_unique<DevServer>(options);
    ASSERT_TRUE(server->Start());
  }
  bool Login() { return client.Connect("demo", "s3cret|pw", server->Address(), DEFAULT_PORT); }
  CallbackLog& log() { return sdktest::LogOf(&client); }
  std::vector<DevRecord> Logins(zvdev::Link link) {
    std::vector<DevRecord> out;
    for (const DevRecord& r : server->Records())
      if (r.login && r.link == link) out.push_back(r);
    return out;
  }
  // Moves the client's millisecond clock forward by ms.
  void AdvanceClock(uint32_t ms) {
    m_offset += ms;
    VClock::SetOffsetForTest(m_offset);
  }
  // Lets the receive thread check the link twice more (or find it lost): the
  // check under way may have polled, or read the clock, before the caller's
  // last push or clock step; the next one comes after both. The link is
  // checked only after a poll in which nothing arrived.
  bool WaitLinkChecks() {
    const unsigned start = client.LinkChecksForTest();
    return Eventually([&] { return client.LinkChecksForTest() >= start + 2 || log().Count("lost|") > 0; });
  }
  // Queues changes with ids from 0 and the value, each once the one before it
  // was written, to a server that stopped reading, until a write no longer
  // finishes: the loopback buffers take what they take on this machine. Gives
  // how many were queued; 0 when every write finished.
  int QueueUntilAWriteBlocks(const std::string& value) {
    const int most = static_cast<int>(kMaxBufferedBytes / value.size());
    for (int id = 0; id < most; ++id) {
      client.Send_KrelParameterChange(&id, value.data(), static_cast<int>(value.size()), false);
      if (!client.WaitQueueEmpty(kWriteBlockedMs)) return id + 1;
    }
    return 0;
  }
  // Closes the server's request connections and sends requests the server
  // leaves unanswered (no answer lands inside what the test pushes) until a
  // write on the closed connection fails: the kernel may take the first ones.
  // The probes still queued behind the failed one are dropped: the queue
  // outlives Close, and they would be the next login's first requests.
  bool LoseTheRequestConnection(const sdktest::ReportCapture& reports) {
    server->CloseRequestConnections();
    const bool lost = Eventually([&] {
      client.Send_ApplicationCommand("probe", false);
      return reports.Contains("vskNetDataMessage lost for server.");
    });
    client.ClearQueue();
    return lost;
  }
  bool ThreadsEnded() {
    return Eventually([&] { return (client.GetFlags() & (FLAG_SEND_ENDED | FLAG_RECV_ENDED)) == 0x0A; });
  }

  std::unique_ptr<DevServer> server;
  vskZorClient client;
  uint32_t m_offset = 0;
};

}  // namespace

TEST_F(ClientTest, LoginOutcomes) {
  const std::string port = std::to_string(server->Port());
  const std::string refused = std::to_string(sdktest::RefusedPort());
  struct Case {
    const char* name;
    LoginAnswer answer;
    std::string password, address;
    int default_port;
    bool result;
    const char* callback;  // "" = no m_on_connect
    bool event_login;      // the event connection was logged into
  };
  const Case cases[] = {
      {"accepted", LoginAnswer::kNormal, "s3cret|pw", "127.0.0.1:" + port, 1, true, "connect|1|Authentication success!", true},
      {"user disabled", LoginAnswer::kUserDisabled, "s3cret|pw", "127.0.0.1:" + port, 1, false,
       "connect|0|User is temporary disabled", false},
      {"wrong password", LoginAnswer::kNormal, "nope", "127.0.0.1:" + port, 1, false, "connect|0|Authentication failed!", false},
      {"rejected on the event side", LoginAnswer::kEventRejected, "s3cret|pw", "127.0.0.1:" + port, 1, false,
       "connect|0|Authentication failed!", true},
      {"max connections", LoginAnswer::kMaxConnections, "s3cret|pw", "127.0.0.1:" + port, 1, false,
       "connect|0|Max connections reach", true},
      {"bad greeting on the request connection", LoginAnswer::kBadGreetingRequest, "s3cret|pw", "127.0.0.1:" + port, 1,
       false, "connect|0|Authentication failed!", false},
      {"bad greeting on the event connection", LoginAnswer::kBadGreetingEvent, "s3cret|pw", "127.0.0.1:" + port, 1,
       false, "", false},
      {"greeting shorter than its code", LoginAnswer::kShortGreeting, "s3cret|pw", "127.0.0.1:" + port, 1, false,
       "connect|0|Authentication failed!", false},
      {"acceptance without the client id", LoginAnswer::kShortAcceptReply, "s3cret|pw", "127.0.0.1:" + port, 1, false,
       "connect|0|Authentication failed!", false},
      {"unreachable", LoginAnswer::kNormal, "s3cret|pw", "127.0.0.1:" + refused, 1, false, "", false},
      {"host only, default port", LoginAnswer::kNormal, "s3cret|pw", "127.0.0.1", server->Port(), true,
       "connect|1|Authentication success!", true},
      {"spaces around the host", LoginAnswer::kNormal, "s3cret|pw", " 127.0.0.1 :" + port, 1, true,
       "connect|1|Authentication success!", true},
      {"host name", LoginAnswer::kNormal, "s3cret|pw", "localhost:" + port, 1, true, "connect|1|Authentication success!",
       true},
      {"port not a number", LoginAnswer::kNormal, "s3cret|pw", "127.0.0.1:abc", 1, false, "", false},
      {"port above 65535", LoginAnswer::kNormal, "s3cret|pw", "127.0.0.1:70000", 1, false, "", false},
      {"port that would wrap to the server's", LoginAnswer::kNormal, "s3cret|pw",
       "127.0.0.1:" + std::to_string(65536 + server->Port()), 1, false, "", false},
      {"negative port", LoginAnswer::kNormal, "s3cret|pw", "127.0.0.1:-1", 1, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->SetAnswer(c.answer);
    server->ClearRecords();
    log().Clear();
    EXPECT_EQ(client.Connect("demo", c.password, c.address, c.default_port), c.result);
    const std::vector<std::string> lines = log().Lines();
    if (*c.callback) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], c.callback);
    } else {
      EXPECT_TRUE(lines.empty()) << lines[0];
    }
    EXPECT_EQ(Logins(zvdev::Link::kEvent).size(), c.event_login ? 1u : 0u);
    if (c.result) {
      EXPECT_GE(client.GetClientId(), 7);
      EXPECT_EQ(client.GetFlags() & FLAG_AUTHENTICATED, FLAG_AUTHENTICATED);
      EXPECT_TRUE(server->WaitForClients(1, kWaitMs));
    } else {
      EXPECT_EQ(client.GetClientId(), -1);
      if (c.answer == LoginAnswer::kMaxConnections) {
        EXPECT_EQ(client.GetFlags(), 0);
      }
    }
    EXPECT_TRUE(client.Close());
    EXPECT_TRUE(server->WaitForClients(0, kWaitMs));
  }
}

TEST_F(ClientTest, LoginTextsAsTheServerReadsThem) {
  ASSERT_TRUE(Login());
  EXPECT_EQ(client.GetClientId(), 7);
  auto request = Logins(zvdev::Link::kRequest);
  auto event = Logins(zvdev::Link::kEvent);
  ASSERT_EQ(request.size(), 1u);
  ASSERT_EQ(event.size(), 1u);
  EXPECT_EQ(request[0].payload, std::string("demo|s3cret|pw") + '\0');
  EXPECT_EQ(event[0].payload, "||7|" + vskSystemUtility::OsDescription() + '\0');
}

TEST_F(ClientTest, RequestsReachTheServerAndAnswersTheCallbacks) {
  const int id = 42, other = 77;
  ASSERT_TRUE(client.Send_KrelParameterChange(&other, "\x05\x06", 2, false));  // queued before any login
  ASSERT_TRUE(Login());
  ASSERT_TRUE(server->WaitForCode(CMD_KREL_PARAMETER_CHANGE, 1, kWaitMs));
  ASSERT_TRUE(log().WaitFor("change|77|0506"));  // stored and sent back as a change event

  EXPECT_TRUE(client.Send_KrelParameterChange(&id, "\x01", 1, false));
  EXPECT_TRUE(client.Send_GetKrelParameterValue(&id, true));
  EXPECT_TRUE(client.Send_GetData(1, false));
  EXPECT_TRUE(client.Send_GetUvoVersion(false));
  EXPECT_TRUE(client.Send_GetUvoProduct(true));
  EXPECT_TRUE(client.Send_GetUvoType(false));
  EXPECT_TRUE(client.Send_GetUvoDateTime(false));
  EXPECT_TRUE(client.Send_ApplicationCommand("open|door", false));
  ASSERT_TRUE(server->WaitForCode(CMD_APPLICATION_COMMAND, 1, kWaitMs));

  // Queued requests leave in order; immediate ones go out at once, in between.
  std::vector<std::string> queued, immediate;
  for (const DevRecord& r : server->Records()) {
    if (r.login || r.code == CMD_HEARTBEAT) continue;
    const bool now = r.code == CMD_GET_KREL_PARAMETER_VALUE || r.code == CMD_UVO_PRODUCT;
    (now ? immediate : queued).push_back(sdktest::Hex(r.payload.data(), static_cast<int>(r.payload.size())));
  }
  EXPECT_EQ(queued, (std::vector<std::string>{"08004D0000000506", "08002A00000001", "E80301000000", "0D00", "0E00",
                                              "0C00", "FEFF6F70656E7C646F6F7200"}));
  EXPECT_EQ(immediate, (std::vector<std::string>{"09002A000000", "1000"}));

  EXPECT_TRUE(log().WaitFor("value|42|01"));
  EXPECT_TRUE(log().WaitFor("data|1|<interface/>"));
  EXPECT_TRUE(log().WaitFor("version|UVO development server 1.0"));
  EXPECT_TRUE(log().WaitFor("product|UVO development server"));
  EXPECT_TRUE(log().WaitFor("type|1"));
  EXPECT_TRUE(log().WaitFor("datetime|20"));
  EXPECT_EQ(log().Count("lost|"), 0u);
}

TEST_F(ClientTest, EveryServerEventReachesItsCallbackOnce) {
  ASSERT_TRUE(Login());
  ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
  log().Clear();
  struct Case {
    std::function<void()> push;
    std::string line;
  };
  const Case cases[] = {
      {[&] { server->PushMessage(2, "Hi"); }, "message|2|Hi"},
      {[&] { server->PushMessage(0, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"); }, "message|0|Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
      {[&] { server->PushParameterChange(42, std::string("\x00\x01", 2)); }, "change|42|0001"},
      {[&] { server->PushParameterValue(-3, ""); }, "value|-3|"},
      {[&] { server->PushData(5, std::string("da\0ta", 5)); }, std::string("data|5|da\0ta", 12)},
      {[&] { server->PushApplicationCommand(5, "a|b|c"); }, "command|5|a|b|c"},
      {[&] { server->PushApplicationCommand(6, "abc"); }, "command|6|abc|"},
      {[&] { server->PushUvoDateTime("2026-12-15 08:00"); }, "datetime|2026-12-15 08:00"},
      {[&] { server->PushUvoVersion("9.1"); }, "version|9.1"},
      {[&] { server->PushUvoType(3); }, "type|3"},
      {[&] { server->PushUvoProduct("UVO"); }, "product|UVO"},
      {[&] { server->PushPayload(zvdev::Code(5)); }, "unknown|"},
      {[&] { server->PushPayload(zvdev::Code(CMD_HEARTBEAT) + "ignored"); }, ""},
      {[&] { server->PushPayload(std::string(1, '\x07')); }, ""},  // one byte: dropped
      {[&] { server->PushReload(); }, "reload|"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    c.push();
    if (!c.line.empty()) expected.push_back(c.line);
  }
  ASSERT_TRUE(log().WaitFor("reload|"));
  EXPECT_EQ(log().Lines(), expected);

  server->PushShutdown();
  ASSERT_TRUE(log().WaitFor("shutdown|"));
  ASSERT_TRUE(Eventually([&] { return (client.GetFlags() & (FLAG_SEND_ENDED | FLAG_RECV_ENDED)) == 0x0A; }));
  server->CloseRequestConnections();  // the closing server: no loss is reported after a shutdown
  AdvanceClock(31000);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(log().Count("lost|"), 0u);
  EXPECT_EQ(log().Count("shutdown|"), 1u);
}

TEST_F(ClientTest, HeartbeatAndLinkLostFollowTheClock) {
  struct Case {
    const char* name;
    uint32_t start;  // offset that puts the clock just before its 32-bit wrap, or 0
  };
  const uint32_t raw = VClock::NowMs();
  const Case cases[] = {{"plain clock", 0}, {"across the 32-bit wrap", 0xFFFFFFFFu - 2000u - raw}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_offset = c.start;
    VClock::SetOffsetForTest(m_offset);
    server->SetSilent(true);
    server->ClearRecords();
    log().Clear();
    ASSERT_TRUE(Login());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server->CountCode(CMD_HEARTBEAT), 0u);
    AdvanceClock(30001);
    ASSERT_TRUE(server->WaitForCode(CMD_HEARTBEAT, 1, kWaitMs));
    auto records = server->Records();
    EXPECT_EQ(records.back().payload, std::string("\x04\x00", 2));
    EXPECT_EQ(log().Count("lost|"), 0u);
    AdvanceClock(40001);  // 70001 ms without a message from the server
    ASSERT_TRUE(log().WaitFor("lost|"));
    ASSERT_TRUE(Eventually([&] { return (client.GetFlags() & (FLAG_SEND_ENDED | FLAG_RECV_ENDED)) == 0x0A; }));
    EXPECT_EQ(log().Count("lost|"), 1u);
    EXPECT_TRUE(client.Close());
  }
}

// The server's heartbeats alone keep the link through 100 s of the client's
// clock, past the 70 s check. They are pushed by the test, one in each 20 s,
// so that each is counted before the clock moves on.
TEST_F(ClientTest, ServerHeartbeatsKeepTheLinkAlive) {
  auto options = sdktest::DefaultServerOptions();
  options.heartbeat_ms = 0;
  StartServer(options);
  ASSERT_TRUE(Login());
  ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
  ASSERT_TRUE(WaitLinkChecks());  // the receive thread has read the clock before it moves
  for (int i = 0; i < 5; ++i) {
    AdvanceClock(20000);  // 100 s in all, never 70 s without a message
    ASSERT_EQ(server->PushPayload(zvdev::Code(CMD_HEARTBEAT)), 1);
    ASSERT_TRUE(WaitLinkChecks());
  }
  EXPECT_EQ(log().Count("lost|"), 0u);
  EXPECT_TRUE(server->WaitForCode(CMD_HEARTBEAT, 1, kWaitMs));  // and the client's own went out
}

TEST_F(ClientTest, MalformedInputNeverCrashesOrDesynchronises) {
  struct Case {
    const char* name;
    zvdev::Malformed kind;
    bool lost;                 // the link ends with one connection-lost
    std::vector<std::string> lines;  // callbacks before the probe
  };
  const Case cases[] = {
      {"chunk longer than the data", zvdev::Malformed::kChunkLongerThanData, true, {}},
      {"missing end byte", zvdev::Malformed::kMissingEndByte, false, {}},
      {"truncated frame", zvdev::Malformed::kTruncatedFrame, true, {}},
      {"unknown code", zvdev::Malformed::kUnknownCode, false, {"unknown|"}},
      {"bodies shorter than their fields", zvdev::Malformed::kShortBodies, false, {}},
      {"invalid UTF-8", zvdev::Malformed::kInvalidUtf8, false, {"message|1|?(bad?"}},
  };
  client.SetChunkTimeoutForTest(400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Login());
    ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
    log().Clear();
    server->PushMalformed(c.kind);
    if (c.lost) {
      ASSERT_TRUE(log().WaitFor("lost|"));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(log().Lines(), std::vector<std::string>{"lost|"});
    } else {
      server->PushReload();  // the probe: the stream is still in step
      ASSERT_TRUE(log().WaitFor("reload|"));
      std::vector<std::string> expected = c.lines;
      expected.push_back("reload|");
      EXPECT_EQ(log().Lines(), expected);
    }
    EXPECT_TRUE(client.Close());
    ASSERT_TRUE(server->WaitForClients(0, kWaitMs));
  }
}

// Every message shows the server alive, whatever its code, body or length: a
// server that sends only such messages keeps the link past the 70 s check, and
// 70 s of silence after them still loses it, once. Link checks pass after each
// step, so that the message alone, and nothing behind it, kept the link.
TEST_F(ClientTest, EveryMessageKeepsTheLinkAlive) {
  struct Case {
    const char* name;
    std::string payload;
  };
  const Case cases[] = {
      {"one-byte payload", std::string(1, '\x07')},
      {"heartbeat with a body", zvdev::Code(CMD_HEARTBEAT) + "beat"},
      {"unknown code", zvdev::Code(5)},
  };
  server->SetSilent(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Login());
    ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
    log().Clear();
    ASSERT_TRUE(WaitLinkChecks());  // the receive thread has read the clock before it moves
    AdvanceClock(60000);
    ASSERT_EQ(server->PushPayload(c.payload), 1);
    ASSERT_TRUE(WaitLinkChecks());  // the message is counted before the clock moves on
    AdvanceClock(60000);            // 120 s since the login, 60 s since the message
    ASSERT_TRUE(WaitLinkChecks());
    EXPECT_EQ(log().Count("lost|"), 0u);
    AdvanceClock(VSK_LINK_LOST_MS + 1);
    ASSERT_TRUE(log().WaitFor("lost|"));
    ASSERT_TRUE(Eventually([&] { return (client.GetFlags() & (FLAG_SEND_ENDED | FLAG_RECV_ENDED)) == 0x0A; }));
    EXPECT_EQ(log().Count("lost|"), 1u);
    EXPECT_TRUE(client.Close());
    ASSERT_TRUE(server->WaitForClients(0, kWaitMs));
  }
}

// A chunk promising 255 bytes while the server's 4-byte heartbeats come every
// 100 ms: they would fill it in over 6 s, but the chunk has one deadline from
// its length byte (a test deadline of 1 s here), after which the link is lost:
// not before it, counted from the push (the chunk cannot begin earlier), and
// within twice it of the client seen to have begun the chunk (it cannot have
// begun later). A deadline of 3 s overruns that bound by a second, one that
// each heartbeat starts again never ends the link; the deadline kept leaves
// a second for a loaded machine to wake the receive thread and the test.
TEST_F(ClientTest, ChunkLongerThanItsDataAmidHeartbeatsEndsTheLink) {
  constexpr int kChunkMs = 1000;
  auto options = sdktest::DefaultServerOptions();
  options.heartbeat_ms = 100;
  StartServer(options);
  client.SetChunkTimeoutForTest(kChunkMs);
  ASSERT_TRUE(Login());
  ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
  log().Clear();
  // A description's reply, whose bytes the client counts as they come.
  const std::string start =
      std::string(1, static_cast<char>(255)) + zvdev::DataPayload(vaskel::DATA_ID_INTERFACE, "");
  const uint64_t partial = client.PartialDescriptionBytes();
  const auto pushed = Clock::now();
  ASSERT_EQ(server->PushRaw(start), 1);
  // The chunk begins when the client takes its first bytes into a message
  // not yet whole.
  ASSERT_TRUE(Eventually([&] { return client.PartialDescriptionBytes() > partial; }));
  const auto began = Clock::now();
  ASSERT_TRUE(log().WaitFor("lost|"));
  const long sincePushed = MsSince(pushed), sinceBegun = MsSince(began);
  ASSERT_TRUE(Eventually([&] { return (client.GetFlags() & (FLAG_SEND_ENDED | FLAG_RECV_ENDED)) == 0x0A; }));
  EXPECT_EQ(log().Lines(), std::vector<std::string>{"lost|"});
  EXPECT_GE(sincePushed, kChunkMs - 10);  // not before its deadline (the millisecond tick rounds down)
  EXPECT_LT(sinceBegun, 2 * kChunkMs) << sincePushed << " ms since the push";
}

// A long message over a slow link: 4 MiB at about 100 kB a second on the
// client's clock, 42 s in all, arrives whole and is dispatched, since its
// chunks keep coming.
TEST_F(ClientTest, LongMessageOverASlowLinkArrivesWhole) {
  server->SetSilent(true);
  ASSERT_TRUE(Login());
  ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
  log().Clear();
  std::string data(4 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
  const std::string frame = zvdev::FrameMessage(zvdev::DataPayload(2, data));
  constexpr size_t kBytesASecond = 100000;
  for (size_t at = 0; at < frame.size(); at += kBytesASecond) {
    ASSERT_EQ(server->PushRaw(frame.substr(at, kBytesASecond)), 1);
    AdvanceClock(1000);
    // The link's pace: the client reads each second's bytes as they come.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(log().WaitFor("data|2|", 1, WaitMsForBytes(static_cast<long>(frame.size()))));
  EXPECT_EQ(log().Lines(), std::vector<std::string>{"data|2|" + data});
}

TEST_F(ClientTest, LossesAreReportedOncePerLogin) {
  struct Case {
    const char* name;
    bool close_request, close_event;
  };
  const Case cases[] = {{"request connection during a flush", true, false},
                        {"event connection", false, true},
                        {"both at once during a flush", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Login());
    ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
    log().Clear();
    // With the server not reading, the flush is still running when the close comes.
    server->SetStopReading(c.close_request);
    const std::string value(30000, 'v');
    for (int i = 0; i < 2000; ++i) client.Send_KrelParameterChange(&i, value.data(), 30000, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (c.close_request) server->CloseRequestConnections();
    if (c.close_event) server->CloseEventConnections();
    ASSERT_TRUE(log().WaitFor("lost|"));
    ASSERT_TRUE(Eventually([&] { return (client.GetFlags() & (FLAG_SEND_ENDED | FLAG_RECV_ENDED)) == 0x0A; }));
    EXPECT_EQ(log().Count("lost|"), 1u);  // and the process survived the closed connection (SIGPIPE)
    EXPECT_TRUE(client.Close());
    EXPECT_EQ(log().Count("lost|"), 1u);
    server->SetStopReading(false);
    ASSERT_TRUE(server->WaitForClients(0, kWaitMs));
  }
}

TEST_F(ClientTest, FailedHeartbeatTellsWithoutHoldingTheLock) {
  // The message handler queues a request from another thread and waits for it:
  // with the client's lock held by the caller this would never return.
  static vskZorClient* target;
  target = &client;
  client.m_on_server_message = [](vskZorClient* k, const char16_t* text, int level) {
    std::thread other([] {
      const int id = 1;
      target->Send_GetKrelParameterValue(&id, false);
    });
    other.join();
    sdktest::LogOf(k).Add("message|" + std::to_string(level) + "|" + sdktest::Utf8(text));
  };
  ASSERT_TRUE(Login());
  log().Clear();
  server->SetSilent(true);
  server->CloseRequestConnections();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The first write after the peer's close may still be taken by the kernel.
  for (int i = 0; i < 2 && log().Count("lost|") == 0; ++i) {
    AdvanceClock(30001);
    log().WaitFor("lost|", 1, 1000);
  }
  ASSERT_TRUE(log().WaitFor("lost|"));
  EXPECT_EQ(log().Lines(), (std::vector<std::string>{"message|2|Can not send HeartBeat to server.", "lost|"}));
}

// A blocked write or read would hold Close for the 25 s socket time-out; half
// of it is a bound a loaded machine under sanitizers meets and still tells the
// two apart.
constexpr long kPromptMs = VSK_SOCKET_TIMEOUT_MS / 2;
// A Close that waited for the time-out of the stalled write or message could
// not end before that time-out has passed since the stall began. Held against
// the stall's start, Close keeps all of the time-out but the set-up's share: on
// a starved machine under sanitizers the threads' wake-up and ending alone
// took seconds.
constexpr long kStuckAfterMs = std::min(VSK_SOCKET_TIMEOUT_MS, VSK_CHUNK_TIMEOUT_MS) - 1000;

TEST_F(ClientTest, CloseReturnsPromptly) {
  struct Case {
    const char* name;
    std::function<void()> stall;
  };
  const std::string value(60000, 'v');
  sdktest::ReportCapture reports;
  std::unique_ptr<PacedReply> reply;  // goes once Close has returned
  const Case cases[] = {
      // First: what the blocked send leaves queued would be echoed inside the
      // reply. A reply that keeps bringing bytes holds the wait however late
      // Close comes; one that went quiet would end it with a loss.
      {"while a loss found by a send waits for the event connection's reply",
       [&] {
         server->SetSilent(true);  // a heartbeat would land inside the reply
         reply = std::make_unique<PacedReply>(*server);
         ASSERT_TRUE(reply->Begun());
         ASSERT_TRUE(LoseTheRequestConnection(reports));
       }},
      {"while the server sends an endless message", [&] { server->PushEndless(); }},
      {"while the send thread is blocked in a send",
       [&] {
         server->SetStopReading(true);
         for (int i = 0; i < 200; ++i) client.Send_KrelParameterChange(&i, value.data(), 60000, false);
         std::this_thread::sleep_for(std::chrono::milliseconds(500));
         // Queueing must not wait for the blocked write.
         auto start = Clock::now();
         for (int i = 0; i < 100; ++i) EXPECT_TRUE(client.Send_GetKrelParameterValue(&i, false));
         EXPECT_LT(MsSince(start), kPromptMs);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Login());
    ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
    const auto stalled = Clock::now();
    c.stall();
    const auto start = Clock::now();
    EXPECT_TRUE(client.Close());
    EXPECT_LT(MsSince(stalled), kStuckAfterMs) << "Close took " << MsSince(start) << " ms";
    reply.reset();
    server->SetStopReading(false);
    EXPECT_EQ(log().Count("lost|"), 0u);
  }
}

// A loss the send thread finds (the server closed the request connection
// first) while the event connection still holds what the receive thread has
// not read waits for it: a shutdown notice behind a reply names the end, and
// no loss is reported. The reply trickles in over a slow link (300 kB at
// 16 KiB a second: the wait lasts as long as bytes keep coming), or it sits
// whole in the buffers, the notice behind it, while the receive thread is
// held: busy in the reply's callback, or just come to wait for a message,
// with all of it in the kernel, where only the kernel's count of unread bytes
// shows it.
TEST_F(ClientTest, AShutdownNoticeBehindAReplyNamesTheEndOfALostRequestConnection) {
  // Outlive the client's threads; a failed check must not leave the receive thread inside.
  static Door in_callback, at_wait;
  static std::atomic<bool> hold_at_wait{false};
  struct Opener {
    ~Opener() {
      in_callback.Open();
      at_wait.Open();
    }
  } opener;
  enum class Hold { kNone, kInCallback, kAtWait };
  struct Case {
    const char* name;
    size_t reply_bytes;
    Hold hold;  // where the receive thread waits while the reply and the notice arrive whole
  };
  const Case cases[] = {
      {"reply over a slow link", 300000, Hold::kNone},
      {"receive thread busy with the reply", 64 * 1024, Hold::kInCallback},
      {"reply and notice in the kernel as the receive thread comes to wait", 64 * 1024, Hold::kAtWait},
  };
  server->SetSilent(true);  // a heartbeat would land inside the reply
  // The login reads its replies through the same wait: only the receive thread is held there.
  client.SetQuietWaitHookForTest([] {
    if (hold_at_wait) at_wait.PassThrough();
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hold == Hold::kInCallback) {
      client.m_on_data = [](vskZorClient* k, int id, const char*, int) {
        in_callback.PassThrough();
        sdktest::LogOf(k).Add("data|" + std::to_string(id) + "|");
      };
    }
    ASSERT_TRUE(Login());
    ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
    log().Clear();
    sdktest::ReportCapture reports;
    std::vector<std::string> pieces = SlowReply(c.reply_bytes);
    pieces.back() += zvdev::FrameMessage(zvdev::Code(CMD_SERVER_SHUTDOWN));  // in the write of the reply's end
    if (c.hold == Hold::kNone) {
      ASSERT_EQ(server->PushRaw(pieces[0]), 1);
      ASSERT_TRUE(LoseTheRequestConnection(reports));
      for (size_t i = 1; i < pieces.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPaceMs));
        server->PushRaw(pieces[i]);
      }
    } else {
      Door& door = c.hold == Hold::kInCallback ? in_callback : at_wait;
      hold_at_wait = c.hold == Hold::kAtWait;
      if (c.hold == Hold::kAtWait) {
        ASSERT_TRUE(door.WaitReached());  // nothing read, nothing buffered
      }
      std::string all;
      for (const std::string& piece : pieces) all += piece;
      ASSERT_EQ(server->PushRaw(all), 1);
      if (c.hold == Hold::kInCallback) {
        ASSERT_TRUE(door.WaitReached());
      }
      ASSERT_TRUE(LoseTheRequestConnection(reports));
      // Held, the receive thread reads nothing: the loss waits all the same.
      EXPECT_FALSE(log().WaitFor("lost|", 1, kHeldMs)) << "the loss did not wait for the unread bytes";
      hold_at_wait = false;
      door.Open();
    }
    server->CloseEventConnections();  // the server goes
    ASSERT_TRUE(ThreadsEnded());
    EXPECT_EQ(Heads(log().Lines()), (std::vector<std::string>{"data|1", "shutdown|"}));
    EXPECT_TRUE(client.Close());
    sdktest::WireCallbacks(client);
    ASSERT_TRUE(server->WaitForClients(0, kWaitMs));
  }
}

// A loss the send thread finds while a reply has begun on the event
// connection waits only while the reply keeps bringing bytes: once it has
// brought none for two seconds the loss comes, well before a server that
// sends a piece every 15 s would send its next, and long before a begun
// message times out. The sender goes silent at once, or the reply trickles on
// for longer than the pause that ends the wait and then stops; the loss is
// found by a change or by the heartbeat.
TEST_F(ClientTest, ALossBehindAReplyComesOnceItStopsBringingBytes) {
  constexpr int kNextPieceMs = 15000;  // a server that sends a piece of its reply every 15 s
  constexpr int kTrickleMs = 2 * static_cast<int>(VSK_BACKLOG_QUIET_MS);
  constexpr unsigned kHeartbeatMs = 200;
  struct Case {
    const char* name;
    bool heartbeat;  // the heartbeat finds the loss, not a change
    int trickle_ms;  // how long the reply goes on once the loss is found
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a begun message whose sender went silent, found by a change", false, 0, {"lost|"}},
      {"a reply trickling in, found by a change", false, kTrickleMs, {"lost|"}},
      {"a reply trickling in, found by the heartbeat", true, kTrickleMs,
       {"message|2|Can not send HeartBeat to server.", "lost|"}},
  };
  server->SetSilent(true);  // a heartbeat would land inside the reply
  const std::vector<std::string> pieces = SlowReply(1 << 20);  // never whole in this test
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client.SetHeartbeatForTest(c.heartbeat ? kHeartbeatMs : VSK_HEARTBEAT_MS);
    ASSERT_TRUE(Login());
    ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
    log().Clear();
    sdktest::ReportCapture reports;
    ASSERT_EQ(server->PushRaw(pieces[0]), 1);
    std::atomic<bool> stop{false};
    std::atomic<long> lost_while_trickling{0};
    Clock::time_point last_piece = Clock::now();
    std::thread trickle([&] {
      for (size_t i = 1; c.trickle_ms > 0 && !stop && i < pieces.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPaceMs));
        lost_while_trickling += static_cast<long>(log().Count("lost|"));
        server->PushRaw(pieces[i]);
        last_piece = Clock::now();
      }
    });
    bool found;
    if (c.heartbeat) {
      server->CloseRequestConnections();
      found = Eventually([&] { return reports.Contains("Can not send HeartBeat to server."); });
    } else {
      found = LoseTheRequestConnection(reports);
    }
    if (found) std::this_thread::sleep_for(std::chrono::milliseconds(c.trickle_ms));
    stop = true;
    trickle.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(lost_while_trickling.load(), 0) << "the loss came while the reply kept bringing bytes";
    const int due = kNextPieceMs - static_cast<int>(MsSince(last_piece));
    EXPECT_TRUE(log().WaitFor("lost|", 1, std::max(due, 0))) << "no loss before the next piece was due";
    ASSERT_TRUE(ThreadsEnded());
    EXPECT_EQ(log().Lines(), c.lines);
    EXPECT_TRUE(client.Close());
    ASSERT_TRUE(server->WaitForClients(0, kWaitMs));
  }
}

// With nothing unread on the event connection, whatever it brought before,
// a loss the send thread finds is reported at once.
TEST_F(ClientTest, ALossWithNothingUnreadIsReportedAtOnce) {
  server->SetSilent(true);
  ASSERT_TRUE(Login());
  ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
  server->PushMessage(1, "read");
  ASSERT_TRUE(log().WaitFor("message|1|read"));
  sdktest::ReportCapture reports;
  ASSERT_TRUE(LoseTheRequestConnection(reports));
  ASSERT_TRUE(log().WaitFor("lost|", 1, kPromptMs)) << "the loss waited though nothing was unread";
  ASSERT_TRUE(ThreadsEnded());
  EXPECT_EQ(log().Count("lost|"), 1u);
}

// The wait has a bound: a reply that keeps coming and never ends keeps the
// receive thread reading, and the loss is reported once the wait has run out.
TEST_F(ClientTest, ALossBehindAReplyThatNeverEndsIsReportedWhenTheWaitRunsOut) {
  // Shorter than the pause that ends the wait: a late piece cannot end it first.
  constexpr unsigned kBacklogWaitMs = VSK_BACKLOG_QUIET_MS / 2;
  client.SetBacklogWaitForTest(kBacklogWaitMs);
  server->SetSilent(true);
  ASSERT_TRUE(Login());
  ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
  log().Clear();
  sdktest::ReportCapture reports;
  const std::vector<std::string> pieces = SlowReply(1 << 20);  // a minute's worth at this pace
  ASSERT_EQ(server->PushRaw(pieces[0]), 1);
  const auto closed = Clock::now();
  ASSERT_TRUE(LoseTheRequestConnection(reports));
  long lost_after = -1;
  for (size_t i = 1; i < pieces.size() && lost_after < 0 && MsSince(closed) < kBacklogWaitMs + kWaitMs; ++i) {
    if (log().WaitFor("lost|", 1, kPaceMs))
      lost_after = MsSince(closed);
    else
      server->PushRaw(pieces[i]);
  }
  ASSERT_GE(lost_after, 0) << "no loss reported while the reply kept coming";
  EXPECT_GE(lost_after, static_cast<long>(kBacklogWaitMs) - 10);  // the millisecond tick rounds down
  ASSERT_TRUE(ThreadsEnded());
  EXPECT_EQ(log().Lines(), std::vector<std::string>{"lost|"});
}

// Close cuts a write blocked on a stalled server; the message it cut waits in the
// queue like those behind it and goes out once after the next login.
TEST_F(ClientTest, CloseKeepsTheMessageWhoseWriteItCut) {
  ASSERT_TRUE(Login());
  ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
  server->SetStopReading(true);
  const std::string value(kBigChange, 'v');
  const int blocked = QueueUntilAWriteBlocks(value);
  ASSERT_GT(blocked, 0) << "no write blocked";
  const int count = blocked + 10;  // a few wait behind the cut one
  for (int i = blocked; i < count; ++i) client.Send_KrelParameterChange(&i, value.data(), kBigChange, false);
  ASSERT_TRUE(client.Close());
  server->SetStopReading(false);
  // The server reads what its buffers hold before it sees the close.
  ASSERT_TRUE(server->WaitForClients(0, WaitMsForBytes(static_cast<long>(count) * kBigChange)));
  ASSERT_TRUE(Login());
  // Ids not received exactly once.
  auto amiss = [&](const std::vector<DevRecord>& records) {
    std::vector<int> times(count, 0), out;
    for (const DevRecord& r : records)
      if (!r.login && r.code == CMD_KREL_PARAMETER_CHANGE) ++times.at(zvdev::ReadInt32(r.body, 0));
    for (int i = 0; i < count; ++i)
      if (times[i] != 1) out.push_back(i);
    return out;
  };
  server->WaitFor([&](const std::vector<DevRecord>& records) { return amiss(records).empty(); },
                  WaitMsForBytes(static_cast<long>(count) * kBigChange));
  EXPECT_EQ(amiss(server->Records()), std::vector<int>{});
  EXPECT_EQ(log().Count("lost|"), 0u);
}

// Requests come from any thread, also while a login starts the client's threads
// and Close ends them; the ThreadSanitizer run checks that they share nothing
// unguarded with the send thread.
TEST_F(ClientTest, RequestsFromAnyThreadWhileLoginsComeAndGo) {
  std::atomic<bool> stop{false};
  std::thread requests([&] {
    for (int i = 0; !stop; ++i) {
      client.Send_KrelParameterChange(&i, "ab", 2, i % 2 == 0);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  for (int round = 0; round < 10; ++round) {
    EXPECT_TRUE(Login());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(client.Close());
  }
  stop = true;
  requests.join();
  EXPECT_EQ(log().Count("lost|"), 0u);
}

// Changes queued from several threads at once reach the server in each
// thread's order, none lost and none doubled: the send thread's wake-up must
// never skip or repeat a queued message.
TEST_F(ClientTest, ChangesQueuedFromFourThreadsArriveInOrder) {
  constexpr int kThreads = 4, kPerThread = 2500, kFirstId = 100, kLastId = 999;
  ASSERT_TRUE(Login());
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([this, t] {
      const int id = kFirstId + t;
      for (int i = 0; i < kPerThread; ++i) {
        const std::string sequence = zvdev::Int32(i);
        client.Send_KrelParameterChange(&id, sequence.data(), 4, false);
      }
    });
  }
  for (std::thread& s : senders) s.join();
  // The queue is first in, first out: once this one arrived, every other has.
  ASSERT_TRUE(client.Send_KrelParameterChange(&kLastId, "end", 3, false));
  ASSERT_TRUE(server->WaitFor(
      [](const std::vector<DevRecord>& records) {
        return !records.empty() && records.back().code == CMD_KREL_PARAMETER_CHANGE &&
               zvdev::ReadInt32(records.back().body, 0) == kLastId;
      },
      60000));

  std::vector<std::vector<int>> received(kThreads);
  int strays = 0;
  for (const DevRecord& r : server->Records()) {
    if (r.login || r.code != CMD_KREL_PARAMETER_CHANGE || r.body.size() != 8) continue;
    const int t = zvdev::ReadInt32(r.body, 0) - kFirstId;
    if (t < 0 || t >= kThreads) {
      ++strays;
      continue;
    }
    received[t].push_back(zvdev::ReadInt32(r.body, 4));
  }
  EXPECT_EQ(strays, 0);
  for (int t = 0; t < kThreads; ++t) {
    std::vector<int> expected(kPerThread);
    for (int i = 0; i < kPerThread; ++i) expected[i] = i;
    EXPECT_EQ(received[t], expected) << "thread " << t;
  }
  EXPECT_EQ(log().Count("lost|"), 0u);
}

// Requests queued before the login leave the moment the send thread starts; the
// server's answers to them (sent to the asking client) and its echoes of changes
// (sent to every logged-in client) must find the event connection just
// accepted. Several clients log in and out at once, so that the server is often
// interrupted between accepting an event connection and its next step.
TEST_F(ClientTest, AnswersToTheFirstRequestsOfALoginArrive) {
  std::atomic<int> missed{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 6; ++t) {
    clients.emplace_back([&, t] {
      vskZorClient other;
      sdktest::WireCallbacks(other);
      CallbackLog& other_log = sdktest::LogOf(&other);
      const int id = 42, own = 500 + t;
      const std::string echo = "change|" + std::to_string(own) + "|";
      for (int round = 0; round < 100; ++round) {
        other_log.Clear();
        // The change first: an answer to the asking client alone would wait for
        // the acceptance on the connection's write lock, and the echo behind it too.
        other.Send_KrelParameterChange(&own, "\x01", 1, false);
        other.Send_GetKrelParameterValue(&id, false);
        if (!other.Connect("demo", "s3cret|pw", server->Address(), DEFAULT_PORT) ||
            !other_log.WaitFor("value|42|01", 1, kWaitMs) || !other_log.WaitFor(echo, 1, kWaitMs))
          ++missed;
        other.Close();
      }
    });
  }
  for (std::thread& c : clients) c.join();
  EXPECT_EQ(missed.load(), 0);
}

// Events that come with the event login's acceptance, in the same segment,
// land in the read-ahead buffer of the login's read: the receive thread must
// take them from there at once, not wait for the next bytes on the socket.
TEST_F(ClientTest, EventsThatComeWithTheLoginsAcceptanceArrive) {
  auto options = sdktest::DefaultServerOptions();
  options.heartbeat_ms = 0;  // nothing else arrives to push a held event out
  options.first_event = zvdev::FrameMessage(zvdev::Code(CMD_SERVER_MESSAGE) + zvdev::Int32(1) + "welcome" + '\0') +
                        zvdev::FrameMessage(zvdev::Code(CMD_KREL_PARAMETER_CHANGE) + zvdev::Int32(42) + "\x07");
  StartServer(options);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    log().Clear();
    ASSERT_TRUE(Login());
    ASSERT_TRUE(log().WaitFor("change|42|07"));
    // The login's own callback may come before or after the events.
    std::vector<std::string> events = log().Lines();
    events.erase(std::remove(events.begin(), events.end(), "connect|1|Authentication success!"), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"message|1|welcome", "change|42|07"}));
    EXPECT_TRUE(client.Close());
  }
}

TEST_F(ClientTest, ReloginAfterALostConnection) {
  ASSERT_TRUE(Login());
  ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
  server->CloseEventConnections();
  ASSERT_TRUE(log().WaitFor("lost|"));
  ASSERT_TRUE(client.Close());
  ASSERT_TRUE(server->WaitForClients(0, kWaitMs));

  ASSERT_TRUE(Login());
  EXPECT_EQ(client.GetClientId(), 8);
  const int id = 9;
  ASSERT_TRUE(client.Send_KrelParameterChange(&id, "on", 2, false));
  ASSERT_TRUE(log().WaitFor("change|9|6F6E"));  // to the server and back as its event
  std::string stored;
  ASSERT_TRUE(server->Parameter(9, &stored));
  EXPECT_EQ(stored, "on");
  server->PushMessage(1, "again");
  EXPECT_TRUE(log().WaitFor("message|1|again"));
  AdvanceClock(30001);
  EXPECT_TRUE(server->WaitForCode(CMD_HEARTBEAT, 1, kWaitMs));
  EXPECT_EQ(log().Count("lost|"), 1u);
}

TEST_F(ClientTest, ConnectWhileLoggedInEndsTheCurrentLogin) {
  ASSERT_TRUE(Login());
  ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
  ASSERT_TRUE(Login());
  EXPECT_EQ(client.GetClientId(), 8);
  EXPECT_TRUE(server->WaitForClients(1, kWaitMs));
  EXPECT_EQ(log().Count("lost|"), 0u);
}

namespace {

size_t ChangesWithId(const std::vector<DevRecord>& records, int id) {
  size_t n = 0;
  for (const DevRecord& r : records)
    n += !r.login && r.code == CMD_KREL_PARAMETER_CHANGE && zvdev::ReadInt32(r.body, 0) == id;
  return n;
}

// What logout waits for before it closes: every queued change written, so that
// the close cannot cut it off; and what a login elsewhere drops.
TEST_F(ClientTest, WaitQueueEmptyCoversWritesAndClearQueueDropsTheRest) {
  const std::string value(kBigChange, 'v');
  // Without a connection nothing leaves: the wait ends unfulfilled.
  for (int id = 1000; id < 1003; ++id) client.Send_KrelParameterChange(&id, "\x01", 1, false);
  EXPECT_FALSE(client.WaitQueueEmpty(20));
  client.ClearQueue();
  EXPECT_TRUE(client.WaitQueueEmpty(0));

  ASSERT_TRUE(Login());
  ASSERT_TRUE(server->WaitForClients(1, kWaitMs));
  server->SetStopReading(true);
  const int blocked = QueueUntilAWriteBlocks(value);  // the send thread is stuck inside a write
  ASSERT_GT(blocked, 0) << "no write blocked";
  const int count = blocked + 10;
  for (int id = blocked; id < count; ++id) client.Send_KrelParameterChange(&id, value.data(), kBigChange, false);
  server->SetStopReading(false);
  const int wait_ms = WaitMsForBytes(static_cast<long>(count) * kBigChange);
  ASSERT_TRUE(client.WaitQueueEmpty(wait_ms));
  ASSERT_TRUE(client.Close());
  // Everything written before the close arrives; the cleared ones never do.
  ASSERT_TRUE(server->WaitFor(
      [&](const std::vector<DevRecord>& r) { return ChangesWithId(r, count - 1) == 1; }, wait_ms));
  const std::vector<DevRecord> records = server->Records();
  for (int id = 0; id < count; ++id) EXPECT_EQ(ChangesWithId(records, id), 1u) << id;
  for (int id = 1000; id < 1003; ++id) EXPECT_EQ(ChangesWithId(records, id), 0u) << id;
}

}  // namespace
