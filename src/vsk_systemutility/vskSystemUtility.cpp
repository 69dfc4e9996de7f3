/*
 * Gathers facts about the machine, the clock and running processes, and runs shell commands. The
 * system description flows from an os-release file and uname through DescribeOs, which joins the
 * parts and has CleanField fit them to a login text. Process lookups walk /proc through
 * ForEachProcess, whose callback decides after each match whether the walk goes on. TimeText and
 * LocalTime both start from LocalNow.
 */
#include "src/vsk_systemutility/vskSystemUtility.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fstream>
#include <sstream>

#include "base/VClock.h"
#include "base/VSystem.h"
#include "src/vsk_error/vskError.h"
#include "src/vsk_string/vskString.h"

#define VSK_MODULE "vsk_systemutility"

extern char** environ;

namespace vaskel {

namespace {

// A missing or unreadable file gives an empty text, just like an empty one. Reading to the end of
// the stream suits /proc files, which report a size of 0.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of KEY=value in an os-release text, its shell quoting removed.
std::string OsReleaseValue(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The "=" is part of the comparison, so NAME does not match a line that starts with NAME_X=.
    // The first matching line wins.
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string raw = line.substr(key.size() + 1), value;
    char quote = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (!quote && (c == '"' || c == '\'')) {
        quote = c;
      } else if (quote && c == quote) {
        quote = 0;
      } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
        // A backslash makes the next character literal. Between single quotes, or as the last
        // character, it is kept as itself.
        value += raw[++i];
      } else {
        value += c;
      }
    }
    return value;
  }
  return "";
}

// The description is a field of a "|"-separated login text: no separator, no NUL,
// no control characters, a bounded length cut at a UTF-8 character boundary.
std::string CleanField(const std::string& text, size_t max) {
  std::string out;
  for (char c : text) {
    // As negative chars, the bytes of UTF-8 characters would compare below 0x20 and be dropped.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '|' || u < 0x20 || u == 0x7F) continue;
    out += c;
  }
  if (out.size() <= max) return out;
  // out[cut] is the first byte to go; while it is a continuation byte, the cut moves back to the
  // start of its character. With max 5 and "abcdé" (6 bytes), the cut moves from 5 to 4 and leaves
  // "abcd".
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  out.erase(cut);
  return out;
}

// Program names of a process: its comm and the base name of its argv[0].
bool ProcessHasName(const std::string& pid, const std::string& name) {
  std::string comm = ReadFile("/proc/" + pid + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  if (!comm.empty() && vskString::EqualsNoCase(comm, name)) return true;
  // The kernel cuts comm to 15 characters, so longer names can match only here. NULs separate the
  // arguments, and the first one is argv[0].
  std::string cmdline = ReadFile("/proc/" + pid + "/cmdline");
  std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
  size_t slash = argv0.rfind('/');
  if (slash != std::string::npos) argv0.erase(0, slash + 1);
  return !argv0.empty() && vskString::EqualsNoCase(argv0, name);
}

// Calls found(pid) for every process of that name; false when /proc cannot be read.
template <typename F>
bool ForEachProcess(const std::string& name, F found) {
  DIR* dir = opendir("/proc");
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    const std::string pid = entry->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // The callback returns true to go on and false to end the walk.
    if (ProcessHasName(pid, name) && !found(std::stoi(pid))) break;
  }
  closedir(dir);
  return true;
}

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts;
}

}  // namespace

std::string vskSystemUtility::DescribeOs(const std::string& os_release, const std::string& kernel,
                                         const std::string& release, const std::string& machine) {
  std::string name = OsReleaseValue(os_release, "PRETTY_NAME");
  if (name.empty()) name = OsReleaseValue(os_release, "NAME");
  std::string text = name.empty() ? kernel : name + ", " + kernel;
  if (!release.empty()) text += " " + release;
  if (!machine.empty()) text += " " + machine;
  return CleanField(text, VSK_OS_DESCRIPTION_MAX);
}

