#pragma once
// ZVOnOffBase: what the switch, the power button and the pulse share: one
// data point holding a one-byte state, the rev parameter that swaps the
// pictures, an off and an on picture from the function atlas, the update
// callback that copies the server's state, and the switch-style input (a
// press arms, a click while armed toggles and sends the new state).
//
// Value: 1 byte, 0 off, any other value on. Parameter byte 0: rev (non-zero
// shows the pictures the other way round). Sends UIDataPoint::SetByte of the
// new state (not forced: an unchanged value is not sent again).
//
// Threads: constructed on the render thread (a row's or an owner's
// OnCreate); OnCreate and OnPaint on the render thread, input on the main
// thread, the update callback on the client's receive thread under the data
// lock. m_state is the one member those threads share: an atomic byte. The
// update callback only copies the value and takes no other lock (the render
// thread holds the manager's lock, then the data lock, while it builds and
// destroys controls).
#include <atomic>
#include <cstdint>

#include "framework/gl/GLTex.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWListElement.h"

class UIDataPoint;
class ZVWElement;
struct UIBinding;

class ZVOnOffBase : public ZVWListElement, public ZVFuncObj {
 public:
  ~ZVOnOffBase() override;

  uint8_t GetState() const { return m_state.load(); }
  bool ShowsOn() const { return (m_state.load() != 0) != (m_reverse != 0); }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;

 protected:
  // Row form: bound to the binding's first point, rev from its parameters,
  // g_switch_width x g_switch_height in the row.
  ZVOnOffBase(ZVWElement* row, UIBinding* binding, int offSlot, int onSlot);
  // Positioned form: bound to point when it is not null, rev 0.
  ZVOnOffBase(int width, int height, int x, int y, UIDataPoint* point, GLWindow* parent,
              int offSlot, int onSlot);

  // m_state = state, and the point's byte when bound.
  void Send(uint8_t state);
  // After a click changed the state (the switch calls its toggle callback).
  virtual void OnToggled(uint8_t state);

  UIDataPoint* m_point = nullptr;
  GLTex m_onPicture;
  GLTex m_offPicture;
  std::atomic<uint8_t> m_state{0};
  uint8_t m_reverse = 0;
  uint8_t m_placeInRow = 0;

 private:
  void Bind(UIDataPoint* point);
  void Toggle();
  static void OnPointUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);

  int m_offSlot;
  int m_onSlot;
};
