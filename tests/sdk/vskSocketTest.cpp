// vskSocket over real loopback connections: whole messages across pauses, the
// payload limit, peers that close or stall, sends to a closed peer.
#include "src/vsk_socket/vskSocket.h"

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/VTCPSocket.h"
#include "src/vsk_netdata/vskNetDataMessage.h"
#include "tests/sdk/SdkTestUtil.h"

using vaskel::vskNetDataMessage;
using vaskel::vskSocket;

namespace {

using Clock = std::chrono::steady_clock;
using sdktest::Eventually;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

std::string Frame(const std::string& payload) {
  vskNetDataMessage m(payload.data(), static_cast<uint32_t>(payload.size()));
  return std::string(reinterpret_cast<const char*>(m.Buffer()), m.Size());
}

// A client vskSocket connected to a raw peer descriptor, polling with 250 ms.
class SocketPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port()));
    peer = listener.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(client.SetRecvTimeout(250));
  }
  void TearDown() override { ClosePeer(); }
  void ClosePeer() {
    if (peer >= 0) ::close(peer);
    peer = -1;
  }
  // Reads until the poll runs out with nothing; every message is kept.
  std::vector<std::string> Drain() {
    std::vector<std::string> got;
    std::vector<char> payload;
    while (client.RecvMessage(payload)) got.emplace_back(payload.begin(), payload.end());
    return got;
  }

  sdktest::ReportCapture reports;
  sdktest::Listener listener;
  vskSocket client;
  int peer = -1;
};

std::string Payload(size_t n) {
  std::string p(n, 0);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<char>('a' + i % 26);
  return p;
}

int QueuedBytes(int fd, unsigned long request) {
  int n = -1;
  return ioctl(fd, request, &n) == 0 ? n : -1;
}

// Sends bytes and returns once the reader at the other end has taken them: the
// peer has them acknowledged (so they reached the reader's socket) and nothing
// is left unread there. Bytes held this way each come in a read of their own.
bool SendTaken(int peer, int reader_fd, const std::string& bytes) {
  return sdktest::SendAll(peer, bytes) && Eventually([&] { return QueuedBytes(peer, SIOCOUTQ) == 0; }) &&
         Eventually([&] { return QueuedBytes(reader_fd, FIONREAD) == 0; });
}

// One full chunk of a message that never ends: another chunk always follows.
std::string EndlessChunk() { return std::string(1, static_cast<char>(0xFF)) + std::string(255, 'x'); }

}  // namespace

TEST_F(SocketPair, ReadsAnyChunkSequence) {
  ASSERT_TRUE(sdktest::SendAll(peer, sdktest::Bytes({0x02, 0x04, 0x00, 0x00})));
  std::string odd = std::string(1, 3) + "abc" + std::string(1, 1) + "d" + std::string(1, static_cast<char>(200)) +
                    Payload(200) + std::string(1, 0);
  ASSERT_TRUE(sdktest::SendAll(peer, odd));
  auto got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], sdktest::Bytes({0x04, 0x00}));
  EXPECT_EQ(got[1], "abcd" + Payload(200));
  EXPECT_TRUE(client.IsOpen());
}

// A pause longer than the poll time-out inside a message must not
// desynchronise the stream: only a time-out before the first byte is "nothing".
TEST_F(SocketPair, PausesInsideAMessageKeepItWhole) {
  struct Case {
    const char* name;
    size_t split;  // bytes of the frame sent before the pause
  };
  const std::string payload = Payload(600);
  const std::string frame = Frame(payload);
  const Case cases[] = {{"before a length byte", 256}, {"before a chunk's first byte", 257}, {"after the first length byte", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread writer([&] {
      sdktest::SendAll(peer, frame.substr(0, c.split));
      SleepMs(400);
      sdktest::SendAll(peer, frame.substr(c.split) + Frame("next"));
    });
    std::vector<char> first;
    ASSERT_TRUE(client.RecvMessage(first));
    writer.join();
    EXPECT_EQ(std::string(first.begin(), first.end()), payload);
    auto rest = Drain();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], "next");
    EXPECT_TRUE(client.IsOpen());
  }
}

