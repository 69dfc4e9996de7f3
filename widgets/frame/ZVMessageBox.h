#pragma once
// ZVMessageBox: a framed window with a title, a text cut into lines at "\n"
// (a final "\n" makes no empty last line) and broken at spaces where a line
// is wider than the box (a word wider than a line is cut with dots), drawn
// centred on a band of the box's colour at full opacity (legible whatever
// lies under a translucent box), and in mode 1 an OK button that destroys
// the box, as a click on its title bar (the cross) does; a box without a
// button shows no cross.
// Owners give it the whole screen (it then takes every tap until closed) or
// a centred band (NewInBand), and learn of its close through
// GLWindow::SetOnDestroy. It is kept on top: windows made after it come up
// below it.
// Lines never reach the title bar, the frame or the OK button: a box shorter
// than the screen grows about its centre (keeping its line step) until its
// lines fit or it is as tall as the screen; there lines that still do not fit
// move closer, down to the font's own line height (its ascent and descent,
// with a clear row between one line's descenders and the next one's
// accents), and only when they do not fit even so the last one that does
// ends with dots.
//
// Threads and locks: construct on any thread. SetText, SetTextColor and
// GetText may be called from any thread and never wait: the text is stored
// under m_textLock with a dirty flag, and the render thread cuts it and
// builds the line objects in its next OnPaint, so a text given before the
// box exists is drawn from its first frame (the font cache is the render
// thread's alone); a box that must grow for it is drawn, text and OK, from
// the frame that carries out its new height. The cutting stops where the box
// is full, so a text of megabytes costs what its first lines cost; each line
// is cut at MAX_LINE_UNITS; GetText keeps the whole text.
//
// Lifetime: the frame pass deletes the box in the pass after Destroy (its OK
// button's click, or its owner's call). A thread other than the render
// thread that keeps a pointer to a box calls SetText or SetBackgroundColor
// only while it holds GLWindowLock and GLIsWindow says the box still lives.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/VCriticalSection.h"
#include "framework/gl/GLObj.h"
#include "framework/gl/GLText.h"
#include "widgets/frame/ZVWinBase.h"

class ZVButton;

class ZVMessageBox : public ZVWinBase {
public:
    enum { MODE_PROGRESS = 0, MODE_OK = 1 };
    static constexpr size_t MAX_LINE_UNITS = 1024;
    static constexpr int OK_WIDTH = 80;

    // Null title or text: none. mode 1 has an OK button, any other none.
    ZVMessageBox(int width, int height, int x, int y, const char16_t* title, const char16_t* text,
                 int mode);
    // The text moved in: an owner that holds GLWindowLock while it makes the
    // box copies a long text before it takes the lock.
    ZVMessageBox(int width, int height, int x, int y, const char16_t* title, std::u16string text,
                 int mode);
    ZVMessageBox(int width, int height, int x, int y, const char16_t* title, const char16_t* text);
    // A box in the centred band of the screen (g_band_width x g_band_height),
    // its text as the constructors take it: null is none, a string moves in.
    static ZVMessageBox* NewInBand(const char16_t* title, const char16_t* text, int mode);
    static ZVMessageBox* NewInBand(const char16_t* title, std::u16string text, int mode);
    ~ZVMessageBox() override;

    void SetText(const char16_t* text);
    void SetText(const std::u16string& text);
    void SetTextColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    std::u16string GetText();
    // How many lines the render thread last built (those the box shows).
    size_t GetBuiltLineCount();
    // The built lines as drawn (font codes), first to last.
    std::vector<std::u16string> GetBuiltLines();

    void OnCreate(GLWindow* window, GLCamera* camera) override;
    void OnResize(GLWindow* window, GLCamera* camera) override;
    void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

    // The OK button's callbacks: the left button or any pointer destroys the box.
    static void OnOkClick(GLWindow* button, int mouseButton, const GLPoint* point, int keys,
                          void* box);
    static void OnOkPointerClick(GLWindow* button, int id, const GLPoint* point, void* box);
    // The title bar's close callback in mode 1: what OK does.
    static void OnCloseClick(ZVWinBase* box, void* user);

private:
    struct Line {
        std::u16string text;  // as the fonts draw it, at most MAX_LINE_UNITS
        std::unique_ptr<GLText> object;
        float x, y;
    };

    // Where line centres may lie at a height, in window pixels from the top;
    // the box's usual line step and the closest it sets lines (the font's
    // line height, or the usual step where that is closer still).
    struct LineRoom {
        double first, last, step, closest;
        size_t Capacity(double at) const;
        // The step that shows count lines: the usual one where they fit at
        // it, else on whole pixels as close as they need, down to closest.
        double StepFor(size_t count) const;
    };

    void BuildLines();
    LineRoom RoomAt(int height, const GLText& font);
    void Grow(int height);
    void BuildBand(const std::array<uint8_t, 4>& color);
    // Pixels kept free between the lines and the frame, the bar or OK.
    static int TextMargin();
    // The OK button's top in a box of that height.
    static int OkTop(int height);

    std::u16string m_text;
    std::vector<Line> m_lines;
    int m_mode;
    int m_homeTop, m_homeHeight;  // as the owner placed it: the box grows from there
    ZVButton* m_ok = nullptr;     // child, render thread
    bool m_growing = false;       // a new height is asked and not yet carried out
    VCriticalSection m_textLock;
    bool m_textDirty = true;
    uint8_t m_textColor[4] = {255, 255, 255, 255};
    GLObj m_band;  // render thread, under m_textLock like the lines
    std::array<uint8_t, 4> m_bandColor = {};
    bool m_bandShown = false;
    bool m_bandDirty = true;
};
