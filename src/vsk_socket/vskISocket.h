// vskISocket: the SDK's connection interface, implemented by vskSocket.
#pragma once

#include <string>
#include <vector>

namespace vaskel {

// Lets callers use a connection without knowing the class behind it; the virtual destructor allows
// deletion through this type. In vskSocket, SendMessage frames a payload and RecvMessage removes
// the framing, while Send and Recv carry bytes as they are. Both receive paths share one
// read-ahead buffer there, and WaitReadable counts its bytes as readable.
class vskISocket {
 public:
  virtual ~vskISocket() = default;
  virtual bool Connect(const char* host, int port) = 0;
  virtual bool Close() = 0;
  virtual bool TestFlags(int bits) = 0;
  virtual int RecvAll(char* buf, int size) = 0;
  virtual int RecvWait(char* buf, int size, unsigned ms) = 0;
  virtual bool Recv(char* buf, unsigned len) = 0;
  virtual bool RecvMessage(std::vector<char>& payload) = 0;
  virtual bool SendMessage(const char* payload, int len) = 0;
  virtual bool Send(const char* bytes, int len) = 0;
  virtual bool SetRecvTimeout(int ms) = 0;
  virtual bool SetSendTimeout(int ms) = 0;
  virtual int GetRecvTimeout() = 0;
  virtual int GetSendTimeout() = 0;
  virtual std::string GetPeerAddress() = 0;
  virtual bool IsOpen() = 0;
  virtual void SetKeepAlive(bool on) = 0;
  virtual bool GetKeepAlive() = 0;
  virtual bool WaitReadable(unsigned ms) = 0;
  virtual bool WaitWritable(unsigned ms) = 0;
  virtual void OnExternallyClose() = 0;
};

}  // namespace vaskel
