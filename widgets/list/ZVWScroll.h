#pragma once
// ZVWScroll: the fading scroll bar of row lists, combo lists and the scroll
// panel: a bar as long as the visible share of the content, moved by
// SetScroll, shown at full colour while the content moves and faded out
// (then hidden) by StartFade when it stops.
//
// Threads: constructed and created on the render thread; SetScroll from the
// owner's input handlers (main thread) and paint (render thread); StartFade
// from either. The position, offset and alpha are atomics; the geometry is
// built and drawn on the render thread only.
#include <atomic>
#include <cstdint>

#include "framework/gl/GLTex.h"
#include "framework/gl/GLTween.h"
#include "framework/gl/GLWindow.h"

class ZVWScroll : public GLWindow {
 public:
  ZVWScroll(int width, int height, int x, int y, GLWindow* parent, int overflow);

  // Packed r, g, b, a (r in the lowest byte); the fade runs from its alpha to 0.
  void SetColor(uint32_t rgba);
  void SetScroll(int pixels);
  void StartFade();
  // Fades the bar when it is shown and not fading already.
  void FadeIfShown();
  void Build(int overflow);
  void SetClock(GLTweenClock clock) { m_fade.SetClock(clock); }

  bool IsFading() const { return m_fade.IsRunning(); }
  int GetAlpha() const { return m_alpha.load(); }
  float GetOffset() const { return m_offset.load(); }
  float GetHalfLength() const { return m_halfLength; }
  float GetFactor() const { return m_factor; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnResize(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

 private:
  // The fade's step of a frame: the alpha, and hidden once it reaches 0.
  void StepFade();

  int m_overflow;
  std::atomic<int> m_position{0};
  GLTex m_bar;
  std::atomic<float> m_offset{0};
  float m_halfLength = 0;
  float m_factor = 1;
  int m_height;
  uint8_t m_color[4] = {255, 255, 255, 255};
  std::atomic<int> m_alpha{255};
  GLTween m_fade;
};
