#include "platform/XDisplay.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

constexpr int kOpenAttempts = 6;

std::atomic<unsigned long> g_error_count{0};

int OnXError(Display* dpy, XErrorEvent* error) {
  char text[128] = {};
  XGetErrorText(dpy, error->error_code, text, sizeof text);
  std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text,
               int(error->request_code), int(error->minor_code), error->resourceid);
  g_error_count.fetch_add(1);
  return 0;
}

}  // namespace

_XDisplay* XDisplayOpen(const char* name) {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(OnXError);
  });
  // A server that is resetting (its last client just left) or has a full
  // backlog refuses a connection for a moment: try again a few times.
  unsigned waitMs = 10;
  for (int attempt = 0;; ++attempt) {
    Display* dpy = XOpenDisplay(name);
    if (dpy || attempt == kOpenAttempts - 1) return dpy;
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    waitMs *= 2;
  }
}

unsigned long XDisplayErrorCount() { return g_error_count.load(); }
