#pragma once
// ZVLabelInfo: the state label of a list row (element labelinfo): text0 in
// color0 for the value 0, text1 in color1 for any other value, right-aligned
// 6 pixels before the control's right edge and cut with dots where it would
// reach the row's caption. Parameters: color0, color1 (32-bit words
// 0xRRGGBB), then text0 and text1 as UTF-16 units each ended by a 0 unit.
// The texts are copied within the parameters' size: a text without its 0
// unit ends there, and nothing after text0 means no text1.
//
// Threads: constructed, created and drawn on the render thread (the texts
// never change after construction), the update callback on the client's
// receive thread (m_state is atomic).
#include <atomic>
#include <cstdint>
#include <string>

#include "framework/gl/GLText.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWListElement.h"

class UIDataPoint;
class ZVWElement;
struct UIBinding;

class ZVLabelInfo : public ZVWListElement, public ZVFuncObj {
 public:
  ZVLabelInfo(ZVWElement* row, UIBinding* binding);
  ~ZVLabelInfo() override;

  bool GetState() const { return m_state.load() != 0; }
  const std::u16string& GetText(int which) const { return which ? m_text1 : m_text0; }
  // A text as drawn, cut to its room (once created).
  const std::u16string& GetShownText(int which) const { return which ? m_shown1 : m_shown0; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

 private:
  static void OnPointUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);
  void ReadParams(const uint8_t* params, int size);

  UIDataPoint* m_point = nullptr;
  std::atomic<uint8_t> m_state{0};
  std::u16string m_text1;
  std::u16string m_text0;
  std::u16string m_shown1, m_shown0;  // as they fit beside the caption
  float m_text1X = 0;
  float m_text0X = 0;
  GLText m_text1Object;
  GLText m_text0Object;
};
