// Arbitrary bytes as the server's event stream of a logged-in vskZorClient: the
// development server pushes them raw on the event connection, then reloads as
// probes. The client must deliver a probe or report the connection lost once
// (a broken-off message), and never crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/sdk/ClientHarness.h"
#include "tools/devserver/DevServer.h"

namespace {

std::unique_ptr<zvdev::DevServer> g_server;
vaskel::vskZorClient* g_fuzz_client;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vaskel::g_log_flags = 0;
  zvdev::DevServerOptions options = sdktest::DefaultServerOptions();
  options.heartbeat_ms = 0;
  g_server = std::make_unique<zvdev::DevServer>(options);
  if (!g_server->Start()) std::abort();
  g_fuzz_client = new vaskel::vskZorClient;
  sdktest::WireCallbacks(*g_fuzz_client);
  g_fuzz_client->SetChunkTimeoutForTest(100);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vaskel::vskZorClient& client = *g_fuzz_client;
  sdktest::CallbackLog& log = sdktest::LogOf(&client);
  if (!client.Connect("demo", "s3cret|pw", g_server->Address(), vaskel::DEFAULT_PORT)) std::abort();
  if (!g_server->WaitForClients(1, 5000)) std::abort();
  log.Clear();
  g_server->PushRaw(std::string(reinterpret_cast<const char*>(data), size));
  // The input may end inside a message that swallows a probe; the probe's own
  // 0 bytes end such a message, so a few probes always get through.
  auto ended_now = [&] { return log.Count("reload|") > 0 || log.Count("lost|") > 0 || log.Count("shutdown|") > 0; };
  bool ended = false;
  for (int probe = 0; probe < 30 && !ended; ++probe) {
    g_server->PushReload();
    ended = sdktest::Eventually(ended_now, 100);
  }
  ended = ended || sdktest::Eventually(ended_now, 3000);
  if (!ended || log.Count("lost|") > 1) std::abort();
  client.Close();
  if (!g_server->WaitForClients(0, 5000)) std::abort();
  return 0;
}
