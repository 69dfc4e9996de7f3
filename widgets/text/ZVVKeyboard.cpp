/*
 * Builds the on-screen keyboard as a grid of ten columns and four rows of child keys and switches
 * what they send. The constructor loads the layout and creates the window; OnCreate then loads the
 * skin and makes the keys, which copy their faces from it. Typing keys inject their events
 * themselves. Shift and func instead report their clicks to OnSpecialKey, which sets the shifted
 * flag or a new definition on the character keys.
 */
#include "widgets/text/ZVVKeyboard.h"

#include "base/VSystem.h"
#include "framework/gl/GLEnv.h"
#include "widgets/skin/ZVLayout.h"

namespace {

const uint8_t SHIFT_ON_COLOR[4] = {197, 216, 255, 255};
const uint8_t SHIFT_OFF_COLOR[4] = {255, 255, 255, 255};
constexpr int BIG_SKIN_FROM = 641;  // GL environment width taking the "_big" pair
constexpr int ROWS = 4;

// Click callbacks are plain functions, so the keyboard travels in user. Mouse and pointer clicks
// differ in signature, hence the two forwarders.
void SpecialClick(GLWindow* key, int, const GLPoint*, int, void* user) {
    static_cast<ZVVKeyboard*>(user)->OnSpecialKey(key);
}

void SpecialPointerClick(GLWindow* key, int, const GLPoint*, void* user) {
    static_cast<ZVVKeyboard*>(user)->OnSpecialKey(key);
}

// Where each character key of a set sits: rows of 10, 10 and 6 (the last
// from column 2).
void CharKeyCell(size_t index, int* column, int* row) {
    *row = static_cast<int>(index / 10);
    *column = static_cast<int>(index % 10) + (*row == 2 ? 2 : 0);
}

}  // namespace

ZVVKeyboard::ZVVKeyboard(int width, int height, int x, int y, GLWindow* parent)
    : m_keyWidth(g_key_width), m_keyHeight(g_key_height) {
    m_setCount = LoadLayout();
    SetFocusable(false);
    Create(width, height, parent);
    SetPosition(x, y);
}

// The keys are children: the window tree frees them.
ZVVKeyboard::~ZVVKeyboard() = default;

size_t ZVVKeyboard::LoadLayout() {
    return ZVLoadKeyLayout(VSystem::DataFolder() + "keyboard.xml");
}

bool ZVVKeyboard::LoadSkinFile(const std::string& fileName) {
    return ZVLoadKeyboardSkinFile(VSystem::DataFolder() + fileName);
}

// The skin is shared, so the keyboard that loads it first sets its key size and picks the pair;
// later ones return at once. Without a GL environment the normal pair is taken.
bool ZVVKeyboard::LoadSkin() {
    if (ZVKeyboardSkinLoaded()) return true;
    GLEnv* env = GLGetEnv();
    const bool big = env && env->GetSize().first >= BIG_SKIN_FROM;
    if (!LoadSkinFile(big ? "keyboard_gfx_big.xml" : "keyboard_gfx.xml")) return false;
    int width, height;
    GetSize(&width, &height);
    return ZVLoadKeyboardAtlas(VSystem::DataFolder() + (big ? "keyboard_big.vpg" : "keyboard.vpg"),
                               m_keyWidth, m_keyHeight, width, height);
}

void ZVVKeyboard::FreeSkin() { ZVReleaseKeyboardSkin(); }

