// vskIZorClient: the abstract client of the home-automation server.
#pragma once

#include <string>

#include "src/vsk_zorclient/vskIVathMessage.h"

namespace vaskel {

class vskIZorClient : public vskIVathMessage {
 public:
  virtual int GetClientId() = 0;
  virtual bool Connect(const std::string& user, const std::string& password, const std::string& address,
                       int default_port) = 0;
  virtual bool Close() = 0;
};

}  // namespace vaskel
