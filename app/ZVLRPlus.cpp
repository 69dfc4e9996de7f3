/*
 * Draws one of three symbols as a quad with a raised and a pressed version. OnCreate builds all
 * six quads, so a later SetAction only changes which one OnPaint picks. The input handlers just
 * keep the pressed flag; the owner registers its own click callbacks.
 */
#include "app/ZVLRPlus.h"

#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/skin/ZVWinSkin.h"

ZVLRPlus::ZVLRPlus(int x, int y, int width, int height, GLWindow* parent) {
  CreateEx(width, height, GL_RGBA, false, true, parent);
  SetPosition(x, y);
}

ZVLRPlus::~ZVLRPlus() = default;

void ZVLRPlus::SetAction(int action) {
  // The four actions are the whole numbers from -1 to 2, so a range check is enough.
  if (action < ACTION_PREVIOUS || action > ACTION_NEW) return;
  m_action = action;
}

void ZVLRPlus::OnCreate(GLWindow*, GLCamera*) {
  // Without the skin the quads stay unset, but the handlers below still follow presses.
  if (!ZVLoadWinSkin()) return;
  int bw = 0, bh = 0;
  GetSize(&bw, &bh);
  const ZVSkinRect& arrow = g_win_rects.rect[WIN_ARROW_UP];
  const float w = float(arrow.Width()), h = float(arrow.Height());
  const ZVPixelSpace space(bw, bh);
  // Centres the sprite by height: a 20 high arrow in a 40 high window runs from 10 to 30.
  const float top = (float(bh) - h) / 2, bottom = (float(bh) + h) / 2;
  const float left = float(bw) - w;
  ZVSetSkinQuad(&m_left_up, space, 0, top, w, bottom, g_win_uv[WIN_ARROW_UP]);
  ZVSetSkinQuad(&m_left_down, space, 0, top, w, bottom, g_win_uv[WIN_ARROW_DOWN]);
  // The next arrow reuses the previous arrow's sprites and, like the plus, sits at the right edge.
  ZVSetSkinQuad(&m_right_up, space, left, top, float(bw), bottom, g_win_uv[WIN_ARROW_UP], true);
  ZVSetSkinQuad(&m_right_down, space, left, top, float(bw), bottom, g_win_uv[WIN_ARROW_DOWN], true);
  ZVSetSkinQuad(&m_plus_up, space, left, top, float(bw), bottom, g_win_uv[WIN_PLUS_UP]);
  ZVSetSkinQuad(&m_plus_down, space, left, top, float(bw), bottom, g_win_uv[WIN_PLUS_DOWN]);
  for (GLTex* quad : {&m_left_up, &m_left_down, &m_right_up, &m_right_down, &m_plus_up, &m_plus_down}) {
    quad->SetTexture(g_win_atlas.GetTexture());
    quad->SetEnvMode(float(GL_REPLACE));
  }
}

void ZVLRPlus::OnPaint(GLWindow*, GLCamera*, int) {
  switch (m_action.load()) {
    case ACTION_PREVIOUS:
      (m_pressed ? m_left_down : m_left_up).Draw();
      break;
    case ACTION_NEXT:
      (m_pressed ? m_right_down : m_right_up).Draw();
      break;
    case ACTION_NEW:
      (m_pressed ? m_plus_down : m_plus_up).Draw();
      break;
    // ACTION_NONE draws nothing.
    default:
      break;
  }
}

void ZVLRPlus::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
  if (button == GLW_BUTTON_LEFT) m_pressed = true;
}

void ZVLRPlus::OnMouseUp(GLWindow*, int, const GLPoint*, int) { m_pressed = false; }

void ZVLRPlus::OnPointerDown(GLWindow*, int, const GLPoint*, int) { m_pressed = true; }

void ZVLRPlus::OnPointerUp(GLWindow*, int, const GLPoint*, int) { m_pressed = false; }
