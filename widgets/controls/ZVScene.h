#pragma once
// ZVScene: the scene button of a list row (element scene): a light picture
// tinted with the scene's colour that looks pressed while held and sends the
// byte 1 on every click.
//
// Value: not read; a click sends the single byte 1 with UIDataPoint::SetValue
// forced, so every click reaches the server although the stored value is 1
// already. Parameters: 4 bytes, the tint, taken as R, G, B, A in byte order
// (the description's colour text "123456" tints with R 0x56, G 0x34, B 0x12);
// fewer than 4 bytes: no tint. The scene registers no update callback.
//
// Threads: constructed and created on the render thread; input and Clear on
// the main thread; m_pressedLook is read by paint (an atomic byte).
#include <atomic>
#include <cstdint>

#include "framework/gl/GLTex.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWListElement.h"

class UIDataPoint;
class ZVWElement;
struct UIBinding;

class ZVScene : public ZVWListElement, public ZVFuncObj {
 public:
  static constexpr int COLOR_BYTES = 4;

  ZVScene(ZVWElement* row, UIBinding* binding);

  bool LooksPressed() const { return m_pressedLook.load() != 0; }
  const uint8_t* GetTint() const { return m_offPicture.GetColor(); }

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
  void Press();
  void Fire();

  UIDataPoint* m_point = nullptr;
  GLTex m_onPicture;
  GLTex m_offPicture;
  std::atomic<uint8_t> m_pressedLook{0};
};
