#pragma once
// ZVCheckBox: a toggle drawn from the window skin: the check_box/box sprite
// with a mark when checked (style 0 a check mark, 1 a radio dot, 2 a star,
// any other the box sprite itself) and an optional caption beside it. Styles
// 0 and 2 toggle on a click; every other style only sets (a radio box is
// never cleared by a click). The owner reads it with IsChecked, or reacts to
// GLWindow::SetOnClick.
//
// Threads: construct it in the owner's OnCreate (render thread), after
// ZVWinBase::OnCreate has loaded the skin. SetChecked, IsChecked and
// SetEnabled may be called from any thread: the checked flag and the enabled
// flag are atomic and paint applies them. The press state (m_pressed) and the
// box's tint change only in the input handlers (main thread) under the window
// manager's lock, which paint also runs under.
//
// Without a loaded skin description (or with an empty box sprite) the box is
// a flat square 2 x g_font_size high, as the button is, with a flat accent
// square as its mark.
#include <atomic>
#include <string>

#include "framework/gl/GLTex.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLWindow.h"

class ZVCheckBox : public GLWindow {
public:
    enum { STYLE_CHECK = 0, STYLE_RADIO = 1, STYLE_STAR = 2 };

    // Null caption: none.
    ZVCheckBox(int width, int x, int y, const char16_t* caption, int style, GLWindow* parent);
    ~ZVCheckBox() override;

    // The height every check box takes: the check_box/box sprite's, or 2 x
    // g_font_size without one.
    static int GetBoxHeight();

    void SetChecked(bool checked) { m_checked = checked; }
    bool IsChecked() const { return m_checked.load(); }
    // GLWindow::SetEnabled (an atomic flag) also chooses the caption's
    // colour, applied by paint: white, or grey when disabled.

    void OnCreate(GLWindow* window, GLCamera* camera) override;
    void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
    void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
    void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
    void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
    void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
    void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
    void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;

private:
    static bool HasSkinBox();
    void Press(bool pressed);
    void Act();

    int m_style;
    bool m_pressed = false;
    GLTex m_box;
    GLTex m_mark;
    std::atomic<bool> m_checked{false};
    GLText m_captionText;
    std::u16string m_captionString;  // as the fonts draw it
    float m_textX = 0, m_textY = 0;
    bool m_flat = false;  // no skin box: untextured squares
};
