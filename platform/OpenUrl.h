// Opening a web page in the desktop's browser.
//
// Any thread but one holding a lock others wait for: it blocks up to two
// seconds while the opener starts.
#pragma once

#include <string>

// Only "http://" and "https://" addresses without control characters or
// spaces are handed on. The opener ("xdg-open", looked up on PATH) runs with
// the address as its one argument, no shell, and standard input and output on
// /dev/null. True when it ended with 0 within two seconds, or still runs then
// (a browser it started in the foreground; it is reaped when it ends); false
// when the address is refused, the opener cannot start or it failed.
bool PlatformOpenUrl(const std::string& url);
// Whether PlatformOpenUrl would hand the address on.
bool PlatformIsWebAddress(const std::string& url);
