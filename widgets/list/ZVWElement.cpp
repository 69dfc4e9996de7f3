#include "widgets/list/ZVWElement.h"

#include <algorithm>
#include <mutex>

#include "base/VSystem.h"
#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/list/ZVRowKind.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/skin/ZVWinSkin.h"

namespace {

constexpr char16_t kEuroSign = 0x20AC;
constexpr char16_t kFontEuroSlot = 0x80;
// The arrow sits a further 2.5 % of the row height below its skin position.
constexpr float kArrowDrop = 0.025f;

// The arrow's width and its distance from the row's right edge: the
// caption starts one and a half of it from the left edge.
int ExpandInset() { return g_win_rects.rect[WIN_EXPAND].Width() + g_win_rects.expandPos.x; }

// Pixels kept between the caption and what ends its room when no text
// shares the row (a control's picture, the arrow, the row's edge): the
// layout's inset of a control's content, which grows at the larger sizes as
// the row's other margins do.
int CaptionGap() { return g_control_inset; }

void ToFontEuro(char16_t* title, size_t capacity) {
  for (size_t i = 0; i < capacity && title[i] != 0; ++i) {
    if (title[i] == kEuroSign) title[i] = kFontEuroSlot;
  }
}

}  // namespace

ZVWElement::ZVWElement(UIWidgetRecord* record, int width, int height, int x, int y, bool shade,
                       ItemCallback itemCallback, void* itemUser, GLWindow* parent)
    : m_record(record), m_onItem(itemCallback), m_onItemUser(itemUser) {
  BuildGeometry(width, height, shade);
  m_shade.SetTexture(g_win_atlas.GetTexture());
  m_shade.SetEnvMode(static_cast<float>(GL_REPLACE));
  m_expand.SetTexture(g_win_atlas.GetTexture());
  m_expand.SetEnvMode(static_cast<float>(GL_REPLACE));
  if (m_record != nullptr) ToFontEuro(m_record->m_title, UI_WIDGET_TITLE_UNITS);
  Create(width, height, parent);
  SetPosition(x, y);
  m_constructed = true;
}

ZVWElement::~ZVWElement() = default;

void ZVWElement::BuildGeometry(int width, int height, bool shade) {
  const ZVPixelSpace space(width, height);
  const int shadePart = shade ? WIN_ROW_1 : WIN_ROW_0;
  ZVSetSkinQuad(&m_shade, space, 0, 0, width, height, g_win_uv[shadePart]);
  // Without its shade in the skin (none read, or refused) the row stays
  // plain: the empty sprite, stretched, would show one stray texel of the atlas.
  const ZVSkinRect& part = g_win_rects.rect[shadePart];
  m_shadeShown = part.Width() > 0 && part.Height() > 0;
  const ZVSkinRect& arrow = g_win_rects.rect[WIN_EXPAND];
  const ZVSkinPos& pos = g_win_rects.expandPos;
  const float right = width - pos.x;
  const float top = pos.y + kArrowDrop * height;
  ZVSetSkinQuad(&m_expand, space, right - arrow.Width(), top, right, top + arrow.Height(),
                g_win_uv[WIN_EXPAND]);
  const float left = -space.aspect;
  const float barRight = left + space.Units(1);
  ZVColorVertex bar[4];
  const float corners[4][2] = {{left, -1}, {left, 1}, {barRight, -1}, {barRight, 1}};
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 4; ++c) bar[i].rgba[c] = PENDING_RGBA[c];
    bar[i].x = corners[i][0];
    bar[i].y = corners[i][1];
  }
  m_pendingBar.SetVertices(bar, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
}

void ZVWElement::SetOpenCallback(OpenCallback callback, void* user) {
  m_onOpen = callback;
  m_onOpenUser = user;
}

ZVWListElement* ZVWElement::GetControl() {
  ZVWListElement* control;
  {
    std::lock_guard<VCriticalSection> lock(m_lock);
    control = m_control;
  }
  // Outside m_lock: the setters take it under the manager's lock.
  return control != nullptr && GLIsWindow(control) ? control : nullptr;
}

