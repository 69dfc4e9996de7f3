#pragma once
// ZVComboBox: a dark box showing the selected item's text and an arrow
// sprite of the window skin (combo_box/up closed, combo_box/down open). A
// press opens a ZVComboWin pop-up with the items below the box (above it
// when there is no room below); a click on a row there selects that item
// and closes the pop-up, a press outside it closes it without a change. A
// box without items opens nothing; a disabled one does not open and draws
// its text in grey (the colour follows GLWindow's enabled flag when drawn).
//
// Threads: input handlers run on the main thread, OnCreate, OnPaint and
// OnDestroy on the render thread, all under the window manager's lock.
// SetSelection may also come from a data point's update callback (the
// client's receive thread, data lock held): it takes no window-manager lock
// and measures nothing, it only changes the index and the shown text and
// marks the text's position dirty, which OnPaint measures again.
// m_itemsLock guards m_items and the two callbacks; m_textLock guards
// m_shownText, m_textX and the dirty flag; the locks are never held while a
// callback runs. m_popup and m_open are the window manager lock's.
#include <atomic>
#include <string>
#include <vector>

#include "base/VCriticalSection.h"
#include "framework/gl/GLObj.h"
#include "framework/gl/GLTex.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLTween.h"
#include "framework/gl/GLWindow.h"

class ZVComboWin;

class ZVComboBox : public GLWindow {
 public:
  using Callback = void (*)(int index, void* user);

  ZVComboBox(int width, int height, int x, int y, const std::string& fontFile, int fontSize,
             GLWindow* parent);
  ZVComboBox(int width, int height, int x, int y, const char* fontFile, int fontSize,
             GLWindow* parent);
  ~ZVComboBox() override;

  // Appends a copy; null is ignored. The narrow forms are in the local code page.
  void AddItem(const char16_t* text);
  void AddItem(const std::u16string& text);
  void AddItem(const char* text);
  void AddItem(const std::string& text);
  // Removes an item (an index outside the items changes nothing); the
  // selection of a removed or later item is dropped.
  void RemoveItem(int index);
  // "" when there is no such item.
  std::u16string GetItem(int index);
  std::string GetItemString(int index);
  int GetItemCount();
  // Copies of the items, in order (the pop-up's list).
  std::vector<std::u16string> CopyItems();

  // Ignored for an index outside the items. The change callback runs when
  // the index changed.
  void SetSelection(int index);
  // Selects no item: the box shows no text. Calls no callback.
  void ClearSelection();
  int GetSelection() const { return m_selection.load(); }
  void SetChangeCallback(Callback fn, void* user);
  // Called after the user picked an item other than the selected one.
  void SetSelectCallback(Callback fn, void* user);

  // The clock of the pop-up's tweens (tests); null is VClock::NowMs.
  void SetClock(GLTweenClock clock) { m_clock = clock; }
  GLTweenClock GetClock() const { return m_clock; }
  // The open pop-up, or null (window manager's lock).
  ZVComboWin* GetPopup() const { return m_popup; }
  bool IsOpen() const { return m_open.load(); }
  std::u16string GetShownText();
  // What the box last drew of it (render thread's measure; tests).
  std::u16string GetDrawnText();

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnDestroy(GLWindow* window) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;

  // The pop-up's select handler (user is the box) and destroy callback.
  static void OnPopupSelect(int index, void* user);
  static void OnPopupDestroyed(GLWindow* window, void* user);

 private:
  void Open();
  // m_itemsLock held.
  void ClearSelectionLocked();
  void BuildSprites(int width, int height);
  // Render thread, m_textLock held: the drawn text and its anchor for the
  // current text.
  void MeasureText();

  std::string m_fontFile;
  int m_fontSize;
  float m_textX = 0;
  float m_aspect;
  GLObj m_background;
  GLTex m_closedSprite;
  GLTex m_openSprite;
  std::u16string m_shownText;  // as the fonts draw it
  std::u16string m_drawnText;  // the same, cut to end before the arrow
  bool m_textDirty = false;
  GLText m_textObject;
  VCriticalSection m_textLock;
  std::vector<std::u16string> m_items;
  VCriticalSection m_itemsLock;
  std::atomic<int> m_selection{-1};
  bool m_created = false;
  std::atomic<bool> m_open{false};
  Callback m_onChange = nullptr;
  void* m_onChangeUser = nullptr;
  Callback m_onSelect = nullptr;
  void* m_onSelectUser = nullptr;
  ZVComboWin* m_popup = nullptr;
  GLTweenClock m_clock = nullptr;
};
