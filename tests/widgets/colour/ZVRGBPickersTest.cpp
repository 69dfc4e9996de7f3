// The RGB control's spectrum, saturation bar and presets under Xvfb on the
// generated skin: input through the window manager, presses timed on the
// test clock, pixels read back; the spectrum's column reading over pictures
// of every stored layout made here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "model/UIRecords.h"
#include "tests/gl/ImageFixtures.h"
#include "tests/widgets/GeneratedControlSupport.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/colour/ZVRGBPreset.h"
#include "widgets/colour/ZVRGBSaturation.h"
#include "widgets/colour/ZVRGBSpectrum.h"

using zvtest::Rgba;

namespace {

// Drives the three picker widgets with simulated input and checks what they report, hold and draw.
// Each fixture's opening helper builds its widget, hooks callbacks that append to logs and runs
// two frames; a test then presses, moves or holds and compares the logs, the widget's getters and
// pixels read back. Skin rectangles and the spectrum picture are globals, so the helpers load the
// skin before they read a size from it. Preset tests also go through a data point, which plays the
// server's side and logs what the widget sends.
struct ColorLog {
  std::vector<std::vector<uint8_t>> colors;
  // The four bytes are copied during the call, so the log does not depend on how long the caller's
  // buffer lives. The user pointer must be the ColorLog that was registered with the callback.
  static void Record(const uint8_t* rgba, void* user) {
    static_cast<ColorLog*>(user)->colors.emplace_back(rgba, rgba + 4);
  }
};

std::vector<uint8_t> Bytes4(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return {r, g, b, a}; }

// ---- spectrum ----------------------------------------------------------------

class SpectrumTest : public zvtest::GeneratedControlTest {
 protected:
  // The spectrum starts at x 0 and is as wide as the window, so a window x is also an x within the
  // control. Tracking and release go to separate logs, which lets a test tell which of the two
  // fired.
  ZVRGBSpectrum* Open() {
    auto* spectrum = new ZVRGBSpectrum(Width(), g_spectrum_height, 0, kTop, Root());
    spectrum->SetTrackCallback(&ColorLog::Record, &m_track);
    spectrum->SetReleaseCallback(&ColorLog::Record, &m_release);
    Frames(2);
    return spectrum;
  }
  // Works out the expected colour apart from the control: x is scaled by picture width over window
  // width and cut to a whole column. With a picture twice as wide as the window, x 10 reads column
  // 20.
  std::vector<uint8_t> ColumnAt(int x) {
    uint8_t c[4];
    const int column = static_cast<int>(x * (float(g_spectrum_image.GetWidth()) / Width()));
    EXPECT_TRUE(ZVRGBSpectrum::ColumnColor(g_spectrum_image, column, c));
    return {c[0], c[1], c[2], c[3]};
  }
  static constexpr int kTop = 43;
  ColorLog m_track, m_release;
};

TEST_F(SpectrumTest, ShowsTheHuesAndReportsTheColumnsAPressDragsOver) {
  ZVRGBSpectrum* spectrum = Open();
  ASSERT_TRUE(spectrum->HasPicture());
  const int y = kTop + g_spectrum_height / 2;
  // Red at the left, cyan half way, drawn over the window.
  EXPECT_TRUE(zvtest::Near(At(1, y), Rgba{255, 0, 0, 255}, 12)) << At(1, y);
  EXPECT_TRUE(zvtest::Near(At(Width() / 2, y), Rgba{0, 255, 255, 255}, 12)) << At(Width() / 2, y);

  Press(10, y);
  Move(100, y);
  Move(200, y);
  Release(200, y);
  // The press reports once and each of the two moves once, which makes three. The release adds
  // nothing here and goes to its own log.
  ASSERT_EQ(m_track.colors.size(), 3u);
  EXPECT_EQ(m_track.colors[0], ColumnAt(10));
  EXPECT_EQ(m_track.colors[2], ColumnAt(200));
  ASSERT_EQ(m_release.colors.size(), 1u);
  EXPECT_EQ(m_release.colors[0], ColumnAt(200));

  // Moves without a press pick nothing; a right press and its release report nothing.
  Move(50, y);
  Press(50, y, GLW_BUTTON_RIGHT);
  Release(50, y, GLW_BUTTON_RIGHT);
  EXPECT_EQ(m_track.colors.size(), 3u);
  EXPECT_EQ(m_release.colors.size(), 1u);

  // The right edge itself picks the picture's last column.
  const GLPoint edge{Width(), 0};
  // The edge x equals the width, one past the last pixel, so it scales to about one column past
  // the picture and has to be held to the last one. PickAt reports through the track callback even
  // with no press under way.
  spectrum->PickAt(&edge);
  uint8_t last[4];
  ASSERT_TRUE(ZVRGBSpectrum::ColumnColor(g_spectrum_image, g_spectrum_image.GetWidth() - 1, last));
  EXPECT_EQ(m_track.colors.back(), std::vector<uint8_t>(last, last + 4));
  SaveScreenshot("rgb_spectrum");
}

// The same picture stored as RGB, RGBA, palette and 16-bit RGB reads alike.
TEST(SpectrumColumns, EveryStoredLayoutReadsTheSameColours) {
  const int w = 6;
  const uint8_t hues[6][3] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0},
                              {0, 255, 255}, {0, 0, 255}, {255, 0, 255}};
  // One row of six pixels, built in four layouts side by side. The palette holds three bytes for
  // each hue, and the index row is simply 0 to 5, so pixel x looks up hue x.
  zvtest::Bytes rgb, rgba, rgb16, indices, palette;
  for (int x = 0; x < w; ++x) {
    for (int c = 0; c < 3; ++c) {
      rgb.push_back(hues[x][c]);
      rgba.push_back(hues[x][c]);
      // A 16-bit sample takes two bytes. Pushing the same byte twice gives 0xFFFF for 255 and 0
      // for 0, so the byte order does not matter.
      rgb16.push_back(hues[x][c]);
      rgb16.push_back(hues[x][c]);
      palette.push_back(hues[x][c]);
    }
    rgba.push_back(255);
    indices.push_back(static_cast<uint8_t>(x));
  }
  zvtest::TempDir dir;
  struct Case {
    // In PNG, colour type 2 is RGB, 6 is RGB with alpha and 3 is palette. Only the palette case
    // gets a palette below.
    const char* name;
    int colorType, bitDepth;
    zvtest::Bytes rows;
  } cases[] = {{"rgb.png", 2, 8, rgb}, {"rgba.png", 6, 8, rgba}, {"rgb16.png", 2, 16, rgb16},
               {"palette.png", 3, 8, indices}};
  for (const Case& c : cases) {
    zvtest::PngSpec spec;
    spec.width = w;
    spec.height = 1;
    spec.colorType = c.colorType;
    spec.bitDepth = c.bitDepth;
    spec.rows = c.rows;
    if (c.colorType == 3) spec.palette = palette;
    VImage image;
    ASSERT_TRUE(image.Load(dir.Write(c.name, zvtest::EncodePng(spec)).c_str())) << c.name;
    ASSERT_TRUE(image.ConvertToRgb()) << c.name;
    // Runs one column past each end on purpose: -1 must read as column 0 and 6 as column 5, so a
    // column out of range still succeeds with the nearest edge's colour.
    for (int x = -1; x <= w; ++x) {
      uint8_t out[4];
      ASSERT_TRUE(ZVRGBSpectrum::ColumnColor(image, x, out)) << c.name;
      const int k = std::clamp(x, 0, w - 1);
      EXPECT_EQ(std::vector<uint8_t>(out, out + 4), Bytes4(hues[k][0], hues[k][1], hues[k][2], 255))
          << c.name << " column " << x;
    }
  }
  VImage empty;
  uint8_t out[4];
  // A picture that was never loaded has no column to fall back on, so the call reports failure
  // instead of clamping.
  EXPECT_FALSE(ZVRGBSpectrum::ColumnColor(empty, 0, out));
}

