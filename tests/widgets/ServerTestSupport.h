// Helpers of the widget tests that talk to the in-process development
// server through a real client: the parameter changes the server's record
// holds (waiting for the receive thread is ListTestSupport's WaitUntil).
//
// Threads: any; the server's record has its own lock.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "src/vsk_zorclient/vskZorClient.h"
#include "tools/devserver/DevServer.h"

namespace zvtest {

// A parameter id as the wire carries it, little-endian.
inline std::string SidBytes(int sid) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &sid, 4);
  return bytes;
}

// The values of every parameter change of sid the client sent, in order.
inline std::vector<std::string> ParameterChanges(zvdev::DevServer& server, int sid) {
  std::vector<std::string> values;
  for (const zvdev::DevRecord& r : server.Records()) {
    if (r.login || r.link != zvdev::Link::kRequest || r.code != vaskel::CMD_KREL_PARAMETER_CHANGE) continue;
    if (r.body.compare(0, 4, SidBytes(sid)) == 0) values.push_back(r.body.substr(4));
  }
  return values;
}

}  // namespace zvtest
