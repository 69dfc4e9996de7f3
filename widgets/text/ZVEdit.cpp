#include "widgets/text/ZVEdit.h"

#include <algorithm>
#include <mutex>

#include "widgets/skin/ZVSkinQuad.h"

namespace {

constexpr int32_t BLINK_MS = 500;
constexpr uint8_t CARET_COLOR[3] = {0, 255, 255};

}  // namespace

ZVEdit::ZVEdit(int width, int height, int x, int y, const std::string& fontFile, int fontSize,
               GLWindow* parent)
    : m_fontFile(fontFile), m_fontSize(fontSize), m_width(width), m_viewRight(width) {
    m_blinkTime = m_clock();
    Create(width, height, parent);
    SetPosition(x, y);
}

ZVEdit::~ZVEdit() = default;

void ZVEdit::SetText(const std::u16string& text) {
    std::lock_guard<VCriticalSection> lock(m_lock);
    m_model.SetText(text);
    m_positionsDirty = true;
    m_followCaret = true;
    m_resetView = true;
}

std::u16string ZVEdit::GetText() {
    std::lock_guard<VCriticalSection> lock(m_lock);
    return m_model.GetText();
}

void ZVEdit::SetPassword(bool password) {
    std::lock_guard<VCriticalSection> lock(m_lock);
    m_model.SetPassword(password);
    // The mask is narrower or wider than the text it covers: a view left
    // where the text had it would show neither the mask nor the caret.
    m_positionsDirty = true;
    m_followCaret = true;
    m_resetView = true;
}

void ZVEdit::SetTextColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    m_textObject.SetColor(r, g, b, a);
}

int ZVEdit::GetCaretIndex() {
    std::lock_guard<VCriticalSection> lock(m_lock);
    return m_model.Caret();
}

void ZVEdit::OnCreate(GLWindow*, GLCamera*) {
    int width, height;
    GetSize(&width, &height);
    m_width = width;
    m_textObject.SetFont(m_fontFile, m_fontSize);
    m_aspect = GetAspect();
    m_unitsPerPixel = height > 0 ? 2.0f / height : 1;
    m_textY = TextRaise(height) * m_unitsPerPixel;
    const ZVPixelSpace space(width, height);
    const float half = m_fontSize * m_unitsPerPixel / 2;
    const float x = space.X(0.5f);
    const ZVColorVertex caret[2] = {{{CARET_COLOR[0], CARET_COLOR[1], CARET_COLOR[2], 255}, x, half},
                                    {{CARET_COLOR[0], CARET_COLOR[1], CARET_COLOR[2], 255}, x, -half}};
    m_caretLine.SetVertices(caret, 2, GL_LINES, GL_C4UB_V2F);
    const float a = m_aspect;
    const ZVColorVertex quad[4] = {
        {{0, 0, 0, 255}, -a, -1}, {{0, 0, 0, 255}, -a, 1}, {{0, 0, 0, 255}, a, -1},
        {{0, 0, 0, 255}, a, 1}};
    m_background.SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
    m_created = true;
}

// Pixels to raise the text from the field's middle: its line (the font's
// ascent down to its descent) centred on the field. A line taller than the
// field keeps its descenders inside and gives up the top of its ascent, the
// room of accents over capitals. Centred on the font's size, as GLText draws
// a line, the descenders fell below the field's edge.
int ZVEdit::TextRaise(int height) const {
    const int below = m_textObject.GetPixelLineBelow();
    return std::max(m_textObject.GetPixelLineDrop(), below - height / 2);
}

void ZVEdit::OnGotFocus(GLWindow*) {
    m_focused = true;
    RestartBlink();
}

void ZVEdit::OnLostFocus(GLWindow*) { m_focused = false; }

void ZVEdit::RestartBlink() {
    m_caretOn = true;
    m_blinkTime = m_clock();
}

void ZVEdit::OnKeyDown(GLWindow*, int virtualKey, const char*, const char16_t* unicode) {
    std::lock_guard<VCriticalSection> lock(m_lock);
    const ZVEditText::KeyResult result = m_model.OnKey(virtualKey, unicode);
    if (result == ZVEditText::KeyResult::kIgnored) return;
    m_positionsDirty = true;
    // After Delete the text moves under a view that stays where it was.
    if (result == ZVEditText::KeyResult::kMoved) m_followCaret = true;
    RestartBlink();
}

void ZVEdit::OnPaint(GLWindow*, GLCamera*, int) {
    if (!m_created) return;
    {
        std::lock_guard<VCriticalSection> lock(m_lock);
        if (m_positionsDirty) {
            if (m_resetView) ResetView();
            UpdatePositions(m_model.Shown(), m_model.ShownBeforeCaret(), m_followCaret);
            m_positionsDirty = false;
            m_followCaret = false;
            m_resetView = false;
        }
    }
    m_background.Draw();
    if (!m_shown.empty()) {
        m_textObject.Translate(m_textX - m_scrollX, m_textY, 0);
        m_textObject.Draw(m_shown);
    }
    if (m_focused) PaintCaret();
}

// The text is centred on its anchor by GLText; the anchor puts its start at
// the field's left edge.
void ZVEdit::UpdatePositions(const std::u16string& shown, const std::u16string& beforeCaret,
                             bool followCaret) {
    m_shown = shown;
    const float width = m_width > 0 ? static_cast<float>(m_width) : 1;
    m_textX = -m_aspect + m_textObject.GetPixelWidth(shown) / width * m_aspect;
    m_caretX = beforeCaret.empty()
                   ? 0
                   : 2 * m_aspect * m_textObject.GetPixelWidth(beforeCaret) / width;
    if (followCaret) FollowCaret();
}

// A whole new shown string is followed from its start: the caret then ends
// on the last column when the string is longer than the field.
void ZVEdit::ResetView() {
    m_viewLeft = 0;
    m_viewRight = m_width;
    m_scrollX = 0;
}

// The view scrolls by shifting what the field draws, not by moving the
// camera: the frame pass has applied the camera before this paint, so a
// camera moved here would show one frame late, with the background off.
void ZVEdit::FollowCaret() {
    const float caret = m_caretX / m_unitsPerPixel;
    if (caret > m_viewRight) {
        m_viewRight = static_cast<int>(caret);
        m_viewLeft = m_viewRight - m_width;
        m_scrollX = (m_viewLeft + 1) * m_unitsPerPixel;
    } else if (caret < m_viewLeft) {
        m_viewLeft = static_cast<int>(caret);
        m_viewRight = m_viewLeft + m_width;
        m_scrollX = m_viewLeft * m_unitsPerPixel;
    }
}

void ZVEdit::PaintCaret() {
    if (m_caretOn) {
        m_caretLine.Translate(m_caretX - m_scrollX, 0, 0);
        m_caretLine.Draw();
    }
    const uint32_t now = m_clock();
    if (VClock::DiffMs(now, m_blinkTime) <= BLINK_MS) return;
    m_blinkTime = now;
    m_caretOn = !m_caretOn;
}
