/*
 * Gives each widget test its own temporary working folder, a layout for its screen size and
 * helpers for frames, input and pixels. SetUp builds on the GL fixture: it computes the layout,
 * then makes the folder, whose data/ is a link to the build's data or a scratch folder with fonts
 * and perhaps the probe skin. Input helpers pass points to g_window_manager, and Frame clears and
 * runs its pass, after which At and SaveScreenshot read the result. The probe last written is
 * shared by the whole process, so ProbeColor and ProbeRects answer for that one.
 */
#include "tests/widgets/WidgetTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/VSystem.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLState.h"
#include "framework/gl/GLWindowManager.h"
#include "tools/skinpack/SkinPack.h"
#include "widgets/ZVElementKinds.h"
#include "widgets/skin/ZVKeyboardSkin.h"
#include "widgets/skin/ZVLayout.h"

namespace zvtest {

namespace {

const char kWinManifest[] = ZV_SOURCE_DIR "/data/art/win/win.skin";

// The probe of the normal form, as last written: its colours by part and its
// rectangles as the widgets' reader reads them.
struct Probe {
    skinpack::ProbeSkin skin;
    ZVWinRects rects{};
};

Probe& TheProbe() {
    static Probe probe;
    return probe;
}

// The font name is appended directly, so dataDir must end in "/". Stops at the first link that
// fails, for instance because the name already exists.
bool LinkFonts(const std::string& dataDir) {
    for (const char* font : {"Helvetica.ttf", "HelveticaBold.ttf"}) {
        const std::string target = std::string(ZV_DATA_DIR) + "/" + font;
        if (symlink(target.c_str(), (dataDir + font).c_str()) != 0) return false;
    }
    return true;
}

}  // namespace

Rgba ProbeColor(int part) {
    // Both row parts have the same element path, so the second is told apart by its occurrence, 1;
    // other parts take occurrence 0.
    const int occurrence = part == WIN_ROW_1 ? 1 : 0;
    const skinpack::Rgba c = TheProbe().skin.ColourOf(ZVWinPartPath(part), occurrence);
    return Rgba{c.r, c.g, c.b, c.a};
}

const ZVWinRects& ProbeRects() { return TheProbe().rects; }

bool WriteProbeSkin(const std::string& folder) {
    std::string error;
    skinpack::ProbeSkin big;
    // The normal form is written first, since the reader then takes its rectangles from the
    // win.xml just produced. The big form's colours are not kept.
    if (!TheProbe().skin.Write(kWinManifest, "normal", folder, &error) ||
        !big.Write(kWinManifest, "big", folder, &error) ||
        !ZVReadWinSkinFile(VSystem::WithBackslash(folder) + "win.xml", &TheProbe().rects)) {
        std::fprintf(stderr, "probe skin: %s\n", error.c_str());
        return false;
    }
    return true;
}

WorkingFolder::WorkingFolder(SkinSource source) : m_start(VSystem::CurrentDir()) {
    char pattern[] = "/tmp/zv_widgets_XXXXXX";
    // Each early return leaves m_ok false, which SetUp turns into a fatal failure.
    if (!mkdtemp(pattern)) return;
    m_root = pattern;
    const std::string data = m_root + "/data";
    if (source == SkinSource::kGenerated) {
        if (symlink(ZV_DATA_DIR, data.c_str()) != 0) return;
    } else {
        if (mkdir(data.c_str(), 0700) != 0 || !LinkFonts(DataDir())) return;
        if (source == SkinSource::kProbe && !WriteProbeSkin(DataDir())) return;
    }
    m_ok = VSystem::ChangeDir(m_root);
}

WorkingFolder::~WorkingFolder() {
    // Leaves the folder before deleting it. remove_all deletes symbolic links without following
    // them, so the linked build data and fonts survive.
    VSystem::ChangeDir(m_start);
    if (m_root.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

WidgetTest::WidgetTest(int width, int height, SkinSource source)
    : GLEnvTest(width, height), m_width(width), m_height(height), m_source(source) {}

void WidgetTest::SetUp() {
    GLEnvTest::SetUp();
    if (HasFatalFailure()) return;
    ZVInstallElementKinds();
    Env().SetDepthTest(false);
    Env().SetClearMask(GL_COLOR_BUFFER_BIT);
    m_camera = std::make_unique<GLCamera>();
    ComputeLayout(m_width, m_height);
    m_folder = std::make_unique<WorkingFolder>(m_source);
    ASSERT_TRUE(m_folder->Ok()) << "cannot make the working folder";
}

void WidgetTest::TearDown() {
    // The frame of a failed test is written before the windows go.
    if (HasFailure()) WriteFailedFrame(ReadFrame());
    g_window_manager.DestroyAll();
    // DestroyAll refuses creations until the next frame pass.
    g_window_manager.ProcessFrame();
    // Skins and fonts go before the base fixture's tear-down, because skins hold textures of this
    // test's context.
    ZVReleaseWinSkin();
    ZVReleaseKeyboardSkin();
    ReleaseAllFonts();
    m_folder.reset();
    m_camera.reset();
    GLEnvTest::TearDown();
}

void WidgetTest::Frame() {
    Env().SetClearColor(m_clear.r / 255.0f, m_clear.g / 255.0f, m_clear.b / 255.0f, 1);
    Env().Clear();
    m_camera->Apply();
    g_window_manager.ProcessFrame();
}

// GL counts rows from the bottom: at height 480, y = 0 reads row 479 and y = 479 reads row 0.
Rgba WidgetTest::At(int x, int y) { return ReadPixel(x, m_height - 1 - y); }

void WidgetTest::Press(int x, int y, int button) {
    GLPoint p{x, y};
    g_window_manager.DispatchMouseDown(button, &p, 0, m_pace.Press());
}

void WidgetTest::Release(int x, int y, int button) {
    GLPoint p{x, y};
    g_window_manager.DispatchMouseUp(button, &p, 0, m_pace.Release());
}

// No frame runs between the two, so a test of the pressed look calls Press, Frame and Release
// itself.
void WidgetTest::Click(int x, int y, int button) {
    Press(x, y, button);
    Release(x, y, button);
}

void WidgetTest::LostRelease(int x, int y, int button) {
    GLPoint p{x, y};
    g_window_manager.DispatchLostMouseUp(button, &p, 0);
}

void WidgetTest::PointerDown(int x, int y, int id) {
    GLPoint p{x, y};
    g_window_manager.DispatchPointerDown(id, &p, 0, m_pace.Press());
}

void WidgetTest::PointerUp(int x, int y, int id) {
    GLPoint p{x, y};
    g_window_manager.DispatchPointerUp(id, &p, 0, m_pace.Release());
}

void WidgetTest::PointerClick(int x, int y, int id) {
    PointerDown(x, y, id);
    PointerUp(x, y, id);
}

std::string WidgetTest::SaveScreenshot(const std::string& name) {
    // Saved under the starting folder because the current one is deleted at tear-down.
    const std::string folder = m_folder->StartDir() + "/screenshots";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = folder + "/" + name + "_" + std::to_string(m_width) + "x" +
                             std::to_string(m_height) + ".png";
    return WritePng(path, ReadFrame()) ? path : std::string();
}

}  // namespace zvtest
