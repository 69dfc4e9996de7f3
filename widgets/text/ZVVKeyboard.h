#pragma once
// ZVVKeyboard: the touch keyboard drawn with the toolkit: 26 character keys
// from the key sets of "keyboard.xml" in rows of 10, 10 and 6, and the shift,
// func, space, canc, back, enter, left and right keys. It never takes the
// focus; its keys inject key events that reach the focus window (normally
// an edit field). Shift switches every character key to its shifted form;
// func steps through the key sets, keeping shift. The skin is the shared
// keyboard skin (the "_big" pair on GL environments 641 pixels wide or more).
//
// Threads: construct on any thread (the layout loads once under its own
// lock); OnCreate and OnPaint on the render thread; OnSpecialKey, a click
// handler, on the main thread with the window manager's lock held. The key
// sets never change once loaded; the current set and shift are the main
// thread's.
#include <string>
#include <vector>

#include "framework/gl/GLWindow.h"
#include "widgets/skin/ZVKeyboardSkin.h"
#include "widgets/text/ZVVKey.h"

class ZVVKeyboard : public GLWindow {
public:
    ZVVKeyboard(int width, int height, int x, int y, GLWindow* parent);
    ~ZVVKeyboard() override;

    // The layout from the data folder, once per run; the number of key sets.
    static size_t LoadLayout();
    // Render thread: the skin for this keyboard's key size, unless loaded.
    bool LoadSkin();
    static bool LoadSkinFile(const std::string& fileName);
    // Render thread, context current, once every keyboard is gone.
    static void FreeSkin();

    // Click handler of the shift and func keys.
    void OnSpecialKey(GLWindow* key);

    void OnCreate(GLWindow* window, GLCamera* camera) override;
    void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

    // Tests: the shown key set, shift, and the keys once created.
    int GetKeySet() const { return m_set; }
    bool IsShifted() const { return m_shift; }
    const std::vector<ZVVKey*>& GetCharKeys() const { return m_keys; }
    ZVVKey* GetShiftKey() const { return m_shiftKey; }
    ZVVKey* GetFuncKey() const { return m_funcKey; }

private:
    // icon: a part, or KB_PART_COUNT for none.
    ZVVKey* AddKey(int column, int row, int columns, ZVKeyboardPart face, ZVKeyboardPart icon,
                   bool sends, const KeyDef* def);
    void ShowSet();

    int m_keyWidth;
    int m_keyHeight;
    bool m_shift = false;
    int m_set = 0;
    size_t m_setCount = 0;
    int m_top = 0;
    std::vector<ZVVKey*> m_keys;
    ZVVKey* m_shiftKey = nullptr;
    ZVVKey* m_funcKey = nullptr;
    ZVVKey* m_spaceKey = nullptr;
    ZVVKey* m_cancKey = nullptr;
    ZVVKey* m_backKey = nullptr;
    ZVVKey* m_enterKey = nullptr;
    ZVVKey* m_leftKey = nullptr;
    ZVVKey* m_rightKey = nullptr;
};
