// The client against the in-process development server, each figure beside a
// raw loopback reference of the same bytes in the same run: the round trip of
// a parameter change (Send_KrelParameterChange -> server -> change event ->
// callback) beside a raw ping-pong, 1,000 changes queued back to back beside
// 1,000 ping-pongs, and the receive thread's delivery of pushed change events
// beside a raw read of the same frames.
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
constexpr int kRoundTrips = 2000;
constexpr int kBurst = 1000;
constexpr int kPushed = 200000;

// Never reset between benchmarks: each measurement reads it first and then waits for that value
// plus the number of events it expects.
std::atomic<int> g_changes{0};

// Counts every change event without looking at its id or value. The release pairs with the acquire
// load in WaitForChanges.
void CountChange(vaskel::vskZorClient*, const int*, const char*, int) { g_changes.fetch_add(1, std::memory_order_release); }

// Carries the same id, 42, and the same four value bytes that the client benchmarks send, so the
// raw references move comparable frames. The length is passed to the string explicitly, so the
// bytes are taken by count and not up to a terminator.
std::string ChangePayload() { return zvdev::Code(8) + zvdev::Int32(42) + std::string("\x01\x02\x03\x04", 4); }

// A running server with one client logged in to it. Callers must check ok before measuring, since
// the constructor records a failed login there and does not throw.
struct Session {
  Session() {
    zvdev::DevServerOptions options;
    options.password = "bench";
    server = std::make_unique<zvdev::DevServer>(options);
    server->Start();
    // Set before Connect, so that no event can arrive while the callback is still missing.
    client.m_on_krel_parameter_change = &CountChange;
    // A successful login alone is not enough: the server must also count the client as present, or
    // a push made right afterwards could find nobody to receive it.
    ok = client.Connect("demo", "bench", server->Address(), vaskel::DEFAULT_PORT) && server->WaitForClients(1, 10000);
  }
  // The client is closed while its server still runs, and only then is the server stopped.
  ~Session() {
    client.Close();
    server->Stop();
  }
  std::unique_ptr<zvdev::DevServer> server;
  vaskel::vskZorClient client;
  bool ok = false;
};

// Returns true once the total reaches count, or false after 30 seconds, so a lost event cannot
// hang the run. It yields instead of sleeping, because a sleep's wake-up delay would be added to
// the latencies being measured.
bool WaitForChanges(int count) {
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (g_changes.load(std::memory_order_acquire) < count) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

double MicrosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Takes a copy to sort. For 2000 samples the median is index 1000 and the p99 is index 2000 * 99 /
// 100 = 1980, which stays below the size for any count. With no samples no counters are set.
void ReportLatencies(benchmark::State& state, std::vector<double> us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
}

// A raw loopback connection whose other end echoes every frame it reads.
struct EchoPair {
  explicit EchoPair(const std::string& frame) : size(frame.size()) {
    // The thread keeps its own copy of the frame, since the constructor's argument may be gone
    // while it still runs. It answers with that copy and not with the bytes it read, so both
    // directions must use the same frame.
    echo = std::thread([this, frame] {
      int fd = listener.Accept();
      std::vector<char> buf(size);
      while (sdktest::RecvExactly(fd, buf.data(), buf.size()) && sdktest::SendAll(fd, frame)) {
      }
      close(fd);
    });
    fd = sdktest::ConnectTo(listener.Port());
  }
  ~EchoPair() {
    // Closing this end first makes the echo thread's read fail and its loop end; joining before
    // that would wait forever.
    close(fd);
    echo.join();
  }
  // buf must be exactly one frame long. The echo sends one frame for each frame it gets, so a
  // larger buffer would wait for bytes that never come.
  bool PingPong(const std::string& frame, std::vector<char>& buf) {
    return sdktest::SendAll(fd, frame) && sdktest::RecvExactly(fd, buf.data(), buf.size());
  }
  sdktest::Listener listener;
  size_t size;
  std::thread echo;
  int fd = -1;
};

// Keeps one change in flight at a time, so each sample is the latency of a single trip and holds
// no queueing behind earlier changes.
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
      // Read before the send, because the event may already have been counted by the time
      // WaitForChanges starts.
      const int before = g_changes.load();
      auto start = Clock::now();
      s.client.Send_KrelParameterChange(&id, value, 4, false);
      if (!WaitForChanges(before + 1)) {
        state.SkipWithError("no change event");
        return;
      }
      us.push_back(MicrosSince(start));
    }
  }
  ReportLatencies(state, us);
}

