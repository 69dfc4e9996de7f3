// The password switch on the "Alarm system" element of the demo description
// (password "2468"), bound through a real client to the in-process
// development server: the form opens on a click, the password typed on its
// on-screen keyboard toggles and sends the byte, a wrong one shows the
// message box and gives the field back, Cancel and the cross send nothing,
// and the switch's window may go while form and box are open. The password
// reader keeps within the parameter block. Sizes of the form's parts by
// screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tests/widgets/ListTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/text/ZVEdit.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVMessageBox.h"
#include "widgets/controls/ZVPswForm.h"
#include "widgets/controls/ZVPswSwitch.h"
#include "widgets/controls/ZVPswWindow.h"
#include "widgets/text/ZVVKeyboard.h"
#include "widgets/list/ZVWindow.h"

namespace {

using vaskel::vskZorClient;

constexpr int kSid = 190;
const char kLogin[] = "home-pw";
// The demo description's alarm element and a switch without a password,
// in the test window.
const char kAlarm[] =
    "<pswswitch iid='601' pid='100' sid='190' psw='2468' rev='0'>Alarm system</pswswitch>"
    "<pswswitch iid='602' pid='100' sid='191'>Motion detectors</pswswitch>";

using zvtest::WaitUntil;

template <class T>
T* ChildOf(GLWindow* parent) {
    for (unsigned i = 0; i < parent->GetChildCount(); ++i) {
        if (auto* child = dynamic_cast<T*>(parent->GetChild(i))) return child;
    }
    return nullptr;
}

// The one live message box; null for none.
ZVMessageBox* OpenBox() {
    unsigned count;
    GLWindow* const* windows = g_window_manager.GetWindows(&count);
    for (unsigned i = 0; i < count; ++i) {
        auto* box = dynamic_cast<ZVMessageBox*>(windows[i]);
        if (box && box->GetState() != GLW_STATE_DESTROY) return box;
    }
    return nullptr;
}

// Copies the shipped layout and keyboard skin into the test's data folder.
bool CopyKeyboardFiles(const std::string& to) {
    for (const char* name : {"keyboard.xml", "keyboard_gfx.xml", "keyboard.vpg",
                             "keyboard_gfx_big.xml", "keyboard_big.vpg"}) {
        FILE* in = std::fopen((std::string(ZV_DATA_DIR) + "/" + name).c_str(), "rb");
        if (!in) return false;
        FILE* out = std::fopen((to + name).c_str(), "wb");
        char buffer[4096];
        size_t n;
        while (out && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
        std::fclose(in);
        if (!out || std::fclose(out) != 0) return false;
    }
    return true;
}

class PswTest : public zvtest::ListTest {
protected:
    explicit PswTest(int width = 320, int height = 480) : ListTest(width, height) {}

    void SetUp() override {
        ListTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CopyKeyboardFiles(DataDir()));
    }

    void OpenAlarmWindow() {
        m_record = Tree(kAlarm);
        ASSERT_NE(m_record, nullptr);
        m_window = OpenWindow(m_record);
        Frames(3);
        m_switch = dynamic_cast<ZVPswSwitch*>(Control(m_window, 0));
        ASSERT_NE(m_switch, nullptr);
    }

    void Tap(int x, int y) {
        Press(x, y);
        Release(x, y);
    }
    void Tap(GLWindow* window) {
        const GLRect r = window->GetAbsoluteRect();
        Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    // Clicks the switch and lets the form build itself.
    void OpenForm() {
        const GLPoint p = PictureCentre(m_switch);
        Tap(p.x, p.y);
        Frames(3);
        m_form = m_switch->GetForm();
        ASSERT_NE(m_form, nullptr);
        m_keyboard = ChildOf<ZVVKeyboard>(m_form);
        ASSERT_NE(m_keyboard, nullptr);
        ASSERT_NE(m_form->GetWindow(), nullptr);
        m_edit = m_form->GetWindow()->GetEdit();
        ASSERT_NE(m_edit, nullptr);
    }

    // Types text on the form's keyboard: the digits are in the second set.
    void TypeOnKeyboard(const std::u16string& text) {
        Tap(m_keyboard->GetFuncKey());
        for (char16_t ch : text) {
            ZVVKey* found = nullptr;
            for (ZVVKey* key : m_keyboard->GetCharKeys()) {
                if (key->GetDef()->chars[0] == ch) found = key;
            }
            ASSERT_NE(found, nullptr) << static_cast<int>(ch);
            Tap(found);
        }
        Tap(m_keyboard->GetFuncKey());
        Tap(m_keyboard->GetFuncKey());
    }

    // The keyboard's enter key, where the layout puts it.
    void TapEnter() {
        const GLRect kb = m_keyboard->GetAbsoluteRect();
        const int top = kb.top + ((g_keyboard_height - 4 * g_key_height) >> 1);
        Tap(kb.left + 9 * g_key_width, top + 3 * g_key_height + g_key_height / 2);
    }

    UIWindowRecord* m_record = nullptr;
    ZVWindow* m_window = nullptr;
    ZVPswSwitch* m_switch = nullptr;
    ZVPswForm* m_form = nullptr;
    ZVVKeyboard* m_keyboard = nullptr;
    ZVEdit* m_edit = nullptr;
};

// The same against the development server, through a real client.
class PswServerTest : public PswTest {
protected:
    explicit PswServerTest(int width = 320, int height = 480) : PswTest(width, height) {}

    void SetUp() override {
        PswTest::SetUp();
        if (HasFatalFailure()) return;
        zvdev::DevServerOptions options;
        options.password = kLogin;
        options.parameters[kSid] = std::string(1, '\0');
        options.parameters[kSid + 1] = std::string(1, '\0');
        m_server = std::make_unique<zvdev::DevServer>(options);
        ASSERT_TRUE(m_server->Start());
        UIDataPoint::AttachClient(&m_client);
        ASSERT_TRUE(m_client.Connect("demo", kLogin, m_server->Address(), vaskel::DEFAULT_PORT));
        OpenAlarmWindow();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitUntil([this] {
            UIDataPoint::Lock();
            const bool answered = Point()->GetLength() == 1;
            UIDataPoint::Unlock();
            return answered;
        }));
    }
    void TearDown() override {
        ListTest::TearDown();
        m_client.Close();
        UIDataPoint::AttachClient(nullptr);
        if (m_server) m_server->Stop();
    }

    UIDataPoint* Point() { return m_record->m_widgets[0].m_binding.m_points[0]; }
    std::vector<std::string> Changes() {
        std::string sid(4, '\0');
        std::memcpy(sid.data(), &kSid, 4);
        std::vector<std::string> values;
        for (const zvdev::DevRecord& r : m_server->Records()) {
            if (r.login || r.link != zvdev::Link::kRequest ||
                r.code != vaskel::CMD_KREL_PARAMETER_CHANGE) {
                continue;
            }
            if (r.body.compare(0, 4, sid) == 0) values.push_back(r.body.substr(4));
        }
        return values;
    }

    vskZorClient m_client;
    std::unique_ptr<zvdev::DevServer> m_server;
};

TEST_F(PswServerTest, ThePasswordTypedOnTheKeyboardTogglesSendsAndClosesTheForm) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    OpenForm();
    Tap(m_edit);  // the field takes the keys once pressed
    TypeOnKeyboard(u"2468");
    Frame();
    SaveScreenshot("psw_form_typed");
    EXPECT_EQ(m_edit->GetText(), u"2468");
    TapEnter();
    EXPECT_EQ(m_switch->GetForm(), nullptr);
    EXPECT_EQ(m_switch->GetState(), 1);
    Frames(2);
    EXPECT_FALSE(GLIsWindow(m_form));
    ASSERT_TRUE(WaitUntil([this] { return Changes().size() == 1; }));
    EXPECT_EQ(Changes(), (std::vector<std::string>{"\x01"}));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("2468"), std::string::npos);
    EXPECT_EQ(err.find("2468"), std::string::npos);
}

