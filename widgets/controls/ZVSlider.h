#pragma once
// ZVSlider: a value from 0 to 1 set by dragging a cursor along a bar, with a
// coloured fill showing the level (element slider, and built with a
// position by the RGB control and the weekly program). A press inside the
// grab zone around the cursor starts a drag; moves set the value; once it
// has moved more than 0.15 from where it started the slider takes the
// capture, so the list no longer scrolls. The release sends the value once
// (UIDataPoint::SetFloat, not forced) and calls the value callback; a list
// drag before the capture puts the start value back.
//
// Threads: constructed and drawn on the render thread, input and setters on
// the main thread, the update callback on the client's receive thread:
// m_value and m_startValue are atomics, the callback takes only the data lock.
#include <atomic>
#include <cstdint>

#include "framework/gl/GLObj.h"
#include "framework/gl/GLTex.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWListElement.h"

class UIDataPoint;
class ZVWElement;
struct UIBinding;

class ZVSlider : public ZVWListElement, public ZVFuncObj {
 public:
  using ValueCallback = void (*)(float value, void* user);
  static constexpr float CAPTURE_DISTANCE = 0.15f;

  ZVSlider(int width, int height, ZVWElement* row, UIBinding* binding);
  ZVSlider(int width, int height, int x, int y, GLWindow* parent);
  ZVSlider(int width, int height, int x, int y, GLWindow* parent, UIBinding* binding);
  ~ZVSlider() override;

  // Values outside 0 to 1 (and NaN) are ignored; nothing is sent.
  void SetValue(float v);
  void SetValueQuiet(float v);
  float GetValue() const { return m_value.load(); }
  void SetValueCallback(ValueCallback fn, void* user);
  void SetTrackingCallback(ValueCallback fn, void* user);
  bool IsDragging() const { return m_dragging != 0; }
  // The left pixel of the grab zone at the current value, and its width.
  int GrabLeft() const;
  int GrabWidth() const { return m_grabWidth; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseMove(GLWindow* window, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerMove(GLWindow* window, int id, const GLPoint* point) override;
  void Clear() override;

  virtual void OnValueChanged(float value);
  virtual void OnValueTracking(float value);

 private:
  struct FillVertex {
    uint8_t rgba[4];
    float x, y;
  };
  static void OnPointUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);
  void Bind(UIBinding* binding);
  void Press(const GLPoint* point);
  void Track(const GLPoint* point);
  void Release();

  UIDataPoint* m_point = nullptr;
  std::atomic<float> m_value{0};
  std::atomic<float> m_startValue{0};
  GLTex m_bar;
  GLTex m_cursor;
  GLObj m_fill;
  GLObj m_fillEdge;
  FillVertex m_fillVertices[4] = {};
  float m_aspect = 1;
  float m_cursorLeft = 0;
  float m_cursorRange = 0;
  float m_fillOffset = 0;
  int32_t m_trackWidth = 0;
  int32_t m_grabWidth = 0;
  std::atomic<uint8_t> m_dragging{0};
  uint8_t m_placeInRow = 0;
  ValueCallback m_onValue = nullptr;
  void* m_onValueUser = nullptr;
  ValueCallback m_onTracking = nullptr;
  void* m_onTrackingUser = nullptr;
};
