#include "widgets/controls/ZVPswWindow.h"

#include <string>

#include "base/VSystem.h"
#include "platform/KeyMap.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/text/ZVEdit.h"
#include "widgets/skin/ZVLayout.h"

namespace {

constexpr int BUTTON_WIDTH = 80;
constexpr int EDIT_HEIGHT = 20;
constexpr int WIDE_WINDOW_ABOVE = 640;  // wider windows leave more room under the buttons
constexpr int BUTTON_CLEARANCE = 6;     // between the buttons and the field or the bottom band

}  // namespace

ZVPswWindow::ZVPswWindow(int width, int height, int x, int y, GLWindow* parent)
    : ZVWinBase(nullptr) {
    SetTitle(u"PASSWORD");
    // The cross cancels: the form covers the whole screen, and a cross that
    // closed nothing left it keeping every tap.
    SetCloseCallback(&OnCloseClick, nullptr);
    SetFocusable(false);
    Create(width, height, parent);
    SetPosition(x, y);
}

void ZVPswWindow::SetResultCallback(ResultCallback callback, void* user) {
    m_onResult = callback;
    m_onResultUser = user;
}

// The buttons stand on a quarter and three quarters of the width, a fixed
// gap above the bottom, kept clear of the field above them and of the
// bottom band below: a wide but short window (800 x 600) would otherwise put
// them over the field, a tall one's big skin into the band.
void ZVPswWindow::OnCreate(GLWindow* window, GLCamera* camera) {
    ZVWinBase::OnCreate(window, camera);
    int width, height;
    GetSize(&width, &height);
    const int editY = (height >> 1) - EDIT_HEIGHT / 2;
    const int gap = width > WIDE_WINDOW_ABOVE ? 60 : 40;
    GLRect client;
    GetClientRect(&client);
    const int highest = editY + EDIT_HEIGHT + BUTTON_CLEARANCE;
    const int lowest = client.bottom - BUTTON_CLEARANCE - ZVButton::GetFaceHeight();
    int y = height - ZVButton::GetCornerWidth() - gap;
    if (y > lowest) y = lowest;
    if (y < highest) y = highest;
    m_okButton = AddButton((width >> 2) - BUTTON_WIDTH / 2, y, u"Ok");
    m_cancelButton = AddButton((width >> 1) + (width >> 2) - BUTTON_WIDTH / 2, y, u"Cancel");
    m_edit = new ZVEdit(width - 40, EDIT_HEIGHT, 20, editY,
                        VSystem::DataFolder() + g_font_file, g_font_size, this);
    m_edit->SetPassword(true);
    m_edit->SetTextColor(0, 255, 255, 255);
    m_edit->SetOnKeyDown(&OnEditKey, this);
}

ZVButton* ZVPswWindow::AddButton(int x, int y, const char16_t* label) {
    auto* button = new ZVButton(BUTTON_WIDTH, x, y, label, this);
    button->SetFocusable(false);
    button->SetOnClick(&OnButtonClick, this);
    button->SetOnPointerClick(&OnButtonPointerClick, this);
    return button;
}

void ZVPswWindow::OnButtonClick(GLWindow* button, int, const GLPoint*, int, void* user) {
    auto* self = static_cast<ZVPswWindow*>(user);
    self->Deliver(button == self->m_cancelButton);
}

void ZVPswWindow::OnButtonPointerClick(GLWindow* button, int, const GLPoint*, void* user) {
    auto* self = static_cast<ZVPswWindow*>(user);
    self->Deliver(button == self->m_cancelButton);
}

// Other keys are the field's.
void ZVPswWindow::OnEditKey(GLWindow*, int virtualKey, const char*, const char16_t*, void* user) {
    if (virtualKey == kKeyReturn) static_cast<ZVPswWindow*>(user)->Deliver(false);
}

void ZVPswWindow::OnCloseClick(ZVWinBase* window, void*) {
    static_cast<ZVPswWindow*>(window)->Deliver(true);
}

void ZVPswWindow::Deliver(bool cancelled) {
    if (!m_onResult || !m_edit) return;
    const std::u16string text = m_edit->GetText();
    m_onResult(cancelled ? 1 : 0, text.c_str(), m_onResultUser);
}