TEST_F(PswServerTest, AWrongPasswordShowsTheBoxThenGivesTheFieldBackWithItsText) {
    OpenForm();
    Tap(m_edit);
    TypeOnKeyboard(u"24");
    Tap(m_form->GetWindow()->GetOkButton());
    Frames(3);
    ASSERT_EQ(m_switch->GetBoxCount(), 1u);
    ZVMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetText(), u"wrong password");
    SaveScreenshot("psw_wrong_password");
    Tap(ChildOf<ZVButton>(box));
    Frames(3);
    EXPECT_EQ(m_switch->GetBoxCount(), 0u);
    EXPECT_TRUE(m_edit->HasFocus());
    EXPECT_EQ(m_edit->GetText(), u"24");
    EXPECT_EQ(m_switch->GetForm(), m_form);
    // Cancel now: no change, whatever was typed.
    TypeOnKeyboard(u"68");
    Tap(m_form->GetWindow()->GetCancelButton());
    Frames(2);
    EXPECT_EQ(m_switch->GetForm(), nullptr);
    EXPECT_EQ(m_switch->GetState(), 0);
    EXPECT_TRUE(Changes().empty());
}

TEST_F(PswServerTest, CancelWithTheBoxOpenClosesTheFormAndTheBoxLaterChangesNothing) {
    OpenForm();
    Tap(m_form->GetWindow()->GetOkButton());  // empty: wrong
    Frames(3);
    ASSERT_EQ(m_switch->GetBoxCount(), 1u);
    ZVMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    // The box covers the button here, so the click is given to it directly.
    {
        GLWindowLock lock;
        const GLPoint p{1, 1};
        m_form->GetWindow()->GetCancelButton()->FireClick(GLW_BUTTON_LEFT, &p, 0);
    }
    Frames(2);
    EXPECT_EQ(m_switch->GetForm(), nullptr);
    EXPECT_FALSE(GLIsWindow(m_form));
    ASSERT_TRUE(GLIsWindow(box));
    Tap(ChildOf<ZVButton>(box));
    Frames(2);
    EXPECT_FALSE(GLIsWindow(box));
    EXPECT_EQ(m_switch->GetState(), 0);
    EXPECT_TRUE(Changes().empty());
}

