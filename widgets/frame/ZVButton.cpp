/*
 * Draws a push button as one strip of eight vertices with a label over it, and shows a press by
 * recolouring the strip. Creation settles whether the face is textured or flat, and BuildFace then
 * lays out the strip from the window's size. A resize repeats only the layout, since texture, font
 * and tint do not depend on size.
 */
#include "widgets/frame/ZVButton.h"

#include <algorithm>

#include "base/VSystem.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVWinSkin.h"

namespace {

const uint8_t SKIN_FACE[4] = {255, 255, 255, 255};
constexpr float LABEL_RAISE = 0.125f;  // 1/16 of the height above the middle

}  // namespace

ZVButton::ZVButton(int width, int x, int y, const char16_t* text, GLWindow* parent)
    : m_label(ZVFontText(text)) {
    Create(width, GetFaceHeight(), parent);
    SetPosition(x, y);
}

ZVButton::~ZVButton() = default;

int ZVButton::GetCornerWidth() { return g_win_rects.rect[WIN_BUTTON_CORNER].Width(); }

int ZVButton::GetFaceHeight() {
    const int height = g_win_rects.rect[WIN_BUTTON_CORNER].Height();
    return ZVWinSkinDescribed() && height > 0 ? height : 2 * g_font_size;
}

void ZVButton::OnCreate(GLWindow*, GLCamera*) {
    // Must be set before Tint, which picks the resting colour by it.
    m_flat = !ZVWinSkinDescribed();
    m_face.SetTexture(m_flat ? 0 : g_win_atlas.GetTexture());
    Tint(false);
    m_labelText.SetFont(VSystem::DataFolder() + g_font_file, g_font_size);
    m_labelText.SetColor(0, 0, 0, 255);
    BuildFace();
}

void ZVButton::OnResize(GLWindow*, GLCamera*) { BuildFace(); }

// Eight vertices left to right, each pair top then bottom: the sprite's left
// end as the left cap, its last texel column but one stretched over the
// middle, the sprite mirrored as the right cap.
void ZVButton::BuildFace() {
    int width, height;
    GetSize(&width, &height);
    const float a = GetAspect();
    const ZVSkinUV& uv = g_win_uv[WIN_BUTTON_CORNER];
    const unsigned texWidth = g_win_atlas.GetTexWidth();
    // One texel in from the right edge: with a texture 256 wide, 0.5 becomes 0.49609375. A width
    // of 0 skips the division.
    const float uIn = texWidth ? uv.uRight - 1.0f / texWidth : uv.uRight;
    // The height spans 2 units, from -1 to 1, so a pixel is 2 / height: a corner 12 wide on a
    // button 24 high gives a cap of 1.
    const float cap = height > 0 ? 2.0f * GetCornerWidth() / height : 0;
    // Both inner columns share uIn, so the middle shows one unchanging column, and the last
    // returns to uLeft, which mirrors the cap.
    const float columns[4][2] = {{-a, uv.uLeft}, {-a + cap, uIn}, {a - cap, uIn}, {a, uv.uLeft}};
    float vertices[8][5];
    for (int i = 0; i < 4; ++i) {
        const float x = columns[i][0], u = columns[i][1];
        const float top[5] = {u, uv.vTop, x, 1, 0};
        const float bottom[5] = {u, uv.vBottom, x, -1, 0};
        std::copy(top, top + 5, vertices[2 * i]);
        std::copy(bottom, bottom + 5, vertices[2 * i + 1]);
    }
    m_face.SetVertices(vertices, 8, GL_TRIANGLE_STRIP, GL_T2F_V3F);
}

void ZVButton::Tint(bool pressed) {
    m_face.SetColor(pressed ? PRESS_TINT : (m_flat ? FLAT_FACE : SKIN_FACE));
}

void ZVButton::OnPaint(GLWindow*, GLCamera*, int) {
    m_face.Draw();
    if (m_label.empty()) return;
    m_labelText.Translate(0, LABEL_RAISE, 0);
    m_labelText.Draw(m_label);
}

void ZVButton::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
    if (button == GLW_BUTTON_LEFT) Tint(true);
}

void ZVButton::OnMouseUp(GLWindow*, int button, const GLPoint*, int) {
    if (button == GLW_BUTTON_LEFT) Tint(false);
}

void ZVButton::OnPointerDown(GLWindow*, int, const GLPoint*, int) { Tint(true); }
void ZVButton::OnPointerUp(GLWindow*, int, const GLPoint*, int) { Tint(false); }
