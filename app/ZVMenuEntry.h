// One icon cell of a menu: its normal and pressed pictures (quads on the
// shared menu atlases), its title and the icon record it stands for.
//
// Owned by its menu; render thread for everything that touches OpenGL, the
// pressed flag also on the main thread (both under the window manager's lock).
#pragma once

#include <string>

#include "framework/gl/GLTex.h"
#include "framework/gl/GLText.h"

struct UIIconRecord;

class ZVMenuEntry {
 public:
  explicit ZVMenuEntry(UIIconRecord* icon);
  ~ZVMenuEntry();
  ZVMenuEntry(const ZVMenuEntry&) = delete;
  ZVMenuEntry& operator=(const ZVMenuEntry&) = delete;

  GLTex* m_up;    // normal look
  GLTex* m_down;  // pressed or selected look
  GLText m_label;
  std::u16string m_shown_label;  // the title as it fits the menu's width
  UIIconRecord* m_icon;
  bool m_pressed = false;
  float m_label_x = 0;
  float m_label_y = 0;
};
