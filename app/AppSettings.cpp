/*
 * Converts the four options between AppSettings and an encoded tagged document. Loading narrows
 * the document to the inside of "settings" before ReadSettings looks up values, and saving writes
 * that element around the flags again.
 */
#include "app/AppSettings.h"

#include "app/AppScreens.h"
#include "widgets/controls/ZVStepFormat.h"

AppSettings ReadSettings(VTagDocument& settings) {
  AppSettings s;
  // Only an exact "false" turns this off, so "FALSE" still shows the login, while win_fx needs an
  // exact "true".
  s.show_login = settings.GetValue("show_login") != "false";
  s.win_fx = settings.GetValue("win_fx") == "true";
  s.show_welcome = settings.GetValue("show_welcome") != "false";
  s.fahrenheit = settings.GetValue("fahrenheit") == "true";
  return s;
}

VTagDocument LoadSettingsDocument(const std::string& path) {
  VTagDocument doc;
  if (doc.LoadEncoded(path)) doc.SetText(doc.GetValue("settings"));
  return doc;
}

AppSettings LoadSettingsFile(const std::string& path) {
  VTagDocument doc = LoadSettingsDocument(path);
  return ReadSettings(doc);
}

bool SaveSettingsFile(const std::string& path, const AppSettings& s) {
  auto flag = [](bool on) { return on ? "true" : "false"; };
  VTagDocument doc;
  doc.OpenElement("settings");
  doc.AddElement("show_login", flag(s.show_login));
  doc.AddElement("win_fx", flag(s.win_fx));
  doc.AddElement("show_welcome", flag(s.show_welcome));
  doc.AddElement("fahrenheit", flag(s.fahrenheit));
  doc.CloseElement("settings");
  return doc.SaveEncoded(path);
}

void ApplySettings(const AppSettings& s) {
  g_win_fx = s.win_fx;
  g_fahrenheit = s.fahrenheit ? 1 : 0;
}
