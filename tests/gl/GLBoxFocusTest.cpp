// Boxes (windows kept on top) and the keyboard focus, through the window
// manager without OpenGL: a box that comes up takes the focus, and gives it
// back when it goes to the window that held it, while that window still
// stands; a window a box covers whole asks for the focus in vain until then.
#include <gtest/gtest.h>

#include <functional>

#include "tests/gl/WindowTestSupport.h"
#include "tests/support/PersonPace.h"

using zvtest::RecordingWindow;
using zvtest::WindowStateTest;

namespace {

// A key typed now, and who took it.
constexpr int kKey = 65;

}  // namespace

// Public: the cases of a table drive it through a pointer.
class BoxFocusTest : public WindowStateTest {
public:
    // The form fills the 320x480 screen; "field" (10, 10)-(110, 40) holds the
    // focus, "second" (10, 100)-(110, 130) does not.
    void SetUp() override {
        form = MakeWindow("form", 320, 480, 0, 0);
        form->SetFocusable(false);
        second = MakeWindow("second", 100, 30, 10, 100, form);
        field = MakeWindow("field", 100, 30, 10, 10, form);
        ASSERT_TRUE(field->HasFocus());
        log.Clear();
    }

    // A box with its OK button, which takes the focus from the box as it is made.
    RecordingWindow* Box(const char* name, int width, int height, int x, int y) {
        RecordingWindow* box = NewWindow(name);
        box->SetKeptOnTop(true);
        box->Create(width, height, nullptr);
        Frame();
        box->SetPosition(x, y);
        MakeWindow(std::string(name) + "-ok", 40, 20, 0, 0, box);
        return box;
    }
    RecordingWindow* FullBox(const char* name) { return Box(name, 320, 480, 0, 0); }
    // The centred band of the screen, clear of both fields.
    RecordingWindow* BandBox(const char* name) { return Box(name, 300, 100, 10, 190); }
    void Answer(GLWindow* box) {
        box->Destroy();
        Frame();
    }
    using WindowStateTest::Frame;
    using WindowStateTest::NewWindow;
    // Who takes a key typed now ("" nobody).
    std::string KeyTakenBy() {
        log.Clear();
        g_window_manager.DispatchKeyDown(kKey, "a", u"a");
        const std::string entry = log.Joined();
        log.Clear();
        const size_t colon = entry.find(':');
        return colon == std::string::npos ? "" : entry.substr(0, colon);
    }
    void Tap(GLPoint p) {
        g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0, pace.Press());
        g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &p, 0, pace.Release());
    }

    RecordingWindow* form = nullptr;
    RecordingWindow* field = nullptr;
    RecordingWindow* second = nullptr;
    zvtest::PersonPace pace;
};

// While the box stands, keys go to it; once it is answered, to the field
// that held the focus, full-screen box or band alike, one box over another
// in either order of answering.
TEST_F(BoxFocusTest, ABoxTakesTheFocusAndGivesItBack) {
    struct Case {
        const char* what;
        std::function<void(BoxFocusTest*)> run;  // leaves every box answered
        const char* whileUp;                     // who took the key while the boxes stood
    };
    std::string whileUp;
    const Case cases[] = {
        {"a full-screen box",
         [&](BoxFocusTest* t) {
             GLWindow* box = t->FullBox("box");
             whileUp = t->KeyTakenBy();
             t->Answer(box);
         },
         "box-ok"},
        {"a box in the band",
         [&](BoxFocusTest* t) {
             GLWindow* box = t->BandBox("band");
             whileUp = t->KeyTakenBy();
             t->Answer(box);
         },
         "band-ok"},
        {"a box over a box, the top one answered first",
         [&](BoxFocusTest* t) {
             GLWindow* lower = t->FullBox("lower");
             GLWindow* upper = t->FullBox("upper");
             whileUp = t->KeyTakenBy();
             t->Answer(upper);
             whileUp += " " + t->KeyTakenBy();
             t->Answer(lower);
         },
         "upper-ok lower-ok"},
        {"a box over a box, the lower one answered first",
         [&](BoxFocusTest* t) {
             GLWindow* lower = t->FullBox("lower");
             GLWindow* upper = t->FullBox("upper");
             t->Answer(lower);
             whileUp = t->KeyTakenBy();
             t->Answer(upper);
         },
         "upper-ok"},
        {"a box that takes no focus itself",
         [&](BoxFocusTest* t) {
             RecordingWindow* box = t->NewWindow("plain");
             box->SetKeptOnTop(true);
             box->SetFocusable(false);
             box->Create(320, 480, nullptr);
             t->Frame();
             whileUp = t->KeyTakenBy();
             t->Answer(box);
         },
         ""},
        {"a window under the box asking for the focus meanwhile",
         [&](BoxFocusTest* t) {
             GLWindow* box = t->FullBox("box");
             t->field->SetFocus(true);
             whileUp = t->KeyTakenBy();
             t->Answer(box);
         },
         "box-ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->SetFocus(true);
        whileUp.clear();
        c.run(this);
        EXPECT_EQ(whileUp, c.whileUp);
        EXPECT_TRUE(field->HasFocus());
        EXPECT_EQ(KeyTakenBy(), "field");
    }
}

// The focus goes back only to a window that still stands, shown and enabled,
// form and all: one hidden, disabled or destroyed while the box stood gets
// nothing.
TEST_F(BoxFocusTest, TheFocusGoesBackOnlyToAWindowThatStillStands) {
    const std::pair<const char*, std::function<void(BoxFocusTest*)>> cases[] = {
        {"field hidden", [](BoxFocusTest* t) { t->field->SetVisible(false); }},
        {"field disabled", [](BoxFocusTest* t) { t->field->SetEnabled(false); }},
        {"form hidden", [](BoxFocusTest* t) { t->form->SetVisible(false); }},
        {"form disabled", [](BoxFocusTest* t) { t->form->SetEnabled(false); }},
        {"field destroyed",
         [](BoxFocusTest* t) {
             t->field->Destroy();
             g_window_manager.ProcessFrame();
             t->field = nullptr;
         }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        GLWindow* box = FullBox("box");
        change(this);
        Answer(box);
        EXPECT_EQ(g_window_manager.GetFocus(), nullptr);
        EXPECT_EQ(KeyTakenBy(), "");
        form->Destroy();
        Frame();
        SetUp();
    }
}

// Focus the box did not hold is not taken back: a tap on the field beside a
// band moves the focus there, and it stays where the user put it. A window
// made under a full-screen box gets the focus once the box goes, and one
// made beside a band gets it at once.
TEST_F(BoxFocusTest, TheFocusTheUserOrALaterWindowTookStays) {
    GLWindow* band = BandBox("band");
    Tap(GLPoint{50, 110});
    EXPECT_TRUE(second->HasFocus());
    Answer(band);
    EXPECT_EQ(KeyTakenBy(), "second");

    GLWindow* box = FullBox("box");
    RecordingWindow* later = MakeWindow("later", 100, 30, 10, 300, form);
    EXPECT_EQ(KeyTakenBy(), "box-ok");
    Answer(box);
    EXPECT_TRUE(later->HasFocus());

    band = BandBox("band");
    // Placed before it is made, as widgets place theirs: where it asks for
    // the focus, no box covers it.
    RecordingWindow* beside = NewWindow("beside");
    beside->Create(100, 30, form);
    beside->SetPosition(10, 400);
    Frame();
    EXPECT_EQ(KeyTakenBy(), "beside");
    Answer(band);
    EXPECT_EQ(KeyTakenBy(), "beside");
}