class SpectrumMissingTest : public zvtest::GeneratedControlTest {
 protected:
  // Starts with fonts as the only skin source, so the spectrum picture is absent until the test
  // copies it in.
  SpectrumMissingTest() : GeneratedControlTest(320, 480, zvtest::SkinSource::kFontsOnly) {}
};

TEST_F(SpectrumMissingTest, WithoutThePictureAPressDoesNothingAndTheNextSpectrumLoadsIt) {
  ColorLog log;
  auto* first = new ZVRGBSpectrum(200, 100, 0, 0, Root());
  first->SetTrackCallback(&ColorLog::Record, &log);
  first->SetReleaseCallback(&ColorLog::Record, &log);
  Frames(2);
  EXPECT_FALSE(first->HasPicture());
  // The texture is shared by the spectrums, and 0 is OpenGL's name for no texture, so this shows
  // the failed load left nothing behind.
  EXPECT_EQ(g_spectrum_tex.GetTexture(), 0u);
  Click(50, 50);
  EXPECT_TRUE(log.colors.empty());

  // copy_file without options fails if the target exists, so this step also relies on the picture
  // having been absent. The first spectrum stays open; constructing another one is what tries the
  // load again.
  std::filesystem::copy_file(std::string(ZV_DATA_DIR) + "/spectrum.vpg", DataDir() + "spectrum.vpg");
  auto* second = new ZVRGBSpectrum(200, 100, 0, 200, Root());
  Frames(2);
  EXPECT_TRUE(second->HasPicture());
  EXPECT_NE(g_spectrum_tex.GetTexture(), 0u);
}

