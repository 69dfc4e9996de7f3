// vskSystemUtility: the SDK's static system functions: the OS description of the
// event login, the millisecond tick of the client's threads, and small time,
// process and path helpers.
//
// No state; any thread. RunCommand takes a trusted command line (it goes through
// /bin/sh -c); nothing from the server or the user reaches it.
#pragma once

#include <cstdint>
#include <string>

namespace vaskel {

// Longest OS description; it is one "|"-separated field of the login text.
constexpr size_t VSK_OS_DESCRIPTION_MAX = 160;

class vskSystemUtility {
 public:
  // One line: the PRETTY_NAME of /etc/os-release, the kernel name, release and
  // machine; without "|", NUL or control characters, at most
  // VSK_OS_DESCRIPTION_MAX bytes.
  static std::string OsDescription();
  // The same from given parts (os_release is the file's text).
  static std::string DescribeOs(const std::string& os_release, const std::string& kernel,
                                const std::string& release, const std::string& machine);
  // Milliseconds of VClock::NowMs; wraps after about 49.7 days, callers use differences.
  static unsigned int TickCount();
  static int NowSecUs(unsigned* sec, int* usec);
  static int64_t Now();
  static std::string TimeText();
  static void LocalTime(int* year, int* day_of_year, int* month, int* day, int* weekday, int* hour,
                        int* minute, int* second);
  // month counts from 1; years before 1900 count as 1900.
  static int64_t MakeTime(int year, int month, int day, int hour, int minute, int second);
  static void SplitSeconds(unsigned seconds, int* hours, uint8_t* minutes, uint8_t* secs);
  static std::string ModulePath();
  static std::string DirectoryOf(const std::string& path);
  // Process lookups through /proc, matching the program name without case.
  static int FindProcess(const std::string& name);
  static int KillProcess(const std::string& name);
  // Exit status of `/bin/sh -c command`, -1 when it could not run or did not exit.
  static int RunCommand(const std::string& command);
  static int Ping(const std::string& host);
  static int IsDeviceMounted(const std::string& device);
  static int IsReachable(const std::string& host);
  static int ProbeHost(const std::string& host);
};

}  // namespace vaskel
