#pragma once
// ZVWElement: one row of a list, showing one widget record of a window. It
// draws the row's shade, its caption and, for a widget with a sub-window, an
// arrow; builds the row's device control from the binding's kind (the
// element factory, through the table that ZVRowKind hands it); marks the row with a one-pixel
// bar while any of its points waits for the server's confirmation; reports a
// click on a row with a sub-window through the open callback; and hands the
// list's drag callbacks on to its control, so that a drag begun on a control
// still scrolls the list. The last row of a list calls the item callback once
// its control exists, or once its creation failed: the list is ready.
//
// The caption is the record's title, whose euro signs the constructor turns
// into the fonts' euro slot 0x80 in the record itself. A caption too long
// for the row is cut with dots before the row's control (or its arrow). A
// control that shows a text (the labels, ZVWListElement::TextReach) shares
// the row instead: both texts show whole when both fit; where they don't,
// the caption gives way first, down to half the row's room, so that a short
// value always shows whole and only a text wider than that half is cut
// (TextRoom). A server may change the text at any time: the row asks for its
// reach each frame before it draws the caption, and fits the caption again
// when the reach changed.
//
// Threads: constructed by the list's OnCreate and created, painted and
// destroyed on the render thread (TextRoom too); press, click and the
// callback setters on the main thread. m_lock makes handing the stored
// callbacks to the control atomic against a setter called meanwhile, and
// guards the control pointer while they are handed on. Paint reads the
// points' pending flags without the data lock (an atomic byte).
#include <string>

#include "base/VCriticalSection.h"
#include "framework/gl/GLObj.h"
#include "framework/gl/GLTex.h"
#include "framework/gl/GLText.h"
#include "widgets/list/ZVWListElement.h"

struct UIWidgetRecord;
struct UIWindowRecord;

class ZVWElement : public ZVWListElement {
 public:
  using ItemCallback = void (*)(void* user);
  using OpenCallback = void (*)(UIWindowRecord* subWindow, void* user);

  // Colour of the pending mark.
  static constexpr uint8_t PENDING_RGBA[4] = {255, 200, 0, 255};

  ZVWElement(UIWidgetRecord* record, int width, int height, int x, int y, bool shade,
             ItemCallback itemCallback, void* itemUser, GLWindow* parent);
  ~ZVWElement() override;

  void SetOpenCallback(OpenCallback callback, void* user);
  UIWidgetRecord* GetRecord() const { return m_record; }
  // The row's device control while it lives; null for a row without one.
  ZVWListElement* GetControl();
  bool IsCaptionEnabled() const { return m_captionEnabled; }
  // The caption as drawn, cut to its room in the row (render thread; tests).
  const std::u16string& GetShownCaption() const { return m_shownCaption; }
  // The pixel column a control placed in a row of width pixels ends at: the
  // row's right edge, or the arrow's left edge when the row opens a sub-window.
  int ControlRight(int width) const;
  // The pixels a control's text that needs reach of them (as TextReach
  // counts) gets, from its control's right edge: all when they fit beside
  // the whole caption and the gap after it (a word space of the caption's
  // font and g_control_inset); else what the caption leaves, and never less
  // than half the room the two share, from the caption's left edge to the
  // control's right edge less the gap (0 for a reach of 0). Render thread,
  // from the row's OnCreate on, which measures the caption before it makes
  // the control; the control's window must be as wide as the most this
  // gives, TextRoom(INT_MAX), or its text would be clipped.
  int TextRoom(int reach);
  // Any point of the row waits for the server's confirmation.
  bool IsPending() const;
  // The row's creation was refused (no surface can be that large): it will
  // never be made, and the list must not wait for it.
  bool IsRefused() const { return m_refused; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnError(GLWindow* window, int code) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void SetOnMouseDown(GLButtonCallback callback, void* user) override;
  void SetOnMouseUp(GLButtonCallback callback, void* user) override;
  void SetOnMouseMove(GLMoveCallback callback, void* user) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;
  void SetOnPointerDown(GLButtonCallback callback, void* user) override;
  void SetOnPointerUp(GLButtonCallback callback, void* user) override;
  void SetOnPointerMove(GLPointerCallback callback, void* user) override;
  void Clear() override;
  void Activate() override;
  void Deactivate() override;

 private:
  template <typename F>
  struct Pair {
    F function = nullptr;
    void* user = nullptr;
  };

  void BuildGeometry(int width, int height, bool shade);
  // The caption's font and whole width, before the control that shares the
  // row with it is made.
  void MeasureCaption();
  // The pixels of the row the caption and a control's text that needs reach
  // of them get (TextRoom), the gap between them kept whichever is cut.
  struct Split {
    int caption;
    int text;
  };
  Split SplitRoom(int reach);
  // The caption cut to what the control leaves it, and its anchors.
  void PlaceCaption();
  // The caption fitted again when the control's text reach changed.
  void FitCaptionToText();
  // The pixel column a caption must end before in a row of width pixels.
  int CaptionRight(int width) const;
  void ForwardCallbacks();
  void Open();
  // The item callback, at most once.
  void ReportReady();

  UIWidgetRecord* m_record;
  GLTex m_shade;
  bool m_shadeShown = false;
  GLTex m_expand;
  GLText m_caption;
  std::u16string m_shownCaption;  // the title as it fits the row
  int m_captionLeft = 0;   // pixel column of the caption's left edge
  int m_captionWidth = 0;  // of the whole title
  int m_textGap = 0;       // pixels between the caption and a text beside it
  int m_textReach = -1;    // the control's, as the caption was last fitted to
  float m_captionX = 0, m_captionY = 0, m_captionShadowX = 0, m_captionShadowY = 0;
  ZVWListElement* m_control = nullptr;
  bool m_captionEnabled = true;
  OpenCallback m_onOpen = nullptr;
  void* m_onOpenUser = nullptr;
  ItemCallback m_onItem;
  void* m_onItemUser;
  bool m_refused = false;
  bool m_constructed = false;
  GLObj m_pendingBar;
  VCriticalSection m_lock;
  Pair<GLButtonCallback> m_mouseDown, m_mouseUp, m_pointerDown, m_pointerUp;
  Pair<GLMoveCallback> m_mouseMove;
  Pair<GLPointerCallback> m_pointerMove;
};
