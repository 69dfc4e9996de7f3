#pragma once
// ZVVKey: one key of the on-screen keyboard. It never takes the focus; a
// press injects a key-down and the release a key-up into the input layer, as
// a typed key would, so the text goes to the focus window (a keyboard that
// comes up under a double tap takes none of it: the window manager gives a
// tap run only what stood when it began). It draws its skin face tinted by
// its colour (light blue while held), the shifted form of its character as
// label, and an optional icon.
//
// Threads: construction, OnCreate and OnPaint on the render thread; presses,
// SetDef, SetShifted and SetIdleColor on the main thread. The definition is
// an atomic pointer into definitions that never change, and the shifted flag
// is atomic, so the paint reads them without a lock; the colours are touched
// only under the window manager's lock (handlers and paint both hold it).
#include <atomic>
#include <cstdint>

#include "framework/gl/GLInput.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLTex.h"
#include "framework/gl/GLWindow.h"
#include "widgets/text/ZVKeyLayout.h"

class ZVVKey : public GLWindow {
public:
    // skinQuad: the shared face to copy (or null); icon: a shared quad drawn
    // over it (or null); sends: whether presses inject key events.
    ZVVKey(int width, int height, int x, int y, const GLTex* skinQuad, GLTex* icon, bool sends,
           const KeyDef* def, GLWindow* keyboard);
    ~ZVVKey() override;

    // Null is ignored.
    void SetDef(const KeyDef* def);
    const KeyDef* GetDef() const { return m_def.load(); }
    void SetShifted(bool shifted) { m_shifted = shifted; }
    bool IsShifted() const { return m_shifted.load(); }
    // Four bytes r, g, b, a; null is ignored. The colour after a release.
    void SetIdleColor(const uint8_t* rgba);

    void OnCreate(GLWindow* window, GLCamera* camera) override;
    void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
    void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
    void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
    void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
    void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;

private:
    void Press();
    void Release();
    void Inject(bool down);

    GLInput* m_input = nullptr;
    std::atomic<const KeyDef*> m_def;
    bool m_sends;
    std::atomic<bool> m_shifted{false};
    GLText m_label;
    uint8_t m_idleColor[4] = {255, 255, 255, 255};
    GLTex* m_icon;
    GLTex m_quad;
};