TEST_F(PswServerTest, TheSwitchsWindowMayGoWithFormAndBoxOpen) {
    OpenForm();
    Tap(m_form->GetWindow()->GetOkButton());
    Frames(3);
    ZVMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    m_window->Destroy();
    Frames(3);
    EXPECT_FALSE(GLIsWindow(m_form));
    EXPECT_FALSE(GLIsWindow(box));
    EXPECT_EQ(g_window_manager.GetCapture(), nullptr);
    EXPECT_TRUE(Changes().empty());
}

// The cross in the password window's bar does what Cancel does, with the
// mouse or a pointer, at both screen sizes: the form goes and nothing is
// sent, even with the right password typed, and the next tap reaches the
// switch again (the form stayed and swallowed every tap).
class PswCrossTest : public PswServerTest,
                     public ::testing::WithParamInterface<zvtest::ScreenSize> {
protected:
    PswCrossTest() : PswServerTest(GetParam().width, GetParam().height) {}
};

TEST_P(PswCrossTest, TheCrossCancelsTheForm) {
    const ZVSkinRect& cross = g_win_rects.rect[WIN_CLOSE];
    ASSERT_GT(cross.Width(), 0);
    for (bool pointer : {false, true}) {
        SCOPED_TRACE(pointer ? "pointer" : "mouse");
        ASSERT_NO_FATAL_FAILURE(OpenForm());
        Tap(m_edit);
        TypeOnKeyboard(u"2468");
        const GLRect window = m_form->GetWindow()->GetAbsoluteRect();
        const int x = window.right - g_win_rects.closePos.x - cross.Width() / 2;
        const int y = window.top + g_win_rects.closePos.y + cross.Height() / 2;
        Frame();
        ASSERT_EQ(At(x, y), zvtest::ProbeColor(WIN_CLOSE));
        if (!pointer) SaveScreenshot("psw_cross_before");
        if (pointer) {
            PointerClick(x, y);
        } else {
            Click(x, y);
        }
        Frames(2);
        EXPECT_EQ(m_switch->GetForm(), nullptr);
        EXPECT_FALSE(GLIsWindow(m_form));
        EXPECT_EQ(m_switch->GetState(), 0);
        if (!pointer) SaveScreenshot("psw_cross_after");
    }
    EXPECT_TRUE(Changes().empty());
}