bool ZVWElement::IsPending() const {
  if (m_record == nullptr) return false;
  const UIBinding& binding = m_record->m_binding;
  if (binding.m_points == nullptr) return false;
  for (int i = 0; i < binding.m_point_count; ++i) {
    const UIDataPoint* point = binding.m_points[i];
    if (point != nullptr && point->IsPending()) return true;
  }
  return false;
}

void ZVWElement::OnCreate(GLWindow*, GLCamera*) {
  if (m_record != nullptr) {
    const ZVElementKind& entry = ZVRowKindOf(m_record->m_binding.m_kind);
    m_captionEnabled = entry.caption;
    MeasureCaption();
    if (entry.make != nullptr) {
      std::lock_guard<VCriticalSection> lock(m_lock);
      m_control = entry.make(this, &m_record->m_binding);
    }
    if (m_control != nullptr) m_textReach = m_control->TextReach();
  }
  PlaceCaption();
  ForwardCallbacks();
  // The list's owner learns that its last row, and so the list, is ready.
  ReportReady();
}

void ZVWElement::OnError(GLWindow*, int code) {
  if (code == GLW_ERROR_EMPTY_RESIZE) return;
  m_refused = true;
  // A row whose surface cannot be made never runs OnCreate; its window must
  // open all the same. One refused in the constructor is reported by the
  // list, once every row exists.
  if (m_constructed) ReportReady();
}

void ZVWElement::ReportReady() {
  ItemCallback callback = m_onItem;
  m_onItem = nullptr;
  if (callback != nullptr) callback(m_onItemUser);
}

void ZVWElement::MeasureCaption() {
  if (!m_captionEnabled) return;
  m_caption.SetFont(VSystem::DataFolder() + g_font_file, g_font_size);
  m_captionLeft = 3 * ExpandInset() / 2;
  m_captionWidth = m_caption.GetPixelWidth(m_record->m_title);
  // Beside a text the inset alone is no wider than a word space (both are 4
  // pixels at 320 x 480, and letters' sides widen a word space in ink), and
  // caption and text read as one phrase: a word space comes before it.
  m_textGap = m_caption.GetPixelWidth(u" ") + CaptionGap();
}

void ZVWElement::PlaceCaption() {
  if (!m_captionEnabled || m_record == nullptr) return;
  int w, h;
  GetSize(&w, &h);
  if (h <= 0) return;
  const float height = static_cast<float>(h);
  const float aspect = w / height;
  const int room = m_textReach > 0 ? SplitRoom(m_textReach).caption : CaptionRight(w) - CaptionGap() - m_captionLeft;
  m_shownCaption = ZVFitText(m_caption, m_record->m_title, room);
  const int textWidth = m_caption.GetPixelWidth(m_shownCaption);
  m_captionX = -aspect + textWidth / height + 3 * ExpandInset() / height;
  m_captionY = 0;
  m_captionShadowX = m_captionX;
  m_captionShadowY = m_captionY + 2 / height;
}

int ZVWElement::TextRoom(int reach) { return SplitRoom(reach).text; }

// The gap is taken out of the room once, before the two shares, so that
// whichever text is cut ends the gap away from the other.
ZVWElement::Split ZVWElement::SplitRoom(int reach) {
  int w, h;
  GetSize(&w, &h);
  const int shared = ControlRight(w) - m_captionLeft - m_textGap;
  const int text = reach <= 0 ? 0 : std::max(0, std::min(reach, std::max(shared / 2, shared - m_captionWidth)));
  return {shared - text, text};
}

int ZVWElement::ControlRight(int width) const {
  if (m_record == nullptr || m_record->m_subwindow == nullptr) return width;
  return width - g_win_rects.expandPos.x - g_win_rects.rect[WIN_EXPAND].Width();
}

int ZVWElement::CaptionRight(int width) const {
  int right = width - g_win_rects.expandPos.x;
  if (m_record->m_subwindow != nullptr) right -= g_win_rects.rect[WIN_EXPAND].Width();
  // A control that shares the row with its text leaves the caption the
  // whole row while it shows none.
  if (m_control == nullptr || m_textReach >= 0) return right;
  int cw, ch;
  m_control->GetSize(&cw, &ch);
  return std::min(right, ControlRight(width) - cw);
}

