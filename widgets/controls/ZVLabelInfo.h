#pragma once
// ZVLabelInfo: the state label of a list row (element labelinfo): text0 in
// color0 for the value 0, text1 in color1 for any other value, right-aligned
// 6 pixels before the control's right edge. It shares the row with the
// caption as the value label does (ZVWElement::TextRoom): the text shown
// uses the row's free room, its window is as wide as its share can be, and
// only a text wider than that share is cut with dots. Parameters: color0,
// color1 (32-bit words 0xRRGGBB), then text0 and text1 as UTF-16 units each
// ended by a 0 unit. The texts are copied within the parameters' size: a
// text without its 0 unit ends there, and nothing after text0 means no text1.
// No input of its own: a tap on it is its row's.
//
// Threads: constructed, created and drawn on the render thread (the texts
// never change after construction), the update callback on the client's
// receive thread (m_state is atomic). The state is read once a frame, when
// the row asks for the text's reach, and the frame draws that state's text,
// so that a change in between never meets a caption fitted to the other.
#include <atomic>
#include <cstdint>
#include <string>

#include "framework/gl/GLText.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWPassiveElement.h"

class UIDataPoint;
class ZVWElement;
struct UIBinding;

class ZVLabelInfo : public ZVWPassiveElement, public ZVFuncObj {
 public:
  ZVLabelInfo(ZVWElement* row, UIBinding* binding);
  ~ZVLabelInfo() override;

  bool GetState() const { return m_state.load() != 0; }
  const std::u16string& GetText(int which) const { return which ? m_text1 : m_text0; }
  // A text as drawn, cut to its room (once created).
  const std::u16string& GetShownText(int which) const { return m_fitted[which ? 1 : 0].shown; }

  int TextReach() override;
  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

 private:
  static void OnPointUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);
  void ReadParams(const uint8_t* params, int size);

  UIDataPoint* m_point = nullptr;
  std::atomic<uint8_t> m_state{0};
  uint8_t m_shownState = 0;  // the state this frame draws
  std::u16string m_text1;
  std::u16string m_text0;
  FittedText m_fitted[2];  // text0 and text1 as they fit beside the caption
  GLText m_text1Object;
  GLText m_text0Object;
};
