/*
 * Draws one key and turns its presses into injected key events. Mouse and pointer handlers both
 * lead to Press and Release, which call Inject and then recolour the face. Inject and OnPaint read
 * the current definition through the atomic pointer, so SetDef changes both the label and what is
 * sent without rebuilding the key.
 */
#include "widgets/text/ZVVKey.h"

#include <cstring>

#include "base/VSystem.h"
#include "framework/gl/GLEnv.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"

namespace {

const uint8_t PRESSED_COLOR[4] = {197, 216, 255, 255};
constexpr float LABEL_RAISE = 0.11f;
constexpr int WIDE_SCREEN_ABOVE = 640;  // wider GL environments get a larger label
constexpr float WIDE_LABEL_SCALE = 1.3f;

}  // namespace

ZVVKey::ZVVKey(int width, int height, int x, int y, const GLTex* skinQuad, GLTex* icon,
               bool sends, const KeyDef* def, GLWindow* keyboard)
    : m_def(def ? def : ZVEmptyKey()), m_sends(sends), m_icon(icon) {
    // The key copies the shared face into its own quad, so that tinting it while held leaves the
    // other keys' colour alone.
    if (skinQuad) {
        m_quad.SetGeometry(skinQuad->GetGeometry());
        m_quad.SetTexture(skinQuad->GetTexture());
        m_quad.SetEnvMode(skinQuad->GetEnvMode());
    }
    m_quad.SetColor(m_idleColor);
    SetFocusable(false);
    Create(width, height, keyboard);
    SetPosition(x, y);
    // Without a GL environment m_input stays null and Inject does nothing.
    if (GLEnv* env = GLGetEnv()) m_input = &env->GetInput();
}

// The face's texture is the shared atlas's, not this key's to delete.
ZVVKey::~ZVVKey() { m_quad.SetTexture(0); }

void ZVVKey::SetDef(const KeyDef* def) {
    if (def) m_def = def;
}

// Stores the colour without touching the quad; it shows once Release applies it.
void ZVVKey::SetIdleColor(const uint8_t* rgba) {
    if (rgba) std::memcpy(m_idleColor, rgba, sizeof m_idleColor);
}

void ZVVKey::OnCreate(GLWindow*, GLCamera*) {
    int size = g_font_size;
    if (GLEnv* env = GLGetEnv(); env && env->GetSize().first > WIDE_SCREEN_ABOVE) {
        // The cast cuts the fraction off: a g_font_size of 15 gives 19.5 and so a 19 label.
        size = static_cast<int>(g_font_size * WIDE_LABEL_SCALE);
    }
    m_label.SetFont(VSystem::DataFolder() + g_bold_font_file, size);
    m_label.SetColor(0, 0, 0, 255);
}

// A letter key shows its capital whether shift is on or not.
void ZVVKey::OnPaint(GLWindow*, GLCamera*, int) {
    if (m_quad.GetTexture() != 0) m_quad.Draw();
    // Loaded once, so the test and the label use the same definition even if SetDef swaps it
    // during the paint.
    const KeyDef* def = m_def.load();
    if (def->chars[0] != 0) {
        m_label.Translate(0, LABEL_RAISE, 0);
        m_label.Draw(ZVFontText(def->shiftChars));
    }
    if (m_icon && m_icon->GetTexture() != 0) m_icon->Draw();
}

void ZVVKey::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
    if (button == GLW_BUTTON_LEFT) Press();
}

void ZVVKey::OnMouseUp(GLWindow*, int button, const GLPoint*, int) {
    if (button == GLW_BUTTON_LEFT) Release();
}

void ZVVKey::OnPointerDown(GLWindow*, int, const GLPoint*, int) { Press(); }
void ZVVKey::OnPointerUp(GLWindow*, int, const GLPoint*, int) { Release(); }

void ZVVKey::Press() {
    Inject(true);
    m_quad.SetColor(PRESSED_COLOR);
}

void ZVVKey::Release() {
    Inject(false);
    m_quad.SetColor(m_idleColor);
}

// The injected text is the key's own; no ASCII form goes with it.
void ZVVKey::Inject(bool down) {
    // Keys built with sends false, such as shift and func, still change colour but inject nothing.
    if (!m_input || !m_sends) return;
    const KeyDef* def = m_def.load();
    const bool shifted = m_shifted;
    const int vkey = shifted ? def->shiftVkey : def->vkey;
    const char16_t* chars = shifted ? def->shiftChars : def->chars;
    if (down) {
        m_input->InjectKeyDown(vkey, nullptr, chars);
    } else {
        m_input->InjectKeyUp(vkey, nullptr, chars);
    }
}