TEST_F(SocketPair, PollTimeOutBeforeAnyByteLeavesTheConnectionOpen) {
  std::vector<char> payload;
  auto start = Clock::now();
  EXPECT_FALSE(client.RecvMessage(payload));
  EXPECT_GE(ElapsedMs(start), 200);
  EXPECT_TRUE(client.IsOpen());
  EXPECT_EQ(reports.Text(), "");
}

TEST_F(SocketPair, StallInsideAMessageClosesTheConnection) {
  client.SetChunkTimeout(300);
  ASSERT_TRUE(sdktest::SendAll(peer, sdktest::Bytes({0x05, 'a', 'b'})));
  std::vector<char> payload;
  EXPECT_FALSE(client.RecvMessage(payload));
  EXPECT_FALSE(client.IsOpen());
  EXPECT_TRUE(reports.Contains("receiving data from socket == -1 with opened packet"));
}

// A chunk promising more than follows, then bytes that trickle in, each well
// within the chunk time-out: the chunk still has one deadline from its length
// byte.
TEST_F(SocketPair, TrickleInsideAChunkEndsAtItsDeadline) {
  client.SetChunkTimeout(500);
  ASSERT_TRUE(sdktest::SendAll(peer, sdktest::Bytes({0xFF, 'a'})));
  std::atomic<bool> stop{false};
  std::thread trickler([&] {
    for (int i = 0; i < 150 && !stop && sdktest::SendAll(peer, "x"); ++i) SleepMs(50);
  });
  std::vector<char> payload;
  auto start = Clock::now();
  EXPECT_FALSE(client.RecvMessage(payload));
  const long elapsed = ElapsedMs(start);
  stop = true;
  trickler.join();
  EXPECT_GE(elapsed, 450);
  EXPECT_LT(elapsed, 5000);  // the trickle alone lasts 7.5 s
  EXPECT_FALSE(client.IsOpen());
  EXPECT_TRUE(reports.Contains("receiving data from socket == -1 with opened packet"));
}

// A message of many chunks may take far longer than one chunk may, as long as
// its chunks keep coming: each chunk, and each pause between two, within the
// chunk time-out.
TEST_F(SocketPair, SlowMessageOfManyChunksArrivesWhole) {
  client.SetChunkTimeout(3000);
  const std::string payload = Payload(255 * 20);
  const std::string frame = Frame(payload);
  std::thread writer([&] {
    // Each piece ends inside a chunk or at its edge; a pause follows each.
    for (size_t at = 0; at < frame.size(); at += 300) {
      sdktest::SendAll(peer, frame.substr(at, 300));
      SleepMs(300);
    }
  });
  std::vector<char> got;
  auto start = Clock::now();
  ASSERT_TRUE(client.RecvMessage(got));
  const long elapsed = ElapsedMs(start);
  writer.join();
  EXPECT_EQ(std::string(got.begin(), got.end()), payload);
  EXPECT_GT(elapsed, 3000);  // longer than one chunk may take
  EXPECT_TRUE(client.IsOpen());
}