// ---- saturation bar ------------------------------------------------------------

class SaturationTest : public zvtest::GeneratedControlTest {
 protected:
  // The skin has to be loaded before the cursor's rectangle is read, since the quad and the bar
  // take their sizes from it. The callback is already installed when the value is set, yet the log
  // stays empty because SetValue does not report.
  ZVRGBSaturation* Open(float value) {
    EXPECT_TRUE(ZVLoadRGBSkin());
    const ZVSkinRect& c = g_rgb_rects[RGB_SATURATION_CURSOR];
    GLTex* cursor = Quad(RGB_SATURATION_CURSOR, c.Width(), c.Height());
    auto* bar = new ZVRGBSaturation(kW, g_rgb_saturation_height, 0, kTop, cursor, nullptr, Root());
    bar->SetValueCallback(&Record, &m_values);
    bar->SetValue(value);
    Frames(2);
    return bar;
  }
  // The cursor's centre in main-window pixels at value v.
  int CursorX(float v) {
    const int wc = g_rgb_rects[RGB_SATURATION_CURSOR].Width();
    // The cursor's left edge travels the bar's width less its own, and half the cursor is added
    // for the centre. With a cursor 40 wide, 0.5 gives 260 * 0.5 + 20 = 150, the middle of the
    // bar.
    return static_cast<int>((kW - wc) * v) + wc / 2;
  }
  static void Record(float v, void* user) { static_cast<std::vector<float>*>(user)->push_back(v); }
  static constexpr int kW = 300, kTop = 100;
  std::vector<float> m_values;
};

TEST_F(SaturationTest, APressMustHitTheCursorAndTakesTheCaptureOnlyBeyondItsReach) {
  ZVRGBSaturation* bar = Open(0.5f);
  const int y = kTop + 20;
  // Beside the cursor: no drag, but the release still reports.
  Press(CursorX(0.5f) + 60, y);
  Move(CursorX(0.5f) + 80, y);
  EXPECT_FALSE(bar->IsDragging());
  Release(CursorX(0.5f) + 80, y);
  ASSERT_EQ(m_values.size(), 1u);
  EXPECT_FLOAT_EQ(m_values[0], 0.5f);

  // On the cursor, within 0.15 of the last release: dragging without the capture.
  Press(CursorX(0.5f), y);
  EXPECT_TRUE(bar->IsDragging());
  // x is 180 of 300, so the value becomes 0.6: the pointer's share of the whole bar, not of the
  // cursor's travel. That is 0.1 from the last release at 0.5, under the 0.15 reach, so no capture
  // yet.
  Move(kW * 60 / 100, y);
  EXPECT_FLOAT_EQ(bar->GetValue(), 0.6f);
  EXPECT_FALSE(bar->HasCapture());
  // x 210 makes the value 0.7, which is 0.2 from the last release and beyond the reach, so the
  // capture is taken. The release below gives it up and reports 0.7.
  Move(kW * 70 / 100, y);
  EXPECT_TRUE(bar->HasCapture());
  Release(kW * 70 / 100, y);
  EXPECT_FALSE(bar->HasCapture());
  ASSERT_EQ(m_values.size(), 2u);
  EXPECT_FLOAT_EQ(m_values[1], 0.7f);

  // Setting a value calls nothing and ignores what lies outside 0 to 1.
  bar->SetValue(1.5f);
  bar->SetValue(0.25f);
  EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
  EXPECT_EQ(m_values.size(), 2u);
}

TEST_F(SaturationTest, DrawsTheGradientFromTheGreyOfTheLuminosityToTheColour) {
  ZVRGBSaturation* bar = Open(1.0f);
  const uint8_t red[4] = {255, 0, 0, 255};
  bar->SetGradient(red, 0.5f);
  Frame();
  uint8_t left[4], right[4];
  bar->GetGradient(left, right);
  // The left end is the luminosity as a grey: 0.5 * 255 = 127.5, cut to 127. The right end is the
  // colour as it was given.
  EXPECT_EQ(std::vector<uint8_t>(left, left + 4), Bytes4(127, 127, 127, 255));
  EXPECT_EQ(std::vector<uint8_t>(right, right + 4), Bytes4(255, 0, 0, 255));
  // Upper half, clear of the shading and of the cursor (at the right end).
  const int y = kTop + 4;
  EXPECT_TRUE(zvtest::Near(At(1, y), Rgba{127, 127, 127, 255}, 6)) << At(1, y);
  // Half way between the two ends: (127 + 255) / 2 = 191 for red and 127 / 2, about 64, for green
  // and blue.
  EXPECT_TRUE(zvtest::Near(At(kW / 2, y), Rgba{191, 64, 64, 255}, 8)) << At(kW / 2, y);
  SaveScreenshot("rgb_saturation");
}

