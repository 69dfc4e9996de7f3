/*
 * Turns a number and a text into a formatted report and passes it to the selected sinks.
 * vskErrorMake adds the place of the report; vskErrorLog then prints, appends to the file, throws
 * or writes to standard error, in that order. The file sink counts its bytes under g_log_file_lock
 * and shrinks the file once the count passes the cap. Failures inside that rebuild must go through
 * PrintOnly, because a normal report could come back for the lock this thread already holds.
 */
#include "src/vsk_error/vskError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "base/VSystem.h"

namespace vaskel {

std::atomic<int> g_log_flags{LOG_STDOUT};
int g_log_max_size = 512000;
unsigned int g_log_size = 0;
std::string g_log_path = "vsk_system.log";

namespace {

std::mutex g_log_file_lock;
std::atomic<bool> g_rebuild_allocation_fails{false};

// Below this half-cap the file is never rewritten (it keeps growing).
constexpr int kRebuildMinHalf = 16000;

// The error number is the index, so the order must follow the ERR_ values from 0 to 12.
// vskErrorToString takes its upper bound from the array's size.
const char* const kErrorTexts[] = {
    "The operation completed succefully.",
    "The operation failed.",
    "Standard Library vskError.",
    "Unknown error.",
    "Invalid Pointer.",
    "Out of memory.",
    "Invalid Argument.",
    "Out of Range.",
    "Division By Zero.",
    "The underlying network subsystem is not ready for network communication.",
    ("The version of Windows Sockets support requested is not provided by this particular Windows "
     "Sockets implementation."),
    "A blocking Windows Sockets 1.1 operation is in progress.",
    "Limit on the number of tasks supported by the Windows Sockets implementation has been reached.",
};

// Reports made while rebuilding go to standard output only, so logging never recurses.
int PrintOnly(int number, const char* message) {
  std::printf("%s", vskError(number, message).GetText().c_str());
  return number;
}

// Reads the rest of the file into *bytes; false when it does not fit in
// memory. A failed allocation must not throw out of the log: reports come
// from every thread, the receive thread among them.
bool ReadWhole(FILE* in, std::vector<char>* bytes) {
  char chunk[65536];
  size_t n;
  try {
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
      // The test switch takes the same path as a real failed allocation, but only once a block has
      // been read: an empty file never reaches it.
      if (g_rebuild_allocation_fails) throw std::bad_alloc();
      bytes->insert(bytes->end(), chunk, chunk + n);
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Keeps the last half of the cap when this run has written more than the cap.
int RebuildIfOverCap() {
  // Runs before the append, with the new text already counted. With the cap of 512000, a count of
  // 512001 rebuilds: the last 256000 bytes stay and the count restarts at 256000. Bytes from
  // earlier runs are not counted, but they are read and trimmed with the rest.
  if (g_log_max_size == 0 || g_log_size <= static_cast<unsigned>(g_log_max_size)) return 0;
  FILE* in = std::fopen(g_log_path.c_str(), "rb");
  if (!in) return PrintOnly(4, "Can not rebuild log error file.");
  std::vector<char> old;
  const bool read = ReadWhole(in, &old);
  std::fclose(in);
  if (!read) return PrintOnly(5, "Can not allocate buffer for to rebuild log error file.");
  const int half = g_log_max_size / 2;
  if (half <= kRebuildMinHalf) return 0;
  // This mode empties the file, so the old bytes must be in memory by now.
  FILE* out = std::fopen(g_log_path.c_str(), "wb");
  if (!out) return PrintOnly(4, "Can not write for to rebuild log error file.");
  g_log_size = static_cast<unsigned>(half);
  size_t keep = old.size() < static_cast<size_t>(half) ? old.size() : static_cast<size_t>(half);
  std::fwrite(old.data() + old.size() - keep, 1, keep, out);
  std::fclose(out);
  return 0;
}

int WriteToFile(const std::string& text) {
  std::lock_guard<std::mutex> hold(g_log_file_lock);
  g_log_size += static_cast<unsigned>(text.size());
  int failed = RebuildIfOverCap();
  if (failed) return failed;
  // Opened anew for each report, which also creates a missing file. If that fails, the text is
  // lost to this sink and the later sinks still run.
  FILE* f = std::fopen(g_log_path.c_str(), "a+");
  if (!f) return 0;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return 0;
}

}  // namespace

vskError::vskError(int number, const std::string& detail) : m_number(number) {
  if (number == 0) {
    m_text = "Info Message : " + detail + "\n";
    return;
  }
  m_text = "vskError Number : " + std::to_string(number) + "\n" + vskErrorToString(number) + "\n" + detail + "\n";
}

vskError vskErrorMake(int number, const std::string& message, const char* file, const char* function,
                      int line) {
  if (number == 0) return vskError(0, message);
  std::string detail;
  detail += std::string("File ----------- : ") + (file ? file : "") + "\n";
  detail += std::string("Function ------- : ") + (function ? function : "") + "\n";
  detail += "Line Number ---- : " + std::to_string(line) + "\n";
  detail += "Custom Message - : " + message;
  return vskError(number, detail);
}

int vskErrorLog(const vskError& error) {
  const int flags = g_log_flags.load();
  const std::string text = error.GetText();
  if (flags & LOG_STDOUT) std::printf("%s", text.c_str());
  if (flags & LOG_FILE) {
    int failed = WriteToFile(text);
    // A failed rebuild ends the report here: its number (4 or 5) is returned, and the throw and
    // standard error are not reached.
    if (failed) return failed;
  }
  if (flags & LOG_THROW) throw vskError(error);
  if (flags & LOG_MESSAGE_BOX) {
    std::fprintf(stderr, "%s\n%s", error.GetNumber() ? "Error" : "Info", text.c_str());
  }
  return error.GetNumber();
}

std::string vskErrorToString(int number) {
  if (number < 0 || number >= static_cast<int>(sizeof kErrorTexts / sizeof kErrorTexts[0]))
    return "vskError description not found. Update vskErrorToString function.!";
  return kErrorTexts[number];
}

std::string vskErrorWindowsToString(int code) {
  // errno is read first, since a later library call may overwrite it.
  if (code == -1) code = errno;
  if (code == 0) return "0 No error";
  char buffer[256] = {0};
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  if (!text || !*text) {
    vskErrorLog(vskError(1, "System message not available."));
    return "System message not available.";
  }
  return std::to_string(code) + " " + text;
}

void vskErrorFailRebuildAllocationForTest(bool fail) { g_rebuild_allocation_fails = fail; }

void vskErrorLogClear() {
  std::lock_guard<std::mutex> hold(g_log_file_lock);
  VSystem::DeleteFile(g_log_path);
}

std::string vskErrorFunctionName(const char* pretty_function) {
  std::string s = pretty_function ? pretty_function : "";
  // The arguments go first because they may hold spaces: "bool vaskel::vskSocket::Recv(char*,
  // unsigned int)" becomes "bool vaskel::vskSocket::Recv", and the cut after the last space then
  // drops the return type.
  size_t paren = s.find('(');
  if (paren != std::string::npos) s.erase(paren);
  size_t space = s.rfind(' ');
  if (space != std::string::npos) s.erase(0, space + 1);
  return s;
}

}  // namespace vaskel