// What a wait for a long message reads as its progress: the bytes of a watched
// message that has begun and is not yet whole. Each case sends the start of a
// message that never ends, so the read gives up at its chunk deadline having
// taken every byte sent.
TEST_F(SocketPair, WatchedPartialBytesCountOnlyWatchedMessagesStillArriving) {
  const std::string watch = sdktest::Bytes({0xE8, 0x03, 0x10, 0x20, 0x30, 0x40});
  struct Case {
    const char* name;
    std::string sent;
    uint64_t counted;
  } cases[] = {
      {"a heartbeat split after its first byte", sdktest::Bytes({0x02, 0x04}), 0},
      {"another code, long", Frame(sdktest::Bytes({0x07, 0x00}) + Payload(600)).substr(0, 300), 0},
      {"the watched code with another item", Frame(watch.substr(0, 5) + Payload(600)).substr(0, 300), 0},
      {"the watched start itself split", Frame(watch + Payload(600)).substr(0, 4), 0},
      {"the watched message", Frame(watch + Payload(600)).substr(0, 300), 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port()));
    ClosePeer();
    peer = listener.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(client.SetRecvTimeout(250));
    client.SetProgressWatch(watch);
    client.SetChunkTimeout(300);
    const uint64_t before = client.WatchedPartialBytes();
    ASSERT_TRUE(sdktest::SendAll(peer, c.sent));
    std::vector<char> got;
    EXPECT_FALSE(client.RecvMessage(got));
    EXPECT_EQ(client.WatchedPartialBytes() - before, c.counted);
  }

  // A watched message that ends: the read that ends it is no progress of a
  // message still coming; a watched message read whole adds nothing.
  ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port()));
  ClosePeer();
  peer = listener.Accept();
  ASSERT_TRUE(client.SetRecvTimeout(250));
  const std::string frame = Frame(watch + Payload(600));
  const uint64_t before = client.WatchedPartialBytes();
  ASSERT_TRUE(sdktest::SendAll(peer, frame.substr(0, 300)));
  std::vector<char> got;
  std::thread reader([&] { client.RecvMessage(got); });
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (client.WatchedPartialBytes() - before < 300 && Clock::now() < deadline) SleepMs(2);
  EXPECT_EQ(client.WatchedPartialBytes() - before, 300u);
  ASSERT_TRUE(sdktest::SendAll(peer, frame.substr(300)));
  reader.join();
  EXPECT_EQ(std::string(got.begin(), got.end()), watch + Payload(600));
  const uint64_t whole = client.WatchedPartialBytes();
  EXPECT_LT(whole - before, frame.size());
  ASSERT_TRUE(sdktest::SendAll(peer, Frame(watch + "abc")));
  EXPECT_EQ(Drain().size(), 1u);
  EXPECT_EQ(client.WatchedPartialBytes(), whole);
}

// Once a watched message shows its start, the bytes it used before that count
// too, however its first bytes were cut into reads: the length byte alone, a
// piece of the start, the start's last byte late. Each piece is held until the
// reader has taken it; the last one ends the message and adds nothing.
TEST(Socket, WatchedPartialBytesIncludeTheBytesTakenBeforeTheStartShowed) {
  const std::string watch = sdktest::Bytes({0xE8, 0x03, 0x10, 0x20, 0x30, 0x40});
  const std::string payload = watch + Payload(600);
  const std::string frame = Frame(payload);
  const size_t shown = 1 + watch.size();  // the length byte, then the start
  struct Case {
    const char* name;
    std::vector<size_t> pieces;  // bytes of the frame per read; the rest ends it
  } cases[] = {
      {"the length byte and part of the start alone", {4, 3, 300, 100}},
      {"the length byte alone", {1, 6, 200}},
      {"the length byte alone, then part of the start", {1, 3, 3, 200}},
      {"all but the start's last byte", {6, 1, 200}},
      {"the start whole in the first read", {7, 200}},
  };
  sdktest::ReportCapture reports;
  sdktest::Listener listener;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = sdktest::ConnectTo(listener.Port());
    ASSERT_GE(fd, 0);
    vskSocket client(new VTCPSocket(fd, sockaddr_in{}));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    // A slow start of the writer is not "nothing arrived".
    ASSERT_TRUE(client.SetRecvTimeout(30000));
    client.SetProgressWatch(watch);
    std::vector<char> got;
    bool whole = false;
    std::thread reader([&] { whole = client.RecvMessage(got); });
    size_t taken = 0;
    for (size_t piece : c.pieces) {
      if (!SendTaken(peer, fd, frame.substr(taken, piece))) {
        ADD_FAILURE() << "the reader never took the " << piece << " bytes after " << taken;
        break;
      }
      taken += piece;
      const uint64_t counted = taken < shown ? 0 : taken;
      if (!Eventually([&] { return client.WatchedPartialBytes() == counted; })) {
        ADD_FAILURE() << client.WatchedPartialBytes() << " bytes counted, " << counted << " expected after "
                      << taken << " taken";
        break;
      }
    }
    const uint64_t before_end = client.WatchedPartialBytes();
    sdktest::SendAll(peer, frame.substr(taken));
    reader.join();
    ::close(peer);
    EXPECT_TRUE(whole);
    EXPECT_EQ(std::string(got.begin(), got.end()), payload);
    EXPECT_EQ(client.WatchedPartialBytes(), before_end);
  }
  EXPECT_EQ(reports.Text(), "");
}

