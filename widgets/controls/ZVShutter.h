#pragma once
// ZVShutter: the roller-shutter control of a list row (element shutter):
// arrow down at the left, hand in the middle, arrow up at the right, the
// picture of the current state lit. A click sends the command of the third
// it was pressed in (1 down, 2 stop, 3 up) as one byte, not forced.
//
// Threads: constructed and drawn on the render thread, input on the main
// thread, the update callback on the client's receive thread (m_state is
// atomic; the callback takes only the data lock).
#include <atomic>
#include <cstdint>

#include "framework/gl/GLTex.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWListElement.h"

class UIDataPoint;
class ZVWElement;
struct UIBinding;

class ZVShutter : public ZVWListElement, public ZVFuncObj {
 public:
  ZVShutter(ZVWElement* row, UIBinding* binding);
  ~ZVShutter() override;

  int GetState() const { return m_state.load(); }
  // The command a press at px (control pixels) chooses.
  int CommandAt(int px) const;

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;

 private:
  static void OnPointUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);
  void Press(const GLPoint* point);
  void Fire();

  UIDataPoint* m_point = nullptr;
  GLTex m_upOn;
  GLTex m_upOff;
  GLTex m_downOn;
  GLTex m_downOff;
  GLTex m_handOn;
  GLTex m_handOff;
  std::atomic<int32_t> m_state{0};
  int32_t m_pending = 0;
  int32_t m_third = 0;
};