void ZVVKeyboard::OnCreate(GLWindow*, GLCamera*) {
    // Must come before the AddKey calls, because a key copies its face's texture when it is built.
    // The result is not checked: the keys are made even if the skin fails to load.
    LoadSkin();
    // Taken again here: the render thread then sees the sets the
    // constructor's thread may have loaded.
    m_setCount = LoadLayout();
    int width, height;
    GetSize(&width, &height);
    // Centres the four rows: a height of 400 with keys 80 high leaves 80, so the first row starts
    // at 40. Rows taller than the window give a negative top.
    m_top = (height - ROWS * m_keyHeight) >> 1;
    // Row 2 holds shift in columns 0 and 1, six character keys in 2 to 7, then left and right. Row
    // 3 holds func in 0 and 1, space in 2 to 5, canc, back, and enter in 8 and 9. The column spans
    // must not overlap.
    m_shiftKey = AddKey(0, 2, 2, KB_KEY_LARGE, KB_ICON_SHIFT, false, nullptr);
    m_funcKey = AddKey(0, 3, 2, KB_KEY_LARGE, KB_ICON_FUNC, false, nullptr);
    m_spaceKey = AddKey(2, 3, 4, KB_KEY_SPACE, KB_PART_COUNT, true, ZVKeySpecial(KEY_SPACE));
    m_cancKey = AddKey(6, 3, 1, KB_KEY, KB_ICON_CANC, true, ZVKeySpecial(KEY_CANC));
    m_backKey = AddKey(7, 3, 1, KB_KEY, KB_ICON_BACKSPACE, true, ZVKeySpecial(KEY_BACK));
    m_enterKey = AddKey(8, 3, 2, KB_KEY_LARGE, KB_ICON_ENTER, true, ZVKeySpecial(KEY_ENTER));
    m_leftKey = AddKey(8, 2, 1, KB_KEY, KB_ICON_LEFT, true, ZVKeySpecial(KEY_LEFT));
    m_rightKey = AddKey(9, 2, 1, KB_KEY, KB_ICON_RIGHT, true, ZVKeySpecial(KEY_RIGHT));
    for (ZVVKey* key : {m_shiftKey, m_funcKey}) {
        key->SetOnClick(&SpecialClick, this);
        key->SetOnPointerClick(&SpecialPointerClick, this);
    }
    m_keys.clear();
    for (size_t i = 0; i < ZV_KEYS_PER_SET; ++i) {
        int column, row;
        CharKeyCell(i, &column, &row);
        const KeyDef* def = m_setCount > 0 ? ZVKeyOfSet(0, i) : ZVEmptyKey();
        m_keys.push_back(AddKey(column, row, 1, KB_KEY, KB_PART_COUNT, true, def));
    }
}

// Cells become pixels here: with keys 60 wide, a two-column key at column 8 is 120 wide and starts
// at x 480. The new key becomes a child of this window, which is why the raw pointer is not
// deleted here.
ZVVKey* ZVVKeyboard::AddKey(int column, int row, int columns, ZVKeyboardPart face,
                            ZVKeyboardPart icon, bool sends, const KeyDef* def) {
    GLTex* iconQuad = icon < KB_PART_COUNT ? ZVKeyboardQuad(icon) : nullptr;
    return new ZVVKey(columns * m_keyWidth, m_keyHeight, column * m_keyWidth,
                      m_top + row * m_keyHeight, ZVKeyboardQuad(face), iconQuad, sends,
                      def ? def : ZVEmptyKey(), this);
}

void ZVVKeyboard::OnPaint(GLWindow*, GLCamera*, int) {
    GLTex* background = ZVKeyboardQuad(KB_BACKGROUND);
    if (background->GetTexture() != 0) background->Draw();
}

// The click comes before the release, whose colour change then shows the
// new shift colour.
void ZVVKeyboard::OnSpecialKey(GLWindow* key) {
    if (key == m_shiftKey) {
        m_shift = !m_shift;
        m_shiftKey->SetIdleColor(m_shift ? SHIFT_ON_COLOR : SHIFT_OFF_COLOR);
        for (ZVVKey* k : m_keys) k->SetShifted(m_shift);
        return;
    }
    // With no sets loaded func does nothing, which also keeps the remainder below from dividing by
    // zero.
    if (key != m_funcKey || m_setCount == 0) return;
    // Wraps to the first set: with three sets the clicks give 1, 2, 0.
    m_set = (m_set + 1) % static_cast<int>(m_setCount);
    ShowSet();
}

void ZVVKeyboard::ShowSet() {
    for (size_t i = 0; i < m_keys.size(); ++i) {
        // A set shorter than the keyboard yields the empty key for the rest, so labels of the
        // previous set disappear: 20 keys leave positions 20 to 25 blank.
        m_keys[i]->SetDef(ZVKeyOfSet(static_cast<size_t>(m_set), i));
    }
}