// ---- presets -------------------------------------------------------------------

class PresetTest : public zvtest::GeneratedControlTest {
 protected:
  void SetUp() override {
    GeneratedControlTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    m_point = std::make_unique<UIDataPoint>(KIND_RGB_PRESET, 10001);
    m_point->SetChangeCallback(&zvtest::ChangeLog::Record, &m_sent);
  }
  void TearDown() override {
    // The point goes last: a preset still open keeps the pointer it was built with, so the point
    // must outlive the base tear-down.
    GeneratedControlTest::TearDown();
    m_point.reset();
  }
  // Plays the server: the value is stored under the data point lock and does not show up in
  // m_sent, which logs only what the preset sends. Called before Open it gives the starting
  // colour, afterwards an update; any length is passed on, short ones included.
  void Store(const std::vector<uint8_t>& value) {
    UIDataPoint::Lock();
    m_point->StoreValue(value.data(), static_cast<int>(value.size()));
    UIDataPoint::Unlock();
  }
  // Sets m_w and m_h from the skin, which CX, CY and Hold depend on, so those are of use only
  // after this call. A null point gives a preset bound to nothing.
  ZVRGBPreset* Open(UIDataPoint* point) {
    EXPECT_TRUE(ZVLoadRGBSkin());
    const ZVSkinRect& r = g_rgb_rects[RGB_PRESET_SELECT];
    m_w = r.Width();
    m_h = r.Height();
    auto* preset = new ZVRGBPreset(m_w, m_h, kX, kY, Quad(RGB_PRESET_SELECT, m_w, m_h),
                                   Quad(RGB_PRESET_SHADOW, m_w, m_h), Quad(RGB_PRESET, m_w, m_h),
                                   Quad(RGB_PRESET_CANDY, m_w, m_h), Quad(RGB_PRESET_VOID, m_w, m_h),
                                   3, point, Root());
    preset->SetApplyCallback(&Apply, this);
    preset->SetStoreCallback(&Keep, this);
    Frames(2);
    return preset;
  }
  // A left press held for ms, released over the preset.
  void Hold(uint32_t ms, int button = GLW_BUTTON_LEFT) {
    Press(CX(), CY(), button);
    // The hold is measured on the test clock, so no real time passes and the length is exact to
    // the millisecond.
    zvtest::AdvanceTestNow(ms);
    Release(CX(), CY(), button);
  }
  int CX() const { return kX + m_w / 2; }
  int CY() const { return kY + m_h / 2; }
  static void Apply(ZVRGBPreset*, uint8_t* rgba, void* user) {
    static_cast<PresetTest*>(user)->m_applied.emplace_back(rgba, rgba + 4);
  }
  // Called by the preset on a long press to ask for the colour to keep: the answer is written into
  // the preset's own buffer. An alpha of 0 in it means there is nothing to store.
  static void Keep(ZVRGBPreset*, uint8_t* rgba, void* user) {
    std::memcpy(rgba, static_cast<PresetTest*>(user)->m_current, 4);
  }
  static constexpr int kX = 100, kY = 200;
  int m_w = 0, m_h = 0;
  std::unique_ptr<UIDataPoint> m_point;
  zvtest::ChangeLog m_sent;
  std::vector<std::vector<uint8_t>> m_applied;
  uint8_t m_current[4] = {1, 2, 3, 255};
};