void BM_RawPingPong(benchmark::State& state) {
  const std::string frame = zvdev::FrameMessage(ChangePayload());
  EchoPair pair(frame);
  std::vector<char> buf(frame.size());
  std::vector<double> us;
  for (auto _ : state) {
    for (int i = 0; i < kRoundTrips; ++i) {
      auto start = Clock::now();
      if (!pair.PingPong(frame, buf)) break;
      us.push_back(MicrosSince(start));
    }
  }
  ReportLatencies(state, us);
}

// 1,000 changes queued at once: the time until the last one's event arrived.
void BM_ChangeBurst(benchmark::State& state) {
  Session s;
  if (!s.ok) {
    state.SkipWithError("login failed");
    return;
  }
  const int id = 42;
  const char value[4] = {1, 2, 3, 4};
  double us = 0;
  for (auto _ : state) {
    const int before = g_changes.load();
    auto start = Clock::now();
    // The sends do not wait for their events, so trips may overlap here, whereas BM_RawPingPongs
    // waits for each echo before the next send. The two totals therefore compare equal counts of
    // messages but not equal waiting.
    for (int i = 0; i < kBurst; ++i) s.client.Send_KrelParameterChange(&id, value, 4, false);
    if (!WaitForChanges(before + kBurst)) {
      state.SkipWithError("change events missing");
      return;
    }
    us += MicrosSince(start);
  }
  // The mean time of one whole burst, not of one change: 20 bursts taking 40000 us together give
  // 2000.
  state.counters["total_us"] = us / static_cast<double>(state.iterations());
}

void BM_RawPingPongs(benchmark::State& state) {
  const std::string frame = zvdev::FrameMessage(ChangePayload());
  EchoPair pair(frame);
  std::vector<char> buf(frame.size());
  double us = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kBurst; ++i) {
      if (!pair.PingPong(frame, buf)) break;
    }
    us += MicrosSince(start);
  }
  state.counters["total_us"] = us / static_cast<double>(state.iterations());
}

// The clock starts before the push, so the figure covers the server's sending as well as the
// client's receiving and callbacks. 200000 events in 0.5 s count as 400000 per second.
void BM_DispatchRate(benchmark::State& state) {
  Session s;
  if (!s.ok) {
    state.SkipWithError("login failed");
    return;
  }
  const std::string payload = ChangePayload();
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

// The same frames written in one piece over raw loopback and read as bytes.
void BM_RawStream(benchmark::State& state) {
  const std::string frame = zvdev::FrameMessage(ChangePayload());
  std::string all;
  all.reserve(frame.size() * kPushed);
  for (int i = 0; i < kPushed; ++i) all += frame;
  sdktest::Listener listener;
  double seconds = 0;
  for (auto _ : state) {
    std::thread writer([&] {
      int fd = listener.Accept();
      sdktest::SendAll(fd, all);
      close(fd);
    });
    int fd = sdktest::ConnectTo(listener.Port());
    std::vector<char> buf(64 * 1024);
    auto start = Clock::now();
    size_t got = 0;
    // Counts bytes without looking for frame borders, so one recv may take in many frames. The
    // size is tested first, so no further recv is made once everything is in; a closed or failed
    // connection also ends the loop.
    for (ssize_t r; got < all.size() && (r = ::recv(fd, buf.data(), buf.size(), 0)) > 0;) got += static_cast<size_t>(r);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    close(fd);
    writer.join();
  }
  state.counters["events_per_s"] = static_cast<double>(kPushed) * static_cast<double>(state.iterations()) / seconds;
}

// Much of the work happens on other threads, so wall time is what counts. Iterations are fixed
// because one pass already holds thousands of trips.
BENCHMARK(BM_ChangeRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawPingPong)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChangeBurst)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawPingPongs)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DispatchRate)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawStream)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintResults(benchratio::Reporter& reporter) {
  reporter.PrintCounterRatio("change round trip, median", "BM_ChangeRoundTrip", "median_us", "BM_RawPingPong",
                             "median_us", "us", 10);
  reporter.PrintCounterRatio("change round trip, p99", "BM_ChangeRoundTrip", "p99_us", "BM_RawPingPong", "p99_us", "us",
                             25);
  reporter.PrintCounterRatio("1000 queued changes, last echo", "BM_ChangeBurst", "total_us", "BM_RawPingPongs",
                             "total_us", "us", 0);
  reporter.PrintCounterRatio("receive dispatch of pushed changes", "BM_DispatchRate", "events_per_s", "BM_RawStream",
                             "events_per_s", "1/s", 0, true);
  std::printf("receive dispatch: %.0f change events/s (goal >= 100000: %s)\n",
              reporter.Counter("BM_DispatchRate", "events_per_s"),
              reporter.Counter("BM_DispatchRate", "events_per_s") >= 100000 ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
  vaskel::g_log_flags = 0;
  return benchratio::RunAndPrint(argc, argv, PrintResults);
}
