#pragma once
// ZVLabel: the value label of a list row (element info): the server's UTF-8
// text (its bytes up to the first 0 byte or the end, at most MAX_UNITS
// units), right-aligned 6 pixels before the control's right edge, cut with
// dots where it would reach the row's caption. No input.
//
// Threads: the update (ZVLabel::OnPointUpdate, client's receive thread)
// only stores the text and a dirty flag under the data lock; the render
// thread measures and draws under the same lock, so no font is touched off
// the render thread.
#include <cstdint>
#include <string>

#include "framework/gl/GLText.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWListElement.h"

class UIDataPoint;
class ZVWElement;
struct UIBinding;

class ZVLabel : public ZVWListElement, public ZVFuncObj {
 public:
  static constexpr size_t MAX_UNITS = 1024;

  ZVLabel(ZVWElement* row, UIBinding* binding);
  ~ZVLabel() override;

  // The text of a value as the label shows it.
  static std::u16string TextOf(const uint8_t* bytes, int length);
  static void OnPointUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);

  // Under the data lock: the text and its offset of the last frame.
  std::u16string GetText() const;
  float GetTextX() const { return m_textX; }
  // Under the data lock: the text as the last frame drew it.
  std::u16string GetShownText() const;

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

 private:
  void Measure();

  UIDataPoint* m_point = nullptr;
  std::u16string m_text;  // empty: nothing shown
  std::u16string m_shownText;  // m_text as it fits beside the caption
  GLText m_textObject;
  float m_textX = 0;
  bool m_dirty = true;  // the text changed since it was measured
  bool m_created = false;
};
