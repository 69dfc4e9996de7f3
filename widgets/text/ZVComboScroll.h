#pragma once
// ZVComboScroll: the item list inside a ZVComboWin pop-up. It scrolls by
// moving its camera with the drag, inertia and bounce of the row lists
// (ZVKineticScroll), shows a ZVWScroll bar (a sibling in the pop-up),
// highlights the row under a press and reports one result to its select
// handler: the row clicked, or -1 for a press outside the list. It takes the
// pointer capture as soon as it exists, so every press comes to it; after
// its result it ignores all input (it keeps the capture while the pop-up
// closes). Only the rows in view are drawn.
//
// Threads: constructed with the pop-up (main thread); input handlers on the
// main thread, OnCreate and OnPaint on the render thread, all under the
// window manager's lock, which guards the press state, the highlight and the
// select handler; the tweens are atomic.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/gl/GLObj.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLTween.h"
#include "framework/gl/GLWindow.h"
#include "widgets/text/ZVComboBox.h"
#include "widgets/list/ZVKineticScroll.h"

class ZVComboWin;
class ZVWScroll;

class ZVComboScroll : public GLWindow, private ZVKineticScrollHost {
 public:
  ZVComboScroll(ZVComboBox* box, const std::vector<std::u16string>& items,
                const std::string& fontFile, int fontSize, ZVComboWin* parent,
                ZVComboBox::Callback selectHandler, void* user);
  ~ZVComboScroll() override;

  // A row's height for a font size: 1.3 times it, truncated (14 gives 18).
  static int RowHeightFor(int fontSize);
  // The list's visible height: every row, or at most a row more than half
  // the screen, in whole rows.
  static int VisibleHeight(int itemCount, int rowHeight, int screenHeight);

  void SetSelectCallback(ZVComboBox::Callback fn, void* user);
  void ScrollTo(float y) override;
  void Settle(float y) { m_kinetics.Settle(y); }
  // The open and close animation: the view as far up as pixels from where
  // the list rests.
  void SlideTo(int pixels);

  const ZVKineticScroll& GetKinetics() const { return m_kinetics; }
  int GetRowHeight() const { return m_rowHeight; }
  int GetVisibleHeight() const { return m_visibleHeight; }
  int GetContentHeight() const { return m_contentHeight; }
  bool IsHighlightOn() const { return m_highlightOn; }
  int GetHighlightRow() const { return m_highlightRow; }
  // How far the items are scrolled, in pixels: 0 at the top.
  int GetPosition() { return m_kinetics.PixelsOf(-GetEyeY()); }
  ZVWScroll* GetScrollBar();
  // How many item texts the last frame drew.
  int GetDrawnCount() const { return m_drawn; }
  // An item's text as the list draws it, cut to its room once created ("" for
  // an index outside the items).
  std::u16string GetDrawnItem(int index) const {
    return index >= 0 && index < static_cast<int>(m_itemStrings.size()) ? m_itemStrings[index] : std::u16string();
  }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseMove(GLWindow* window, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;
  void OnPointerMove(GLWindow* window, int id, const GLPoint* point) override;

 private:
  // ZVKineticScrollHost.
  float GetEyeY() override;
  float GetAppliedEyeY() override;
  bool IsCaptureHeld() override;
  void BeginDrag() override;
  void EndPress() override;
  void FadeBar() override;

  void Press(const GLPoint* point);
  void Click();
  void Finish(int index);
  void BuildHighlight(float aspect);
  void DrawRowsInView();

  ZVKineticScroll m_kinetics;
  ZVWScroll* m_scrollBar = nullptr;
  ZVComboWin* m_popup;
  GLCamera* m_camera = nullptr;
  GLTweenClock m_clock;
  std::string m_fontFile;
  int m_fontSize;
  std::vector<std::unique_ptr<GLText>> m_itemTexts;
  std::vector<std::u16string> m_itemStrings;  // as the fonts draw them
  std::vector<std::pair<float, float>> m_anchors;
  int m_rowHeight;
  int m_contentHeight;
  int m_visibleHeight;
  float m_unitsPerPixel;
  ZVComboBox::Callback m_onSelect;
  void* m_onSelectUser;
  GLObj m_highlight;
  bool m_highlightOn = false;
  float m_highlightY = 0;
  int m_highlightRow = -1;
  bool m_done = false;      // the result was given
  float m_restEye = 0;      // where SlideTo measures from
  int m_drawn = 0;
};
