// vskIVathMessage: the handler interface of the server's events. vskZorClient
// implements every handler as nothing and calls it before the matching callback
// pointer, with the same arguments; a derived class may react here instead.
// Texts are UTF-16 and valid only during the call.
#pragma once

#include <string>

namespace vaskel {

class vskIVathMessage {
 public:
  virtual ~vskIVathMessage() = default;
  virtual void OnConnect(bool ok, const char16_t* text) = 0;
  virtual void OnServerMessage(const char16_t* text, int level) = 0;
  virtual void OnUvoDateTime(const char16_t* text) = 0;
  virtual void OnUvoVersion(const char16_t* text) = 0;
  virtual void OnUvoType(int value) = 0;
  virtual void OnUvoProduct(const char16_t* text) = 0;
  virtual void OnServerShutdown() = 0;
  virtual void OnReloadInterface() = 0;
  virtual void OnUnknownCommand() = 0;
  virtual void OnData(int id, const char* data, int len) = 0;
  virtual void OnKrelParameterChange(const int* id, const char* value, int len) = 0;
  virtual void OnKrelParameterValue(const int* id, const char* value, int len) = 0;
  virtual void OnApplicationCommand(int code, const std::string& first, const std::string& rest) = 0;
};

}  // namespace vaskel
