/*
 * Builds a password prompt from a veil, a keyboard and a password window, and relays the window's
 * result. OnCreate makes both children with this form as parent and registers ForwardResult on the
 * window. The receiver is looked up only when a result arrives, so it can be set, replaced or
 * cleared after creation.
 */
#include "widgets/controls/ZVPswForm.h"

#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/text/ZVVKeyboard.h"

namespace {

constexpr uint8_t VEIL_ALPHA = 180;

}  // namespace

ZVPswForm::ZVPswForm(int x, int y, int width, int height, GLWindow* parent) {
    Create(width, height, parent);
    SetPosition(x, y);
    SetFocusable(false);
}

void ZVPswForm::SetResultCallback(ZVPswWindow::ResultCallback callback, void* user) {
    m_onResult = callback;
    m_onResultUser = user;
}

// The window sits centred in the room the keyboard leaves above it.
void ZVPswForm::OnCreate(GLWindow*, GLCamera*) {
    const float a = GetAspect();
    // Spans -a to a across and -1 to 1 down the form; the corners zigzag because a triangle strip
    // needs that order to fill the rectangle.
    const ZVColorVertex veil[4] = {{{0, 0, 0, VEIL_ALPHA}, -a, -1},
                                   {{0, 0, 0, VEIL_ALPHA}, -a, 1},
                                   {{0, 0, 0, VEIL_ALPHA}, a, -1},
                                   {{0, 0, 0, VEIL_ALPHA}, a, 1}};
    m_veil.SetVertices(veil, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
    int width, height;
    GetSize(&width, &height);
    const int windowWidth = g_password_window_width;
    const int windowHeight = g_password_window_height;
    // For a 1000 x 700 form, an 800 x 300 keyboard goes to 100, 400 and a 400 x 200 window to 300,
    // 100, since (700 - 300 - 200) >> 1 = 100.
    new ZVVKeyboard(g_keyboard_width, g_keyboard_height, (width - g_keyboard_width) >> 1,
                    height - g_keyboard_height, this);
    m_window = new ZVPswWindow(windowWidth, windowHeight, (width - windowWidth) >> 1,
                               (height - g_keyboard_height - windowHeight) >> 1, this);
    m_window->SetResultCallback(&ForwardResult, this);
}

void ZVPswForm::OnPaint(GLWindow*, GLCamera*, int) { m_veil.Draw(); }

void ZVPswForm::ForwardResult(uint8_t cancelled, const char16_t* text, void* user) {
    auto* self = static_cast<ZVPswForm*>(user);
    // Keep this call last: the receiver may destroy the form inside it, as ZVPswSwitch does
    // through CloseForm. Without a receiver the result is dropped.
    if (self->m_onResult) self->m_onResult(cancelled, text, self->m_onResultUser);
}
