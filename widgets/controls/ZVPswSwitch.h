#pragma once
// ZVPswSwitch: the on/off switch of a list row (element pswswitch) whose
// toggle must be confirmed with the element's password. A click opens the
// full-screen password form; the typed text is compared with the password
// of the interface description: a match toggles and sends the state, a
// mismatch shows "Security" / "wrong password" over the form, Cancel closes
// the form with no change.
//
// This is a confirmation prompt, not access control: the password comes
// with the interface description, the check runs here, and the server gets
// an ordinary change. Neither the typed text nor the password is ever
// logged or stored.
//
// Value: 1 byte, 0 off, any other value on. Parameters: byte 0 rev, byte 1 a
// copy of rev, from byte 2 the password as little-endian UTF-16 units ended
// by a 0 unit; it is read within the parameters' size.
//
// Threads: as ZVOnOffBase. The form and the boxes are top-level windows that
// call back into the switch: the click and the results run on the main
// thread, OnBoxClosed, the form's destroy callback and OnDestroy on the
// render thread, all with the window manager's lock held, which guards
// m_form and m_boxes. OnDestroy destroys the form and the boxes and clears
// their callbacks, so none of them reaches a freed switch.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/controls/ZVOnOffBase.h"

class ZVPswForm;

class ZVPswSwitch : public ZVOnOffBase {
public:
    using ToggleCallback = void (*)(uint8_t state, void* user);

    ZVPswSwitch(ZVWElement* row, UIBinding* binding);
    // Positioned forms: no password, so a click does nothing.
    ZVPswSwitch(int width, int height, int x, int y, GLWindow* parent);
    ZVPswSwitch(int width, int height, int x, int y, UIDataPoint* point, GLWindow* parent);

    // The password of a parameter block: the units from byte 2 up to the
    // first 0 unit or the block's end (an odd last byte is no unit); empty
    // for a block under 4 bytes.
    static std::u16string ReadPassword(const uint8_t* params, int32_t size);

    void SetToggleCallback(ToggleCallback callback, void* user);
    // The shown state, and the point's byte when bound; no callback.
    void SetValue(uint8_t state) { Send(state); }

    void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
    void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;
    void OnDestroy(GLWindow* window) override;

    // Tests: the open form (null when none) and how many wrong-password
    // boxes are open.
    ZVPswForm* GetForm() const { return m_form.load(); }
    size_t GetBoxCount() const { return m_boxes.size(); }

private:
    void OpenForm();
    void CloseForm();
    void OnPasswordResult(uint8_t cancelled, const char16_t* text);
    static void PasswordResult(uint8_t cancelled, const char16_t* text, void* user);
    static void FormGone(GLWindow* form, void* user);
    static void OnBoxClosed(GLWindow* box, void* user);

    std::u16string m_password;  // empty: no password, clicks do nothing
    ToggleCallback m_onToggle = nullptr;
    void* m_onToggleUser = nullptr;
    std::atomic<ZVPswForm*> m_form{nullptr};
    std::vector<GLWindow*> m_boxes;
};
