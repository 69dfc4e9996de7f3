#pragma once
// ZVRGBPreset: one of the RGB control's twelve preset buttons. It keeps a
// colour in a data point of its own; a short press (up to 1000 ms) applies
// it to the control, a long press stores the control's current colour into
// it and sends it.
//
// Value (KIND_RGB_PRESET, 4 bytes): R, G, B, A; alpha 0 holds no colour (the
// empty-slot look; short presses are ignored). Sends UIDataPoint::SetValue
// (4 bytes, not forced) on a long press. A value under 4 bytes is not read:
// the preset keeps what it shows.
//
// Threads: constructed, created and drawn on the render thread; input on the
// main thread (both under the window manager's lock, which guards the press
// state); OnColorUpdate on the client's receive thread under the data lock.
// The colour is one atomic word; the fill takes it in paint. The press clock
// is process-wide and set before presets exist (tests).
#include <atomic>
#include <cstdint>

#include "framework/gl/GLTex.h"
#include "framework/gl/GLTween.h"
#include "framework/gl/GLWindow.h"

class UIDataPoint;

class ZVRGBPreset : public GLWindow {
 public:
  using ColorCallback = void (*)(ZVRGBPreset* preset, uint8_t* rgba, void* user);
  static constexpr uint32_t LONG_PRESS_MS = 1000;

  // The five quads are the owner's; the fill copies the fill model's
  // geometry and texture. point may be null.
  ZVRGBPreset(int width, int height, int x, int y, GLTex* select, GLTex* shadow, GLTex* fillModel,
              GLTex* candy, GLTex* empty, int index, UIDataPoint* point, GLWindow* parent);
  ~ZVRGBPreset() override;

  // The long press asks the store callback for the colour to keep.
  void SetStoreCallback(ColorCallback fn, void* user);
  // The short press hands the preset's colour to the apply callback.
  void SetApplyCallback(ColorCallback fn, void* user);
  int GetIndex() const { return m_index; }
  // Shown colour only; nothing is sent.
  void SetColor(const uint8_t* rgba);
  void GetColor(uint8_t out[4]) const;
  bool IsPressed() const { return m_pressed != 0; }
  // The clock of every preset's press time; null is VClock::NowMs.
  static void SetPressClock(GLTweenClock clock);

  static void OnColorUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);

  void OnDestroy(GLWindow* window) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;

 private:
  static uint32_t Now();
  void Press();
  void Act();
  void StoreWord(const uint8_t* rgba);
  void Unbind();

  UIDataPoint* m_point;
  GLTex* m_select;
  GLTex* m_shadow;
  GLTex* m_candy;
  GLTex* m_void;
  GLTex m_fill;
  uint8_t m_valid;
  std::atomic<uint32_t> m_color{0};
  uint8_t m_pressed = 0;
  uint32_t m_pressTime = 0;
  ColorCallback m_onStore = nullptr;
  void* m_onStoreUser = nullptr;
  ColorCallback m_onApply = nullptr;
  void* m_onApplyUser = nullptr;
  int m_index;
};
