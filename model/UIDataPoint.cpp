/*
 * Moves one parameter's value between the widgets and the server. A local change enters through
 * SetValue, which copies the bytes, marks the point pending, runs the change callback and queues a
 * request to the server. A server value enters through OnServerChange, which walks the registry's
 * chain for the id; there StoreValue replaces the bytes, clears the pending mark and runs the
 * update callback. The typed setters and getters are thin layers over these byte paths. In demo
 * mode nothing is sent and the pending marks stay as they are.
 */
#include "model/UIDataPoint.h"

#include <cstring>

#include "src/vsk_zorclient/vskZorClient.h"

using vaskel::vskZorClient;

// Value bytes are little-endian on the wire; the typed accessors copy the
// host's representation, which is that order on every platform we build for.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "typed values assume a little-endian host");

UIPointRegistry g_data_points;
VCriticalSection g_data_lock;
vskZorClient* g_point_client = nullptr;
std::atomic<uint8_t> g_demo_mode{0};

namespace {

// Holds the data lock for a scope, so that early returns release it too. The lock is recursive, so
// a callback run under it may call a point's locking methods on the same thread.
class DataLockGuard {
public:
  DataLockGuard() { g_data_lock.Enter(); }
  ~DataLockGuard() { g_data_lock.Leave(); }
  DataLockGuard(const DataLockGuard&) = delete;
  DataLockGuard& operator=(const DataLockGuard&) = delete;
};

bool InDemoMode() { return g_demo_mode.load() != 0; }

}  // namespace

UIDataPoint::UIDataPoint(int kind, int sid) : m_kind(kind), m_sid(sid) {
  {
    DataLockGuard lock;
    // The point joins its chain before the value is requested, so that the answer finds it.
    g_data_points.Add(this);
  }
  vskZorClient* client = g_point_client;
  if (client != nullptr && !InDemoMode()) client->Send_GetKrelParameterValue(&m_sid, false);
}

UIDataPoint::~UIDataPoint() { Unregister(); }

// May be called ahead of the destructor, which calls it again: the second pass deletes a null
// value, and Remove ignores a point that is no longer linked.
void UIDataPoint::Unregister() {
  DataLockGuard lock;
  FreeValue();
  g_data_points.Remove(this);
}

// A point without a value equals nothing, so a first local value counts as a change.
bool UIDataPoint::Equals(const void* bytes, int length) const {
  return m_value != nullptr && length == m_length && std::memcmp(m_value, bytes, static_cast<size_t>(length)) == 0;
}

void UIDataPoint::SetValue(const void* bytes, int length, bool force) {
  if (bytes == nullptr || length <= 0) return;
  DataLockGuard lock;
  // Unchanged only when length and bytes both match: a longer value that
  // starts with the stored one is a change and must reach the server.
  if (!force && Equals(bytes, length)) return;
  CopyValue(bytes, length);
  const bool demo = InDemoMode();
  // Set before the change callback runs, so the callback already sees the point as pending.
  if (!demo) m_pending.store(1, std::memory_order_relaxed);
  NotifyChange();
  vskZorClient* client = g_point_client;
  // The value is tested again because the change callback may have emptied the point, for example
  // through Unregister.
  if (client == nullptr || demo || m_value == nullptr) return;
  client->Send_KrelParameterChange(&m_sid, reinterpret_cast<const char*>(m_value), m_length, false);
}

void UIDataPoint::StoreValue(const void* bytes, int length) {
  if (length < 0) return;
  // An empty server value drops the stored bytes and returns before the pending mark is touched.
  if (bytes == nullptr || length == 0) {
    FreeValue();
    return;
  }
  CopyValue(bytes, length);
  if (!InDemoMode()) m_pending.store(0, std::memory_order_relaxed);
  NotifyUpdate();
}

// The size of T decides the length sent: SetShort(258) stores the two bytes 02 01, while
// SetInt(258) stores 02 01 00 00, which counts as a change after it because the lengths differ.
template <typename T> void UIDataPoint::SetLittleEndian(T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  SetValue(bytes, sizeof(T), false);
}

template <typename T> void UIDataPoint::StoreLittleEndian(T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  StoreValue(bytes, sizeof(T));
}

