/*
 * Keeps the bar's shape apart from its motion. Build derives vertices, half length and factor from
 * the window size and overflow; SetScroll turns a pixel position into a vertical offset with them,
 * and OnPaint applies the offset and the alpha. Build therefore has to run before an offset means
 * anything, and it runs again on each resize.
 */
#include "widgets/list/ZVWScroll.h"

#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVScrollBarShape.h"
#include "widgets/skin/ZVWinSkin.h"

ZVWScroll::ZVWScroll(int width, int height, int x, int y, GLWindow* parent, int overflow)
    : m_overflow(overflow), m_height(height) {
  m_fade.SetCurve(0.25f, 0.5f, 0.75f, 1.0f);
  m_fade.SetDuration(g_anim_base_ms / 8);
  m_fade.SetRange(m_color[3], 0);
  Create(width, height, parent);
  SetPosition(x, y);
}

// Byte i of rgba goes to m_color[i]: 0x80FF0000 gives r 0, g 0, b 255, a 128. The fade range
// follows, so a fade starts from the alpha SetScroll shows.
void ZVWScroll::SetColor(uint32_t rgba) {
  for (int i = 0; i < 4; ++i) m_color[i] = static_cast<uint8_t>(rgba >> (8 * i));
  m_fade.SetRange(m_color[3], 0);
}

void ZVWScroll::SetScroll(int pixels) {
  if (!IsVisible()) SetVisible(true);
  m_position = pixels;
  m_alpha = m_color[3];
  // The top edge is 1 and the bar hangs from its centre: with factor 0.01 and half length 0.25, 50
  // pixels give 1 - 0.5 - 0.25 = 0.25.
  m_offset = 1 - pixels * m_factor - m_halfLength;
}

void ZVWScroll::StartFade() { m_fade.Start(); }

void ZVWScroll::FadeIfShown() {
  if (IsVisible() && !m_fade.IsRunning()) StartFade();
}

void ZVWScroll::Build(int overflow) {
  if (g_win_atlas.GetTexture() == 0) return;
  m_overflow = overflow;
  int w, h;
  GetSize(&w, &h);
  m_height = h;
  const ZVScrollBarShape shape =
      ZVBuildScrollBarShape(w, h, g_win_rects.rect[WIN_SCROLL_UP], g_win_uv[WIN_SCROLL_UP],
                            g_win_atlas.GetTexHeight(), overflow);
  m_halfLength = shape.halfLength;
  m_factor = shape.factor;
  m_bar.SetVertices(shape.vertices, 8, GL_TRIANGLE_STRIP, GL_T2F_V3F);
  // Recomputes the offset with the new factor. It also shows the window at full alpha, so the
  // alpha is cleared after it, not before.
  SetScroll(m_position);
  m_alpha = 0;  // invisible until scrolled
}

void ZVWScroll::OnCreate(GLWindow*, GLCamera*) {
  m_bar.SetTexture(g_win_atlas.GetTexture());
  Build(m_overflow);
  SetVisible(false);
}

void ZVWScroll::OnResize(GLWindow*, GLCamera*) { Build(m_overflow); }

void ZVWScroll::StepFade() {
  if (!m_fade.IsRunning()) return;
  const float value = m_fade.GetValue();
  m_alpha = static_cast<int>(value) & 255;
  // Tests the float, not the truncated alpha: at 0.4 the alpha is already 0, but the window stays
  // visible until the fade reaches 0.
  if (value <= 0.0f) SetVisible(false);
}

void ZVWScroll::OnPaint(GLWindow*, GLCamera*, int) {
  StepFade();
  m_bar.SetColor(m_color[0], m_color[1], m_color[2], static_cast<uint8_t>(m_alpha.load()));
  m_bar.Translate(0, m_offset.load(), 0);
  m_bar.Draw();
}
