#pragma once
// ZVPswForm: the full-screen password form: a dark veil over the screen, the
// on-screen keyboard at the bottom and the password window centred above it.
// It forwards the window's result to its own callback.
//
// Threads: construct on any thread; OnCreate and OnPaint on the render
// thread; the result arrives on the main thread with the window manager's
// lock held; SetResultCallback under that lock (or before creation).
#include <cstdint>

#include "framework/gl/GLObj.h"
#include "framework/gl/GLWindow.h"
#include "widgets/controls/ZVPswWindow.h"

class ZVPswForm : public GLWindow {
public:
    ZVPswForm(int x, int y, int width, int height, GLWindow* parent);

    // Null clears it.
    void SetResultCallback(ZVPswWindow::ResultCallback callback, void* user);
    // Null until created.
    ZVPswWindow* GetWindow() const { return m_window; }

    void OnCreate(GLWindow* window, GLCamera* camera) override;
    void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

private:
    static void ForwardResult(uint8_t cancelled, const char16_t* text, void* user);

    GLObj m_veil;
    ZVPswWindow* m_window = nullptr;
    ZVPswWindow::ResultCallback m_onResult = nullptr;
    void* m_onResultUser = nullptr;
};
