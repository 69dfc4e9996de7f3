/*
 * Holds a list of items and a selected index, draws the selected text beside an arrow, and leaves
 * the picking to a pop-up list. A press reaches Open, which creates the pop-up from a copy of the
 * items; the choice returns through OnPopupSelect, which closes the list and calls SetSelection.
 * That stores the index and text and marks the text dirty, and the next OnPaint fits it to the box
 * through MeasureText. Code needing both locks takes m_itemsLock before m_textLock, an order that
 * new code must keep to avoid a deadlock.
 */
#include "widgets/text/ZVComboBox.h"

#include <mutex>

#include "base/VSystem.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/text/ZVComboWin.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/skin/ZVWinSkin.h"

namespace {

const uint8_t BOX_RGBA[4] = {0, 0, 0, 255};
const uint8_t TEXT_ENABLED[4] = {255, 255, 255, 255};
const uint8_t TEXT_DISABLED[4] = {180, 180, 180, 255};
constexpr int TEXT_LEFT_PIXELS = 2;

// A height of 0 gives 1 instead of a division by zero.
float AspectOf(int width, int height) {
  return height > 0 ? static_cast<float>(width) / height : 1.0f;
}

}  // namespace

ZVComboBox::ZVComboBox(int width, int height, int x, int y, const std::string& fontFile,
                       int fontSize, GLWindow* parent)
    : m_fontFile(fontFile), m_fontSize(fontSize), m_aspect(AspectOf(width, height)) {
  Create(width, height, parent);
  SetPosition(x, y);
}

// A null font name becomes an empty string, because std::string must not be built from a null
// pointer.
ZVComboBox::ZVComboBox(int width, int height, int x, int y, const char* fontFile, int fontSize,
                       GLWindow* parent)
    : ZVComboBox(width, height, x, y, std::string(fontFile != nullptr ? fontFile : ""), fontSize,
                 parent) {}

ZVComboBox::~ZVComboBox() = default;

void ZVComboBox::AddItem(const char16_t* text) {
  if (text == nullptr) return;
  AddItem(std::u16string(text));
}

void ZVComboBox::AddItem(const std::u16string& text) {
  std::lock_guard<VCriticalSection> lock(m_itemsLock);
  m_items.push_back(text);
}

void ZVComboBox::AddItem(const char* text) {
  if (text == nullptr) return;
  // The conversion happens before the overload called here takes m_itemsLock, so the lock covers
  // just the append.
  AddItem(VSystem::LocalToWString(text));
}

void ZVComboBox::AddItem(const std::string& text) { AddItem(VSystem::LocalToWString(text)); }

void ZVComboBox::RemoveItem(int index) {
  std::lock_guard<VCriticalSection> lock(m_itemsLock);
  if (index < 0 || index >= static_cast<int>(m_items.size())) return;
  m_items.erase(m_items.begin() + index);
  // Indices after the removed one move down. With 3 selected, removing 1 makes it 2 and the shown
  // text stays; removing 3 clears the selection; removing 5 leaves it alone. None of these calls a
  // callback.
  const int selected = m_selection.load();
  if (selected > index) {
    m_selection = selected - 1;  // the same item stays selected
    return;
  }
  if (selected == index) ClearSelectionLocked();
}

void ZVComboBox::ClearSelection() {
  std::lock_guard<VCriticalSection> lock(m_itemsLock);
  ClearSelectionLocked();
}

// Separate from ClearSelection so that RemoveItem can erase and clear within one hold of
// m_itemsLock; no other holder of that lock then finds the old index pointing at a different item.
void ZVComboBox::ClearSelectionLocked() {
  m_selection = -1;
  std::lock_guard<VCriticalSection> text(m_textLock);
  m_shownText.clear();
  m_textDirty = true;
}

std::u16string ZVComboBox::GetItem(int index) {
  std::lock_guard<VCriticalSection> lock(m_itemsLock);
  if (index < 0 || index >= static_cast<int>(m_items.size())) return {};
  return m_items[index];
}

std::string ZVComboBox::GetItemString(int index) { return VSystem::WideToString(GetItem(index)); }

int ZVComboBox::GetItemCount() {
  std::lock_guard<VCriticalSection> lock(m_itemsLock);
  return static_cast<int>(m_items.size());
}