// Reads the leading bytes of the value and gives 0 when fewer than sizeof(T) are stored: with the
// bytes 02 01, GetByte returns 2, GetShort 258 and GetInt 0.
template <typename T> T UIDataPoint::GetLittleEndian() const {
  T value{};
  if (m_value != nullptr && m_length >= static_cast<int>(sizeof(T))) std::memcpy(&value, m_value, sizeof(T));
  return value;
}

void UIDataPoint::SetFloat(float value) { SetLittleEndian(value); }
void UIDataPoint::SetChar(char value) { SetLittleEndian(value); }
void UIDataPoint::SetByte(uint8_t value) { SetLittleEndian(value); }
void UIDataPoint::SetShort(int16_t value) { SetLittleEndian(value); }
void UIDataPoint::SetInt(int32_t value) { SetLittleEndian(value); }

void UIDataPoint::StoreFloat(float value) { StoreLittleEndian(value); }
void UIDataPoint::StoreChar(char value) { StoreLittleEndian(value); }
void UIDataPoint::StoreByte(uint8_t value) { StoreLittleEndian(value); }
void UIDataPoint::StoreShort(int16_t value) { StoreLittleEndian(value); }
void UIDataPoint::StoreInt(int32_t value) { StoreLittleEndian(value); }

float UIDataPoint::GetFloat() const { return GetLittleEndian<float>(); }
uint8_t UIDataPoint::GetByte() const { return GetLittleEndian<uint8_t>(); }
char UIDataPoint::GetChar() const { return GetLittleEndian<char>(); }
int16_t UIDataPoint::GetShort() const { return GetLittleEndian<int16_t>(); }
int32_t UIDataPoint::GetInt() const { return GetLittleEndian<int32_t>(); }

void UIDataPoint::SetUpdateCallback(UIPointUpdateFn fn, GLWindow* window) {
  DataLockGuard lock;
  m_update_fn = fn;
  m_update_window = window;
}

void UIDataPoint::ClearUpdateCallback(UIPointUpdateFn fn, GLWindow* window) {
  DataLockGuard lock;
  if (m_update_fn != fn || m_update_window != window) return;
  m_update_fn = nullptr;
  m_update_window = nullptr;
}

void UIDataPoint::SetChangeCallback(UIPointChangeFn fn, void* user) {
  DataLockGuard lock;
  m_change_fn = fn;
  m_change_user = user;
}

void UIDataPoint::Lock() { g_data_lock.Enter(); }
void UIDataPoint::Unlock() { g_data_lock.Leave(); }

void UIDataPoint::AttachClient(vskZorClient* client) {
  g_point_client = client;
  // With a null client, later local changes are still stored and marked but not sent.
  if (client == nullptr) return;
  client->m_on_krel_parameter_value = &UIDataPoint::OnServerValue;
  client->m_on_krel_parameter_change = &UIDataPoint::OnServerChange;
}

void UIDataPoint::OnServerValue(vskZorClient* client, const int* sid, const char* bytes, int length) {
  OnServerChange(client, sid, bytes, length);
}

void UIDataPoint::OnServerChange(vskZorClient*, const int* sid, const char* bytes, int length) {
  if (sid == nullptr || length < 0) return;
  DataLockGuard lock;
  for (UIDataPoint* point = g_data_points.First(*sid); point != nullptr;) {
    // Taken first: an update callback may unregister its own point.
    UIDataPoint* next = UIPointRegistry::Next(point);
    point->StoreValue(bytes, length);
    point = next;
  }
}

void UIDataPoint::FreeValue() {
  delete[] m_value;
  m_value = nullptr;
  m_length = 0;
}

void UIDataPoint::CopyValue(const void* bytes, int length) {
  // The new copy is made before the old one goes, so a caller may pass the
  // point's own bytes.
  uint8_t* copy = new uint8_t[static_cast<size_t>(length)];
  std::memcpy(copy, bytes, static_cast<size_t>(length));
  delete[] m_value;
  m_value = copy;
  m_length = length;
}

// The callback gets the point's own buffer, which is freed when the next value is stored, so bytes
// needed later must be copied.
void UIDataPoint::NotifyChange() {
  if (m_change_fn != nullptr) m_change_fn(m_value, m_length, m_kind, m_sid, m_change_user);
}

void UIDataPoint::NotifyUpdate() {
  if (m_update_fn != nullptr) m_update_fn(m_value, m_length, m_kind, m_sid, m_update_window);
}
