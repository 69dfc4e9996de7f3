/*
 * Runs a list row's colour control, keeping one colour both as bytes (m_color) and as HSL (m_hsl)
 * under the data lock. The spectrum, the saturation bar and the slider change m_hsl, and Recolor
 * turns it into bytes, sends them and sets the switch. Presets, switch toggles and incoming values
 * go the other way: they set the bytes, and ShowAll derives the HSL and moves the children.
 * OnCreate fills the shared quads before it makes the children that take pointers to them, and the
 * point's update callback goes in last, when the children exist.
 */
#include "widgets/colour/ZVRGB.h"

#include <cstring>
#include <mutex>

#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "widgets/colour/ZVRGBPreset.h"
#include "widgets/colour/ZVRGBSaturation.h"
#include "widgets/colour/ZVRGBSpectrum.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/controls/ZVSlider.h"
#include "widgets/controls/ZVSwitch.h"
#include "widgets/list/ZVWElement.h"

namespace {

// The data lock as a scoped guard.
struct DataLock {
  DataLock() { UIDataPoint::Lock(); }
  ~DataLock() { UIDataPoint::Unlock(); }
  // A copied guard would unlock a second time, so copying is ruled out.
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;
};

const uint8_t kWhite[4] = {255, 255, 255, 255};
const uint8_t kBlack[4] = {0, 0, 0, 255};

// The bytes in memory order as one word: on a little-endian machine kBlack {0, 0, 0, 255} reads as
// 0xFF000000, which is OFF_WORD. Alpha counts, so black with alpha 0 is a different word. memcpy
// avoids any alignment demand on rgba.
uint32_t Word(const uint8_t* rgba) {
  uint32_t w;
  std::memcpy(&w, rgba, 4);
  return w;
}

// user must be the ZVRGB that MakeChildren registered with the callback; the void pointer carries
// no type to check.
ZVRGB* Of(void* user) { return static_cast<ZVRGB*>(user); }

void SpectrumTrack(const uint8_t* rgba, void* user) { Of(user)->OnSpectrumTrack(rgba); }
void SpectrumRelease(const uint8_t* rgba, void* user) { Of(user)->OnSpectrumRelease(rgba); }
void SaturationChanged(float v, void* user) { Of(user)->OnSaturationChanged(v); }
void LuminosityChanged(float v, void* user) { Of(user)->OnLuminosityChanged(v); }
void PresetApply(ZVRGBPreset* preset, uint8_t* rgba, void* user) {
  Of(user)->OnPresetApply(preset, rgba);
}
void ColorForPreset(ZVRGBPreset* preset, uint8_t* rgba, void* user) {
  Of(user)->GetColorForPreset(preset, rgba);
}
void SwitchToggled(uint8_t on, void* user) { Of(user)->OnSwitchToggled(on); }

void PixelQuad(GLTex* quad, const ZVPixelSpace& space, const GLRect& r, int slot) {
  ZVSetSkinQuad(quad, space, static_cast<float>(r.left), static_cast<float>(r.top),
                static_cast<float>(r.right), static_cast<float>(r.bottom), g_rgb_uvs[slot]);
}

}  // namespace

ZVRGB::ZVRGB(int width, int height, ZVWElement* row, UIBinding* binding) : m_binding(binding) {
  m_inRow = 1;
  m_point = PointAt(POINT_COLOR);
  {
    DataLock lock;
    // A missing or short value leaves the default opaque black, from which the HSL below is then
    // made.
    if (m_point != nullptr && m_point->GetLength() >= 4) std::memcpy(m_color, m_point->GetBytes(), 4);
    m_hsl = BytesToHSL(m_color);
  }
  Create(width, height, row);
  SetPosition(0, 0);
}

ZVRGB::~ZVRGB() {
  // Covers a control deleted without OnDestroy having run: the point must not keep a callback that
  // carries this pointer.
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVRGB::OnColorUpdate, this);
}

UIDataPoint* ZVRGB::PointAt(int index) const {
  // Callers rely on null for a point the binding lacks: with m_point_count 2, index 2 (the first
  // preset) gives null.
  if (m_binding == nullptr || m_binding->m_points == nullptr) return nullptr;
  if (index < 0 || index >= m_binding->m_point_count) return nullptr;
  return m_binding->m_points[index];
}

