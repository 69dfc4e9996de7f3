#pragma once
// ZVRGB: the RGB colour control of a list row (element rgb). The colour is
// picked by hue on a spectrum strip, by saturation on a gradient bar and by
// luminosity on a slider between two icons; twelve preset buttons keep
// colours on the server; a switch at the bottom turns the light on (white)
// or off.
//
// Value of the colour point (KIND_RGB, m_points[0], 4 bytes): R, G, B, A,
// read as a little-endian word 0xAABBGGRR. The off word 0xFF000000 shows the
// switch off, every other word on (at creation a missing value or 0 shows it
// off too). A value under 4 bytes is not read: the control keeps what it
// shows. Sends UIDataPoint::SetValue (4 bytes, not forced) when the colour
// differs from the stored one: on a spectrum release, a saturation release,
// a luminosity change, an applied preset (its colour rebuilt from HSL) and a
// switch toggle (FFFFFFFF on, 000000FF off). A colour without a hue (R = G
// = B: a grey, black or white), from the server, a preset or the switch,
// keeps the hue the control holds, which saturation added later brings out.
// Points of the binding: [1] the on/off point (KIND_SWITCH; sid -1 when the
// element has no onoff), [2..13] the presets (KIND_RGB_PRESET, sids
// 10001-10012). With an onoff the switch is bound to [1] (its one byte) and
// the colour leaves it alone.
//
// Threads: constructed, created and drawn on the render thread; the
// handlers run on the main thread (children's input, manager's lock held)
// and take the data lock to compute and send; OnColorUpdate runs on the
// client's receive thread with the data lock held. The data lock guards
// m_color and m_hsl. The children's shown state (values, gradient, switch
// state) is atomic or under the bar's own lock.
#include <cstdint>

#include "framework/gl/GLObj.h"
#include "framework/gl/GLTex.h"
#include "widgets/colour/ZVRGBLayout.h"
#include "widgets/list/ZVWListElement.h"

class UIDataPoint;
class ZVRGBPreset;
class ZVRGBSaturation;
class ZVRGBSpectrum;
class ZVSlider;
class ZVSwitch;
class ZVWElement;
struct UIBinding;

// h in degrees [0, 360), l, s and a in [0, 1].
struct HSLColor {
  float h, l, s, a;
};

class ZVRGB : public ZVWListElement {
 public:
  static constexpr uint32_t OFF_WORD = 0xFF000000u;
  static constexpr int POINT_COLOR = 0, POINT_ONOFF = 1, POINT_FIRST_PRESET = 2;

  ZVRGB(int width, int height, ZVWElement* row, UIBinding* binding);
  ~ZVRGB() override;

  // Colour arithmetic, GL-free and stateless.
  static HSLColor BytesToHSL(const uint8_t rgba[4]);
  static void HSLToBytes(const HSLColor& hsl, uint8_t out[4]);
  static HSLColor RGBToHSL(float r, float g, float b, float a);
  static void HSLToRGB(const HSLColor& hsl, float out[4]);
  static float HueToChannel(float m1, float m2, float hue);
  // hsl's hue and luminosity at full saturation. It takes HSL, not bytes: a
  // grey's bytes carry no hue, and the bar would turn red for the grey of a
  // hue the control still holds.
  static void SaturatedColor(const HSLColor& hsl, uint8_t out[4]);
  // True when a stored value of at least 4 bytes starts with color.
  static bool SameColor(const uint8_t* stored, int length, const uint8_t color[4]);

  // The quads and separator lines of the layout, in the control's units.
  void BuildGeometry(const ZVRGBLayout& layout);

  // Under the data lock.
  void GetColor(uint8_t out[4]) const;
  HSLColor GetHSL() const;
  ZVRGBSpectrum* GetSpectrum() const { return m_spectrum; }
  ZVRGBSaturation* GetSaturation() const { return m_saturation; }
  ZVSlider* GetSlider() const { return m_slider; }
  ZVSwitch* GetSwitch() const { return m_switch; }
  ZVRGBPreset* GetPreset(int i) const;

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnDestroy(GLWindow* window) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

  void OnSpectrumTrack(const uint8_t* rgba);
  void OnSpectrumRelease(const uint8_t* rgba);
  void OnSaturationChanged(float v);
  void OnLuminosityChanged(float v);
  void OnPresetApply(ZVRGBPreset* preset, const uint8_t* rgba);
  void GetColorForPreset(ZVRGBPreset* preset, uint8_t* out);
  void OnSwitchToggled(uint8_t on);
  static void OnColorUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);

 private:
  enum Quad {
    QUAD_LUM_MIN, QUAD_LUM_MAX, QUAD_SELECT, QUAD_SHADOW, QUAD_FILL, QUAD_CANDY, QUAD_VOID,
    QUAD_CURSOR, QUAD_COUNT
  };
  UIDataPoint* PointAt(int index) const;
  bool SwitchFollowsColor() const;
  void MakeChildren(const ZVRGBLayout& layout);
  // Data lock held for all four. The colour from m_hsl (and the gradient
  // from it when asked), sent, and the switch.
  void Recolor(bool gradient);
  void Send();
  void ShowSwitch();
  // The bar from the grey of hsl's luminosity to its hue at full saturation.
  void ShowGradient(const HSLColor& hsl);
  // HSL from the colour (a colour without a hue keeps the hue held); the
  // bar, the cursor and the slider show it.
  void ShowAll();

  UIDataPoint* m_point = nullptr;
  UIBinding* m_binding = nullptr;
  uint8_t m_color[4] = {0, 0, 0, 255};
  HSLColor m_hsl{0, 0, 0, 1};
  GLTex m_quads[QUAD_COUNT];
  GLObj m_lines;
  ZVRGBSpectrum* m_spectrum = nullptr;
  ZVRGBSaturation* m_saturation = nullptr;
  ZVSlider* m_slider = nullptr;
  ZVSwitch* m_switch = nullptr;
  uint8_t m_applying = 0;
  ZVRGBPreset* m_presets[ZVRGBLayout::PRESET_COUNT] = {};
};
