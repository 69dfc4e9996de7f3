#pragma once
// ZVComboWin: the top-level pop-up of a ZVComboBox. It sits just below the
// box (above it when the list would reach the screen's bottom), grows from
// one pixel to the list's height when it opens and shrinks back when it
// closes, after which it destroys itself; its ZVComboScroll child holds the
// items and the pointer capture.
//
// Threads: constructed by the box's press handler (main thread); OnCreate,
// OnResize and OnPaint run on the render thread; Close and Detach on the
// main or render thread. All under the window manager's lock, which guards
// the geometry; the tweens are atomic.
#include <string>
#include <vector>

#include "framework/gl/GLObj.h"
#include "framework/gl/GLRect.h"
#include "framework/gl/GLTween.h"
#include "framework/gl/GLWindow.h"
#include "widgets/text/ZVComboBox.h"

class ZVComboScroll;

// Where a pop-up of itemCount rows of rowHeight pixels goes for a box at
// boxRect (absolute pixels) on a screen screenHeight pixels high.
struct ZVComboPlacement {
  int listHeight;  // the pop-up's full height: the visible rows plus a 1-pixel border each side
  bool below;
  int x, y;        // top-left when below, the box's top when above
  int width;
  static ZVComboPlacement For(int itemCount, int rowHeight, int screenHeight, const GLRect& boxRect);
};

class ZVComboWin : public GLWindow {
 public:
  ZVComboWin(ZVComboBox* box, const std::vector<std::u16string>& items, const std::string& fontFile,
             int fontSize, ZVComboBox::Callback selectHandler, void* user);

  // Starts the close animation (once); the window goes when it ends.
  void Close();
  bool IsClosing() const { return m_closing; }
  // Cuts every call back into the box (its select handler and this window's
  // destroy callback): the box is going.
  void Detach();
  ZVComboScroll* GetScroll() const { return m_scroll; }
  bool IsBelow() const { return m_below; }
  int GetListHeight() const { return m_listHeight; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnResize(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

 private:
  static void OnCloseEnd(GLTween* tween, float endValue, void* user);
  void Follow(float h);
  void BuildDrawables(const uint8_t outline[4]);

  GLObj m_background;
  GLObj m_outline;
  GLTween m_openTween;
  bool m_below;
  GLTween m_closeTween;
  int m_width, m_listHeight, m_x, m_y;
  ZVComboScroll* m_scroll = nullptr;
  int m_height = 1;  // the height last asked for
  bool m_closing = false;
};
