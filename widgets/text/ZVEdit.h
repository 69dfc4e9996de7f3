#pragma once
// ZVEdit: the one-line text entry (login fields, the password window): text
// on an opaque black background, its line (descenders included) centred in
// the field's height, a blinking caret while focused, optional
// "*" masking, horizontal scrolling that keeps the caret in view. Keys come
// from the physical keyboard and the on-screen keyboard alike; the euro sign
// is held as the fonts' 0x80 and given back as U+20AC.
//
// Threads: SetText, GetText, SetPassword, the key and focus handlers run on
// the main thread; OnCreate and OnPaint on the render thread. The font cache
// is the render thread's, so the main thread only changes the text model
// under m_lock and marks the positions dirty; OnPaint measures and places
// the text, the caret and the view. m_lock guards m_model and the three dirty
// flags; the focus and blink state are atomics; the measured positions are
// the render thread's alone.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/VClock.h"
#include "base/VCriticalSection.h"
#include "framework/gl/GLObj.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLTween.h"
#include "framework/gl/GLWindow.h"
#include "widgets/text/ZVEditText.h"

class ZVEdit : public GLWindow {
public:
    ZVEdit(int width, int height, int x, int y, const std::string& fontFile, int fontSize,
           GLWindow* parent);
    ~ZVEdit() override;

    // Any text, also an empty one and also before creation; the caret goes
    // to the end and the view follows it.
    void SetText(const std::u16string& text);
    std::u16string GetText();
    // Masking applies at once to the text already typed.
    void SetPassword(bool password);
    void SetTextColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // The millisecond clock the caret blinks by (VClock::NowMs, or a test's);
    // set before the field is created.
    void SetClock(GLTweenClock clock) { m_clock = clock ? clock : &VClock::NowMs; }

    // Tests: the caret index and the view's horizontal offset in window
    // units (render thread, after a paint).
    int GetCaretIndex();
    float GetScrollX() const { return m_scrollX; }

    void OnCreate(GLWindow* window, GLCamera* camera) override;
    void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
    void OnGotFocus(GLWindow* window) override;
    void OnLostFocus(GLWindow* window) override;
    void OnKeyDown(GLWindow* window, int virtualKey, const char* ascii,
                   const char16_t* unicode) override;

private:
    int TextRaise(int height) const;
    void RestartBlink();
    void UpdatePositions(const std::u16string& shown, const std::u16string& beforeCaret,
                         bool followCaret);
    void FollowCaret();
    void ResetView();
    void PaintCaret();

    VCriticalSection m_lock;
    ZVEditText m_model;
    bool m_positionsDirty = true;  // text or caret changed since the last paint
    bool m_followCaret = true;     // ... and the view must keep the caret inside
    bool m_resetView = false;      // ... starting again from the text's start

    std::string m_fontFile;
    int m_fontSize;
    GLText m_textObject;
    std::u16string m_shown;  // render thread: the last shown string
    float m_textX = 0;
    float m_textY = 0;  // the text's line centred on the field, in window units
    float m_aspect = 1;
    int m_width;
    bool m_created = false;
    GLObj m_caretLine;
    float m_caretX = 0;
    std::atomic<bool> m_focused{false};
    std::atomic<bool> m_caretOn{true};
    std::atomic<uint32_t> m_blinkTime{0};
    GLTweenClock m_clock = &VClock::NowMs;
    GLObj m_background;
    float m_unitsPerPixel = 1;
    int m_viewLeft = 0;
    int m_viewRight;
    float m_scrollX = 0;  // the view's left edge, in window units
};
