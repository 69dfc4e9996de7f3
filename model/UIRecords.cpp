/*
 * Releases the interface tree by moving menus and windows from their parents' links onto one work
 * list, which FreeAll empties from the back. FreeIcons and FreeWidgets delete a record's contents
 * and push the records it leads to; FreeAll then deletes the record itself. Bindings lead to no
 * further records and are freed on the spot.
 */
#include "model/UIRecords.h"

#include <vector>

#include "model/UIDataPoint.h"

namespace {

// One record still to be released: either a menu or a window.
struct PendingFree {
  // One of the two is set and the other null; FreeAll takes a null menu to mean a window.
  UIMenuRecord* menu;
  UIWindowRecord* window;
};

void FreeIcons(UIMenuRecord* menu, std::vector<PendingFree>& pending) {
  for (int32_t i = 0; i < menu->m_icon_count; ++i) {
    UIIconRecord& icon = menu->m_icons[i];
    if (icon.m_command != nullptr) {
      FreeBindingContents(icon.m_command);
      delete icon.m_command;
      icon.m_command = nullptr;
    }
    // Pushed before the icon array is deleted, since the array holds the links to them.
    if (icon.m_menu != nullptr) pending.push_back({icon.m_menu, nullptr});
    if (icon.m_window != nullptr) pending.push_back({nullptr, icon.m_window});
    icon.m_menu = nullptr;
    icon.m_window = nullptr;
  }
  delete[] menu->m_icons;
  menu->m_icons = nullptr;
  menu->m_icon_count = 0;
}

void FreeWidgets(UIWindowRecord* window, std::vector<PendingFree>& pending) {
  for (int32_t i = 0; i < window->m_widget_count; ++i) {
    UIWidgetRecord& widget = window->m_widgets[i];
    if (widget.m_subwindow != nullptr) pending.push_back({nullptr, widget.m_subwindow});
    widget.m_subwindow = nullptr;
    FreeBindingContents(&widget.m_binding);
  }
  delete[] window->m_widgets;
  window->m_widgets = nullptr;
  window->m_widget_count = 0;
}

void FreeAll(std::vector<PendingFree>& pending) {
  while (!pending.empty()) {
    // Taken by value, because the slot is gone after pop_back and later pushes may move the
    // vector's storage.
    PendingFree next = pending.back();
    pending.pop_back();
    if (next.menu != nullptr) {
      FreeIcons(next.menu, pending);
      delete next.menu;
    } else {
      FreeWidgets(next.window, pending);
      delete next.window;
    }
  }
}

}  // namespace

void FreeBindingContents(UIBinding* binding) {
  if (binding == nullptr) return;
  // Each deleted point takes the data lock and unlinks itself from its parameter id's chain.
  for (int32_t i = 0; i < binding->m_point_count; ++i) delete binding->m_points[i];
  delete[] binding->m_points;
  binding->m_points = nullptr;
  binding->m_point_count = 0;
  delete[] binding->m_params;
  binding->m_params = nullptr;
  binding->m_params_size = 0;
}

void FreeMenuRecord(UIMenuRecord* menu) {
  if (menu == nullptr) return;
  std::vector<PendingFree> pending{{menu, nullptr}};
  FreeAll(pending);
}

void FreeWindowRecord(UIWindowRecord* window) {
  if (window == nullptr) return;
  std::vector<PendingFree> pending{{nullptr, window}};
  FreeAll(pending);
}

void FreeInterface(UIMenuRecord* root) { FreeMenuRecord(root); }
