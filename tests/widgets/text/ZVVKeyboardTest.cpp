// The on-screen keyboard under Xvfb with the shipped layout, skin and fonts:
// every key of every set, plain and shifted, pressed with injected mouse
// events over a focused edit field types exactly its character; held keys,
// focus, the func and shift keys; the skin and label size chosen by the GL
// environment's width.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "base/VSystem.h"
#include "framework/gl/GLEnv.h"
#include "framework/gl/GLWindowManager.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/text/ZVEdit.h"
#include "widgets/skin/ZVKeyboardSkin.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/text/ZVVKeyboard.h"

using zvtest::Rgba;

namespace {

// One key of the shipped file as an XML parser reads it.
struct FileKey {
    char16_t plain, shifted;
};

std::vector<std::vector<FileKey>> ReadShippedSets(const std::string& path) {
    std::vector<std::vector<FileKey>> sets;
    TiXmlDocument doc;
    if (!doc.LoadFile(path.c_str())) return sets;
    const TiXmlElement* keyboard = doc.RootElement()->FirstChildElement("keyboard");
    for (const TiXmlElement* set = keyboard->FirstChildElement("key_set"); set;
         set = set->NextSiblingElement("key_set")) {
        sets.emplace_back();
        for (const TiXmlElement* key = set->FirstChildElement("key"); key;
             key = key->NextSiblingElement("key")) {
            const auto ch = static_cast<char16_t>(std::stoi(key->FirstChildElement("char")->GetText()));
            const TiXmlElement* shift = key->FirstChildElement("shift");
            const char16_t shifted =
                shift ? static_cast<char16_t>(std::stoi(shift->FirstChildElement("char")->GetText()))
                      : ch;
            sets.back().push_back({ch, shifted});
        }
    }
    return sets;
}

struct KeyCount {
    int downs = 0, ups = 0;
};

void CountDown(GLWindow*, int, const char*, const char16_t*, void* user) {
    ++static_cast<KeyCount*>(user)->downs;
}
void CountUp(GLWindow*, int, const char*, const char16_t*, void* user) {
    ++static_cast<KeyCount*>(user)->ups;
}

class KeyboardTest : public zvtest::WidgetTest {
protected:
    explicit KeyboardTest(int width = 320, int height = 480)
        : WidgetTest(width, height, zvtest::SkinSource::kGenerated) {}

    // An edit field near the top, focused by a press, and the keyboard at
    // the bottom as the login screen places it.
    void Build() {
        m_edit = new ZVEdit(Width() - 40, 20, 20, 40, VSystem::DataFolder() + g_font_file,
                            g_font_size, nullptr);
        m_edit->SetOnKeyDown(&CountDown, &m_count);
        m_edit->SetOnKeyUp(&CountUp, &m_count);
        m_keyboard = new ZVVKeyboard(g_keyboard_width, g_keyboard_height,
                                     (Width() - g_keyboard_width) / 2,
                                     Height() - g_keyboard_height, nullptr);
        Frame();
        Frame();
        Click(30, 50);
        Frame();
        ASSERT_TRUE(m_edit->HasFocus());
    }

    // Press and release over a key with the input layer's injected events.
    void Tap(GLWindow* key) {
        const GLRect r = key->GetAbsoluteRect();
        const GLPoint p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        GLInput& input = GLGetEnv()->GetInput();
        input.InjectMouseDown(GLW_BUTTON_LEFT, &p, 0);
        input.InjectMouseUp(GLW_BUTTON_LEFT, &p, 0);
    }