// Decides who drives the switch. With no on/off point, or one whose sid is -1, it mirrors the
// colour and reports toggles here; otherwise it is bound to its own point and ShowSwitch leaves it
// alone.
bool ZVRGB::SwitchFollowsColor() const {
  const UIDataPoint* onoff = PointAt(POINT_ONOFF);
  return onoff == nullptr || onoff->GetSid() == -1;
}

ZVRGBPreset* ZVRGB::GetPreset(int i) const {
  return i >= 0 && i < ZVRGBLayout::PRESET_COUNT ? m_presets[i] : nullptr;
}

void ZVRGB::GetColor(uint8_t out[4]) const {
  // The lock keeps the receive thread from changing the colour halfway through the copy.
  DataLock lock;
  std::memcpy(out, m_color, 4);
}

HSLColor ZVRGB::GetHSL() const {
  DataLock lock;
  return m_hsl;
}

void ZVRGB::OnCreate(GLWindow*, GLCamera*) {
  // Without a skin or with an empty size no child is made and no update callback is set, so the
  // other methods have to cope with null children.
  if (!ZVLoadRGBSkin()) return;
  int w, h;
  GetSize(&w, &h);
  if (w <= 0 || h <= 0) return;
  for (int i = 0; i < QUAD_COUNT; ++i) {
    m_quads[i].SetTexture(g_rgb_atlas.GetTexture());
    // GL_MODULATE multiplies the sprite by the current colour, so these two can be tinted; the
    // others show their texture unchanged.
    const bool tinted = i == QUAD_SELECT || i == QUAD_FILL;
    m_quads[i].SetEnvMode(static_cast<float>(tinted ? GL_MODULATE : GL_REPLACE));
  }
  const ZVRGBLayout layout = ZVRGBLayout::Current(w);
  BuildGeometry(layout);
  MakeChildren(layout);
}

void ZVRGB::BuildGeometry(const ZVRGBLayout& layout) {
  int w, h;
  GetSize(&w, &h);
  const ZVPixelSpace space(w, h);
  PixelQuad(&m_quads[QUAD_LUM_MIN], space, layout.luminosityMin, RGB_LUMINOSITY_MIN);
  PixelQuad(&m_quads[QUAD_LUM_MAX], space, layout.luminosityMax, RGB_LUMINOSITY_MAX);

  // Every preset quad fills its preset window.
  const GLRect& p = layout.presets[0];
  // Compute gives all the preset windows one size, so quads measured on the first fit every one.
  const int wp = p.right - p.left, hp = p.bottom - p.top;
  const ZVPixelSpace preset(wp, hp);
  const GLRect whole{0, 0, wp, hp};
  PixelQuad(&m_quads[QUAD_SELECT], preset, whole, RGB_PRESET_SELECT);
  PixelQuad(&m_quads[QUAD_SHADOW], preset, whole, RGB_PRESET_SHADOW);
  PixelQuad(&m_quads[QUAD_FILL], preset, whole, RGB_PRESET);
  PixelQuad(&m_quads[QUAD_CANDY], preset, whole, RGB_PRESET_CANDY);
  PixelQuad(&m_quads[QUAD_VOID], preset, whole, RGB_PRESET_VOID);

  // The cursor in the bar's own space, centred, one pixel below its middle;
  // the bar moves it along.
  const GLRect& bar = layout.saturation;
  const int bw = bar.right - bar.left, bh = bar.bottom - bar.top;
  const ZVSkinRect& c = g_rgb_rects[RGB_SATURATION_CURSOR];
  // For a 300 by 40 bar and an 11 by 11 cursor the centre is (150, 21) and the quad spans 145 to
  // 156 and 16 to 27. Adding the full size to the left and top edges keeps an odd size whole,
  // where adding half to the centre would lose a pixel.
  const int cx = bw / 2, cy = bh / 2 + 1;
  const GLRect cursor{cx - c.Width() / 2, cy - c.Height() / 2, cx - c.Width() / 2 + c.Width(),
                      cy - c.Height() / 2 + c.Height()};
  PixelQuad(&m_quads[QUAD_CURSOR], ZVPixelSpace(bw, bh), cursor, RGB_SATURATION_CURSOR);

  const uint8_t shades[4] = {72, 0, 72, 0};
  ZVColorVertex lines[8];
  for (int i = 0; i < 4; ++i) {
    // The half pixel aims at the middle of the row, so row 100 is drawn at 100.5 and not on the
    // border between two rows.
    const float y = space.Y(layout.lines[i] + 0.5f);
    const uint8_t s = shades[i];
    lines[2 * i] = ZVColorVertex{{s, s, s, 255}, -space.aspect, y};
    lines[2 * i + 1] = ZVColorVertex{{s, s, s, 255}, space.aspect, y};
  }
  m_lines.SetVertices(lines, 8, GL_LINES, GL_C4UB_V2F);
}

