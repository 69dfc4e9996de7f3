#pragma once
// ZVLabel: the value label of a list row (element info): the server's UTF-8
// text (its bytes up to the first 0 byte or the end, at most MAX_UNITS
// units), right-aligned 6 pixels before the control's right edge. It shares
// the row with the caption (ZVWElement::TextRoom): a value that does not fit
// beside the whole caption cuts the caption, and only a value wider than its
// share of the row is cut with dots. Its window is as wide as that share can
// be. No input of its own: a tap on it is its row's.
//
// Threads: the update (ZVLabel::OnPointUpdate, client's receive thread)
// only stores the text and a dirty flag under the data lock; the render
// thread measures under the same lock when the row asks for the text's
// reach, before the row draws its caption, and the frame draws what was
// measured then, so that a value arriving in between never meets a caption
// fitted to the one before. No font is touched off the render thread.
#include <cstdint>
#include <string>

#include "framework/gl/GLText.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWPassiveElement.h"

class UIDataPoint;
class ZVWElement;
struct UIBinding;

class ZVLabel : public ZVWPassiveElement, public ZVFuncObj {
 public:
  static constexpr size_t MAX_UNITS = 1024;

  ZVLabel(ZVWElement* row, UIBinding* binding);
  ~ZVLabel() override;

  // The text of a value as the label shows it.
  static std::u16string TextOf(const uint8_t* bytes, int length);
  static void OnPointUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);

  // Under the data lock: the text the server sent last.
  std::u16string GetText() const;
  // The text as the last frame drew it (render thread).
  const std::u16string& GetShownText() const { return m_fitted.shown; }

  int TextReach() override;
  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

 private:
  void Measure();

  UIDataPoint* m_point = nullptr;
  std::u16string m_text;  // empty: nothing shown
  FittedText m_fitted;    // m_text as it fits beside the caption
  GLText m_textObject;
  bool m_dirty = true;  // the text changed since it was measured
  bool m_created = false;
};
