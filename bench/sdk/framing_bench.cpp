// Framing in memory (encode, decode) beside memcpy of the same bytes, and
// RecvMessage of a 1 MiB message over loopback beside a plain recv loop.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "src/vsk_error/vskError.h"
#include "src/vsk_netdata/vskNetDataMessage.h"
#include "src/vsk_socket/vskSocket.h"
#include "tests/sdk/SdkTestUtil.h"

using vaskel::vskNetDataMessage;

namespace {

// A fixed pattern that is the same on each run. The product is cut to one byte, so index 9 gives
// 279 - 256 = 23, and the pattern repeats after 256 bytes.
std::vector<char> Payload(size_t n) {
  std::vector<char> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<char>(i * 31);
  return p;
}

void BM_Memcpy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<char> from = Payload(n), to(n);
  for (auto _ : state) {
    // The two calls after the copy make the compiler treat its result as used; without them it
    // could drop the memcpy.
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_Encode(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<char> payload = Payload(n);
  for (auto _ : state) {
    // A new message is built and destroyed in each iteration, so its setup is timed too, while
    // BM_Memcpy reuses one buffer.
    vskNetDataMessage message(payload.data(), static_cast<uint32_t>(n));
    benchmark::DoNotOptimize(message.Buffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_Decode(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<char> payload = Payload(n), out(n);
  // Built once outside the loop, so that only GetData is timed.
  vskNetDataMessage message(payload.data(), static_cast<uint32_t>(n));
  for (auto _ : state) {
    benchmark::DoNotOptimize(message.GetData(out.data(), static_cast<uint32_t>(n)));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// The sizes become part of the run names, such as BM_Encode/1048576, which PrintRatios spells out;
// change both together.
BENCHMARK(BM_Memcpy)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Encode)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Decode)->Arg(1024)->Arg(1 << 20);

// A loopback connection whose far end keeps writing the same bytes.
struct Loopback {
  explicit Loopback(std::vector<char> bytes) : stream(bytes.begin(), bytes.end()) {
    writer = std::thread([this] {
      int fd = listener.Accept();
      while (!stop && sdktest::SendAll(fd, stream)) {
      }
      close(fd);
    });
  }
  // Before this runs, the owner must set stop and close its own end. The flag alone may not be
  // enough: the writer can be blocked in a send that nobody reads, and closing the other end makes
  // that send fail.
  ~Loopback() { writer.join(); }
  sdktest::Listener listener;
  std::string stream;
  std::atomic<bool> stop{false};
  std::thread writer;
};

std::vector<char> FrameOf(size_t n) {
  std::vector<char> payload = Payload(n), frame;
  vskNetDataMessage::Transform(payload, &frame);
  return frame;
}

void BM_RecvMessage(benchmark::State& state) {
  const size_t n = 1 << 20;
  Loopback peer(FrameOf(n));
  vaskel::vskSocket socket;
  socket.Connect("127.0.0.1", peer.listener.Port());
  socket.SetRecvTimeout(25000);
  std::vector<char> payload;
  for (auto _ : state) {
    if (!socket.RecvMessage(payload)) state.SkipWithError("receive failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
  peer.stop = true;
  socket.Close();
}

// Reads whole frames by length alone, without interpreting them. It reports only the 1 MiB of
// payload per frame, as BM_RecvMessage does, so the two rates share one basis.
void BM_RecvLoop(benchmark::State& state) {
  const std::vector<char> frame = FrameOf(1 << 20);
  Loopback peer(frame);
  int fd = sdktest::ConnectTo(peer.listener.Port());
  std::vector<char> buffer(frame.size());
  for (auto _ : state) {
    if (!sdktest::RecvExactly(fd, buffer.data(), buffer.size())) state.SkipWithError("receive failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (1 << 20)));
  peer.stop = true;
  close(fd);
}

// The receiver spends time blocked while the peer writes. By default the byte rate is taken over
// CPU time, which would leave that waiting out.
BENCHMARK(BM_RecvMessage)->UseRealTime();
BENCHMARK(BM_RecvLoop)->UseRealTime();

void PrintRatios(benchratio::Reporter& reporter) {
  using benchratio::Measure;
  for (const char* size : {"1024", "1048576"}) {
    reporter.PrintRatio(std::string("encode (SetData) ") + size, std::string("BM_Encode/") + size,
                        std::string("BM_Memcpy/") + size, Measure::kRate, 0.25);
    reporter.PrintRatio(std::string("decode (GetData) ") + size, std::string("BM_Decode/") + size,
                        std::string("BM_Memcpy/") + size, Measure::kRate, 0.25);
  }
  reporter.PrintRatio("RecvMessage 1 MiB over loopback", "BM_RecvMessage", "BM_RecvLoop", Measure::kRate, 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  vaskel::g_log_flags = 0;
  return benchratio::RunAndPrint(argc, argv, PrintRatios);
}
