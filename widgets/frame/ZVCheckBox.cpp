#include "widgets/frame/ZVCheckBox.h"

#include "base/VSystem.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/skin/ZVWinSkin.h"

namespace {

const uint8_t NO_TINT[4] = {255, 255, 255, 255};
const uint8_t FLAT_MARK[4] = {61, 165, 244, 255};   // the accent of data/art/palette.css
constexpr float FLAT_MARK_INSET = 0.25f;            // of the box's side, on every side
const uint8_t CAPTION_ENABLED[4] = {255, 255, 255, 255};
const uint8_t CAPTION_DISABLED[4] = {100, 100, 100, 255};
constexpr float CAPTION_Y = 0.1f;
constexpr float CAPTION_GAP = 2.15f;  // the caption's left edge 1.075 box widths from the left

int MarkPart(int style) {
    switch (style) {
    case ZVCheckBox::STYLE_CHECK: return WIN_CHECK_CHECK;
    case ZVCheckBox::STYLE_RADIO: return WIN_CHECK_RADIO;
    case ZVCheckBox::STYLE_STAR: return WIN_CHECK_STAR;
    default: return WIN_CHECK_BOX;
    }
}

}  // namespace

ZVCheckBox::ZVCheckBox(int width, int x, int y, const char16_t* caption, int style,
                       GLWindow* parent)
    : m_style(style), m_captionString(ZVFontText(caption)) {
    Create(width, GetBoxHeight(), parent);
    SetPosition(x, y);
}

ZVCheckBox::~ZVCheckBox() = default;

bool ZVCheckBox::HasSkinBox() {
    return ZVWinSkinDescribed() && g_win_rects.rect[WIN_CHECK_BOX].Height() > 0;
}

// A box 0 pixels high would be refused by the window manager, and the login
// and settings windows would lose their check boxes without a word.
int ZVCheckBox::GetBoxHeight() {
    return HasSkinBox() ? g_win_rects.rect[WIN_CHECK_BOX].Height() : 2 * g_font_size;
}

void ZVCheckBox::OnCreate(GLWindow*, GLCamera*) {
    int width, height;
    GetSize(&width, &height);
    const ZVPixelSpace space(width, height);
    m_flat = !HasSkinBox();
    const float side = static_cast<float>(height);
    const float bw = m_flat ? side : static_cast<float>(g_win_rects.rect[WIN_CHECK_BOX].Width());
    ZVSetSkinQuad(&m_box, space, 0, 0, bw, side, g_win_uv[WIN_CHECK_BOX]);
    m_box.SetTexture(m_flat ? 0 : g_win_atlas.GetTexture());
    Press(false);
    if (m_flat) {
        const float inset = FLAT_MARK_INSET * side;
        ZVSetSkinQuad(&m_mark, space, inset, inset, side - inset, side - inset, ZVSkinUV{});
        m_mark.SetTexture(0);
        m_mark.SetColor(FLAT_MARK);
    } else {
        ZVSetSkinQuad(&m_mark, space, 0, 0, bw, side, g_win_uv[MarkPart(m_style)]);
        m_mark.SetTexture(g_win_atlas.GetTexture());
        m_mark.SetEnvMode(static_cast<float>(GL_REPLACE));
    }
    if (m_captionString.empty()) return;
    m_captionText.SetFont(VSystem::DataFolder() + g_font_file, g_font_size);
    const float h = static_cast<float>(height > 0 ? height : 1);
    const float tw = static_cast<float>(m_captionText.GetPixelWidth(m_captionString));
    m_textX = -space.aspect + tw / h + CAPTION_GAP * bw / h;
    m_textY = CAPTION_Y;
}

void ZVCheckBox::OnPaint(GLWindow*, GLCamera*, int) {
    m_box.Draw();
    if (m_checked) m_mark.Draw();
    if (m_captionString.empty()) return;
    m_captionText.SetColor(IsEnabled() ? CAPTION_ENABLED : CAPTION_DISABLED);
    m_captionText.Translate(m_textX, m_textY, 0);
    m_captionText.Draw(m_captionString);
}

void ZVCheckBox::Press(bool pressed) {
    m_pressed = pressed;
    m_box.SetColor(pressed ? ZVButton::PRESS_TINT : (m_flat ? ZVButton::FLAT_FACE : NO_TINT));
}

void ZVCheckBox::Act() {
    if (!m_pressed) return;
    if (m_style == STYLE_CHECK || m_style == STYLE_STAR) {
        m_checked = !m_checked.load();
    } else {
        m_checked = true;
    }
}

void ZVCheckBox::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
    if (button == GLW_BUTTON_LEFT) Press(true);
}

void ZVCheckBox::OnMouseUp(GLWindow*, int, const GLPoint*, int) { Press(false); }

// The window manager sends the click before the mouse-up, while the box is
// still armed.
void ZVCheckBox::OnClick(GLWindow*, int, const GLPoint*, int) { Act(); }

// The second pointer family follows the mouse: down arms and tints, up
// clears, a click acts only when armed.
void ZVCheckBox::OnPointerDown(GLWindow*, int, const GLPoint*, int) { Press(true); }
void ZVCheckBox::OnPointerUp(GLWindow*, int, const GLPoint*, int) { Press(false); }
void ZVCheckBox::OnPointerClick(GLWindow*, int, const GLPoint*) { Act(); }
