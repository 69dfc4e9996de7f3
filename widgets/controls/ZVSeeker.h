#pragma once
// ZVSeeker: the back and forward buttons of a list row (element seeker).
// Each click sends the single byte 1, forced, to the point of its half: the
// binding's first point for back, its second for forward. A binding of fewer
// than two points draws and reacts but sends nothing. No value is read.
//
// Threads: constructed and drawn on the render thread, input and Clear on
// the main thread; m_side is read by paint (atomic).
#include <atomic>
#include <cstdint>

#include "framework/gl/GLTex.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWListElement.h"

class UIDataPoint;
class ZVWElement;
struct UIBinding;

class ZVSeeker : public ZVWListElement, public ZVFuncObj {
 public:
  ZVSeeker(ZVWElement* row, UIBinding* binding);

  int GetSide() const { return m_side.load(); }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;
  void Clear() override;

 private:
  void Press(const GLPoint* point);
  void Fire();

  UIDataPoint* m_point1 = nullptr;
  UIDataPoint* m_point2 = nullptr;
  GLTex m_backOff;
  GLTex m_backOn;
  GLTex m_forwardOff;
  GLTex m_forwardOn;
  std::atomic<int32_t> m_side{0};
};
