// The four options of "settings.xml" (per-user folder, encoded tagged text:
// one "settings" element holding show_login, win_fx, show_welcome and
// fahrenheit, "true" or "false", in that order) and the one reader every
// start path shares: a missing file or value shows welcome and login, with
// effects and Fahrenheit off; texts compare whole and case-sensitive.
//
// Threads: any; ApplySettings stores into the two atomics g_win_fx and
// g_fahrenheit, which the menus and the thermostats read at each use.
#pragma once

#include "base/VTagDocument.h"

#include <string>

constexpr const char* kSettingsFileName = "settings.xml";

struct AppSettings {
  bool show_login = true;
  bool win_fx = false;
  bool show_welcome = true;
  bool fahrenheit = false;
};

// The options of a document positioned inside "settings".
AppSettings ReadSettings(VTagDocument& settings);
// The file read and positioned inside "settings"; empty when unreadable.
VTagDocument LoadSettingsDocument(const std::string& path);
AppSettings LoadSettingsFile(const std::string& path);
// Saves atomically; false (the old file intact) when the write fails.
bool SaveSettingsFile(const std::string& path, const AppSettings& settings);
// The options that act at once: window effects and the temperature unit.
void ApplySettings(const AppSettings& settings);