std::string vskSystemUtility::OsDescription() {
  std::string os_release = ReadFile("/etc/os-release");
  if (os_release.empty()) os_release = ReadFile("/usr/lib/os-release");
  utsname u{};
  if (uname(&u) != 0) return DescribeOs(os_release, "Linux", "", "");
  return DescribeOs(os_release, u.sysname, u.release, u.machine);
}

unsigned int vskSystemUtility::TickCount() { return VClock::NowMs(); }

int vskSystemUtility::NowSecUs(unsigned* sec, int* usec) {
  VClock::NowSecUs(sec, usec);
  return 0;
}

int64_t vskSystemUtility::Now() { return static_cast<int64_t>(std::time(nullptr)); }

std::string vskSystemUtility::TimeText() {
  std::tm parts = LocalNow();
  char buffer[64];
  return asctime_r(&parts, buffer) ? buffer : "";
}

// Any pointer may be null. month (0 to 11), day_of_year and weekday (0 is Sunday) count from 0,
// while MakeTime takes months from 1, so add 1 before passing month on.
void vskSystemUtility::LocalTime(int* year, int* day_of_year, int* month, int* day, int* weekday, int* hour,
                                 int* minute, int* second) {
  const std::tm t = LocalNow();
  if (year) *year = t.tm_year + 1900;
  if (day_of_year) *day_of_year = t.tm_yday;
  if (month) *month = t.tm_mon;
  if (day) *day = t.tm_mday;
  if (weekday) *weekday = t.tm_wday;
  if (hour) *hour = t.tm_hour;
  if (minute) *minute = t.tm_min;
  if (second) *second = t.tm_sec;
}

int64_t vskSystemUtility::MakeTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  // Years before 1900 are treated as 1900. Other fields may exceed their range, as mktime carries
  // them over: 32 January becomes 1 February.
  t.tm_year = (year < 1900 ? 1900 : year) - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;  // the runtime decides on daylight saving time
  return static_cast<int64_t>(std::mktime(&t));
}

void vskSystemUtility::SplitSeconds(unsigned seconds, int* hours, uint8_t* minutes, uint8_t* secs) {
  if (hours) *hours = static_cast<int>(seconds / 3600);
  if (minutes) *minutes = static_cast<uint8_t>((seconds % 3600) / 60);
  if (secs) *secs = static_cast<uint8_t>(seconds % 60);
}

std::string vskSystemUtility::ModulePath() { return VSystem::ModuleFileName(); }

std::string vskSystemUtility::DirectoryOf(const std::string& path) {
  // An offset of 0 with reverse set finds the last slash: "/usr/bin/sh" gives "/usr/bin". A path
  // without a slash comes back whole.
  int from_end = 0;
  int at = vskString::Find(path, "/", &from_end, false, true);
  return at < 0 ? path : path.substr(0, static_cast<size_t>(at));
}

int vskSystemUtility::FindProcess(const std::string& name) {
  int found = -1;
  ForEachProcess(name, [&](int pid) {
    found = pid;
    return false;
  });
  return found;
}

// The callback goes on after each match, so all processes found under that name are signalled. A
// result of 0 tells that a name matched.
int vskSystemUtility::KillProcess(const std::string& name) {
  bool any = false;
  ForEachProcess(name, [&](int pid) {
    any = true;
    kill(pid, SIGKILL);
    return true;
  });
  return any ? 0 : -1;
}

// Blocks until the shell ends and returns its exit status, such as 127 when it cannot find the
// command. -1 means the shell could not be started or waited for, or was ended by a signal.
int vskSystemUtility::RunCommand(const std::string& command) {
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
  int status = 0;
  // A signal handler can interrupt the wait; without the retry the child would be left unreaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int vskSystemUtility::Ping(const std::string&) {
  VSK_REPORT(1, "Not implemented under this platform.");
  return 0;
}

int vskSystemUtility::IsDeviceMounted(const std::string&) {
  VSK_REPORT(1, "Not implemented under this platform.");
  return -1;
}

int vskSystemUtility::IsReachable(const std::string& host) {
  if (Ping(host) >= 1) return 1;
  return ProbeHost(host);
}

int vskSystemUtility::ProbeHost(const std::string&) { return 0; }

}  // namespace vaskel
