#pragma once
// ZVRGBSaturation: the RGB control's saturation bar: a gradient from a grey
// of the colour's luminosity (left) to the fully saturated colour (right),
// with a cursor dragged along it. The value (0 to 1) is the cursor's place;
// every release reports it to the value callback, moved or not. A press must
// hit the cursor; once a drag has moved more than 0.15 from the value of the
// last release the bar takes the pointer capture.
//
// Threads: constructed and drawn on the render thread, input on the main
// thread (both under the window manager's lock, which guards the press
// state). SetGradient runs on the main thread and on the client's receive
// thread (the owner's update callback): m_gradientLock guards the gradient's
// vertices. m_value is atomic; SetValue may come from either thread.
#include <atomic>
#include <cstdint>

#include "base/VCriticalSection.h"
#include "framework/gl/GLObj.h"
#include "framework/gl/GLTex.h"
#include "framework/gl/GLWindow.h"
#include "widgets/skin/ZVSkinQuad.h"

class ZVRGBSaturation : public GLWindow {
 public:
  using ValueCallback = void (*)(float value, void* user);
  static constexpr float CAPTURE_DISTANCE = 0.15f;

  // cursor: the owner's quad (drawn translated along the bar); colour: the
  // 4 bytes of the right end (white when null).
  ZVRGBSaturation(int width, int height, int x, int y, GLTex* cursor, const uint8_t* colour,
                  GLWindow* parent);
  ~ZVRGBSaturation() override;

  // Left end grey trunc(l x 255), right end colour.
  void SetGradient(const uint8_t* colour, float l);
  // Values outside 0 to 1 (and NaN) are ignored; no callback.
  void SetValue(float v);
  float GetValue() const { return m_value.load(); }
  void SetValueCallback(ValueCallback fn, void* user);
  bool IsDragging() const { return m_dragging != 0; }
  // The gradient's colours at its left and right ends.
  void GetGradient(uint8_t left[4], uint8_t right[4]);

  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseMove(GLWindow* window, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerMove(GLWindow* window, int id, const GLPoint* point) override;

 private:
  void Press(const GLPoint* point);
  void Track(const GLPoint* point);
  void Release();

  std::atomic<float> m_value{0};
  float m_releaseValue = 0;
  uint8_t m_dragging = 0;
  float m_aspect = 1;
  float m_left = 0;
  float m_right = 0;
  GLTex* m_cursor;
  int m_cursorWidth = 0;
  int m_width = 0;
  GLObj m_gradient;
  GLObj m_shading;
  ZVColorVertex m_vertices[4] = {};
  bool m_gradientDirty = true;
  VCriticalSection m_gradientLock;
  ValueCallback m_onValue = nullptr;
  void* m_onValueUser = nullptr;
};
