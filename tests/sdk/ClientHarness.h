// A vskZorClient wired to a record of its callbacks, and an in-process
// development server on a free loopback port, for the client's tests and
// fuzz target.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/vsk_error/vskError.h"
#include "src/vsk_string/vskString.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tools/devserver/DevServer.h"
#include "tests/sdk/SdkTestUtil.h"

namespace sdktest {

// Every callback of one client as a line "name|arguments", in order.
class CallbackLog {
 public:
  // The lock is released before the notification, so a woken waiter does not run straight into a
  // mutex that is still held.
  void Add(const std::string& line) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_lines.push_back(line);
    }
    m_changed.notify_all();
  }
  // Returns a copy, so a test can walk the lines while callbacks go on adding to the log.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines;
  }
  // Counts the lines that start with prefix. "data|1" would also count "data|12|...", so end a
  // number with its bar: "data|1|".
  size_t Count(const std::string& prefix) {
    std::lock_guard<std::mutex> hold(m_lock);
    size_t n = 0;
    for (const auto& l : m_lines) n += l.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
  }
  // Lines logged before the call count too, so this returns at once if enough are already there;
  // call Clear first to wait for new ones. False means the time ran out with fewer than count
  // matches.
  bool WaitFor(const std::string& prefix, size_t count = 1, int ms = kWaitMs) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(ms), [&] {
      // The predicate runs with m_lock held, so it counts here itself: calling Count would lock
      // the same non-recursive mutex again.
      size_t n = 0;
      for (const auto& l : m_lines) n += l.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
      return n >= count;
    });
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.clear();
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::string> m_lines;
};

inline std::string Hex(const char* bytes, int len) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < len; ++i) {
    // Where char is signed, a byte such as 0xF0 would be negative and index before the table. As
    // unsigned it gives digits[15] and digits[0], "F0".
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline std::string Utf8(const char16_t* text) { return vaskel::vskString::WideToUtf8(text); }

// The client's callbacks carry no user data: one log per client object.
inline CallbackLog& LogOf(vaskel::vskZorClient* client) {
  static std::mutex lock;
  // The vector moves its entries as it grows, but each log stays where unique_ptr holds it, so
  // references handed out earlier remain valid. The lock here covers only the lookup; a log's
  // lines have their own.
  static std::vector<std::pair<vaskel::vskZorClient*, std::unique_ptr<CallbackLog>>> logs;
  std::lock_guard<std::mutex> hold(lock);
  // Entries are keyed by address and not removed. A client built where an earlier one lived gets
  // that one's log, old lines included, so a test should Clear it after wiring.
  for (auto& entry : logs)
    if (entry.first == client) return *entry.second;
  logs.emplace_back(client, std::make_unique<CallbackLog>());
  return *logs.back().second;
}

inline void WireCallbacks(vaskel::vskZorClient& c) {
  using vaskel::vskZorClient;
  // The lambdas capture nothing and find their log through the client pointer they are given, so
  // the log is created on first use.
  c.m_on_connect = [](vskZorClient* k, bool ok, const char16_t* t) {
    LogOf(k).Add(std::string("connect|") + (ok ? "1|" : "0|") + Utf8(t));
  };
  c.m_on_server_message = [](vskZorClient* k, const char16_t* t, int level) {
    LogOf(k).Add("message|" + std::to_string(level) + "|" + Utf8(t));
  };
  c.m_on_server_shutdown = [](vskZorClient* k) { LogOf(k).Add("shutdown|"); };
  c.m_on_connection_lost = [](vskZorClient* k) { LogOf(k).Add("lost|"); };
  c.m_on_reload_interface = [](vskZorClient* k) { LogOf(k).Add("reload|"); };
  c.m_on_unknown_command = [](vskZorClient* k) { LogOf(k).Add("unknown|"); };
  // The text is built from pointer and length, so zero bytes inside the data are kept.
  c.m_on_data = [](vskZorClient* k, int id, const char* d, int len) {
    LogOf(k).Add("data|" + std::to_string(id) + "|" + std::string(d, static_cast<size_t>(len)));
  };
  // Parameter values may be binary, so they are logged as hex digits: the bytes 0A 0B become
  // "change|43|0A0B" for id 43.
  c.m_on_krel_parameter_change = [](vskZorClient* k, const int* id, const char* v, int len) {
    LogOf(k).Add("change|" + std::to_string(*id) + "|" + Hex(v, len));
  };
  c.m_on_krel_parameter_value = [](vskZorClient* k, const int* id, const char* v, int len) {
    LogOf(k).Add("value|" + std::to_string(*id) + "|" + Hex(v, len));
  };
  c.m_on_application_command = [](vskZorClient* k, int code, const std::string& first, const std::string& rest) {
    LogOf(k).Add("command|" + std::to_string(code) + "|" + first + "|" + rest);
  };
  c.m_on_uvo_date_time = [](vskZorClient* k, const char16_t* t) { LogOf(k).Add("datetime|" + Utf8(t)); };
  c.m_on_uvo_version = [](vskZorClient* k, const char16_t* t) { LogOf(k).Add("version|" + Utf8(t)); };
  c.m_on_uvo_type = [](vskZorClient* k, int v) { LogOf(k).Add("type|" + std::to_string(v)); };
  c.m_on_uvo_product = [](vskZorClient* k, const char16_t* t) { LogOf(k).Add("product|" + Utf8(t)); };
}

inline zvdev::DevServerOptions DefaultServerOptions() {
  zvdev::DevServerOptions o;
  o.user = "demo";
  o.password = "s3cret|pw";
  o.data[1] = "<interface/>";
  // A single byte of value 1, which Hex writes as "01" in a logged line.
  o.parameters[42] = "\x01";
  return o;
}

}  // namespace sdktest
