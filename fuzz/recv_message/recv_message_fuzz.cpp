// Feeds arbitrary bytes, in fragments whose sizes the first input byte chooses,
// through vskSocket::RecvMessage over a socket pair. The writing end closes after
// the input, so an incomplete message ends at once.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "src/vsk_error/vskError.h"
#include "src/vsk_netdata/vskNetDataMessage.h"
#include "src/vsk_socket/vskSocket.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vaskel::g_log_flags = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t fragment = 1 + data[0] % 64;
  data += 1;
  size -= 1;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  sockaddr_in none{};
  vaskel::vskSocket reader(new VTCPSocket(fds[0], none));
  reader.SetRecvTimeout(20);
  reader.SetChunkTimeout(2000);
  std::thread writer([&] {
    for (size_t at = 0; at < size; at += fragment) {
      size_t n = size - at < fragment ? size - at : fragment;
      if (send(fds[1], data + at, n, MSG_NOSIGNAL) < 0) break;
      if (fragment < 8) std::this_thread::yield();
    }
    close(fds[1]);
  });
  std::vector<char> payload;
  size_t total = 0;
  while (reader.IsOpen()) {
    if (!reader.RecvMessage(payload)) continue;
    total += payload.size();
    if (payload.size() > vaskel::VSK_MAX_PAYLOAD || total > size) __builtin_trap();
  }
  writer.join();
  return 0;
}
