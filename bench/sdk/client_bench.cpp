// The client against the in-process development server: the round trip of a
// parameter change (Send_KrelParameterChange -> server -> change event ->
// callback) beside a raw loopback ping-pong of the same bytes, and the rate at
// which the receive thread delivers pushed change events to a callback.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "src/vsk_error/vskError.h"
#include "src/vsk_netdata/vskNetDataMessage.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tests/sdk/SdkTestUtil.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRoundTrips = 400;
constexpr int kPushed = 200000;

std::atomic<int> g_changes{0};

void CountChange(vaskel::vskZorClient*, const int*, const char*, int) { g_changes.fetch_add(1, std::memory_order_release); }

struct Session {
  Session() {
    zvdev::DevServerOptions options;
    options.password = "bench";
    server = std::make_unique<zvdev::DevServer>(options);
    server->Start();
    client.m_on_krel_parameter_change = &CountChange;
    ok = client.Connect("demo", "bench", server->Address(), vaskel::DEFAULT_PORT) && server->WaitForClients(1, 10000);
  }
  ~Session() {
    client.Close();
    server->Stop();
  }
  std::unique_ptr<zvdev::DevServer> server;
  vaskel::vskZorClient client;
  bool ok = false;
};

bool WaitForChanges(int count) {
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (g_changes.load(std::memory_order_acquire) < count) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

void ReportLatencies(benchmark::State& state, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
}

void BM_ChangeRoundTrip(benchmark::State& state) {
  Session s;
  if (!s.ok) {
    state.SkipWithError("login failed");
    return;
  }
  std::vector<double> us;
  const int id = 42;
  const char value[4] = {1, 2, 3, 4};
  for (auto _ : state) {
    for (int i = 0; i < kRoundTrips; ++i) {
      const int before = g_changes.load();
      auto start = Clock::now();
      s.client.Send_KrelParameterChange(&id, value, 4, false);
      if (!WaitForChanges(before + 1)) {
        state.SkipWithError("no change event");
        return;
      }
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  ReportLatencies(state, us);
}

// The same framed change bytes bounced over a raw loopback connection.
void BM_RawPingPong(benchmark::State& state) {
  sdktest::Listener listener;
  const std::string frame = zvdev::FrameMessage(zvdev::Code(8) + zvdev::Int32(42) + std::string("\x01\x02\x03\x04", 4));
  std::thread echo([&] {
    int fd = listener.Accept();
    std::vector<char> buf(frame.size());
    while (sdktest::RecvExactly(fd, buf.data(), buf.size()) && sdktest::SendAll(fd, frame)) {
    }
    close(fd);
  });
  int fd = sdktest::ConnectTo(listener.Port());
  std::vector<char> buf(frame.size());
  std::vector<double> us;
  for (auto _ : state) {
    for (int i = 0; i < kRoundTrips; ++i) {
      auto start = Clock::now();
      if (!sdktest::SendAll(fd, frame) || !sdktest::RecvExactly(fd, buf.data(), buf.size())) break;
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  close(fd);
  echo.join();
  ReportLatencies(state, us);
}

void BM_DispatchRate(benchmark::State& state) {
  Session s;
  if (!s.ok) {
    state.SkipWithError("login failed");
    return;
  }
  const std::string payload = zvdev::Code(8) + zvdev::Int32(42) + std::string("\x01\x02\x03\x04", 4);
  double seconds = 0;
  for (auto _ : state) {
    const int before = g_changes.load();
    auto start = Clock::now();
    s.server->PushRepeated(payload, kPushed);
    if (!WaitForChanges(before + kPushed)) {
      state.SkipWithError("events missing");
      return;
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["events_per_s"] = static_cast<double>(kPushed) * static_cast<double>(state.iterations()) / seconds;
}

BENCHMARK(BM_ChangeRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawPingPong)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DispatchRate)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintResults(benchratio::Reporter& reporter) {
  const char* trip = "BM_ChangeRoundTrip";
  const char* ping = "BM_RawPingPong";
  std::printf("\nchange round trip: median %.0f us, p99 %.0f us   beside raw ping-pong: median %.0f us, p99 %.0f us\n",
              reporter.Counter(trip, "median_us"), reporter.Counter(trip, "p99_us"), reporter.Counter(ping, "median_us"),
              reporter.Counter(ping, "p99_us"));
  std::printf("(the send thread wakes every %u ms, which bounds the round trip)\n", vaskel::VSK_SEND_POLL_MS);
  std::printf("receive dispatch: %.0f change events/s (goal >= 100000)\n",
              reporter.Counter("BM_DispatchRate", "events_per_s"));
}

}  // namespace

int main(int argc, char** argv) {
  vaskel::g_log_flags = 0;
  return benchratio::RunAndPrint(argc, argv, PrintResults);
}
