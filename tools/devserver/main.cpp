// uvo-devserver: the development server as a program, on 127.0.0.1 until
// SIGINT or SIGTERM. The password comes from a file or the environment, never
// from the command line, where other users could read it.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/devserver/DevServer.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

void Usage() {
  std::fprintf(stderr,
               "usage: uvo-devserver [options]\n"
               "  --port N                 port on 127.0.0.1 (default 16548)\n"
               "  --user NAME              the accepted user (default demo)\n"
               "  --password-file PATH     the accepted password (first line of the file);\n"
               "                           else the environment variable UVO_DEVSERVER_PASSWORD\n"
               "  --interface PATH         data item 1, the interface description (default data/demo.xml)\n"
               "  --data ID=PATH           a further data item from a file (repeatable)\n"
               "  --parameters PATH        the parameter store: lines \"<id> <value>\" or \"<id> hex:0A0B\"\n"
               "  --client-id N            the first client id handed out (default 7)\n"
               "  --heartbeat-ms N         heartbeat period, 0 for none (default 10000)\n"
               "  --answer KIND            normal, user-disabled, auth-failed, max-connections,\n"
               "                           bad-greeting-request, bad-greeting-event, short-greeting\n"
               "                           or short-accept\n"
               "  --version-text TEXT      the version answer\n"
               "  --verbose                one line per login on standard error\n");
}

bool ParseAnswer(const std::string& text, zvdev::LoginAnswer* answer) {
  const std::pair<const char*, zvdev::LoginAnswer> kinds[] = {
      {"normal", zvdev::LoginAnswer::kNormal},
      {"user-disabled", zvdev::LoginAnswer::kUserDisabled},
      {"auth-failed", zvdev::LoginAnswer::kEventRejected},
      {"max-connections", zvdev::LoginAnswer::kMaxConnections},
      {"bad-greeting-request", zvdev::LoginAnswer::kBadGreetingRequest},
      {"bad-greeting-event", zvdev::LoginAnswer::kBadGreetingEvent},
      {"short-greeting", zvdev::LoginAnswer::kShortGreeting},
      {"short-accept", zvdev::LoginAnswer::kShortAcceptReply},
  };
  for (const auto& k : kinds) {
    if (text == k.first) {
      *answer = k.second;
      return true;
    }
  }
  return false;
}

bool ReadPassword(const std::string& path, std::string* password) {
  std::string bytes;
  if (!zvdev::LoadFile(path, &bytes)) return false;
  *password = bytes.substr(0, bytes.find_first_of("\r\n"));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  zvdev::DevServerOptions options;
  options.port = 16548;
  std::string interface_path = "data/demo.xml", password_file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    const std::string value = has_value ? argv[i + 1] : "";
    auto number = [&](int low, int high, int* out) {
      char* end = nullptr;
      long n = std::strtol(value.c_str(), &end, 10);
      if (!has_value || value.empty() || *end || n < low || n > high) return false;
      *out = static_cast<int>(n);
      ++i;
      return true;
    };
    int n = 0;
    bool ok = true;
    if (arg == "--port") {
      ok = number(1, 65535, &n);
      options.port = static_cast<uint16_t>(n);
    } else if (arg == "--user" && has_value) {
      options.user = argv[++i];
    } else if (arg == "--password-file" && has_value) {
      password_file = argv[++i];
    } else if (arg == "--interface" && has_value) {
      interface_path = argv[++i];
    } else if (arg == "--data" && has_value) {
      const std::string spec = argv[++i];
      const size_t eq = spec.find('=');
      std::string bytes;
      ok = eq != std::string::npos && zvdev::LoadFile(spec.substr(eq + 1), &bytes);
      if (ok) options.data[std::atoi(spec.c_str())] = bytes;
    } else if (arg == "--parameters" && has_value) {
      ok = zvdev::LoadParameters(argv[++i], &options.parameters);
    } else if (arg == "--client-id") {
      ok = number(0, 0x7FFFFFFF, &options.first_client_id);
    } else if (arg == "--heartbeat-ms") {
      ok = number(0, 3600000, &n);
      options.heartbeat_ms = static_cast<unsigned>(n);
    } else if (arg == "--answer" && has_value) {
      ok = ParseAnswer(argv[++i], &options.answer);
    } else if (arg == "--version-text" && has_value) {
      options.version = argv[++i];
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "uvo-devserver: bad option %s\n", arg.c_str());
      Usage();
      return 2;
    }
  }
  if (!password_file.empty()) {
    if (!ReadPassword(password_file, &options.password)) {
      std::fprintf(stderr, "uvo-devserver: cannot read %s\n", password_file.c_str());
      return 2;
    }
  } else if (const char* env = std::getenv("UVO_DEVSERVER_PASSWORD")) {
    options.password = env;
  }
  if (options.password.empty()) {
    std::fprintf(stderr, "uvo-devserver: no password (--password-file or UVO_DEVSERVER_PASSWORD)\n");
    return 2;
  }
  std::string description;
  if (zvdev::LoadFile(interface_path, &description))
    options.data[1] = description;
  else
    std::fprintf(stderr, "uvo-devserver: %s not readable; data item 1 is not served\n", interface_path.c_str());

  zvdev::DevServer server(options);
  if (!server.Start()) {
    std::fprintf(stderr, "uvo-devserver: cannot listen on 127.0.0.1:%u\n", options.port);
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::fprintf(stderr, "uvo-devserver: listening on %s as user \"%s\"\n", server.Address().c_str(),
               options.user.c_str());
  while (!g_stop) usleep(200000);
  server.Stop();
  return 0;
}
