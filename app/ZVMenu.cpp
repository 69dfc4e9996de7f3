/*
 * Shows a column of icons that scrolls by drag and flick, and opens windows and sub menus from it.
 * Input handlers change state and start tweens; OnPaint samples the tweens, moves the camera, the
 * menu and the open window, then draws. What is to open next waits in g_pending_window or
 * g_pending_menu until OnTweenEnd has removed what went out before it. The main menu shrinks to
 * the return button's width while something is open and grows again in GoBack. Sub menus are
 * instances of the same class and share the globals and both atlases.
 */
#include "app/ZVMenu.h"

#include "app/AppFolders.h"
#include "app/AppScreens.h"
#include "app/ZVMBack.h"
#include "app/ZVMStrip.h"
#include "app/ZVMenuEntry.h"
#include "framework/gl/GLCamera.h"
#include "framework/gl/GLState.h"
#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWindow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::atomic<ZVWindow*> g_open_window{nullptr};
std::atomic<UIWindowRecord*> g_pending_window{nullptr};
std::atomic<ZVMenu*> g_sub_menu{nullptr};
std::atomic<UIMenuRecord*> g_pending_menu{nullptr};
GLTex g_menu_up_atlas;
GLTex g_menu_down_atlas;

namespace {

// At this distance the view spans y - 1 to y + 1 on the plane z = 0, which m_units_per_pixel and
// VisibleEntries count on.
constexpr float kEyeZ = 2.4142137f;
constexpr int kCellsPerRow = 10;
// The label's anchor lies 40 pixels below the centre of a cell of the normal
// height and keeps that share of a bigger cell: the big atlas's pictures grow
// with their cells, so a fixed distance would put the label into the picture.
constexpr int kLabelBelowPx = 40;
constexpr int kLabelMarginPx = 2;  // kept clear at each side of a cut title
constexpr int kSlideOutMarginPx = 50;
constexpr uint32_t kNoTint = 0xFFFFFFFFu;

std::atomic<GLTweenClock> s_clock{nullptr};

void SetUp(GLTween& tween, float x1, float y1, float x2, float y2, int ms, GLTweenCallback end,
           void* user) {
  tween.SetCurve(x1, y1, x2, y2);
  tween.SetDuration(ms);
  tween.SetEndCallback(end, user);
  tween.SetClock(s_clock.load());
}

// The live open window, or null.
ZVWindow* OpenWindowNow() {
  ZVWindow* w = g_open_window.load();
  return w && GLIsWindow(w) ? w : nullptr;
}

bool AtlasCell(const GLTex& atlas, int index, MenuCellCoords* out) {
  if (!atlas.GetTexture()) return false;
  return MenuAtlasCell(atlas.GetTexWidth(), atlas.GetTexHeight(), atlas.GetImageHeight(),
                       g_menu_cell_width, g_menu_cell_height, index, out);
}

// The lower edge takes t0 and the upper edge t1, which fits MenuAtlasCell counting t from the
// bottom row up.
void Quad(GLTex& tex, const MenuCellCoords& c, float centre, float halfW, float halfH) {
  const float v[] = {
      c.s0, c.t0, -halfW, centre - halfH, 0,  //
      c.s0, c.t1, -halfW, centre + halfH, 0,  //
      c.s1, c.t0, halfW,  centre - halfH, 0,  //
      c.s1, c.t1, halfW,  centre + halfH, 0,
  };
  tex.SetVertices(v, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
}

// The top byte of a tint is ignored and the picture gets full alpha: 0x00FF8000 becomes 255, 128,
// 0. Only the exact value kNoTint leaves the picture's own colours.
void Tint(GLTex& tex, uint32_t colour) {
  if (colour == kNoTint) {
    tex.SetEnvMode(float(GL_REPLACE));
    return;
  }
  tex.SetColor(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 255);
}

UIDataPoint* CommandPoint(const UIIconRecord* icon) {
  const UIBinding* b = icon->m_command;
  if (!b || !b->m_points || b->m_point_count <= 0) return nullptr;
  return b->m_points[0];
}

}  // namespace

// Row 0 is the top row of the picture but has the highest t, hence the reversed row count. With
// cells of 80 x 100, an image height of 300 and a 1024 x 512 texture there are 3 rows; index 12 is
// row 1, column 2, so s runs from 160/1024 to 240/1024 and t from 100/512 to 200/512. Rows come
// from the image height, since the texture may be taller than the picture. On false, out is left
// untouched.
bool MenuAtlasCell(unsigned texW, unsigned texH, unsigned imageH, int cellW, int cellH, int index,
                   MenuCellCoords* out) {
  if (texW == 0 || texH == 0 || cellW <= 0 || cellH <= 0) return false;
  const int rows = int(imageH) / cellH;
  // Server indices are untrusted: negative or past the last cell draws nothing.
  if (index < 0 || rows <= 0 || index / kCellsPerRow >= rows) return false;
  const int row = index / kCellsPerRow;
  const int column = index % kCellsPerRow;
  out->s0 = float(column * cellW) / float(texW);
  out->s1 = float((column + 1) * cellW) / float(texW);
  out->t0 = float((rows - 1 - row) * cellH) / float(texH);
  out->t1 = float((rows - row) * cellH) / float(texH);
  return true;
}

// Takes effect only for menus made afterwards, because SetUp reads the clock in the constructor.
void ZVMenu::SetTweenClock(GLTweenClock clock) { s_clock = clock; }

ZVMenu::ZVMenu(int width, int height, int x, int y, UIMenuRecord* record, bool main)
    : m_record(record), m_height(height), m_width(width), m_home_x(x), m_home_y(y), m_is_main(main) {
  const float c0 = 0, c1 = 0.95f;
  // Needs no end callback: a bounce ends on a limit, so nothing has to follow it.
  SetUp(m_bounce_tween, c0, c1, c0, c1, g_anim_base_ms / 6, nullptr, nullptr);
  SetUp(m_inertia_tween, c0, c1, c0, c1, g_inertia_ms, TweenEnded, this);
  SetUp(m_slide_tween, 0.25f, 0.5f, 0.75f, 1, g_anim_base_ms / 8, TweenEnded, this);
  SetUp(m_flip_in_tween, 0.25f, 0.5f, 0.75f, 1, g_anim_base_ms / 8, TweenEnded, this);
  SetUp(m_flip_out_tween, 0.25f, 0.5f, 0.75f, 1, g_anim_base_ms / 8, TweenEnded, this);
  // The end callback changes with the direction of the slide; OpenSubMenu and CloseSubMenu set it.
  SetUp(m_sub_tween, 0.25f, 0.5f, 0.75f, 1, g_anim_base_ms / 8, nullptr, nullptr);
  m_flip_in_tween.SetRange(90, 0);
  m_flip_out_tween.SetRange(0, 90);
  Create(width, height, nullptr);
  SetPosition(x, y);
  if (m_is_main) {
    m_strip = new ZVMStrip(g_back_width, height);
    m_strip->SetClock(s_clock.load());
  }
}

ZVMenu::~ZVMenu() { ClearEntries(); }

// Both entry pointers point into the list and must go with it.
void ZVMenu::ClearEntries() {
  for (ZVMenuEntry* e : m_entries) delete e;
  m_entries.clear();
  m_pressed_entry = m_selected_entry = nullptr;
}

ZVMenuEntry* ZVMenu::GetEntry(int index) const {
  return index >= 0 && index < int(m_entries.size()) ? m_entries[size_t(index)] : nullptr;
}

float ZVMenu::GetCameraY() const {
  if (!m_camera) return 0;
  float x, y, z;
  m_camera->GetEye(&x, &y, &z);
  return y;
}

// Eye and target move together, so the view stays straight on and only shifts. Before OnCreate
// there is no camera and the call does nothing.
void ZVMenu::ScrollTo(float y) {
  if (!m_camera) return;
  m_camera->SetEye(0, y, kEyeZ);
  m_camera->SetTarget(0, y, 0);
}

void ZVMenu::OnCreate(GLWindow*, GLCamera* camera) {
  m_camera = camera;
  if (m_is_main) {
    m_back_button = new ZVMBack(g_back_width, g_back_height, nullptr);
    m_back_button->SetClock(s_clock.load());
    m_back_button->SetCallback(BackPressed, this);
  }
  // The atlases are shared, so a sub menu made later finds them loaded and skips this.
  if (!g_menu_up_atlas.GetTexture()) {
    g_menu_up_atlas.Open(g_data_folder + g_menu_up_file);
    g_menu_down_atlas.Open(g_data_folder + g_menu_down_file);
  }
  BuildEntries();
}

void ZVMenu::BuildEntries() {
  ClearEntries();
  // A menu without icons has no cells and takes no input.
  if (!m_record || !m_record->m_icons || m_record->m_icon_count <= 0 || m_height <= 0) return;
  const int count = m_record->m_icon_count;
  const int cellH = g_menu_cell_height;
  // The window's height is 2 units. With a height of 400 and 6 cells of 100 pixels a pixel is
  // 0.005, the content 600 pixels and m_min_y -1: the camera may go down by the 200 pixels that do
  // not fit. Content that fits has both limits at 0 and does not scroll.
  m_units_per_pixel = 2.0f / float(m_height);
  m_content_height = cellH * count;
  const bool taller = m_content_height > m_height;
  m_min_y = taller ? -m_units_per_pixel * float(m_content_height - m_height) : 0;
  m_top_offset = taller ? 0 : (m_height - m_content_height) / 2;
  const float halfW = GetAspect() * float(g_menu_cell_width) / float(m_width);
  const float halfH = float(cellH) / float(m_height);
  // Tall content starts at the top edge, short content is centred. At a height of 400 with 100
  // pixel cells, halfH is 0.25: 6 cells start at centre 0.75, while 2 cells leave 100 pixels above
  // them and lie at 0.25 and -0.25.
  float centre = m_content_height >= m_height
                     ? 1 - halfH
                     : 1 - (float(m_height - m_content_height) / 2 + float(cellH) / 2) * m_units_per_pixel;
  m_first_centre = centre;
  m_cell_half_height = halfH;
  for (int i = 0; i < count; ++i, centre -= 2 * halfH) {
    auto* entry = new ZVMenuEntry(&m_record->m_icons[i]);
    BuildEntry(entry, centre, halfW, halfH);
    m_entries.push_back(entry);
  }
}

void ZVMenu::BuildEntry(ZVMenuEntry* entry, float centre, float halfW, float halfH) {
  const UIIconRecord* icon = entry->m_icon;
  MenuCellCoords up, down;
  if (AtlasCell(g_menu_up_atlas, icon->m_index, &up)) {
    Quad(*entry->m_up, up, centre, halfW, halfH);
    entry->m_up->SetTexture(g_menu_up_atlas.GetTexture());
    Tint(*entry->m_up, icon->m_color);
  }
  if (AtlasCell(g_menu_down_atlas, icon->m_index, &down)) {
    Quad(*entry->m_down, down, centre, halfW, halfH);
    entry->m_down->SetTexture(g_menu_down_atlas.GetTexture());
    Tint(*entry->m_down, icon->m_color);
  }
  entry->m_label.SetFont(g_data_folder + g_font_file, g_font_size);
  entry->m_label.SetColor(0xE8, 0xED, 0xF2, 255);
  // Centred, a title wider than the menu would lose both its ends.
  entry->m_shown_label = ZVFitText(entry->m_label, icon->m_title, m_width - 2 * kLabelMarginPx);
  entry->m_label_x = 0;
  const float below = float(kLabelBelowPx * g_menu_cell_height) / float(MENU_CELL_NORMAL_HEIGHT);
  // Pixels to units, 2 / m_height each. A cell of twice the normal height puts the anchor 80
  // pixels below its centre instead of 40.
  entry->m_label_y = centre - 2 * below / float(m_height);
}

void ZVMenu::OnDestroy(GLWindow*) {
  if (m_strip) m_strip->Destroy();
  m_strip = nullptr;
  // A sub menu stops here, because the globals below belong to the main menu. OnTweenEnd destroys
  // the old sub menu before it takes g_pending_menu, so clearing them here could lose the menu
  // that is to follow.
  if (!m_is_main) return;
  if (m_back_button) m_back_button->Destroy();
  m_back_button = nullptr;
  g_open_window = nullptr;
  g_pending_window = nullptr;
  g_sub_menu = nullptr;
  g_pending_menu = nullptr;
}

// ---- input (main thread) ----

void ZVMenu::Press(int y) {
  if (!HasEntries()) return;
  m_pressed = true;
  m_press_y = y;
  // Stops any scrolling, so that the cell found below stays under the finger.
  m_bounce_tween.Stop();
  m_inertia_tween.Stop();
  // Scroll distance in pixels, negative when scrolled down. With 0.005 units per pixel and the
  // camera at -0.5 it is -100, so a press at y = 150 in a tall, unscaled column lies 250 pixels
  // into the content: cell 2 for cells of 100. Both offsets start equal, so a release without a
  // drag gives no flick.
  m_offset_px = m_prev_offset_px = int((GetCameraY() - m_max_y) / m_units_per_pixel);
  // Floor: a press above the first cell of a centred column is no cell.
  const double at = std::floor(double(m_press_y - m_offset_px - m_top_offset) /
                               (double(g_menu_cell_height) * double(m_scale)));
  if (at < 0 || at >= double(m_entries.size())) return;
  m_pressed_entry = m_entries[size_t(at)];
  m_pressed_entry->m_pressed = true;
}

// The selected entry keeps its pressed look, which marks what is open.
void ZVMenu::ReleasePressed() {
  if (m_pressed_entry && m_pressed_entry != m_selected_entry) m_pressed_entry->m_pressed = false;
}

// A drag begins once the pointer is more than g_drag_threshold from the press point. It clears
// m_pressed, so the Click that may follow does nothing, and captures the pointer so the drag goes
// on outside the window.
void ZVMenu::Move(int y) {
  if (!HasEntries()) return;
  const int d = m_press_y - y;
  if (m_pressed && !m_dragging && (d > g_drag_threshold || d < -g_drag_threshold)) {
    SetCapture(true);
    m_dragging = true;
    m_pressed = false;
    m_drag_start_y = GetCameraY();
    ReleasePressed();
  }
  if (!m_dragging) return;
  // The camera before this move; Release takes the difference between the two offsets as the speed
  // of the flick.
  m_prev_offset_px = int(GetCameraY() / m_units_per_pixel);
  // The content follows the finger: 40 pixels up at 0.005 units per pixel lowers the camera by
  // 0.2.
  const float newY = m_drag_start_y - m_units_per_pixel * float(d);
  m_offset_px = int(newY / m_units_per_pixel);
  ScrollTo(newY);
}

// Out of the limits the content bounces back and no flick starts; inside them the last step
// decides. This clears m_pressed, which Click needs, so a click has to be delivered before the
// release.
void ZVMenu::Release() {
  if (HasCapture()) SetCapture(false);
  if (!HasEntries()) return;
  ReleasePressed();
  m_pressed = false;
  m_dragging = false;
  const float y = GetCameraY();
  if (y > m_max_y || y < m_min_y) {
    m_bounce_tween.SetRange(y, y > m_max_y ? m_max_y : m_min_y);
    m_bounce_tween.Start();
    return;
  }
  const int step = m_offset_px - m_prev_offset_px;
  if (std::abs(step) <= g_click_slop) return;
  // The flick runs 16 times the last step: -5 pixels at 0.005 units each aim 0.4 below y. The
  // target may lie past a limit; PaintScroll and OnTweenEnd deal with that.
  m_inertia_tween.SetRange(y, y + 16.0f * float(step) * m_units_per_pixel);
  m_inertia_tween.Start();
}

void ZVMenu::Select(ZVMenuEntry* entry) {
  m_selected_entry = entry;
  m_pressed_entry = nullptr;
  // Kept beyond the click, since a pending window is made with this icon only when the old one has
  // gone.
  m_window_icon = entry->m_up;
}

// With effects the range is an angle ending at 0, face on. Without them it is an x position from
// beyond the right screen edge to the window's place, and fxFrom is not used.
void ZVMenu::SetFlipInRange(float fxFrom) {
  if (g_win_fx)
    m_flip_in_tween.SetRange(fxFrom, 0);
  else
    m_flip_in_tween.SetRange(float(g_screen_width + kSlideOutMarginPx), float(g_window_left));
}

// An icon's window goes before its menu, and its menu before its command. The selected entry is
// ignored, so a second click does not open the same thing again.
void ZVMenu::Click() {
  if (!m_pressed || !m_pressed_entry || m_pressed_entry == m_selected_entry) return;
  for (ZVMenuEntry* e : m_entries) e->m_pressed = false;
  ZVMenuEntry* entry = m_pressed_entry;
  entry->m_pressed = true;
  UIIconRecord* icon = entry->m_icon;
  if (icon->m_window) {
    Select(entry);
    if (OpenWindowNow()) {
      // Only one window is open at a time: the new record waits while the old window flips out,
      // and OnTweenEnd then opens it.
      OnOpenSubWindow(icon->m_window, this);
      return;
    }
    SetFlipInRange(90);
    OpenWindow(icon->m_window, m_window_icon);
    ZVWindow* opened = OpenWindowNow();
    // Edge on from the start, so the window does not show face on before its flip begins.
    if (!m_is_main && g_win_fx && opened) opened->Rotate(0, 90, 0);
    return;
  }
  if (icon->m_menu) {
    if (!m_is_main) return;  // no sub menu inside a sub menu
    Select(entry);
    const bool subOpen = g_sub_menu.load() != nullptr;
    // Starts the flip only; the window is destroyed when the tween ends.
    if (OpenWindowNow()) AnimateWindow(0, 90);
    if (subOpen) {
      // Stored before the closing slide starts, as the end of that slide opens it.
      g_pending_menu = icon->m_menu;
      CloseSubMenu();
      return;
    }
    if (!OpenWindowNow()) Collapse();
    OpenSubMenu(icon->m_menu);
    return;
  }
  if (UIDataPoint* point = CommandPoint(icon)) {
    const unsigned char one = 1;
    point->SetValue(&one, 1, true);
  }
}

void ZVMenu::OnMouseDown(GLWindow*, int button, const GLPoint* point, int) {
  if (button == GLW_BUTTON_LEFT) Press(point->y);
}
void ZVMenu::OnMouseMove(GLWindow*, const GLPoint* point, int) { Move(point->y); }
void ZVMenu::OnMouseUp(GLWindow*, int, const GLPoint*, int) { Release(); }
void ZVMenu::OnClick(GLWindow*, int, const GLPoint*, int) { Click(); }
void ZVMenu::OnPointerDown(GLWindow*, int, const GLPoint* point, int) { Press(point->y); }
void ZVMenu::OnPointerMove(GLWindow*, int, const GLPoint* point) { Move(point->y); }
void ZVMenu::OnPointerUp(GLWindow*, int, const GLPoint*, int) { Release(); }
void ZVMenu::OnPointerClick(GLWindow*, int, const GLPoint*) { Click(); }

// ---- windows and sub menus ----

void ZVMenu::OpenWindow(UIWindowRecord* record, GLTex* icon) {
  auto* window = new ZVWindow(record, g_window_width, g_window_height, g_window_left, g_window_top,
                              icon, nullptr, OnWindowReady, this, OnOpenSubWindow, this);
  if (g_win_fx)
    window->SetBuffered(true);
  else
    window->SetVisible(false);
  window->SetCloseCallback(OnWindowClose, this);
  g_open_window = window;
}

void ZVMenu::OnWindowReady(void* user) {
  auto* menu = static_cast<ZVMenu*>(user);
  // Made and announced under the window manager's lock, so the window is in
  // place by now; when it is not, there is nothing to show.
  ZVWindow* window = OpenWindowNow();
  if (!window) return;
  // The main menu has not collapsed yet, so the window goes behind it and does not cover it during
  // the slide.
  if (menu->m_is_main && menu->GetRect().left != 0) window->SendToBack();
  if (g_win_fx) {
    window->Rotate(0, 90, 0);
    // Black is the colour PaintWindowTweens computes for 90 degrees, so the fade begins without a
    // jump.
    window->SetColor(0, 0, 0, 255);
  }
  menu->Collapse();
  // Runs over the range set by SetFlipInRange when the window was asked for; that call has to come
  // first.
  menu->m_flip_in_tween.Start();
  if (menu->m_is_main && g_sub_menu.load()) menu->CloseSubMenu();
}

// Going deeper, the old window turns from 0 to 90 and the new one comes from -90 to 0.
// OnWindowClose uses the opposite signs, so going back turns the other way.
void ZVMenu::OnOpenSubWindow(UIWindowRecord* record, void* user) {
  auto* menu = static_cast<ZVMenu*>(user);
  g_pending_window = record;
  if (!OpenWindowNow()) return;
  menu->SetFlipInRange(-90);
  menu->AnimateWindow(0, 90);
}

void ZVMenu::OnWindowClose(ZVWinBase*, void* user) {
  auto* menu = static_cast<ZVMenu*>(user);
  ZVWindow* window = OpenWindowNow();
  UIWindowRecord* owner = window ? window->GetOwnerWindow() : nullptr;
  // A null owner also clears any window still waiting, so nothing opens after the close.
  g_pending_window = owner;
  if (owner) {
    menu->SetFlipInRange(90);
    menu->AnimateWindow(0, -90);
    return;
  }
  if (menu->m_is_main) {
    menu->GoBack();
    return;
  }
  menu->AnimateWindow(0, 90);
  for (ZVMenuEntry* e : menu->m_entries) e->m_pressed = false;
  // Without this, Click would take the entry for the one still open and ignore it.
  menu->m_selected_entry = nullptr;
}

void ZVMenu::AnimateWindow(float from, float to) {
  ZVWindow* window = OpenWindowNow();
  if (!window) return;
  if (g_win_fx) {
    window->SetBuffered(true);
    window->Invalidate();
    m_flip_out_tween.SetRange(from, to);
  } else {
    m_flip_out_tween.SetRange(float(g_window_left), float(g_screen_width + kSlideOutMarginPx));
  }
  // The window takes no more input on its way out, since it will be destroyed at the end of the
  // tween.
  window->DeactivateElements();
  m_flip_out_tween.Start();
}

void ZVMenu::OpenSubMenu(UIMenuRecord* record) {
  // The end of the opening slide must not reach OnTweenEnd, whose branch for this tween destroys
  // the sub menu.
  m_sub_tween.SetEndCallback(nullptr, nullptr);
  m_sub_tween.SetRange(float(-m_height), float(m_home_y));
  g_sub_menu = new ZVMenu(g_menu_cell_width, m_height, g_back_width / 2 + m_home_x, -m_height,
                          record, false);
  m_sub_tween.Start();
}

void ZVMenu::CloseSubMenu() {
  // Here the end is wanted: OnTweenEnd destroys the sub menu and opens the pending one, if any.
  m_sub_tween.SetEndCallback(TweenEnded, this);
  m_sub_tween.SetRange(0, float(-m_height));
  m_sub_tween.Start();
}

// Called after the limits have changed, when the camera may lie outside the new ones.
void ZVMenu::BounceIntoLimits() {
  const float y = GetCameraY();
  if (y >= m_min_y && y <= m_max_y) return;
  m_bounce_tween.SetRange(y, y > m_max_y ? m_max_y : m_min_y);
  m_bounce_tween.Start();
}

// Does nothing for a sub menu, for a menu already at the left edge and for one without entries, so
// callers need not check. The limits must be set before BounceIntoLimits uses them.
void ZVMenu::Collapse() {
  if (!m_is_main || GetRect().left == 0 || !HasEntries()) return;
  m_labels_shown = false;
  // The scale at the end of the slide; e is the content's height at that scale.
  const float g = float(g_back_width) / float(m_width);
  const int e = int(float(m_content_height) * g);
  if (m_content_height > m_height) {
    // With a height of 400, a width of 100 and a return button 50 wide, g is 0.5 and m_max_y is
    // -0.5 + 0.25 = -0.25. Content of 600 pixels shrinks to 300 and fits, so both limits are
    // equal. Content of 1000 shrinks to 500, and m_min_y is -0.25 - 0.005 * (100 + 50) = -1.
    m_max_y = -0.25f / g + 2.0f * float(g_back_width) / float(m_height);
    m_min_y = e > m_height
                  ? m_max_y - m_units_per_pixel * (float(e - m_height) + 2.0f * float(g_back_width) * g)
                  : m_max_y;
    // The gap above the first cell, used by Press to find the cell: 50 pixels in the example
    // above.
    m_top_offset = int(2.0f * float(g_back_width) * g);
  } else {
    m_top_offset = int((float(m_height) - g * float(m_content_height)) / 2);
  }
  // Blocks input until OnTweenEnd, since position and scale change with each frame of the slide.
  SetSliding(true);
  m_slide_tween.SetRange(float(m_home_x), 0);
  m_slide_tween.Start();
  if (m_back_button) m_back_button->Show();
  if (m_strip) m_strip->Show();
  BounceIntoLimits();
}

// Undoes Collapse: the limits and the top offset become those of BuildEntries again, and the open
// window and sub menu are sent out.
void ZVMenu::GoBack() {
  for (ZVMenuEntry* e : m_entries) e->m_pressed = false;
  m_selected_entry = nullptr;
  m_max_y = 0;
  const bool taller = m_content_height > m_height;
  m_min_y = taller ? -m_units_per_pixel * float(m_content_height - m_height) : 0;
  m_slide_tween.SetRange(0, float(m_home_x));
  m_slide_tween.Start();
  SetSliding(true);
  m_top_offset = taller ? 0 : (m_height - m_content_height) / 2;
  if (m_back_button) m_back_button->Hide();
  if (m_strip) m_strip->Hide();
  if (ZVWindow* window = OpenWindowNow()) {
    // The returning menu slides above the window that is leaving.
    BringToFront();
    if (g_win_fx) {
      window->SetBuffered(true);
      window->Invalidate();
      m_flip_out_tween.SetRange(0, 90);
    } else {
      m_flip_out_tween.SetRange(float(g_window_left), float(g_screen_width + kSlideOutMarginPx));
    }
    window->DeactivateElements();
    m_flip_out_tween.Start();
  }
  if (g_sub_menu.load()) CloseSubMenu();
  BounceIntoLimits();
}

void ZVMenu::BackPressed(void* user) { static_cast<ZVMenu*>(user)->GoBack(); }

void ZVMenu::SetCovered(bool covered) {
  m_covered = covered;
  // Two separate reasons to be disabled. Input comes back only when both are gone, so the end of a
  // slide does not enable a covered menu.
  SetEnabled(!m_sliding && !m_covered);
}

void ZVMenu::SetSliding(bool sliding) {
  m_sliding = sliding;
  SetEnabled(!m_sliding && !m_covered);
}

void ZVMenu::TweenEnded(GLTween* tween, float value, void* user) {
  static_cast<ZVMenu*>(user)->OnTweenEnd(tween, value);
}

// Also called directly by PaintScroll for a flick that is cut short.
void ZVMenu::OnTweenEnd(GLTween* tween, float value) {
  if (tween == &m_flip_in_tween) {
    if (ZVWindow* window = OpenWindowNow(); window && g_win_fx) window->SetBuffered(false);
  } else if (tween == &m_flip_out_tween) {
    if (ZVWindow* window = OpenWindowNow()) {
      window->SetVisible(false);
      window->Destroy();
    }
    // Cleared before OpenWindow stores the next window there.
    g_open_window = nullptr;
    // The exchange takes the record out as it reads it, so it is opened once.
    if (UIWindowRecord* pending = g_pending_window.exchange(nullptr)) OpenWindow(pending, m_window_icon);
  } else if (tween == &m_inertia_tween) {
    if (value > m_max_y || value < m_min_y) {
      m_bounce_tween.SetRange(value, value > m_max_y ? m_max_y : m_min_y);
      m_bounce_tween.Start();
    }
  } else if (tween == &m_slide_tween) {
    // Both sides are the float that GoBack gave as the end of its range, so they compare equal;
    // after a collapse the value is 0 and the labels stay hidden.
    m_labels_shown = value == float(m_home_x);
    SetSliding(false);
  } else if (tween == &m_sub_tween) {
    if (ZVMenu* sub = g_sub_menu.exchange(nullptr); sub && GLIsWindow(sub)) sub->Destroy();
    if (UIMenuRecord* pending = g_pending_menu.exchange(nullptr)) OpenSubMenu(pending);
  }
}

// ---- painting (render thread) ----

void ZVMenu::PaintWindowTweens() {
  GLTween* tween = m_flip_in_tween.IsRunning() ? &m_flip_in_tween
                   : m_flip_out_tween.IsRunning() ? &m_flip_out_tween
                                                  : nullptr;
  if (!tween) return;
  const bool entering = tween == &m_flip_in_tween;
  // GetValue may end the tween and run OnTweenEnd, which can destroy the window and open the next.
  // The window is therefore looked up only afterwards.
  const float a = tween->GetValue();
  ZVWindow* window = OpenWindowNow();
  if (!window) return;
  if (!tween->IsRunning() && !entering) return;  // ended: the window is on its way out
  if (g_win_fx) {
    window->Rotate(0, a, 0);
    // Brightness falls with the angle on either side: 255 at 0, 127 at 45 and 0 at 90 or -90.
    const int c = int(255.0f - float(std::abs(int(a))) * 255.0f / 90.0f);
    window->SetColor(uint8_t(c), uint8_t(c), uint8_t(c), 255);
  } else {
    if (!window->IsVisible()) window->SetVisible(true);
    window->SetPosition(int(a), g_window_top);
  }
  // Only at rest does the window take input; the last value has been applied by now.
  if (entering && !tween->IsRunning()) window->ActivateElements();
}

void ZVMenu::PaintScroll() {
  if (m_bounce_tween.IsRunning()) {
    ScrollTo(m_bounce_tween.GetValue());
    return;
  }
  if (!m_inertia_tween.IsRunning()) return;
  float y = m_inertia_tween.GetValue();
  // The allowance grows with the content: 600 pixels of cells add 37.5 pixels to it.
  const float e = (float(g_overshoot_base) + float(m_content_height)) * m_units_per_pixel / 16.0f;
  // When GetValue has ended the flick, OnTweenEnd has already run; the second check keeps it from
  // running twice.
  if (m_inertia_tween.IsRunning() && (y > m_max_y + e || y < m_min_y - e)) {
    // Past the overshoot allowance the flick ends here, as if it had run out.
    m_inertia_tween.Stop();
    ScrollTo(y);
    OnTweenEnd(&m_inertia_tween, y);
    return;
  }
  ScrollTo(y);
}

void ZVMenu::PaintSlide() {
  if (m_sub_tween.IsRunning()) {
    const float y = m_sub_tween.GetValue();
    // Read after GetValue, which may have replaced the sub menu. The value is then -m_height, the
    // height at which a new sub menu starts too.
    ZVMenu* sub = g_sub_menu.load();
    if (sub && GLIsWindow(sub)) sub->SetPosition(g_back_width / 2 + m_home_x, int(y));
  }
  // A home position of 0 gives no distance to slide and would divide by zero below.
  if (!m_slide_tween.IsRunning() || m_home_x == 0) return;
  const float x = m_slide_tween.GetValue();
  // The width follows the position. With home at 200, a width of 100 and a button of 50, x = 100
  // gives 75 and a scale of 0.75, x = 0 gives 50 and 0.5.
  const int w = int(x / float(m_home_x) * float(m_width - g_back_width) + float(g_back_width));
  Resize(w, m_height);
  SetPosition(int(x), m_home_y);
  m_scale = float(w) / float(m_width);
}

// The cells that lie in this frame's view. The view is the camera as it was
// applied for this paint, not its eye now: PaintScroll (and a drag on the
// main thread) move the eye after the apply, and cells culled against the
// moved eye left a blank band at the end the flick moves away from.
void ZVMenu::VisibleEntries(int* first, int* end) const {
  const int count = int(m_entries.size());
  float x, y, z;
  m_camera->GetAppliedEye(&x, &y, &z);
  // Cell i spans scale * (c0 - N - 2Ni .. c0 + N - 2Ni) and is in view when
  // that overlaps y - 1 .. y + 1: its bottom under the view's top (i > low)
  // and its top over the view's bottom (i < high).
  const double n = m_cell_half_height, c0 = m_first_centre, s = m_scale;
  // With n = 0.25, c0 = 0.75, scale 1 and y = -0.5 the view runs from 0.5 to -1.5; low is 0 and
  // high is 5, so cells 1 to 4 are drawn.
  const double low = (c0 - n - (double(y) + 1) / s) / (2 * n);
  const double high = (c0 + n - (double(y) - 1) / s) / (2 * n);
  *first = int(std::max(0.0, std::min(double(count), std::floor(low) + 1)));
  *end = int(std::max(double(*first), std::min(double(count), std::ceil(high))));
}

void ZVMenu::DrawEntries() {
  // VisibleEntries divides by the scale and reads the camera, so both are checked first.
  if (!HasEntries() || !m_camera || m_scale <= 0) return;
  int first, end;
  VisibleEntries(&first, &end);
  glPushMatrix();
  GLScale(m_scale, m_scale, 1);
  for (int i = first; i < end; ++i) {
    ZVMenuEntry* e = m_entries[size_t(i)];
    (e->m_pressed ? e->m_down : e->m_up)->Draw();
  }
  if (m_labels_shown) {
    for (int i = first; i < end; ++i) {
      ZVMenuEntry* e = m_entries[size_t(i)];
      e->m_label.Translate(e->m_label_x, e->m_label_y, 0);
      e->m_label.Draw(e->m_shown_label);
    }
  }
  GLScale(1, 1, 1);
  glPopMatrix();
}

// The tweens come before the drawing, so the cells are drawn at the scale set for this frame.
void ZVMenu::OnPaint(GLWindow*, GLCamera*, int) {
  PaintWindowTweens();
  PaintScroll();
  PaintSlide();
  DrawEntries();
}