void ZVRGB::MakeChildren(const ZVRGBLayout& layout) {
  DataLock lock;
  const GLRect& bar = layout.saturation;
  m_saturation = new ZVRGBSaturation(bar.right - bar.left, bar.bottom - bar.top, bar.left, bar.top,
                                     &m_quads[QUAD_CURSOR], m_color, this);
  m_saturation->SetValueCallback(&SaturationChanged, this);

  for (int i = 0; i < ZVRGBLayout::PRESET_COUNT; ++i) {
    const GLRect& r = layout.presets[i];
    // The presets share this control's quads, so m_quads must outlive them. Preset i gets point 2
    // + i, so the last, 11, gets point 13, or null when the binding is shorter.
    m_presets[i] = new ZVRGBPreset(r.right - r.left, r.bottom - r.top, r.left, r.top,
                                   &m_quads[QUAD_SELECT], &m_quads[QUAD_SHADOW], &m_quads[QUAD_FILL],
                                   &m_quads[QUAD_CANDY], &m_quads[QUAD_VOID], i,
                                   PointAt(POINT_FIRST_PRESET + i), this);
    m_presets[i]->SetStoreCallback(&ColorForPreset, this);
    m_presets[i]->SetApplyCallback(&PresetApply, this);
  }

  const GLRect& s = layout.spectrum;
  m_spectrum = new ZVRGBSpectrum(s.right - s.left, s.bottom - s.top, s.left, s.top, this);
  m_spectrum->SetTrackCallback(&SpectrumTrack, this);
  m_spectrum->SetReleaseCallback(&SpectrumRelease, this);

  const GLRect& l = layout.slider;
  m_slider = new ZVSlider(l.right - l.left, l.bottom - l.top, l.left, l.top, this);
  m_slider->SetValueCallback(&LuminosityChanged, this);

  const GLRect& sw = layout.switchRect;
  const int sww = sw.right - sw.left, swh = sw.bottom - sw.top;
  if (SwitchFollowsColor()) {
    m_switch = new ZVSwitch(sww, swh, sw.left, sw.top, this);
    m_switch->SetToggleCallback(&SwitchToggled, this);
  } else {
    m_switch = new ZVSwitch(sww, swh, sw.left, sw.top, PointAt(POINT_ONOFF), this);
  }

  // A value that arrived since construction is shown, and the callback goes
  // in under the same hold, so no server colour falls between the two.
  if (m_point != nullptr && m_point->GetLength() >= 4) std::memcpy(m_color, m_point->GetBytes(), 4);
  const uint32_t word = Word(m_color);
  // At creation a word of 0 shows the switch off too.
  ShowAll();
  if (m_switch != nullptr && SwitchFollowsColor()) m_switch->SetState(word != 0 && word != OFF_WORD);
  if (m_point != nullptr) m_point->SetUpdateCallback(&ZVRGB::OnColorUpdate, this);
}

void ZVRGB::OnDestroy(GLWindow*) {
  // First: the receive thread must not reach the children while they go.
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVRGB::OnColorUpdate, this);
}

void ZVRGB::OnPaint(GLWindow*, GLCamera*, int) {
  if (m_saturation == nullptr) return;
  m_quads[QUAD_LUM_MIN].Draw();
  m_quads[QUAD_LUM_MAX].Draw();
  m_lines.Draw();
}

// Data lock held.
void ZVRGB::Send() {
  if (m_applying || m_point == nullptr) return;
  // Comparing with the stored value avoids sending a colour the point already has.
  if (SameColor(m_point->GetBytes(), m_point->GetLength(), m_color)) return;
  m_point->SetValue(m_color, 4, false);
}

void ZVRGB::ShowSwitch() {
  if (m_switch != nullptr && SwitchFollowsColor()) m_switch->SetState(Word(m_color) != OFF_WORD);
}

void ZVRGB::ShowGradient(const HSLColor& hsl) {
  if (m_saturation == nullptr) return;
  uint8_t saturated[4];
  SaturatedColor(hsl, saturated);
  m_saturation->SetGradient(saturated, hsl.l);
}