// The result is a snapshot: items added or removed afterwards do not reach an open pop-up, so an
// index coming back from it has to be checked again.
std::vector<std::u16string> ZVComboBox::CopyItems() {
  std::lock_guard<VCriticalSection> lock(m_itemsLock);
  return m_items;
}

std::u16string ZVComboBox::GetShownText() {
  std::lock_guard<VCriticalSection> lock(m_textLock);
  return m_shownText;
}

std::u16string ZVComboBox::GetDrawnText() {
  std::lock_guard<VCriticalSection> lock(m_textLock);
  return m_drawnText;
}

void ZVComboBox::SetSelection(int index) {
  Callback onChange;
  void* user;
  int previous;
  {
    std::lock_guard<VCriticalSection> items(m_itemsLock);
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    // The exchange yields the old index in the same step, for the comparison after the locks are
    // gone. Function and user pointer are copied under the lock so that they belong together.
    previous = m_selection.exchange(index);
    onChange = m_onChange;
    user = m_onChangeUser;
    // Only the text changes here: this may be the receive thread, and the
    // font cache is the render thread's, which measures it when it paints.
    std::lock_guard<VCriticalSection> text(m_textLock);
    m_shownText = ZVFontText(m_items[index]);
    m_textDirty = true;
  }
  // Selecting 2 when 2 is already selected refreshes the text but calls nothing; going from -1 to
  // 0 does call. With both locks released, the callback may use this box's item and selection
  // methods.
  if (previous != index && onChange != nullptr) onChange(index, user);
}

void ZVComboBox::SetChangeCallback(Callback fn, void* user) {
  std::lock_guard<VCriticalSection> lock(m_itemsLock);
  m_onChange = fn;
  m_onChangeUser = user;
}

void ZVComboBox::SetSelectCallback(Callback fn, void* user) {
  std::lock_guard<VCriticalSection> lock(m_itemsLock);
  m_onSelect = fn;
  m_onSelectUser = user;
}

void ZVComboBox::OnCreate(GLWindow*, GLCamera*) {
  int width, height;
  GetSize(&width, &height);
  // The font must be set before MeasureText runs at the end of this method.
  m_textObject.SetFont(m_fontFile, m_fontSize);
  BuildSprites(width, height);
  const float a = m_aspect;
  ZVColorVertex quad[4];
  const float corners[4][2] = {{-a, -1}, {-a, 1}, {a, -1}, {a, 1}};
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 4; ++c) quad[i].rgba[c] = BOX_RGBA[c];
    quad[i].x = corners[i][0];
    quad[i].y = corners[i][1];
  }
  m_background.SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
  std::lock_guard<VCriticalSection> text(m_textLock);
  // Until this is set OnPaint does not measure. A selection made before creation is picked up by
  // the call below.
  m_created = true;
  MeasureText();
}

// Both sprites at the right end over the full height at their pixel width;
// the open one takes combo_box/down's columns on combo_box/up's rows.
void ZVComboBox::BuildSprites(int width, int height) {
  const ZVPixelSpace space(width, height);
  // Both sprites take the width of combo_box/up. While no description is loaded it is 0, so the
  // quads have no area.
  const float spriteWidth = static_cast<float>(g_win_rects.rect[WIN_COMBO_UP].Width());
  const ZVSkinUV& up = g_win_uv[WIN_COMBO_UP];
  const ZVSkinUV& down = g_win_uv[WIN_COMBO_DOWN];
  const ZVSkinUV open = {down.uLeft, up.vBottom, down.uRight, up.vTop};
  ZVSetSkinQuad(&m_closedSprite, space, width - spriteWidth, 0, width, height, up);
  ZVSetSkinQuad(&m_openSprite, space, width - spriteWidth, 0, width, height, open);
  for (GLTex* sprite : {&m_closedSprite, &m_openSprite}) {
    sprite->SetTexture(g_win_atlas.GetTexture());
    // GL_REPLACE shows the atlas colours as they are, untinted by the colour set for the text.
    sprite->SetEnvMode(static_cast<float>(GL_REPLACE));
  }
}

