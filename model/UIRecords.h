#pragma once
// The interface tree: plain records built by ParseInterface and released by
// the free functions below.
//
// Menus hold icons by value; an icon leads to a window, a sub-menu or a
// command; a window holds widgets by value; a widget may lead to a sub-window.
// Every widget and command carries a UIBinding with its data points and the
// parameter bytes of its kind (little-endian; UTF-16 units inside them are
// copied with memcpy, never read through a cast pointer).
//
// Ownership: the tree owns every record reached from the root through
// m_icons, m_menu, m_window, m_widgets and m_subwindow, every m_command, and
// every point array, data point and parameter array of a binding; each window
// and menu is reached through exactly one link; m_owner is a back link.
//
// Threads: none of their own. Nothing else may use a tree while it is freed;
// widgets keep pointers into it, so it is freed only after they are gone.
#include <cstddef>
#include <cstdint>

class UIDataPoint;

constexpr int32_t KIND_ICON = 1;
constexpr int32_t KIND_WINDOW = 2;
constexpr int32_t KIND_MENU = 3;
constexpr int32_t KIND_COMMAND = 4;
constexpr int32_t KIND_SWITCH = 5;
constexpr int32_t KIND_POWER = 6;
constexpr int32_t KIND_PSWSWITCH = 7;
constexpr int32_t KIND_PULSE = 8;
constexpr int32_t KIND_SHUTTER = 9;
constexpr int32_t KIND_THERMO = 10;
constexpr int32_t KIND_SLIDER = 11;
constexpr int32_t KIND_RGB = 12;
constexpr int32_t KIND_RGB_PRESET = 13;
constexpr int32_t KIND_INFO = 14;
constexpr int32_t KIND_CHRTHERMO = 15;
constexpr int32_t KIND_GFXINFO = 16;
constexpr int32_t KIND_LABELINFO = 17;
constexpr int32_t KIND_DROPDOWN = 18;
constexpr int32_t KIND_SCENE = 19;
constexpr int32_t KIND_TUNER = 20;
constexpr int32_t KIND_SEEKER = 21;
constexpr int32_t KIND_CAMERA = 22;
constexpr int32_t KIND_WEB = 23;

// Title capacities in UTF-16 units, terminator included.
constexpr std::size_t UI_ICON_TITLE_UNITS = 32;
constexpr std::size_t UI_MENU_TITLE_UNITS = 64;
constexpr std::size_t UI_WINDOW_TITLE_UNITS = 128;
constexpr std::size_t UI_WIDGET_TITLE_UNITS = 128;

// The head every record begins with; each record follows it with its title,
// a NUL-terminated UTF-16 array of its own capacity.
struct UIRecord {
  int32_t m_iid;
  int32_t m_pid;
  int32_t m_kind;
};

struct UIBinding {
  int32_t m_reserved[2];
  int32_t m_kind;
  int32_t m_sid;
  UIDataPoint** m_points;
  int32_t m_point_count;
  uint8_t* m_params;
  int32_t m_params_size;
};

struct UIWindowRecord;
struct UIMenuRecord;

struct UIIconRecord : UIRecord {
  char16_t m_title[UI_ICON_TITLE_UNITS];
  int32_t m_index;
  uint32_t m_color;
  UIWindowRecord* m_window;
  UIMenuRecord* m_menu;
  UIBinding* m_command;
};

struct UIMenuRecord : UIRecord {
  char16_t m_title[UI_MENU_TITLE_UNITS];
  UIIconRecord* m_icons;
  int32_t m_icon_count;
};

struct UIWidgetRecord : UIRecord {
  char16_t m_title[UI_WIDGET_TITLE_UNITS];
  UIBinding m_binding;
  UIWindowRecord* m_subwindow;
};

struct UIWindowRecord : UIRecord {
  char16_t m_title[UI_WINDOW_TITLE_UNITS];
  UIWidgetRecord* m_widgets;
  int32_t m_widget_count;
  UIWindowRecord* m_owner;
};

// Releases a whole tree; nothing for null. The free functions walk the tree
// with a work list of their own, so a chain of any length never deepens the
// stack.
void FreeInterface(UIMenuRecord* root);
void FreeMenuRecord(UIMenuRecord* menu);
void FreeWindowRecord(UIWindowRecord* window);
// Deletes a binding's data points, point array and parameter bytes and clears
// them; the binding itself stays (it may be embedded in a widget record).
void FreeBindingContents(UIBinding* binding);