// A server's message comes over the form while its field takes the keys:
// once the box is answered, the keyboard types into the field again, and
// the password confirms the change.
TEST_P(PswCrossTest, AfterABoxOverTheFormTheKeyboardTypesIntoTheField) {
    ASSERT_NO_FATAL_FAILURE(OpenForm());
    Tap(m_edit);
    TypeOnKeyboard(u"24");
    auto* box = new ZVMessageBox(Width(), Height(), 0, 0, u"Server", u"The alarm was armed from the door");
    Frames(3);
    EXPECT_FALSE(m_edit->HasFocus());
    SaveScreenshot("psw_server_message");
    Tap(ChildOf<ZVButton>(box));
    Frames(3);
    ASSERT_FALSE(GLIsWindow(box));
    TypeOnKeyboard(u"68");
    Frame();
    SaveScreenshot("psw_typed_after_box");
    EXPECT_EQ(m_edit->GetText(), u"2468");
    Tap(m_form->GetWindow()->GetOkButton());
    Frames(2);
    EXPECT_EQ(m_switch->GetForm(), nullptr);
    EXPECT_EQ(m_switch->GetState(), 1);
    ASSERT_TRUE(WaitUntil([this] { return Changes().size() == 1; }));
    EXPECT_EQ(Changes(), (std::vector<std::string>{"\x01"}));
}

INSTANTIATE_TEST_SUITE_P(Screens, PswCrossTest, zvtest::BothScreens(), zvtest::ScreenSizeName);

TEST_F(PswTest, ASwitchWithoutPasswordOpensNothing) {
    OpenAlarmWindow();
    auto* open = dynamic_cast<ZVPswSwitch*>(Control(m_window, 1));
    ASSERT_NE(open, nullptr);
    const GLPoint p = PictureCentre(open);
    Tap(p.x, p.y);
    Frames(2);
    EXPECT_EQ(open->GetForm(), nullptr);
    EXPECT_EQ(open->GetState(), 0);
}

