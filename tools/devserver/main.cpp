// uvo-devserver: the development server as a program, on 127.0.0.1 until
// SIGINT or SIGTERM. The password comes from a file or the environment, never
// from the command line, where other users could read it. A refused option
// or a file that cannot be read ends it with exit code 2 and a message that
// says why, with the value; --help prints the usage and exits 0.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/devserver/DevServer.h"

namespace {

// The only state the signal handler shares with main; volatile sig_atomic_t makes the store valid
// inside a handler and forces the waiting loop to read it afresh.
volatile sig_atomic_t g_stop = 0;

// Sets the flag and nothing more, because little else may be done inside a signal handler; the
// shutdown itself runs in main.
void OnSignal(int) { g_stop = 1; }

// One hour. The range text given to Number for --heartbeat-ms repeats this figure and must change
// with it.
constexpr int kMaxHeartbeatMs = 3600000;

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: uvo-devserver [options]\n"
               "  --port N                 port on 127.0.0.1, 1-65535 (default 16548)\n"
               "  --user NAME              the accepted user (default demo)\n"
               "  --password-file PATH     the accepted password (first line of the file);\n"
               "                           else the environment variable UVO_DEVSERVER_PASSWORD\n"
               "  --interface PATH         data item 1, the interface description (default data/demo.xml)\n"
               "  --data ID=PATH           a further data item from a file, ID a positive number (repeatable)\n"
               "  --parameters PATH        the parameter store: lines \"<id> <value>\" or \"<id> hex:0A0B\";\n"
               "                           blank lines and lines starting with # are skipped\n"
               "  --client-id N            the first client id handed out (default 7)\n"
               "  --heartbeat-ms N         heartbeat period, 0 for none (default 10000)\n"
               "  --answer KIND            normal, user-disabled, auth-failed, max-connections,\n"
               "                           bad-greeting-request, bad-greeting-event, short-greeting,\n"
               "                           short-accept or unanswered\n"
               "  --version-text TEXT      the version answer\n"
               "  --verbose                one line per login on standard error\n"
               "  --help                   this text\n");
}

// Answer uses this table both to look up a kind and to list the accepted names in its error, so a
// new entry needs no change there. The usage text is separate and has to be extended by hand.
const std::pair<const char*, zvdev::LoginAnswer> kAnswers[] = {
    {"normal", zvdev::LoginAnswer::kNormal},
    {"user-disabled", zvdev::LoginAnswer::kUserDisabled},
    {"auth-failed", zvdev::LoginAnswer::kEventRejected},
    {"max-connections", zvdev::LoginAnswer::kMaxConnections},
    {"bad-greeting-request", zvdev::LoginAnswer::kBadGreetingRequest},
    {"bad-greeting-event", zvdev::LoginAnswer::kBadGreetingEvent},
    {"short-greeting", zvdev::LoginAnswer::kShortGreeting},
    {"short-accept", zvdev::LoginAnswer::kShortAcceptReply},
    {"unanswered", zvdev::LoginAnswer::kUnanswered},
};

// What the command line asks for; the files are read afterwards.
struct CommandLine {
  // The files of --data and --parameters are loaded into these options during parsing; the
  // password and interface files wait for ReadFiles.
  zvdev::DevServerOptions options;
  std::string interface_path = "data/demo.xml";
  // Set once --interface is given, even with the default path: a named file that cannot be read is
  // an error, while a missing default only gives a warning.
  bool interface_named = false;
  std::string password_file;
  bool help = false;
};