// A long text is cut where it would run under the arrow sprite, the same
// two pixels short of the sprite as it starts from the left edge.
void ZVComboBox::MeasureText() {
  m_textDirty = false;
  // Cleared before the early return, so an empty selection leaves nothing to draw.
  m_drawnText.clear();
  int width, height;
  GetSize(&width, &height);
  if (m_shownText.empty() || width <= 0) return;
  // A box 120 wide with a 16 pixel arrow leaves 120 - 16 - 4 = 100 pixels for the text.
  const int room = width - g_win_rects.rect[WIN_COMBO_UP].Width() - 2 * TEXT_LEFT_PIXELS;
  m_drawnText = ZVFitText(m_textObject, m_shownText, room);
  const int textWidth = m_textObject.GetPixelWidth(m_drawnText);
  // This is the centre of the text in window units. In a 100 x 20 box a = 5, and a text 46 wide
  // gives -5 + 50 / 100 * 5 = -2.5, which is pixel 25: the 2 pixel margin plus half of 46.
  m_textX = -m_aspect + static_cast<float>(textWidth + 2 * TEXT_LEFT_PIXELS) / width * m_aspect;
}

void ZVComboBox::OnPaint(GLWindow*, GLCamera*, int) {
  m_background.Draw();
  {
    std::lock_guard<VCriticalSection> text(m_textLock);
    // Measuring and drawing share one hold of the lock, so the text and its position match even if
    // another thread changes the selection.
    if (m_textDirty && m_created) MeasureText();
    if (!m_drawnText.empty()) {
      m_textObject.SetColor(IsEnabled() ? TEXT_ENABLED : TEXT_DISABLED);
      m_textObject.Translate(m_textX, 0, 0);
      m_textObject.Draw(m_drawnText);
    }
  }
  if (m_open) {
    m_openSprite.Draw();
  } else {
    m_closedSprite.Draw();
  }
}

// The pop-up is a top-level window that holds the capture and calls this
// box: it must not outlive it.
void ZVComboBox::OnDestroy(GLWindow*) {
  if (m_popup != nullptr && GLIsWindow(m_popup)) {
    m_popup->Detach();
    m_popup->Destroy();
  }
  m_popup = nullptr;
  m_open = false;
}

void ZVComboBox::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
  if (button == GLW_BUTTON_LEFT) Open();
}

void ZVComboBox::OnPointerDown(GLWindow*, int, const GLPoint*, int) { Open(); }

void ZVComboBox::Open() {
  // A press delivered both as a mouse and as a pointer event opens one pop-up, since the second
  // call finds m_popup set.
  if (m_popup != nullptr || !IsEnabled()) return;
  std::vector<std::u16string> items = CopyItems();
  // An empty list would be a pop-up of no height that holds the capture.
  if (items.empty()) return;
  m_open = true;
  // The list takes its font from g_font_file and g_font_size, not from the font given to the box.
  m_popup = new ZVComboWin(this, items, VSystem::DataFolder() + g_font_file, g_font_size,
                           &ZVComboBox::OnPopupSelect, this);
  // Without this callback m_popup would stay set after the list closed, and the box would not open
  // again.
  m_popup->SetOnDestroy(&ZVComboBox::OnPopupDestroyed, this);
}

// Main thread, window manager's lock held (list input). A press outside the
// list gives -1 and a press in the overshoot below the last row an index past
// the items: both only close the pop-up.
void ZVComboBox::OnPopupSelect(int index, void* user) {
  auto* box = static_cast<ZVComboBox*>(user);
  if (box->m_popup != nullptr) box->m_popup->Close();
  Callback onSelect;
  void* selectUser;
  {
    std::lock_guard<VCriticalSection> lock(box->m_itemsLock);
    // Checked against the current items, since the list shows a copy that may be out of date.
    if (index < 0 || index >= static_cast<int>(box->m_items.size())) return;
    if (index == box->m_selection.load()) return;
    onSelect = box->m_onSelect;
    selectUser = box->m_onSelectUser;
  }
  // The lock is released by now, as SetSelection takes it itself. The change callback therefore
  // runs before the select callback.
  box->SetSelection(index);
  if (onSelect != nullptr) onSelect(index, selectUser);
}

void ZVComboBox::OnPopupDestroyed(GLWindow* window, void* user) {
  GLWindowLock lock;
  auto* box = static_cast<ZVComboBox*>(user);
  // The box is tested before its fields are read, as it may be gone already. Comparing with window
  // keeps a late call for an old pop-up from clearing a newer one.
  if (!GLIsWindow(box) || box->m_popup != window) return;
  box->m_open = false;
  box->m_popup = nullptr;
}
