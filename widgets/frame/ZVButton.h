#pragma once
// ZVButton: a push button drawn from the window skin's button/corner sprite
// (left cap, one stretched texel column, mirrored right cap) with a centred
// label. It has no callback of its own: the owner sets GLWindow::SetOnClick
// (and SetOnPointerClick) and reacts there. A press tints the face until the
// release (also a release outside the button or a lost one).
//
// Threads: construct it where its owner creates its children, in the owner's
// OnCreate on the render thread after ZVWinBase::OnCreate has loaded the skin
// (the height comes from the skin). Create, resize and paint handlers run on
// the render thread, input handlers on the main thread, all under the window
// manager's lock; the face's tint is changed only by the input handlers,
// under that lock, so paint never sees half a change.
//
// Without a loaded skin description the button is 2 x g_font_size high with
// a flat face, so a box that must be acknowledged can still be closed.
#include <cstdint>
#include <string>

#include "framework/gl/GLTex.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLWindow.h"

class ZVButton : public GLWindow {
public:
    // Null text gives an empty label (a face only).
    ZVButton(int width, int x, int y, const char16_t* text, GLWindow* parent);
    ~ZVButton() override;

    // The face drawn without a skin description: the light button face of
    // the art's palette (data/art/palette.css), which a flat check box shares.
    static constexpr uint8_t FLAT_FACE[4] = {217, 222, 227, 255};
    // The tint of a pressed face, a check box's too.
    static constexpr uint8_t PRESS_TINT[4] = {197, 216, 255, 255};

    // Width in pixels of the skin's button/corner sprite: a button's end cap.
    static int GetCornerWidth();
    // The height every button takes: the button/corner sprite's, or 2 x
    // g_font_size without a skin description.
    static int GetFaceHeight();

    void OnCreate(GLWindow* window, GLCamera* camera) override;
    void OnResize(GLWindow* window, GLCamera* camera) override;
    void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
    void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
    void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
    void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
    void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;

private:
    void BuildFace();
    void Tint(bool pressed);

    GLTex m_face;
    GLText m_labelText;
    std::u16string m_label;  // as the fonts draw it
    bool m_flat = false;     // no skin description: an untextured face
};
