// Test support for widgets: a real main window and GLEnv of the test's screen
// size (tests/support's GLEnvTest) with the layout computed for that size, a
// working folder whose data/ is the build's generated data folder or a
// scratch one, frame passes and pixel read-back on the test's thread, input
// through g_window_manager's Dispatch* calls, a probe skin and a skin reset.
//
//   class MyButtonTest : public zvtest::WidgetTest {};  // 320 x 480, probe skin
//   TEST_F(MyButtonTest, Tints) {
//     auto* box = new ZVMessageBox(320, 480, 0, 0, u"t", u"x", 1);
//     Frame();                                   // creates, then draws
//     EXPECT_EQ(At(10, 5), ProbeColor(WIN_UP_CORNER));  // x, y from the top-left
//     Press(160, 400); Frame(); ...; Release(160, 400);
//     SaveScreenshot("button");                  // screenshots/button_320x480.png
//   }
//
// Another size or data folder: a fixture derived with
//   MyBigTest() : WidgetTest(480, 800, zvtest::SkinSource::kGenerated) {}
//
// Data folders (the working folder is a fresh temporary folder, made the
// process's current folder for the test, so VSystem::DataFolder() is its
// data/):
//   kProbe      scratch data/ with the two fonts and the probe skin (both sizes)
//   kGenerated  data/ is the build's data folder (real skin, fonts, demo)
//   kFontsOnly  scratch data/ with the two fonts and no skin; the test writes
//               what it needs into DataDir()
// Frames clear to kClearColour (or SetClearColour's); nothing is swapped, so the back buffer holds
// the frame for read-back. Tear-down destroys every window in a last frame
// pass, releases the skins (ZVReleaseWinSkin, ZVReleaseKeyboardSkin) and the fonts, and restores the
// current folder.
//
// Threads: everything on the test's thread, which is the render thread (the
// context is current on it) and the main thread (input) at once; a test that
// runs a worker takes GLWindowLock there as the application's threads do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/gl/GLCamera.h"
#include "framework/gl/GLRect.h"
#include "tests/support/GLEnvFixture.h"
#include "tests/support/PersonPace.h"
#include "widgets/skin/ZVWinSkin.h"

namespace zvtest {

enum class SkinSource { kProbe, kGenerated, kFontsOnly };

// The two screens the drawing tests run at, for a fixture parameterised on
// ScreenSize: INSTANTIATE_TEST_SUITE_P(Sizes, MyTest, zvtest::BothScreens(),
// zvtest::ScreenSizeName) names its cases 320x480 and 480x800.
struct ScreenSize {
  int width, height;
};
inline auto BothScreens() { return ::testing::Values(ScreenSize{320, 480}, ScreenSize{480, 800}); }
inline std::string ScreenSizeName(const ::testing::TestParamInfo<ScreenSize>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// The background every frame starts from.
constexpr Rgba kClearColour{0, 0, 255, 255};

// The probe skin: the window skin's manifest (data/art/win/win.skin) with
// its element tree and sprite sizes, each sprite painted by the packer in a
// flat colour of its own (ProbeColor), so a pixel read back tells which part
// drew it.
Rgba ProbeColor(int part);
// The rectangles of the normal form of the probe last written, as the
// widgets' reader reads them.
const ZVWinRects& ProbeRects();
// Writes both forms of the probe ("win.xml", "win_elements.vpg" and their
// "_big" pair) into folder; false, with a message on standard error, on a
// failure.
bool WriteProbeSkin(const std::string& folder);

// A temporary folder made the current folder, with a data/ of the kind
// asked; the previous current folder is restored and the folder removed when
// it goes.
class WorkingFolder {
public:
    explicit WorkingFolder(SkinSource source);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    bool Ok() const { return m_ok; }
    // The data folder with a final "/".
    std::string DataDir() const { return m_root + "/data/"; }
    // The folder the test started in (its output folder under ctest).
    const std::string& StartDir() const { return m_start; }

private:
    bool m_ok = false;
    std::string m_start;
    std::string m_root;
};

class WidgetTest : public GLEnvTest {
protected:
    explicit WidgetTest(int width = 320, int height = 480, SkinSource source = SkinSource::kProbe);
    void SetUp() override;
    void TearDown() override;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::string DataDir() const { return m_folder->DataDir(); }

    // What later frames clear to (kClearColour unless set).
    void SetClearColour(Rgba colour) { m_clear = colour; }
    Rgba ClearColour() const { return m_clear; }
    // One frame as the render loop draws it, without the swap: clear, the
    // camera, the window pass (requests carried out, windows drawn).
    void Frame();
    // A pixel of the last frame, x and y in main-window pixels from the top-left.
    Rgba At(int x, int y);
    // The colour of a window rectangle's pixel, relative to its top-left.
    Rgba AtIn(const GLRect& rect, int x, int y) { return At(rect.left + x, rect.top + y); }

    // Input as the main window delivers it, points in main-window pixels, at
    // a person's pace (PersonPace): a press reaches only what a frame has
    // drawn since the last change.
    void Press(int x, int y, int button = 1);
    void Release(int x, int y, int button = 1);
    void Click(int x, int y, int button = 1);
    void LostRelease(int x, int y, int button = 1);
    void PointerDown(int x, int y, int id = 1);
    void PointerUp(int x, int y, int id = 1);
    void PointerClick(int x, int y, int id = 1);

    // The last frame as "screenshots/<name>_<W>x<H>.png" under the folder the
    // test started in; the path, or "" when it could not be written.
    std::string SaveScreenshot(const std::string& name);

private:
    int m_width, m_height;
    SkinSource m_source;
    Rgba m_clear = kClearColour;
    std::unique_ptr<WorkingFolder> m_folder;
    std::unique_ptr<GLCamera> m_camera;
    PersonPace m_pace;
};

}  // namespace zvtest
