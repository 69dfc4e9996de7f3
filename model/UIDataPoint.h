#pragma once
// UIDataPoint: the client's copy of one server parameter.
//
// A point holds the value bytes of one parameter id, bound on one side to the
// widget that shows it (update callback) and on the other to the server client
// (value request at creation, change request on a local change, server values
// through OnServerValue/OnServerChange).
//
// Threads: the interface builder creates points, the main thread calls the
// setters, the render thread reads, the client's receive thread stores server
// values and calls the update callbacks, any thread deletes points with the
// interface tree. The data lock g_data_lock (recursive) guards g_data_points
// and every point's value, length and callbacks; m_pending is atomic because
// list rows read it while painting without the lock. Lock order: data lock,
// then the client's lock.
#include <atomic>
#include <cstdint>

#include "base/VCriticalSection.h"
#include "model/UIPointRegistry.h"

class GLWindow;
namespace vaskel {
class vskZorClient;
}

using UIPointUpdateFn = void (*)(const uint8_t* value, int length, int kind, int sid, GLWindow* window);
using UIPointChangeFn = void (*)(const uint8_t* value, int length, int kind, int sid, void* user);

class UIDataPoint {
public:
  UIDataPoint(int kind, int sid);
  ~UIDataPoint();
  UIDataPoint(const UIDataPoint&) = delete;
  UIDataPoint& operator=(const UIDataPoint&) = delete;

  // A local change: stores, marks pending and queues a change request, unless
  // the value is empty or (not forced) equal to the stored one.
  void SetValue(const void* bytes, int length, bool force);
  // A value from the server; the caller holds the data lock.
  void StoreValue(const void* bytes, int length);

  // Typed local changes (little-endian bytes, not forced).
  void SetFloat(float value);
  void SetChar(char value);
  void SetByte(uint8_t value);
  void SetShort(int16_t value);
  void SetInt(int32_t value);

  // Typed server stores; the caller holds the data lock.
  void StoreFloat(float value);
  void StoreChar(char value);
  void StoreByte(uint8_t value);
  void StoreShort(int16_t value);
  void StoreInt(int32_t value);

  // Readers take no lock: the caller holds the data lock while it reads.
  float GetFloat() const;
  uint8_t GetByte() const;
  char GetChar() const;
  int16_t GetShort() const;
  int32_t GetInt() const;
  int GetLength() const { return m_length; }
  const uint8_t* GetBytes() const { return m_value; }
  int GetSid() const { return m_sid; }
  int GetKind() const { return m_kind; }
  bool IsPending() const { return m_pending.load(std::memory_order_relaxed) != 0; }

  void SetUpdateCallback(UIPointUpdateFn fn, GLWindow* window);
  // Clears the update callback only while (fn, window) is the installed pair:
  // a control destroyed after its replacement for the same point was built
  // must not silence the replacement.
  void ClearUpdateCallback(UIPointUpdateFn fn, GLWindow* window);
  void SetChangeCallback(UIPointChangeFn fn, void* user);

  static void Lock();
  static void Unlock();

  // Makes client the one the points talk to and installs the two parameter
  // callbacks in it. Called once at start, before any point exists.
  static void AttachClient(vaskel::vskZorClient* client);
  // Client callbacks (receive thread): store the value in every point of *sid,
  // in creation order. A negative length is ignored; length 0 empties the
  // points without calling their update callbacks.
  static void OnServerValue(vaskel::vskZorClient* client, const int* sid, const char* bytes, int length);
  static void OnServerChange(vaskel::vskZorClient* client, const int* sid, const char* bytes, int length);

  // Removes the point from the registry and frees its value.
  void Unregister();

private:
  friend class UIPointRegistry;

  void FreeValue();
  void CopyValue(const void* bytes, int length);
  void NotifyChange();
  void NotifyUpdate();
  bool Equals(const void* bytes, int length) const;
  template <typename T> void SetLittleEndian(T value);
  template <typename T> void StoreLittleEndian(T value);
  template <typename T> T GetLittleEndian() const;

  int32_t m_kind;
  int32_t m_sid;
  uint8_t* m_value = nullptr;
  int32_t m_length = 0;
  std::atomic<uint8_t> m_pending{0};
  UIPointChangeFn m_change_fn = nullptr;
  void* m_change_user = nullptr;
  UIPointUpdateFn m_update_fn = nullptr;
  GLWindow* m_update_window = nullptr;

  // Links of the registry's chain for m_sid; a point is registered while it
  // has a previous point or heads its chain (no flag of its own, so that a
  // point fits a smaller heap block: a large description makes many).
  UIDataPoint* m_sid_prev = nullptr;
  UIDataPoint* m_sid_next = nullptr;
};

extern UIPointRegistry g_data_points;
extern VCriticalSection g_data_lock;
extern vaskel::vskZorClient* g_point_client;
extern std::atomic<uint8_t> g_demo_mode;
