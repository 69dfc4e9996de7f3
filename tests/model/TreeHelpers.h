/*
 * Gives tests two views of the data points: the number the registry holds, and the number reached
 * by walking from a root menu through icons, submenus, windows and subwindows. Small converters
 * copy a record's pointer-and-size fields into standard containers, which compare by value and
 * outlive the record.
 */
#pragma once
// Shared helpers of the model tests: walking a parsed tree and reading the
// data point registry.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/UIDataPoint.h"
#include "model/UIRecords.h"

// Takes the lock itself. The count covers the whole registry, so compare it with one taken
// earlier.
inline size_t RegisteredPoints() {
  UIDataPoint::Lock();
  const size_t count = g_data_points.Count();
  UIDataPoint::Unlock();
  return count;
}

// The title must be non-null and end in a NUL.
inline std::u16string Title(const char16_t* title) { return std::u16string(title); }

inline std::vector<uint8_t> Params(const UIBinding& binding) {
  if (binding.m_params == nullptr) return {};
  return std::vector<uint8_t>(binding.m_params, binding.m_params + binding.m_params_size);
}

struct PointId {
  int kind;
  int sid;
  bool operator==(const PointId& other) const { return kind == other.kind && sid == other.sid; }
};

inline std::vector<PointId> Points(const UIBinding& binding) {
  std::vector<PointId> points;
  for (int i = 0; i < binding.m_point_count; ++i)
    points.push_back({binding.m_points[i]->GetKind(), binding.m_points[i]->GetSid()});
  return points;
}

// Visits every menu and window of the tree without recursion.
struct TreeVisitor {
  // Both callbacks default to doing nothing, because calling an empty std::function throws.
  std::function<void(const UIMenuRecord&)> menu = [](const UIMenuRecord&) {};
  std::function<void(const UIWindowRecord&)> window = [](const UIWindowRecord&) {};

  // The root must not be null. Pending menus are drained before any window, and the last one
  // pushed is visited first, so callers can't rely on the order of icons. No visited set is kept:
  // a record reached twice is reported twice, and the records must not form a cycle.
  void Walk(const UIMenuRecord* root) const {
    std::vector<const UIMenuRecord*> menus{root};
    std::vector<const UIWindowRecord*> windows;
    while (!menus.empty() || !windows.empty()) {
      if (!menus.empty()) {
        const UIMenuRecord* m = menus.back();
        menus.pop_back();
        menu(*m);
        for (int i = 0; i < m->m_icon_count; ++i) {
          if (m->m_icons[i].m_menu != nullptr) menus.push_back(m->m_icons[i].m_menu);
          if (m->m_icons[i].m_window != nullptr) windows.push_back(m->m_icons[i].m_window);
        }
      } else {
        const UIWindowRecord* w = windows.back();
        windows.pop_back();
        window(*w);
        for (int i = 0; i < w->m_widget_count; ++i) {
          if (w->m_widgets[i].m_subwindow != nullptr) windows.push_back(w->m_widgets[i].m_subwindow);
        }
      }
    }
  }
};

// Data points held by the tree (commands and widgets).
inline size_t PointsInTree(const UIMenuRecord* root) {
  size_t count = 0;
  TreeVisitor visitor;
  visitor.menu = [&](const UIMenuRecord& m) {
    for (int i = 0; i < m.m_icon_count; ++i) {
      // An icon without a command adds nothing.
      if (m.m_icons[i].m_command != nullptr) count += m.m_icons[i].m_command->m_point_count;
    }
  };
  visitor.window = [&](const UIWindowRecord& w) {
    for (int i = 0; i < w.m_widget_count; ++i) count += w.m_widgets[i].m_binding.m_point_count;
  };
  visitor.Walk(root);
  return count;
}