// Data lock held: HSL from the colour, and every child shows it. A colour
// without a hue (a grey, black or white) keeps the hue held: its bytes give
// hue 0, and the next saturation would bring out red.
void ZVRGB::ShowAll() {
  const float held = m_hsl.h;
  m_hsl = BytesToHSL(m_color);
  if (m_hsl.s == 0) m_hsl.h = held;
  ShowGradient(m_hsl);
  if (m_saturation != nullptr) m_saturation->SetValue(m_hsl.s);
  if (m_slider != nullptr) m_slider->SetValueQuiet(m_hsl.l);
}

// Data lock held: the colour from HSL, sent, and the switch.
void ZVRGB::Recolor(bool gradient) {
  // The bytes are made from m_hsl and never read back here, so truncation cannot build up while a
  // control is dragged.
  HSLToBytes(m_hsl, m_color);
  if (gradient) ShowGradient(m_hsl);
  Send();
  ShowSwitch();
}

void ZVRGB::OnSpectrumTrack(const uint8_t* rgba) {
  if (rgba == nullptr || m_saturation == nullptr || m_slider == nullptr) return;
  DataLock lock;
  // A preview only: the strip gives the hue, the other two controls give the rest, and the result
  // stays in a local. m_hsl and m_color change on release, and nothing is sent before that.
  HSLColor t = BytesToHSL(rgba);
  t.l = m_slider->GetValue();
  t.s = m_saturation->GetValue();
  ShowGradient(t);
  ShowSwitch();
}

void ZVRGB::OnSpectrumRelease(const uint8_t* rgba) {
  if (rgba == nullptr || m_saturation == nullptr || m_slider == nullptr) return;
  DataLock lock;
  m_hsl.h = BytesToHSL(rgba).h;
  m_hsl.l = m_slider->GetValue();
  m_hsl.s = m_saturation->GetValue();
  // No new gradient is asked for, so the bar keeps the one the last track call gave it.
  Recolor(false);
}

void ZVRGB::OnSaturationChanged(float v) {
  DataLock lock;
  m_hsl.s = v;
  // The gradient depends on hue and luminosity alone, so a saturation change leaves it as it is.
  Recolor(false);
}

void ZVRGB::OnLuminosityChanged(float v) {
  DataLock lock;
  m_hsl.l = v;
  Recolor(true);
}

void ZVRGB::OnPresetApply(ZVRGBPreset*, const uint8_t* rgba) {
  if (rgba == nullptr) return;
  // Held across the slider's SetValue below, whose callback OnLuminosityChanged takes the data
  // lock again, so the lock has to allow nested holds by one thread.
  DataLock lock;
  std::memcpy(m_color, rgba, 4);
  ShowAll();
  // The slider's callback sends the colour rebuilt from HSL.
  if (m_slider != nullptr) m_slider->SetValue(m_hsl.l);
  ShowSwitch();
}

void ZVRGB::GetColorForPreset(ZVRGBPreset*, uint8_t* out) {
  if (out == nullptr) return;
  DataLock lock;
  std::memcpy(out, m_color, 4);
}

void ZVRGB::OnSwitchToggled(uint8_t on) {
  if (m_point == nullptr) return;
  DataLock lock;
  // Makes Send return at once, so a child callback set off by ShowAll cannot send a rebuilt
  // colour; the direct SetValue below sends exact white or black.
  m_applying = 1;
  std::memcpy(m_color, on ? kWhite : kBlack, 4);
  ShowAll();
  m_point->SetValue(m_color, 4, false);
  m_applying = 0;
}

// Takes no lock and never sends: the caller already holds the data lock, and sending would return
// the server its own value. window is the control given to SetUpdateCallback.
void ZVRGB::OnColorUpdate(const uint8_t* value, int length, int, int, GLWindow* window) {
  if (value == nullptr || length < 4) return;
  auto* rgb = static_cast<ZVRGB*>(window);
  // The colour the control holds coming back (the server's echo of its own
  // change) leaves the HSL it was made from: its truncated bytes read again
  // would lower the luminosity a step at each echo and move a dark colour's
  // saturation and hue.
  if (!SameColor(value, length, rgb->m_color)) {
    std::memcpy(rgb->m_color, value, 4);
    rgb->ShowAll();
  }
  // Runs for an echo too, so a switch that follows the colour agrees with m_color either way.
  rgb->ShowSwitch();
}