TEST_F(SocketPair, PeerClosingMidMessageFailsAtOnce) {
  client.SetChunkTimeout(60000);
  ASSERT_TRUE(sdktest::SendAll(peer, sdktest::Bytes({0xFF, 'a', 'b', 'c'})));
  std::thread closer([&] {
    SleepMs(100);
    ClosePeer();
  });
  std::vector<char> payload;
  auto start = Clock::now();
  EXPECT_FALSE(client.RecvMessage(payload));
  closer.join();
  EXPECT_LT(ElapsedMs(start), 30000);  // far below the chunk time-out: the close was seen
  EXPECT_FALSE(client.IsOpen());
  EXPECT_TRUE(reports.Contains("The socket closed connection externally."));
}

// Only the limit ends it: its chunks keep coming, however long the whole
// payload takes to fill on a slow machine.
TEST_F(SocketPair, EndlessMessageEndsAtThePayloadLimit) {
  std::atomic<bool> stop{false};
  const std::string chunk = EndlessChunk();
  // Begun before the receive: a writer thread slow to start would leave the
  // 250 ms poll before the first byte empty, which keeps the connection open.
  ASSERT_TRUE(sdktest::SendAll(peer, chunk));
  std::thread writer([&] {
    std::string block;
    for (int i = 0; i < 256; ++i) block += chunk;
    while (!stop && sdktest::SendAll(peer, block)) {
    }
  });
  std::vector<char> payload;
  EXPECT_FALSE(client.RecvMessage(payload));
  stop = true;
  EXPECT_FALSE(client.IsOpen());
  EXPECT_LE(payload.size(), vaskel::VSK_MAX_PAYLOAD);
  EXPECT_TRUE(reports.Contains("payload limit"));
  shutdown(peer, SHUT_RDWR);  // ends the writer's send; the descriptor closes after it
  writer.join();
}

TEST_F(SocketPair, AbortFlagEndsAnEndlessMessage) {
  std::atomic<bool> abort{false}, stop{false};
  client.SetAbortFlag(&abort);
  const std::string chunk = EndlessChunk();
  ASSERT_TRUE(sdktest::SendAll(peer, chunk));  // begun before the receive, as above
  std::thread writer([&] {
    while (!stop && sdktest::SendAll(peer, chunk)) SleepMs(1);
  });
  std::thread aborter([&] {
    SleepMs(300);
    abort = true;
  });
  std::vector<char> payload;
  EXPECT_FALSE(client.RecvMessage(payload));
  aborter.join();
  stop = true;
  EXPECT_FALSE(client.IsOpen());
  shutdown(peer, SHUT_RDWR);  // ends the writer's send; the descriptor closes after it
  writer.join();
}

TEST_F(SocketPair, SendToAClosedPeerFailsWithTheProcessAlive) {
  ClosePeer();
  const std::string frame = Frame(Payload(4000));
  bool failed = false;
  for (int i = 0; i < 200 && !failed; ++i) {
    failed = !client.Send(frame.data(), static_cast<int>(frame.size()));
    SleepMs(1);
  }
  EXPECT_TRUE(failed);  // SIGPIPE would have ended the test program
}

TEST(Socket, ConnectAndReceiveFailures) {
  sdktest::ReportCapture reports;
  vskSocket s;
  char byte;
  EXPECT_FALSE(s.Recv(&byte, 1));
  EXPECT_TRUE(reports.Contains("socket is not opened"));

  EXPECT_FALSE(s.Connect("127.0.0.1", sdktest::RefusedPort()));
  EXPECT_TRUE(reports.Contains("Connecting to 127.0.0.1"));
  EXPECT_TRUE(s.IsOpen());
  EXPECT_TRUE(s.Close());
  EXPECT_FALSE(s.IsOpen());

  sdktest::Listener listener;
  for (int port : {0, 65536, 65536 + listener.Port(), -1}) {
    SCOPED_TRACE(port);
    EXPECT_FALSE(s.Connect("127.0.0.1", port));
  }
}