void ZVWElement::ForwardCallbacks() {
  std::lock_guard<VCriticalSection> lock(m_lock);
  if (m_control == nullptr) return;
  if (m_mouseDown.function) m_control->SetOnMouseDown(m_mouseDown.function, m_mouseDown.user);
  if (m_mouseUp.function) m_control->SetOnMouseUp(m_mouseUp.function, m_mouseUp.user);
  if (m_mouseMove.function) m_control->SetOnMouseMove(m_mouseMove.function, m_mouseMove.user);
  if (m_pointerDown.function) {
    m_control->SetOnPointerDown(m_pointerDown.function, m_pointerDown.user);
  }
  if (m_pointerUp.function) m_control->SetOnPointerUp(m_pointerUp.function, m_pointerUp.user);
  if (m_pointerMove.function) {
    m_control->SetOnPointerMove(m_pointerMove.function, m_pointerMove.user);
  }
}

// Before the caption is drawn, so that a text the server has just changed
// and the caption are fitted to each other in the same frame.
void ZVWElement::FitCaptionToText() {
  ZVWListElement* control = GetControl();
  if (control == nullptr) return;
  const int reach = control->TextReach();
  if (reach == m_textReach) return;
  m_textReach = reach;
  PlaceCaption();
}

void ZVWElement::OnPaint(GLWindow*, GLCamera*, int) {
  if (m_record == nullptr) return;
  FitCaptionToText();
  if (m_captionEnabled) {
    if (m_shadeShown) m_shade.Draw();
    if (m_record->m_subwindow != nullptr) m_expand.Draw();
    m_caption.SetColor(0, 0, 0, 255);
    m_caption.Translate(m_captionShadowX, m_captionShadowY, 0);
    m_caption.Draw(m_shownCaption);
    m_caption.SetColor(255, 255, 255, 255);
    m_caption.Translate(m_captionX, m_captionY, 0);
    m_caption.Draw(m_shownCaption);
  }
  if (IsPending()) m_pendingBar.Draw();
}

void ZVWElement::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
  if (button == GLW_BUTTON_LEFT) m_pressed = 1;
}

void ZVWElement::OnPointerDown(GLWindow*, int, const GLPoint*, int) { m_pressed = 1; }

void ZVWElement::Open() {
  if (!m_pressed || m_record == nullptr || m_record->m_subwindow == nullptr) return;
  if (m_onOpen != nullptr) m_onOpen(m_record->m_subwindow, m_onOpenUser);
}

void ZVWElement::OnClick(GLWindow*, int, const GLPoint*, int) { Open(); }

void ZVWElement::OnPointerClick(GLWindow*, int, const GLPoint*) { Open(); }

// The six setters keep the list's drag callbacks for the control that
// OnCreate builds later, and hand them on at once when it exists.
#define ZVW_FORWARDING_SETTER(Name, Type, Member)              \
  void ZVWElement::Name(Type callback, void* user) {           \
    std::lock_guard<VCriticalSection> lock(m_lock);            \
    GLWindow::Name(callback, user);                            \
    Member.function = callback;                                \
    Member.user = user;                                        \
    if (m_control != nullptr) m_control->Name(callback, user); \
  }
ZVW_FORWARDING_SETTER(SetOnMouseDown, GLButtonCallback, m_mouseDown)
ZVW_FORWARDING_SETTER(SetOnMouseUp, GLButtonCallback, m_mouseUp)
ZVW_FORWARDING_SETTER(SetOnMouseMove, GLMoveCallback, m_mouseMove)
ZVW_FORWARDING_SETTER(SetOnPointerDown, GLButtonCallback, m_pointerDown)
ZVW_FORWARDING_SETTER(SetOnPointerUp, GLButtonCallback, m_pointerUp)
ZVW_FORWARDING_SETTER(SetOnPointerMove, GLPointerCallback, m_pointerMove)
#undef ZVW_FORWARDING_SETTER

void ZVWElement::Clear() {
  m_pressed = 0;
  if (ZVWListElement* control = GetControl()) control->Clear();
}

void ZVWElement::Activate() {
  if (ZVWListElement* control = GetControl()) control->Activate();
}

void ZVWElement::Deactivate() {
  if (ZVWListElement* control = GetControl()) control->Deactivate();
}
