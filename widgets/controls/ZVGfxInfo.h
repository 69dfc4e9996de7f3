#pragma once
// ZVGfxInfo: the state lamp of a list row (element gfxinfo): the off
// picture tinted with color0 for the value 0, the on picture tinted with
// color1 for any other value. Parameters: 8 bytes, color0 and color1 as
// 32-bit words 0xRRGGBB (fewer bytes: untinted pictures). No input of its
// own: a tap on it is its row's.
//
// Threads: constructed and drawn on the render thread, the update callback
// on the client's receive thread (m_state is atomic).
#include <atomic>
#include <cstdint>

#include "framework/gl/GLTex.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWPassiveElement.h"

class UIDataPoint;
class ZVWElement;
struct UIBinding;

// R, G, B, 255 of the colour word at bytes (little-endian 0xRRGGBB).
void ZVColorWord(const uint8_t* bytes, uint8_t rgba[4]);

class ZVGfxInfo : public ZVWPassiveElement, public ZVFuncObj {
 public:
  static constexpr int COLOR_BYTES = 8;

  ZVGfxInfo(ZVWElement* row, UIBinding* binding);
  // Positioned form; its OnCreate still places it at its parent's right end.
  ZVGfxInfo(int width, int height, int x, int y, UIBinding* binding, GLWindow* parent);
  ~ZVGfxInfo() override;

  bool GetState() const { return m_state.load() != 0; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

 private:
  static void OnPointUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);
  void Bind(UIBinding* binding);

  UIDataPoint* m_point = nullptr;
  GLTex m_onPicture;
  GLTex m_offPicture;
  std::atomic<uint8_t> m_state{0};
};