// Reads the options one by one; each failure leaves its reason in error.
class OptionReader {
 public:
  OptionReader(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

  bool Read(CommandLine* line, std::string* error) {
    // The server's own default of 0 would pick any free port; the program needs a known one unless
    // --port replaces it.
    line->options.port = 16548;
    // Value also advances m_at when it takes an option's argument, so this increment always lands
    // on the next option.
    for (m_at = 1; m_at < m_argc; ++m_at) {
      if (!ReadOne(line)) {
        *error = m_error;
        return false;
      }
      // Help ends the parsing at once, so later options are not checked. A bad option before it
      // still fails.
      if (line->help) return true;
    }
    return true;
  }

 private:
  // Returns false so that callers can store the reason and leave in one statement, also as the
  // right side of an ||.
  bool Fail(const std::string& why) {
    m_error = why;
    return false;
  }

  // The value after the option; false (with the reason) when there is none.
  bool Value(const std::string& option, std::string* value) {
    // Whatever follows is taken as the value, even text that starts with dashes: "--user
    // --verbose" sets the user to "--verbose".
    if (m_at + 1 >= m_argc) return Fail(option + ": needs a value");
    *value = m_argv[++m_at];
    return true;
  }

  // Reads a decimal value and accepts it only within low to high, both included. The range text
  // completes the message "is not ...", so it has to describe the same limits.
  bool Number(const std::string& option, long low, long high, const char* range, long* out) {
    std::string text;
    if (!Value(option, &text)) return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "80x" leaves end at the x and is
    // refused. Empty text leaves end at the terminator and needs its own test, and an overflow
    // shows only in errno, which is why errno is cleared first.
    if (text.empty() || *end != '\0' || errno == ERANGE) return Fail(option + ": " + text + " is not a number");
    // Tested before the range so that -5 for a port is reported as negative, not merely as outside
    // 1-65535.
    if (n < 0 && low >= 0) return Fail(option + ": " + text + " is negative");
    if (n < low || n > high) return Fail(option + ": " + text + " is not " + range);
    *out = n;
    return true;
  }

  bool Answer(zvdev::LoginAnswer* answer) {
    std::string text;
    if (!Value("--answer", &text)) return false;
    std::string kinds;
    for (const auto& kind : kAnswers) {
      if (text == kind.first) {
        *answer = kind.second;
        return true;
      }
      kinds += (kinds.empty() ? "" : ", ") + std::string(kind.first);
    }
    return Fail("--answer: unknown kind '" + text + "' (one of " + kinds + ")");
  }

  bool Data(std::map<int, std::string>* data) {
    std::string spec;
    if (!Value("--data", &spec)) return false;
    // Splits at the first equals sign, so the path may contain more of them: "12=a=b" gives id 12
    // and path "a=b". Without any sign the whole text becomes id_text, and the npos test below
    // refuses it.
    const size_t eq = spec.find('=');
    const std::string id_text = spec.substr(0, eq);
    char* end = nullptr;
    errno = 0;
    const long id = std::strtol(id_text.c_str(), &end, 10);
    if (eq == std::string::npos || id_text.empty() || *end != '\0' || errno == ERANGE || id < 1 || id > INT32_MAX)
      return Fail("--data: '" + spec + "' is not ID=PATH with a positive numeric ID");
    std::string bytes, why;
    // Loaded at once, so an unreadable file is reported for this option. A repeated id replaces
    // the earlier bytes, and id 1 is replaced later if ReadFiles loads an interface description.
    if (!zvdev::LoadFile(spec.substr(eq + 1), &bytes, &why)) return Fail("--data: " + why);
    (*data)[static_cast<int>(id)] = bytes;
    return true;
  }

  bool ReadOne(CommandLine* line) {
    zvdev::DevServerOptions& options = line->options;
    const std::string arg = m_argv[m_at];
    long n = 0;
    if (arg == "--help" || arg == "-h") {
      line->help = true;
      return true;
    }
    if (arg == "--port") {
      if (!Number(arg, 1, 65535, "a port (1-65535)", &n)) return false;
      options.port = static_cast<uint16_t>(n);
      return true;
    }
    if (arg == "--user") {
      if (!Value(arg, &options.user)) return false;
      // Fail runs only for an empty name, and its false becomes the result.
      return !options.user.empty() || Fail("--user: the name is empty");
    }
    if (arg == "--password-file") return Value(arg, &line->password_file);
    if (arg == "--interface") {
      line->interface_named = true;
      return Value(arg, &line->interface_path);
    }
    if (arg == "--data") return Data(&options.data);
    if (arg == "--parameters") {
      std::string path, why;
      if (!Value(arg, &path)) return false;
      return zvdev::LoadParameters(path, &options.parameters, &why) || Fail("--parameters: " + why);
    }
    if (arg == "--client-id") {
      // Zero is allowed here, unlike for a port or a data id; the upper limit keeps the cast to
      // int exact.
      if (!Number(arg, 0, INT32_MAX, "a client id (0-2147483647)", &n)) return false;
      options.first_client_id = static_cast<int>(n);
      return true;
    }
    if (arg == "--heartbeat-ms") {
      if (!Number(arg, 0, kMaxHeartbeatMs, "a period (0-3600000 ms)", &n)) return false;
      options.heartbeat_ms = static_cast<unsigned>(n);
      return true;
    }
    if (arg == "--answer") return Answer(&options.answer);
    if (arg == "--version-text") return Value(arg, &options.version);
    if (arg == "--verbose") {
      options.verbose = true;
      return true;
    }
    // Reached by anything not matched above, including stray arguments without dashes.
    return Fail("unknown option '" + arg + "'");
  }

  int m_argc;
  char** m_argv;
  int m_at = 1;
  std::string m_error;
};

// The password and the interface description, from the files named (or the
// environment); false with the reason in error.
bool ReadFiles(CommandLine* line, std::string* error) {
  zvdev::DevServerOptions& options = line->options;
  // A named password file wins over the environment, and if it fails there is no fallback to the
  // variable.
  if (!line->password_file.empty()) {
    std::string bytes, why;
    if (!zvdev::LoadFile(line->password_file, &bytes, &why)) {
      *error = "--password-file: " + why;
      return false;
    }
    // Cuts at the first CR or LF, so "abc\r\n" gives "abc"; with no line break find_first_of
    // returns npos and the whole file is taken. A file that begins with a line break yields an
    // empty password, refused below.
    options.password = bytes.substr(0, bytes.find_first_of("\r\n"));
    if (options.password.empty()) {
      *error = "--password-file: " + line->password_file + " holds no password on its first line";
      return false;
    }
  } else if (const char* env = std::getenv("UVO_DEVSERVER_PASSWORD")) {
    options.password = env;
  }
  // Catches both an unset variable and one set to nothing.
  if (options.password.empty()) {
    *error = "no password (--password-file or UVO_DEVSERVER_PASSWORD)";
    return false;
  }
  std::string description, why;
  if (zvdev::LoadFile(line->interface_path, &description, &why)) {
    // Stored after the options were parsed, so this description takes the place of a --data entry
    // with id 1.
    options.data[1] = description;
    return true;
  }
  if (line->interface_named) {
    *error = "--interface: " + why;
    return false;
  }
  // The default is only a convenience for a run from the build folder.
  char* cwd = getcwd(nullptr, 0);
  // The folder is printed because the default path is relative, and starting in the wrong folder
  // is the likely cause. getcwd may return null, hence the substitute text.
  std::fprintf(stderr, "uvo-devserver: %s (looked in %s); data item 1 is not served\n", why.c_str(),
               cwd ? cwd : "the current folder");
  // getcwd allocated the buffer because it was given none; free accepts the null of a failed call.
  std::free(cwd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  std::string error;
  // The order of the tests matters: the files are read only after the options parsed, and not for
  // --help, which therefore works without a password.
  if (!OptionReader(argc, argv).Read(&line, &error) || (!line.help && !ReadFiles(&line, &error))) {
    std::fprintf(stderr, "uvo-devserver: %s\n(uvo-devserver --help lists the options)\n", error.c_str());
    return 2;
  }
  if (line.help) {
    Usage(stdout);
    return 0;
  }
  // Handled before the server listens: a client may be served at once, and a
  // stop request right after that must still end the server cleanly.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // The server gets a copy, since line.options is still needed for the messages below.
  zvdev::DevServer server(line.options);
  // A port that cannot be bound exits with 1, apart from the 2 used for bad options and files.
  if (!server.Start()) {
    std::fprintf(stderr, "uvo-devserver: cannot listen on 127.0.0.1:%u\n", line.options.port);
    return 1;
  }
  // Printed only once listening has succeeded. The loop below then checks the flag about every 200
  // ms, so a signal arriving just before a sleep is still noticed after that sleep.
  std::fprintf(stderr, "uvo-devserver: listening on %s as user \"%s\"\n", server.Address().c_str(),
               line.options.user.c_str());
  while (!g_stop) usleep(200000);
  server.Stop();
  return 0;
}
