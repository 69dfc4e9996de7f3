/*
 * Builds, paints and runs a start screen with two logos, two captions and three picture buttons,
 * and remembers which button was clicked. OnCreate loads the pictures first, because the button
 * size and the logo shapes come from them, then places the buttons, whose tops in turn fix the
 * captions and the dark band. The buttons share one set of static handlers, which receive the
 * screen as their user pointer and find their slot through IndexOf. That slot number links label,
 * picture, pressed flag and stored choice.
 */
#include "app/ZVWWelcome.h"

#include "app/AppFolders.h"
#include "widgets/skin/ZVLayout.h"

#include <GL/gl.h>

#include <cstdint>

namespace {

constexpr int kCaptionFontPx = 10;
constexpr int kCaptionBelowTopPx = 38;
// The buttons' tops as shares of the screen height, in single precision.
constexpr float kTopShares[3] = {0.422916f, 0.58125f, 0.79375f};
// The index here is also the slot in m_buttons and the WELCOME_ value that Choose stores, so all
// three must keep one order.
const char16_t* const kLabels[3] = {u"START", u"DEMO", u"discover UVO"};

// Must match GL_C4UB_V2F byte for byte: four colour bytes, then two floats, 12 bytes without
// padding.
struct ColouredPoint {
  uint8_t r, g, b, a;
  float x, y;
};

// The product is cut, not rounded. At height 480 the tops are 202, 279 and 380; the last is not
// 381 because 0.79375 in single precision lies just below its decimal value.
int ButtonTop(int screenHeight, int index) {
  return int(double(screenHeight) * double(kTopShares[index]));
}

}  // namespace

ZVWWelcome::ZVWWelcome(int width, int height, int x, int y, GLWindow* parent) {
  CreateEx(width, height, GL_RGBA, false, true, parent);
  SetPosition(x, y);
}

ZVWWelcome::~ZVWWelcome() {
  m_band.Release();
  m_light.Release();
  m_dark.Release();
  m_logo.Release();
  m_maker_logo.Release();
}

GLWindow* ZVWWelcome::GetButton(int choice) const {
  return choice >= 0 && choice < 3 ? m_buttons[choice].load() : nullptr;
}

bool ZVWWelcome::LoadPictures() {
  const std::string font = g_data_folder + g_font_file;
  return m_logo.Open(g_data_folder + "uvo.vpg") && m_maker_logo.Open(g_data_folder + "vaskel.vpg") &&
         m_light.Open(g_data_folder + "gray-button.vpg") &&
         m_dark.Open(g_data_folder + "dark-button.vpg") && m_start_label.SetFont(font, g_font_size);
}