// Window and button places by screen size, at every size the client runs
// at: the password window is 240 pixels high from a 641-pixel screen, 160
// below; the buttons stand 60 pixels (plus the corner's width) above its
// bottom when it is wider than 640, else 40, unless that would put them over
// the field (wide and short: 700 x 600, 800 x 600) or into the bottom band
// (the big skin's taller buttons at 480 wide). Nothing overlaps anywhere:
// field, buttons, frame, and the window above the keyboard.
struct SizeCase {
    const char* name;
    int width, height;
    int windowHeight, gap;
    bool gapKept;  // false: the buttons moved to stay clear
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class PswSizeTest : public PswTest, public ::testing::WithParamInterface<SizeCase> {
protected:
    PswSizeTest() : PswTest(GetParam().width, GetParam().height) {}
};

TEST_P(PswSizeTest, PlacesTheWindowAndButtonsWithNothingOverlapping) {
    const SizeCase& c = GetParam();
    OpenAlarmWindow();
    OpenForm();
    ZVPswWindow* window = m_form->GetWindow();
    int w, h;
    window->GetSize(&w, &h);
    EXPECT_EQ(w, c.width - 20);
    EXPECT_EQ(h, c.windowHeight);
    const GLRect win = window->GetAbsoluteRect();
    EXPECT_EQ(win.left, 10);
    EXPECT_EQ(win.top, (c.height - g_keyboard_height - c.windowHeight) >> 1);
    const GLRect ok = window->GetOkButton()->GetAbsoluteRect();
    const GLRect cancel = window->GetCancelButton()->GetAbsoluteRect();
    const GLRect edit = window->GetEdit()->GetAbsoluteRect();
    if (c.gapKept) {
        EXPECT_EQ(win.bottom - ok.top, ZVButton::GetCornerWidth() + c.gap);
    } else {
        EXPECT_NE(win.bottom - ok.top, ZVButton::GetCornerWidth() + c.gap);
    }
    EXPECT_EQ(ok.left - win.left, (w >> 2) - 40);
    EXPECT_EQ(cancel.left - win.left, (w >> 1) + (w >> 2) - 40);
    EXPECT_EQ(cancel.top, ok.top);
    GLRect client;
    window->GetClientRect(&client);
    EXPECT_GT(edit.top, win.top + client.top) << "field under the title bar";
    EXPECT_GT(ok.top, edit.bottom) << "buttons over the field";
    EXPECT_LT(ok.bottom, win.top + client.bottom) << "buttons in the bottom band";
    EXPECT_LT(ok.right, cancel.left);
    EXPECT_LE(cancel.right, win.left + client.right);
    const GLRect kb = m_keyboard->GetAbsoluteRect();
    EXPECT_EQ(kb.bottom, c.height);
    EXPECT_GE(win.top, 0);
    EXPECT_LE(win.bottom, kb.top) << "window over the keyboard";
    SaveScreenshot(std::string("psw_form_") + c.name);
}

const SizeCase kSizes[] = {
    {"w700", 700, 600, 160, 60, false},
    {"w640", 640, 600, 160, 40, true},
    {"h641", 480, 641, 240, 40, false},
    {"h640", 480, 640, 160, 40, true},
    {"s320x480", 320, 480, 160, 40, true},
    {"s480x800", 480, 800, 240, 40, false},
    {"s640x480", 640, 480, 160, 40, true},
    {"s641x480", 641, 480, 160, 40, true},
    {"s800x600", 800, 600, 160, 60, false},
    {"s1024x768", 1024, 768, 240, 60, true},
};

INSTANTIATE_TEST_SUITE_P(Screens, PswSizeTest, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// The reader never passes the block's end, whatever the block says.
struct PasswordCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::u16string password;
};

TEST(PswSwitchPassword, StaysInsideTheParameterBlock) {
    const PasswordCase cases[] = {
        {"ended", {0, 0, '2', 0, '4', 0, 0, 0}, u"24"},
        {"no_end", {0, 0, '2', 0, '4', 0}, u"24"},
        {"odd_tail", {1, 1, 'a', 0, 'b'}, u"a"},
        {"only_end", {0, 0, 0, 0}, u""},
        {"too_short", {0, 0, 'a'}, u""},
        {"wide_unit", {0, 0, 0xAC, 0x20, 0, 0}, u"\u20AC"},
    };
    for (const PasswordCase& c : cases) {
        // Exactly the block's bytes on the heap, so a read past them is caught.
        auto block = std::make_unique<uint8_t[]>(c.bytes.size());
        std::memcpy(block.get(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(ZVPswSwitch::ReadPassword(block.get(), static_cast<int32_t>(c.bytes.size())),
                  c.password)
            << c.name;
    }
    EXPECT_EQ(ZVPswSwitch::ReadPassword(nullptr, 8), u"");
}

}  // namespace
