#pragma once
// ZVPswWindow: the framed window "PASSWORD" of the password form: a masked
// edit field and the buttons "Ok" and "Cancel". Either button, or Enter in
// the field, delivers the result (cancelled or not, and the typed text) to
// its callback; a click on the title bar (the cross) does what Cancel does.
// The window never checks the text itself.
//
// Threads: construct on any thread; OnCreate on the render thread; the
// button, key and title-bar handlers (and so the result callback) on the
// main thread with the window manager's lock held; SetResultCallback before
// creation or under that lock.
#include <cstdint>

#include "widgets/frame/ZVWinBase.h"

class ZVButton;
class ZVEdit;

class ZVPswWindow : public ZVWinBase {
public:
    using ResultCallback = void (*)(uint8_t cancelled, const char16_t* text, void* user);

    ZVPswWindow(int width, int height, int x, int y, GLWindow* parent);

    void SetResultCallback(ResultCallback callback, void* user);

    void OnCreate(GLWindow* window, GLCamera* camera) override;

    // Tests: the parts once created.
    ZVEdit* GetEdit() const { return m_edit; }
    ZVButton* GetOkButton() const { return m_okButton; }
    ZVButton* GetCancelButton() const { return m_cancelButton; }

private:
    static void OnButtonClick(GLWindow* button, int mouseButton, const GLPoint* point, int keys,
                              void* user);
    static void OnButtonPointerClick(GLWindow* button, int id, const GLPoint* point, void* user);
    static void OnEditKey(GLWindow* edit, int virtualKey, const char* ascii,
                          const char16_t* unicode, void* user);
    static void OnCloseClick(ZVWinBase* window, void* user);
    void Deliver(bool cancelled);
    ZVButton* AddButton(int x, int y, const char16_t* label);

    ZVEdit* m_edit = nullptr;
    ZVButton* m_okButton = nullptr;
    ZVButton* m_cancelButton = nullptr;
    ResultCallback m_onResult = nullptr;
    void* m_onResultUser = nullptr;
};