// Only the sign of centreY counts: it picks the top or the bottom of the window. A picture 120
// pixels high in a window of 480 has hh = 0.25, so at the top c = 0.55 and its upper edge lies at
// 0.8.
void ZVWWelcome::BuildLogo(GLTex& logo, float centreY) {
  int w = 0, h = 0;
  GetSize(&w, &h);
  const float hw = float(logo.GetImageWidth()) / float(w) * GetAspect();
  const float hh = float(logo.GetImageHeight()) / float(h);
  const float c = centreY > 0 ? 1 - hh - 0.2f : -1 + hh + 0.03f;
  const float u = logo.GetUsedU(), v = logo.GetUsedV();
  const float vertices[] = {
      0, 0, -hw, c - hh, 0,  //
      0, v, -hw, c + hh, 0,  //
      u, 0, hw,  c - hh, 0,  //
      u, v, hw,  c + hh, 0,
  };
  logo.SetVertices(vertices, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
  logo.SetEnvMode(float(GL_REPLACE));
}

// With discoverTop 380 and height 480 the band reaches from the bottom up to 1 - 377 * 2 / 480,
// about -0.57, three pixels above the button.
void ZVWWelcome::BuildBand(int discoverTop) {
  const float a = GetAspect();
  const float top = 1 - float(discoverTop - 3) * 2 / float(g_screen_height);
  const ColouredPoint band[] = {{0, 0, 0, 150, -a, -1}, {0, 0, 0, 150, -a, top},
                                {0, 0, 0, 150, a, -1},  {0, 0, 0, 150, a, top}};
  m_band.SetVertices(band, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
}

GLWindow* ZVWWelcome::MakeButton(int width, int height, int x, int top) {
  auto* button = new GLWindow();
  button->SetOnMouseDown(SetButtonDown, this);
  button->SetOnMouseUp(SetButtonUp, this);
  button->SetOnClick(Choose, this);
  button->SetOnPointerDown(SetPointerDown, this);
  button->SetOnPointerUp(SetButtonUp, this);
  button->SetOnPointerClick(ChoosePointer, this);
  button->SetOnPaint(DrawButton, this);
  button->CreateEx(width, height, GL_RGBA, false, true, this);
  button->SetPosition(x, top);
  return button;
}

void ZVWWelcome::OnCreate(GLWindow*, GLCamera*) {
  if (!LoadPictures()) {
    // Without its pictures the screen cannot be shown: go on as START, so
    // that the login still follows.
    m_choice = WELCOME_START;
    Destroy();
    return;
  }
  const std::string font = g_data_folder + g_font_file;
  const std::string bold = g_data_folder + g_bold_font_file;
  m_demo_label.SetFont(font, g_font_size);
  m_discover_label.SetFont(font, g_font_size);
  m_caption1.SetFont(bold, kCaptionFontPx);
  m_caption2.SetFont(bold, kCaptionFontPx);
  // Text colours of the two button faces and of the screen.
  m_start_label.SetColor(0x1B, 0x24, 0x30, 255);
  m_demo_label.SetColor(0x1B, 0x24, 0x30, 255);
  m_discover_label.SetColor(0xE8, 0xED, 0xF2, 255);
  m_caption1.SetColor(0xE8, 0xED, 0xF2, 255);
  m_caption2.SetColor(0xE8, 0xED, 0xF2, 255);

  BuildLogo(m_logo, 1);
  BuildLogo(m_maker_logo, -1);
  m_light.Build(m_light.HalfAspect());
  // Both faces use the light picture's aspect, since all three buttons get the size taken from it.
  m_dark.Build(m_light.HalfAspect());

  const int H = g_screen_height;
  const int bw = int(m_light.Normal().GetImageWidth()) / 2;
  const int bh = int(m_light.Normal().GetImageHeight());
  const int x = (g_screen_width - bw) / 2;
  int tops[3];
  for (int i = 0; i < 3; ++i) {
    tops[i] = ButtonTop(H, i);
    // IndexOf knows a button only once its pointer is stored here; until then DrawButton returns
    // without drawing.
    m_buttons[i] = MakeButton(bw, bh, x, tops[i]);
  }
  // For height 480 and top 202 this is 1 - 240 * 2 / 480 = 0, the middle of the screen.
  m_caption1_y = 1 - float(tops[0] + kCaptionBelowTopPx) * 2 / float(H);
  m_caption2_y = 1 - float(tops[1] + kCaptionBelowTopPx) * 2 / float(H);
  BuildBand(tops[2]);
}

void ZVWWelcome::OnPaint(GLWindow*, GLCamera*, int) {
  // The band needs blending for its alpha of 150; the enable state found here is put back before
  // the logos and captions are drawn.
  const bool blending = glIsEnabled(GL_BLEND);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  m_band.Draw();
  if (!blending) glDisable(GL_BLEND);
  m_logo.Draw();
  m_maker_logo.Draw();
  m_caption1.Translate(0, m_caption1_y, 0);
  m_caption1.Draw(u"use your remote control now");
  m_caption2.Translate(0, m_caption2_y, 0);
  m_caption2.Draw(u"enjoy the difference");
}

int ZVWWelcome::IndexOf(const GLWindow* button) const {
  for (int i = 0; i < 3; ++i)
    if (m_buttons[i].load() == button) return i;
  return -1;
}

void ZVWWelcome::SetButtonDown(GLWindow* button, int which, const GLPoint*, int, void* user) {
  auto* self = static_cast<ZVWWelcome*>(user);
  const int i = self->IndexOf(button);
  // Only the left button marks a slot as pressed, while SetButtonUp clears it on any release.
  if (i >= 0 && which == GLW_BUTTON_LEFT) self->m_down[i] = true;
}

void ZVWWelcome::SetPointerDown(GLWindow* button, int, const GLPoint*, int, void* user) {
  auto* self = static_cast<ZVWWelcome*>(user);
  const int i = self->IndexOf(button);
  if (i >= 0) self->m_down[i] = true;
}

void ZVWWelcome::SetButtonUp(GLWindow* button, int, const GLPoint*, int, void* user) {
  auto* self = static_cast<ZVWWelcome*>(user);
  const int i = self->IndexOf(button);
  if (i >= 0) self->m_down[i] = false;
}

void ZVWWelcome::Choose(GLWindow* button, int, const GLPoint*, int, void* user) {
  auto* self = static_cast<ZVWWelcome*>(user);
  const int i = self->IndexOf(button);
  // Must come before Destroy, whose callback reads the choice.
  if (i >= 0) self->m_choice = i;
  self->Destroy();
}

void ZVWWelcome::ChoosePointer(GLWindow* button, int, const GLPoint* point, void* user) {
  Choose(button, 0, point, 0, user);
}

void ZVWWelcome::DrawButton(GLWindow* button, GLCamera*, int, void* user) {
  auto* self = static_cast<ZVWWelcome*>(user);
  const int i = self->IndexOf(button);
  if (i < 0) return;
  const bool down = self->m_down[i].load();
  GLText* labels[3] = {&self->m_start_label, &self->m_demo_label, &self->m_discover_label};
  (i == WELCOME_DISCOVER ? self->m_dark : self->m_light).Draw(down);
  labels[i]->Translate(0, 0.15f, 0);
  labels[i]->Draw(kLabels[i]);
}
