// vskError and the SDK's log: every failure or notice of the SDK is built into a
// vskError (number, text) and handed to vskErrorLog, which writes it to the sinks
// selected by g_log_flags. The reporting operation then returns its own failure
// value; the log never changes the SDK's state.
//
// Threads: any thread may report. The file sink (size counter, rebuild, append)
// runs under a lock of its own; set the globals before other threads report.
#pragma once

#include <atomic>
#include <string>

namespace vaskel {

enum {
  ERR_NONE = 0,
  ERR_FAILED = 1,
  ERR_STD_LIBRARY = 2,
  ERR_UNKNOWN = 3,
  ERR_INVALID_POINTER = 4,
  ERR_OUT_OF_MEMORY = 5,
  ERR_INVALID_ARGUMENT = 6,
  ERR_OUT_OF_RANGE = 7,
  ERR_DIVISION_BY_ZERO = 8,
  ERR_NET_NOT_READY = 9,
  ERR_WINSOCK_VERSION = 10,
  ERR_BLOCKING_IN_PROGRESS = 11,
  ERR_TASK_LIMIT = 12,
};

// Sink bits of g_log_flags.
enum {
  LOG_STDOUT = 0x01,
  LOG_FILE = 0x02,
  LOG_THROW = 0x04,
  LOG_MESSAGE_BOX = 0x08,  // standard error here: there is no desktop to ask
};

extern std::atomic<int> g_log_flags;   // initially LOG_STDOUT
extern int g_log_max_size;             // cap of the log file in bytes; 0 = none
extern unsigned int g_log_size;        // bytes given to the file sink in this run
extern std::string g_log_path;         // "vsk_system.log" in the working directory

class vskError {
 public:
  // number 0 is a notice ("Info Message : "), anything else a failure.
  vskError(int number, const std::string& detail);
  std::string GetText() const { return m_text; }
  int GetNumber() const { return m_number; }

 private:
  int m_number;
  std::string m_text;
};

vskError vskErrorMake(int number, const std::string& message, const char* file, const char* function,
                      int line);
int vskErrorLog(const vskError& error);
std::string vskErrorToString(int number);
// "<code> <system text>"; -1 takes errno.
std::string vskErrorWindowsToString(int code);
void vskErrorLogClear();
// Tests only: while on, the memory for the old log cannot be had when the
// file is rebuilt, as when the allocation fails.
void vskErrorFailRebuildAllocationForTest(bool fail);

// The qualified operation name out of __PRETTY_FUNCTION__ ("vaskel::vskSocket::Recv").
std::string vskErrorFunctionName(const char* pretty_function);

}  // namespace vaskel

// Reports (number, message) from the current place; VSK_MODULE names the source module.
#define VSK_REPORT(number, message)                                                          \
  ::vaskel::vskErrorLog(::vaskel::vskErrorMake((number), (message), VSK_MODULE,              \
                                               ::vaskel::vskErrorFunctionName(__PRETTY_FUNCTION__).c_str(), \
                                               __LINE__))
