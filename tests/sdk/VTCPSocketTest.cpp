// The raw socket over loopback: connect rules, exact receives, remembered
// time-outs, readiness waits on high descriptors, the server side.
#include "base/VTCPSocket.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/sdk/SdkTestUtil.h"

TEST(TCPSocket, ConnectRefusesBadArguments) {
  struct Case {
    const char* host;
    uint16_t port;
  };
  // No host, an empty one, port 0, and a name under .invalid, a domain reserved so that it never
  // resolves. After each refusal the socket must hold neither a handle nor a port.
  const Case cases[] = {{nullptr, 80}, {"", 80}, {"127.0.0.1", 0}, {"no-such-host.invalid", 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host ? c.host : "(null)");
    VTCPSocket s;
    EXPECT_FALSE(s.Connect(c.host, c.port));
    EXPECT_EQ(s.GetHandle(), VTCP_NO_SOCKET);
    EXPECT_EQ(s.GetPort(), 0);
  }
}

TEST(TCPSocket, CountsLiveObjects) {
  // The counter is shared by the whole process, so the test compares with its value at the start
  // instead of with 0.
  const int before = g_winsock_users;
  {
    VTCPSocket a, b(true);
    EXPECT_EQ(g_winsock_users, before + 2);
  }
  EXPECT_EQ(g_winsock_users, before);
  VTCPSocket fresh;
  EXPECT_STREQ(fresh.ErrorText(), "no error\n");
  EXPECT_EQ(fresh.PeerAddress(), nullptr);
}

TEST(TCPSocket, ServerSideAndExactTransfers) {
  VTCPSocket server;
  ASSERT_TRUE(server.Bind("127.0.0.1", sdktest::RefusedPort()));
  ASSERT_TRUE(server.Listen(4));
  VTCPSocket client;
  // The kernel completes the connection into the listen queue, so Connect returns before Accept is
  // called and one thread can play both sides.
  ASSERT_TRUE(client.Connect("localhost", server.GetPort()));
  EXPECT_STREQ(client.PeerAddress(), "127.0.0.1");
  std::unique_ptr<VTCPSocket> accepted(server.Accept());
  ASSERT_TRUE(accepted);

  ASSERT_TRUE(client.Send("hello world", 11));
  char buf[16] = {0};
  // Only 11 of the 16 zeroed bytes are filled, so the text is still terminated for the string
  // comparison.
  EXPECT_EQ(accepted->Recv(buf, 11), 11);
  EXPECT_STREQ(buf, "hello world");
  EXPECT_FALSE(client.Send("", 0));  // one send of 0 bytes gives false

  // A peer that closes after half the requested bytes gives 0.
  ASSERT_TRUE(client.Send("abc", 3));
  client.Close();
  EXPECT_EQ(accepted->Recv(buf, 6), 0);
}

TEST(TCPSocket, TimeoutsAreRememberedAsSet) {
  VTCPSocket s(true);
  EXPECT_TRUE(s.SetRecvTimeout(1234));
  EXPECT_TRUE(s.SetSendTimeout(777));
  // A refused 0 must leave the earlier 1234 in place.
  EXPECT_FALSE(s.SetRecvTimeout(0));
  EXPECT_EQ(s.GetRecvTimeout(), 1234);
  EXPECT_EQ(s.GetSendTimeout(), 777);
  EXPECT_EQ(s.SetKeepAlive(true), 0);
  EXPECT_TRUE(s.GetKeepAlive());
  s.Close();
  EXPECT_EQ(s.GetRecvTimeout(), 0);
  EXPECT_FALSE(s.SetRecvTimeout(100));
}

// poll, not select: a descriptor above 1023 must work.
TEST(TCPSocket, WaitsOnDescriptorsAbove1023) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // The loop below needs descriptors up to at least 1030 and the sockets after it a few more. The
  // soft limit can be raised without privileges, but only as far as the hard one.
  if (limit.rlim_max < 1100) GTEST_SKIP() << "descriptor limit too low";
  rlimit raised = limit;
  raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, 2048);
  setrlimit(RLIMIT_NOFILE, &raised);
  // dup returns the lowest free number, so the loop fills every gap on its way up to 1030 and the
  // sockets opened afterwards land above 1023.
  std::vector<int> filler;
  while (filler.empty() || filler.back() < 1030) filler.push_back(dup(0));

  sdktest::Listener listener;
  VTCPSocket client;
  ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port()));
  EXPECT_GT(client.GetHandle(), 1023);
  int peer = listener.Accept();
  auto start = std::chrono::steady_clock::now();
  // The second argument is in microseconds: 300000 is 300 ms, and the check allows 10 ms less for
  // timer rounding.
  EXPECT_FALSE(client.WaitReadable(0, 300000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
  EXPECT_TRUE(client.WaitWritable(100));
  sdktest::SendAll(peer, "x");
  EXPECT_TRUE(client.WaitReadable(1000));
  ::close(peer);
  for (int fd : filler) ::close(fd);
  // Limits belong to the process, so the old one is put back for the tests that follow.
  setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(TCPSocket, ErrorTextNamesTheFailure) {
  VTCPSocket s;
  // Nothing listens on the released port, so loopback refuses at once and no time-out is involved.
  EXPECT_FALSE(s.Connect("127.0.0.1", sdktest::RefusedPort()));
  std::string text = s.ErrorText();
  EXPECT_EQ(text.rfind("error number: ", 0), 0u) << text;
  EXPECT_NE(text.find("refused"), std::string::npos) << text;
  EXPECT_EQ(s.LastErrorNumber(), ECONNREFUSED);
}

// A listener whose accept queue is full drops further SYNs: the connect is
// never answered and must give up at its bound instead of after minutes.
TEST(TCPSocket, UnansweredConnectEndsAtItsBound) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // With a backlog of 0 Linux still queues one connection. The filler takes that place and keeps
  // it, because nothing here accepts.
  ASSERT_EQ(listen(listener, 0), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  const uint16_t port = ntohs(a.sin_port);
  VTCPSocket filler;
  ASSERT_TRUE(filler.Connect("127.0.0.1", port));

  VTCPSocket s;
  s.SetConnectTimeout(300);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.Connect("127.0.0.1", port));
  // The bound is 300 ms; 10 seconds leaves room for a slow machine yet stays far below the
  // kernel's own retries.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(s.LastErrorNumber(), ETIMEDOUT);
  ::close(listener);
}