    ZVEdit* m_edit = nullptr;
    ZVVKeyboard* m_keyboard = nullptr;
    KeyCount m_count;
};

TEST_F(KeyboardTest, EveryKeyOfEverySetTypesItsCharacterPlainAndShifted) {
    Build();
    const auto sets = ReadShippedSets(DataDir() + "keyboard.xml");
    ASSERT_EQ(sets.size(), 3u);
    for (size_t s = 0; s < sets.size(); ++s) {
        for (bool shifted : {false, true}) {
            if (m_keyboard->IsShifted() != shifted) Tap(m_keyboard->GetShiftKey());
            ASSERT_EQ(sets[s].size(), m_keyboard->GetCharKeys().size());
            for (size_t i = 0; i < sets[s].size(); ++i) {
                m_edit->SetText(u"");
                Tap(m_keyboard->GetCharKeys()[i]);
                const char16_t want = shifted ? sets[s][i].shifted : sets[s][i].plain;
                EXPECT_EQ(m_edit->GetText(), std::u16string(1, want))
                    << "set " << s << " key " << i << (shifted ? " shifted" : "");
            }
        }
        if (s == 0) {
            Frame();
            SaveScreenshot("keyboard_letters_shifted");
        }
        Tap(m_keyboard->GetFuncKey());
    }
    EXPECT_TRUE(m_edit->HasFocus());
    EXPECT_EQ(m_count.downs, m_count.ups);
    EXPECT_EQ(m_count.downs, 3 * 2 * 26);
}

TEST_F(KeyboardTest, HeldKeyGivesOneDownAndOneUpAndKeepsTheFocus) {
    Build();
    ZVVKey* key = m_keyboard->GetCharKeys()[0];
    const GLRect r = key->GetAbsoluteRect();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    const Rgba idle = At(r.left + 4, y);
    Press(x, y);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(m_count.downs, 1);
    EXPECT_EQ(m_count.ups, 0);
    EXPECT_NE(At(r.left + 4, y), idle);  // tinted while held
    SaveScreenshot("keyboard_key_held");
    Release(x, y);
    Frame();
    EXPECT_EQ(m_count.downs, 1);
    EXPECT_EQ(m_count.ups, 1);
    EXPECT_EQ(At(r.left + 4, y), idle);
    EXPECT_EQ(m_edit->GetText(), u"q");
    EXPECT_TRUE(m_edit->HasFocus());
    // The pointer family types the same way.
    PointerDown(x, y);
    PointerUp(x, y);
    EXPECT_EQ(m_edit->GetText(), u"qq");
}

TEST_F(KeyboardTest, FuncCyclesTheThreeSetsKeepingShift) {
    Build();
    ZVVKey* first = m_keyboard->GetCharKeys()[0];
    const KeyDef* letters = first->GetDef();
    Tap(m_keyboard->GetShiftKey());
    EXPECT_TRUE(m_keyboard->IsShifted());
    std::vector<const KeyDef*> shown;
    for (int i = 0; i < 3; ++i) {
        Tap(m_keyboard->GetFuncKey());
        shown.push_back(first->GetDef());
        EXPECT_TRUE(first->IsShifted());
    }
    EXPECT_EQ(m_keyboard->GetKeySet(), 0);
    EXPECT_NE(shown[0], letters);
    EXPECT_NE(shown[1], shown[0]);
    EXPECT_EQ(shown[2], letters);
    EXPECT_TRUE(m_keyboard->IsShifted());
    Frame();
    // The shift key shows that shift is on.
    const GLRect r = m_keyboard->GetShiftKey()->GetAbsoluteRect();
    const Rgba on = At(r.left + 6, (r.top + r.bottom) / 2);
    Tap(m_keyboard->GetShiftKey());
    Frame();
    EXPECT_NE(At(r.left + 6, (r.top + r.bottom) / 2), on);
    EXPECT_FALSE(first->IsShifted());
}

// The special keys found where the layout puts them: four rows of keys
// centred in the keyboard, columns of a tenth of its width.
TEST_F(KeyboardTest, SpecialKeysEditTheText) {
    Build();
    const GLRect kb = m_keyboard->GetAbsoluteRect();
    const int top = kb.top + ((g_keyboard_height - 4 * g_key_height) >> 1);
    auto tapCell = [&](int column, int row) {
        const int x = kb.left + column * g_key_width + g_key_width / 2;
        const int y = top + row * g_key_height + g_key_height / 2;
        Press(x, y);
        Release(x, y);
    };
    m_edit->SetText(u"ab");
    tapCell(8, 2);  // left: a|b
    tapCell(7, 3);  // back: |b
    EXPECT_EQ(m_edit->GetText(), u"b");
    tapCell(3, 3);  // space: " |b"
    EXPECT_EQ(m_edit->GetText(), u" b");
    tapCell(9, 2);  // right: " b|"
    tapCell(6, 3);  // canc at the end: nothing
    EXPECT_EQ(m_edit->GetText(), u" b");
    tapCell(8, 2);  // left, then canc: " |"
    tapCell(6, 3);
    EXPECT_EQ(m_edit->GetText(), u" ");
    tapCell(9, 3);  // enter: the field's owner handles it
    EXPECT_EQ(m_edit->GetText(), u" ");
    EXPECT_EQ(m_count.downs, 8);
    EXPECT_EQ(m_count.ups, 8);
    EXPECT_TRUE(m_edit->HasFocus());
}

// The skin pair and the label size follow the GL environment's width: up to
// 640 the normal pair and the plain font size, from 641 the big pair and
// 1.3 times the size. Every rectangle lies inside the picture and each key
// face inside its cells.
struct SkinCase {
    const char* name;
    int width;
    const char* xml;
    int cellWidth;  // the smallest key cell of the range
};

void PrintTo(const SkinCase& c, std::ostream* os) { *os << c.name; }

class KeyboardSkinWidthTest : public zvtest::WidgetTest,
                              public ::testing::WithParamInterface<SkinCase> {
protected:
    KeyboardSkinWidthTest() : WidgetTest(GetParam().width, 480, zvtest::SkinSource::kGenerated) {}
};

int XmlInt(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* e = parent ? parent->FirstChildElement(name) : nullptr;
    return e && e->GetText() ? std::stoi(e->GetText()) : -1;
}

TEST_P(KeyboardSkinWidthTest, LoadsThePairAndFontForTheWidth) {
    const SkinCase& c = GetParam();
    auto* keyboard = new ZVVKeyboard(g_keyboard_width, g_keyboard_height, 0,
                                     Height() - g_keyboard_height, nullptr);
    Frame();
    Frame();
    ASSERT_TRUE(ZVKeyboardSkinLoaded());
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile((DataDir() + c.xml).c_str()));
    const TiXmlElement* key = doc.RootElement()->FirstChildElement("key");
    EXPECT_EQ(g_key_rects[KB_KEY].x, XmlInt(key, "x"));
    EXPECT_EQ(g_key_rects[KB_KEY].x1, XmlInt(key, "x1"));
    for (int i = 0; i < KB_PART_COUNT; ++i) {
        const ZVSkinRect& r = g_key_rects[i];
        EXPECT_GT(r.Width(), 0) << i;
        EXPECT_LE(r.x1, static_cast<int>(g_key_atlas.GetImageWidth())) << i;
        EXPECT_LE(r.y1, static_cast<int>(g_key_atlas.GetImageHeight())) << i;
        EXPECT_LE(r.Height(), 46) << i;
    }
    EXPECT_LE(g_key_rects[KB_KEY].Width(), c.cellWidth);
    EXPECT_LE(g_key_rects[KB_KEY_LARGE].Width(), 2 * c.cellWidth);
    EXPECT_LE(g_key_rects[KB_KEY_SPACE].Width(), 4 * c.cellWidth);
    // The label of "W" measured in lit rows against the font size asked.
    const int want = c.width > 640 ? static_cast<int>(g_font_size * 1.3f) : g_font_size;
    const GLRect r = keyboard->GetCharKeys()[1]->GetAbsoluteRect();
    // Inside the face only: the keyboard's dark background shows around it.
    const int cx = (r.left + r.right) / 2;
    int first = -1, last = -1;
    for (int y = r.top + 5; y < r.bottom - 5; ++y) {
        for (int x = cx - 8; x < cx + 8; ++x) {
            const Rgba p = At(x, y);
            if (p.r < 60 && p.g < 60 && p.b < 60) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    ASSERT_GE(first, 0);
    const int capital = last - first + 1;
    EXPECT_GE(capital, want * 6 / 10) << "label rows " << capital;
    EXPECT_LE(capital, want * 85 / 100) << "label rows " << capital;
    SaveScreenshot(std::string("keyboard_") + c.name);
}

const SkinCase kSkinCases[] = {
    {"normal_640", 640, "keyboard_gfx.xml", 32},
    {"big_641", 641, "keyboard_gfx_big.xml", 64},
};

INSTANTIATE_TEST_SUITE_P(Widths, KeyboardSkinWidthTest, ::testing::ValuesIn(kSkinCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
