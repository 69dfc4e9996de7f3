// Small helpers of the device-control tests: value bytes, server changes
// as the receive thread delivers them, replaced parameter bytes, and a
// fixture on ListTest that opens one window of controls.
//
// Threads: the test's thread, unless a test says otherwise.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "tests/widgets/ListTestSupport.h"
#include "widgets/list/ZVWListElement.h"
#include "widgets/list/ZVWindow.h"

namespace zvtest {

inline std::string FloatBytes(float value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

inline float FloatOf(const std::string& bytes) {
  float value = 0;
  if (bytes.size() >= 4) std::memcpy(&value, bytes.data(), 4);
  return value;
}

// A parameter change of sid from the server.
inline void ServerChange(int sid, const std::string& bytes) {
  UIDataPoint::OnServerChange(nullptr, &sid, bytes.data(), static_cast<int>(bytes.size()));
}

// Gives binding exactly these parameter bytes (the tree frees them).
inline void ReplaceParams(UIBinding* binding, const std::string& bytes) {
  delete[] binding->m_params;
  binding->m_params = nullptr;
  binding->m_params_size = 0;
  if (bytes.empty()) return;
  binding->m_params = new uint8_t[bytes.size()];
  std::memcpy(binding->m_params, bytes.data(), bytes.size());
  binding->m_params_size = static_cast<int32_t>(bytes.size());
}

class DeviceControlTest : public ListTest {
 protected:
  explicit DeviceControlTest(int width = 320, int height = 480, SkinSource source = SkinSource::kProbe)
      : ListTest(width, height, source) {}

  // Parses widgets; the window opens with Open().
  UIWindowRecord* Describe(const std::string& widgets) {
    m_record = Tree(widgets);
    return m_record;
  }
  ZVWindow* Open() {
    m_window = OpenWindow(m_record);
    Frames(3);
    return m_window;
  }
  ZVWindow* Open(const std::string& widgets) {
    Describe(widgets);
    return Open();
  }
  UIBinding* Binding(unsigned i) { return &m_record->m_widgets[i].m_binding; }
  UIDataPoint* Point(unsigned i, unsigned which = 0) { return Binding(i)->m_points[which]; }
  void StoreFloat(unsigned i, float value) {
    UIDataPoint::Lock();
    Point(i)->StoreFloat(value);
    UIDataPoint::Unlock();
  }
  // The change log records every local change of row i's point.
  ChangeLog& Watch(unsigned i, unsigned which = 0) {
    ChangeLog& log = m_logs[i * 2 + which];
    Point(i, which)->SetChangeCallback(&ChangeLog::Record, &log);
    return log;
  }
  template <class T> T* As(unsigned i) { return dynamic_cast<T*>(Control(m_window, i)); }
  GLRect RectOf(unsigned i) { return ScreenRectOf(Control(m_window, i)); }
  // A point inside control i, x pixels from its left edge, at its middle.
  GLPoint Inside(unsigned i, int x) {
    const GLRect r = RectOf(i);
    return GLPoint{r.left + x, (r.top + r.bottom) / 2};
  }
  void Tap(const GLPoint& p) {
    Click(p.x, p.y);
    Frame();
  }

  UIWindowRecord* m_record = nullptr;
  ZVWindow* m_window = nullptr;
  std::vector<ChangeLog> m_logs = std::vector<ChangeLog>(16);  // two per row
};

}  // namespace zvtest