TEST_F(PresetTest, AShortPressAppliesAndALongOneStoresTheCurrentColourAndSendsIt) {
  Store({0, 200, 0, 255});
  ZVRGBPreset* preset = Open(m_point.get());
  EXPECT_EQ(preset->GetIndex(), 3);
  // The fill is tinted with the preset's colour.
  const Rgba centre = At(CX(), CY());
  EXPECT_GT(centre.g, 120) << centre;
  EXPECT_LT(centre.r, 100) << centre;
  SaveScreenshot("rgb_preset_green");

  // The limit itself still counts as short, so this applies the colour; one millisecond more,
  // below, stores instead and applies nothing.
  Hold(ZVRGBPreset::LONG_PRESS_MS);
  ASSERT_EQ(m_applied.size(), 1u);
  EXPECT_EQ(m_applied[0], Bytes4(0, 200, 0, 255));
  EXPECT_TRUE(m_sent.values.empty());

  Hold(ZVRGBPreset::LONG_PRESS_MS + 1);
  EXPECT_EQ(m_applied.size(), 1u);
  ASSERT_EQ(m_sent.values.size(), 1u);
  // The length is given because a colour may hold zero bytes, which would end a plain C string
  // early.
  EXPECT_EQ(m_sent.values[0], std::string("\x01\x02\x03\xff", 4));
  uint8_t shown[4];
  preset->GetColor(shown);
  EXPECT_EQ(std::vector<uint8_t>(shown, shown + 4), Bytes4(1, 2, 3, 255));
}

TEST_F(PresetTest, AnEmptySlotIgnoresShortPressesAndKeepsItsColourAgainstAnEmptyStore) {
  // Alpha 0 is what marks a slot as empty; the other three bytes are still kept, as the check
  // below shows.
  Store({9, 9, 9, 0});
  ZVRGBPreset* preset = Open(m_point.get());
  const Rgba empty = At(CX(), CY());
  Hold(10);
  EXPECT_TRUE(m_applied.empty());
  // The control's colour without alpha: nothing is stored, nothing sent.
  m_current[3] = 0;
  // Long enough to store, but the callback now answers 1, 2, 3, 0, so the slot must keep 9, 9, 9,
  // 0.
  Hold(2000);
  EXPECT_TRUE(m_sent.values.empty());
  uint8_t shown[4];
  preset->GetColor(shown);
  EXPECT_EQ(std::vector<uint8_t>(shown, shown + 4), Bytes4(9, 9, 9, 0));
  // A server colour turns the empty slot into a tinted one.
  Store({200, 0, 0, 255});
  // The new colour reaches the screen only when a frame is drawn, so one runs before the pixel is
  // read.
  Frame();
  const Rgba filled = At(CX(), CY());
  EXPECT_NE(filled, empty);
  EXPECT_GT(filled.r, 120) << filled;
  SaveScreenshot("rgb_preset_void");
}

TEST_F(PresetTest, OnlyAClickEndingItsOwnLeftPressActs) {
  Store({0, 0, 200, 255});
  ZVRGBPreset* preset = Open(m_point.get());
  // A right press held long: neither a store nor an apply.
  Hold(5000, GLW_BUTTON_RIGHT);
  // A click delivered without any press of this preset, long after the last one.
  zvtest::AdvanceTestNow(5000);
  const GLPoint p{m_w / 2, m_h / 2};
  // The clicks are fired straight at the preset, in its own coordinates, so no press comes before
  // them. With the clock moved on, a press time left from earlier would look like a long press and
  // store; neither log may grow.
  preset->FireClick(GLW_BUTTON_LEFT, &p, 0);
  preset->FirePointerClick(1, &p);
  EXPECT_TRUE(m_applied.empty());
  EXPECT_TRUE(m_sent.values.empty());
  // The pointer family's own press applies.
  PointerDown(CX(), CY());
  // The clock does not move between down and up, so this is a short press and applies exactly
  // once.
  PointerUp(CX(), CY());
  EXPECT_EQ(m_applied.size(), 1u);
}

TEST_F(PresetTest, ShortServerValuesAreNotReadAndAGonePresetHearsNothing) {
  Store({0, 0, 200, 255});
  ZVRGBPreset* preset = Open(m_point.get());
  // One to three bytes are too few for a colour. The preset must keep all four old bytes and not
  // mix in the 7s.
  for (int n = 1; n <= 3; ++n) {
    Store(std::vector<uint8_t>(n, 7));
    uint8_t shown[4];
    preset->GetColor(shown);
    EXPECT_EQ(std::vector<uint8_t>(shown, shown + 4), Bytes4(0, 0, 200, 255)) << n << " bytes";
  }
  preset->Destroy();
  Frame();
  Store({1, 1, 1, 255});  // would reach freed memory if the callback were still installed

  // Built without a point, the preset applies and never sends.
  ZVRGBPreset* unbound = Open(nullptr);
  // A long press with no point still takes the current colour into the preset itself, as GetColor
  // shows below; only the sending falls away.
  Hold(2000);
  EXPECT_TRUE(m_sent.values.empty());
  uint8_t shown[4];
  unbound->GetColor(shown);
  EXPECT_EQ(std::vector<uint8_t>(shown, shown + 4), Bytes4(1, 2, 3, 255));
}

}  // namespace
