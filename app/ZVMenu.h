// A menu of the interface tree: a column of icon cells that scrolls by
// dragging (with inertia and a bounce at both ends). A cell opens a window
// (ZVWindow), a sub menu or sends a command. The main menu slides to the left
// edge and shrinks to small icons while a window or sub menu is open, with
// the strip behind it and the return button above it; windows slide in from
// the right or, with the "win_fx" setting, turn in about the vertical axis.
//
// Threads: constructed on any thread; the input handlers and the return
// button's callback run on the main thread, creation, painting, tween ends and
// the window callbacks on the render thread, all under the window manager's
// lock, which therefore guards every member and the menu globals below (kept
// atomic for readers outside it).
#pragma once

#include "framework/gl/GLTex.h"
#include "framework/gl/GLTween.h"
#include "framework/gl/GLWindow.h"

#include <atomic>
#include <vector>

class ZVMBack;
class ZVMStrip;
class ZVMenuEntry;
class ZVWindow;
class ZVWinBase;
struct UIMenuRecord;
struct UIWindowRecord;

extern std::atomic<ZVWindow*> g_open_window;          // the window opened from a menu
extern std::atomic<UIWindowRecord*> g_pending_window;  // to open once the current one left
extern std::atomic<class ZVMenu*> g_sub_menu;
extern std::atomic<UIMenuRecord*> g_pending_menu;  // to open once the current sub menu left
// The icon atlases, loaded once by the first menu (render thread).
extern GLTex g_menu_up_atlas;
extern GLTex g_menu_down_atlas;

// Texture coordinates of one atlas cell.
struct MenuCellCoords {
  float s0, t0, s1, t1;
};
// The cell of an icon index in an atlas of 10 cells a row (whole rows of
// cellW x cellH), its texture texW x texH holding a picture imageH high.
// False (no picture) for an atlas without texture and for an index outside it.
bool MenuAtlasCell(unsigned texW, unsigned texH, unsigned imageH, int cellW, int cellH, int index,
                   MenuCellCoords* out);

class ZVMenu : public GLWindow {
 public:
  ZVMenu(int width, int height, int x, int y, UIMenuRecord* record, bool main);
  ~ZVMenu() override;

  UIMenuRecord* GetRecord() const { return m_record; }
  // Every menu made afterwards, and its strip and return button, read this
  // clock (null: the system's); tests step the animations with it.
  static void SetTweenClock(GLTweenClock clock);

  void ScrollTo(float y);
  void OpenWindow(UIWindowRecord* record, GLTex* icon);
  void AnimateWindow(float from, float to);
  void OpenSubMenu(UIMenuRecord* record);
  void CloseSubMenu();
  void Collapse();
  void GoBack();
  // A window over the menu (the settings) takes its taps while it stands.
  // The menu is enabled only while nothing that disabled it stands: that
  // window, or its own slide.
  void SetCovered(bool covered);
  void OnTweenEnd(GLTween* tween, float value);

  static void OnWindowReady(void* user);
  static void OnOpenSubWindow(UIWindowRecord* record, void* user);
  static void OnWindowClose(ZVWinBase* window, void* user);

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnDestroy(GLWindow* window) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseMove(GLWindow* window, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerMove(GLWindow* window, int id, const GLPoint* point) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;

  // For tests: the state the input and the animations leave.
  int GetEntryCount() const { return int(m_entries.size()); }
  ZVMenuEntry* GetEntry(int index) const;
  ZVMenuEntry* GetSelectedEntry() const { return m_selected_entry; }
  float GetCameraY() const;
  float GetMinY() const { return m_min_y; }
  float GetMaxY() const { return m_max_y; }
  float GetUnitsPerPixel() const { return m_units_per_pixel; }
  int GetTopOffset() const { return m_top_offset; }
  bool AreLabelsShown() const { return m_labels_shown; }
  ZVMBack* GetBackButton() const { return m_back_button; }
  ZVMStrip* GetStrip() const { return m_strip; }
  const GLTween& GetInertiaTween() const { return m_inertia_tween; }
  const GLTween& GetBounceTween() const { return m_bounce_tween; }

 private:
  static void TweenEnded(GLTween* tween, float value, void* user);
  static void BackPressed(void* user);
  bool HasEntries() const { return !m_entries.empty() && m_units_per_pixel > 0; }
  void SetSliding(bool sliding);
  void Press(int y);
  void Move(int y);
  void Release();
  void Click();
  void BuildEntries();
  void BuildEntry(ZVMenuEntry* entry, float centre, float halfWidth, float halfHeight);
  void ClearEntries();
  void ReleasePressed();
  void Select(ZVMenuEntry* entry);
  void SetFlipInRange(float fxFrom);
  void BounceIntoLimits();
  void PaintWindowTweens();
  void PaintScroll();
  void PaintSlide();
  void VisibleEntries(int* first, int* end) const;
  void DrawEntries();

  std::vector<ZVMenuEntry*> m_entries;
  UIMenuRecord* m_record;
  GLCamera* m_camera = nullptr;
  bool m_pressed = false;
  bool m_dragging = false;
  int m_press_y = 0;
  float m_units_per_pixel = 0;
  float m_drag_start_y = 0;
  int m_offset_px = 0;
  int m_prev_offset_px = 0;
  float m_min_y = 0;
  float m_max_y = 0;
  int m_content_height = 0;
  int m_height;
  int m_width;
  int m_home_x;
  int m_home_y;
  float m_scale = 1.0f;
  int m_top_offset = 0;
  float m_first_centre = 0;      // cell 0's centre, unscaled menu units
  float m_cell_half_height = 0;  // unscaled menu units
  bool m_is_main;
  bool m_labels_shown = true;
  bool m_sliding = false;
  bool m_covered = false;
  GLTween m_bounce_tween;
  GLTween m_inertia_tween;
  GLTween m_slide_tween;
  GLTween m_flip_in_tween;
  GLTween m_flip_out_tween;
  GLTween m_sub_tween;
  ZVMenuEntry* m_pressed_entry = nullptr;
  ZVMenuEntry* m_selected_entry = nullptr;
  ZVMBack* m_back_button = nullptr;
  ZVMStrip* m_strip = nullptr;
  GLTex* m_window_icon = nullptr;
};
