#include "widgets/controls/ZVPswSwitch.h"

#include <algorithm>

#include "framework/gl/GLWindowManager.h"
#include "model/UIRecords.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVMessageBox.h"
#include "widgets/controls/ZVParamUnits.h"
#include "widgets/controls/ZVPswForm.h"

namespace {

constexpr int32_t PASSWORD_OFFSET = 2;  // after rev and its copy
constexpr int32_t MIN_PARAMS = 4;        // rev, its copy and one unit

}  // namespace

ZVPswSwitch::ZVPswSwitch(ZVWElement* row, UIBinding* binding)
    : ZVOnOffBase(row, binding, FUNC_PSW_SWITCH_OFF, FUNC_PSW_SWITCH_ON) {
    // Only a bound switch asks for a password.
    if (m_point != nullptr && binding != nullptr) {
        m_password = ReadPassword(binding->m_params, binding->m_params_size);
    }
}

ZVPswSwitch::ZVPswSwitch(int width, int height, int x, int y, GLWindow* parent)
    : ZVOnOffBase(width, height, x, y, nullptr, parent, FUNC_PSW_SWITCH_OFF,
                  FUNC_PSW_SWITCH_ON) {}

ZVPswSwitch::ZVPswSwitch(int width, int height, int x, int y, UIDataPoint* point,
                         GLWindow* parent)
    : ZVOnOffBase(width, height, x, y, point, parent, FUNC_PSW_SWITCH_OFF, FUNC_PSW_SWITCH_ON) {}

std::u16string ZVPswSwitch::ReadPassword(const uint8_t* params, int32_t size) {
    if (size < MIN_PARAMS) return {};
    return ZVParamUnits(params, size, PASSWORD_OFFSET);
}

void ZVPswSwitch::SetToggleCallback(ToggleCallback callback, void* user) {
    m_onToggle = callback;
    m_onToggleUser = user;
}

void ZVPswSwitch::OnClick(GLWindow*, int, const GLPoint*, int) {
    if (m_pressed) OpenForm();
}

void ZVPswSwitch::OnPointerClick(GLWindow*, int, const GLPoint*) {
    if (m_pressed) OpenForm();
}

// A top-level window over the whole screen, made after everything else and
// so drawn and hit first. The state changes only on a match.
void ZVPswSwitch::OpenForm() {
    if (m_password.empty() || m_form.load() != nullptr) return;
    auto* form = new ZVPswForm(0, 0, g_screen_width, g_screen_height, nullptr);
    form->SetResultCallback(&PasswordResult, this);
    form->SetOnDestroy(&FormGone, this);
    m_form = form;
}

void ZVPswSwitch::PasswordResult(uint8_t cancelled, const char16_t* text, void* user) {
    static_cast<ZVPswSwitch*>(user)->OnPasswordResult(cancelled, text);
}

void ZVPswSwitch::OnPasswordResult(uint8_t cancelled, const char16_t* text) {
    if (!cancelled) {
        if (text == nullptr || text[0] == 0 || m_password != text) {
            auto* box = ZVMessageBox::NewInBand(u"Security", u"wrong password", ZVMessageBox::MODE_OK);
            box->SetOnDestroy(&OnBoxClosed, this);
            m_boxes.push_back(box);
            return;  // the form stays open with the typed text
        }
        const uint8_t next = m_state.load() == 0 ? 1 : 0;
        Send(next);
        if (m_onToggle != nullptr) m_onToggle(next, m_onToggleUser);
    }
    CloseForm();
}

void ZVPswSwitch::CloseForm() {
    ZVPswForm* form = m_form.exchange(nullptr);
    if (form == nullptr) return;
    form->SetResultCallback(nullptr, nullptr);
    form->SetOnDestroy(nullptr, nullptr);
    form->Destroy();
}

// Only the form this switch still holds: a closed one may go after a new
// one was opened.
void ZVPswSwitch::FormGone(GLWindow* form, void* user) {
    ZVPswForm* expected = static_cast<ZVPswForm*>(form);
    static_cast<ZVPswSwitch*>(user)->m_form.compare_exchange_strong(expected, nullptr);
}

// The box gives the focus back itself, to the field that held it.
void ZVPswSwitch::OnBoxClosed(GLWindow* box, void* user) {
    auto* self = static_cast<ZVPswSwitch*>(user);
    self->m_boxes.erase(std::remove(self->m_boxes.begin(), self->m_boxes.end(), box),
                        self->m_boxes.end());
}

void ZVPswSwitch::OnDestroy(GLWindow*) {
    CloseForm();
    for (GLWindow* box : m_boxes) {
        box->SetOnDestroy(nullptr, nullptr);
        box->Destroy();
    }
    m_boxes.clear();
}
