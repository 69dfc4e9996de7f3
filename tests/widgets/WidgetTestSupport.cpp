#include "tests/widgets/WidgetTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/VSystem.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLState.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/ZVLayout.h"

namespace zvtest {

namespace {

constexpr int kProbeGutter = 2;
constexpr int kProbePictureWidth = 128;

struct ProbePart {
    int width, height;
};

// Sizes of the normal skin's rules: a 28-pixel title bar, a 12-pixel bottom,
// 60-pixel rows, a 26-pixel button, a square box.
const ProbePart kProbeParts[WIN_PART_COUNT] = {
    {16, 28}, {4, 28}, {16, 12}, {4, 12}, {6, 30}, {20, 20}, {8, 60}, {8, 60}, {16, 16}, {12, 26},
    {22, 22}, {22, 22}, {22, 22}, {22, 22}, {40, 20}, {40, 20}, {24, 24}, {24, 24}, {24, 24},
    {24, 24},
};
const ZVSkinPos kProbeClosePos{4, 4};
const ZVSkinPos kProbeExpandPos{10, 22};

bool IsCorner(int part) { return part == WIN_UP_CORNER || part == WIN_DOWN_CORNER; }

struct ProbeLayout {
    ZVWinRects rects{};
    int height = 0;
    ProbeLayout() {
        int x = 0, y = 0, shelf = 0;
        for (int i = 0; i < WIN_PART_COUNT; ++i) {
            const int cellW = kProbeParts[i].width + 2 * kProbeGutter;
            const int cellH = kProbeParts[i].height + 2 * kProbeGutter;
            if (x + cellW > kProbePictureWidth) {
                x = 0;
                y += shelf;
                shelf = 0;
            }
            rects.rect[i] = ZVSkinRect{x + kProbeGutter, y + kProbeGutter,
                                       x + kProbeGutter + kProbeParts[i].width,
                                       y + kProbeGutter + kProbeParts[i].height};
            x += cellW;
            shelf = std::max(shelf, cellH);
        }
        height = y + shelf;
        rects.scrollColor[0] = 61;
        rects.scrollColor[1] = 165;
        rects.scrollColor[2] = 244;
        rects.scrollColor[3] = 200;
        rects.closePos = kProbeClosePos;
        rects.expandPos = kProbeExpandPos;
    }
};

const ProbeLayout& Layout() {
    static const ProbeLayout layout;
    return layout;
}

std::string Leaf(const char* name, int value) {
    return std::string("<") + name + ">" + std::to_string(value) + "</" + name + ">";
}

std::string RectText(const ZVSkinRect& r) {
    return Leaf("x", r.x) + Leaf("y", r.y) + Leaf("x1", r.x1) + Leaf("y1", r.y1);
}

std::string Element(const std::string& name, const std::string& content) {
    return "<" + name + ">" + content + "</" + name + ">\r\n";
}

std::string ProbeDescription() {
    const ZVWinRects& r = ProbeRects();
    auto rect = [&](int part) { return RectText(r.rect[part]); };
    auto pos = [](const ZVSkinPos& p) { return Element("pos", Leaf("x", p.x) + Leaf("y", p.y)); };
    std::string color = Leaf("r", r.scrollColor[0]) + Leaf("g", r.scrollColor[1]) +
                        Leaf("b", r.scrollColor[2]) + Leaf("a", r.scrollColor[3]);
    return Element(
        "gfx_elements",
        Element("up", Element("corner", rect(WIN_UP_CORNER)) + Element("strip", rect(WIN_UP_STRIP))) +
            Element("down", Element("corner", rect(WIN_DOWN_CORNER)) +
                                Element("strip", rect(WIN_DOWN_STRIP))) +
            Element("scroll", Element("up", rect(WIN_SCROLL_UP)) + Element("color", color)) +
            Element("close", rect(WIN_CLOSE) + pos(r.closePos)) +
            Element("rows", Element("row", rect(WIN_ROW_0)) + Element("row", rect(WIN_ROW_1))) +
            Element("expand", rect(WIN_EXPAND) + pos(r.expandPos)) +
            Element("button", Element("corner", rect(WIN_BUTTON_CORNER))) +
            Element("check_box", Element("box", rect(WIN_CHECK_BOX)) +
                                     Element("radio", rect(WIN_CHECK_RADIO)) +
                                     Element("check", rect(WIN_CHECK_CHECK)) +
                                     Element("check_star", rect(WIN_CHECK_STAR))) +
            Element("combo_box", Element("up", rect(WIN_COMBO_UP)) + Element("down", rect(WIN_COMBO_DOWN))) +
            Element("lrplus", Element("arrow_up", rect(WIN_ARROW_UP)) +
                                  Element("arrow_down", rect(WIN_ARROW_DOWN)) +
                                  Element("plus_up", rect(WIN_PLUS_UP)) +
                                  Element("plus_down", rect(WIN_PLUS_DOWN))));
}

// Top row first, as PNG stores it.
std::vector<uint8_t> ProbePicture() {
    const ZVWinRects& r = ProbeRects();
    const int height = Layout().height;
    std::vector<uint8_t> pixels(size_t(kProbePictureWidth) * height * 4, 0);
    for (int part = 0; part < WIN_PART_COUNT; ++part) {
        const ZVSkinRect& s = r.rect[part];
        const int mid = s.x + s.Width() / 2;
        for (int y = s.y - kProbeGutter; y < s.y1 + kProbeGutter; ++y) {
            for (int x = s.x - kProbeGutter; x < s.x1 + kProbeGutter; ++x) {
                const Rgba c = IsCorner(part) && x >= mid ? ProbeCornerInner(part) : ProbeColor(part);
                uint8_t* p = &pixels[(size_t(y) * kProbePictureWidth + x) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
    }
    return pixels;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

bool WritePicture(const std::string& path, const std::vector<uint8_t>& topDown, int width,
                  int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(topDown.size());
    // WritePng takes rows bottom-up, as OpenGL reads them.
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::copy(topDown.begin() + y * row, topDown.begin() + (y + 1) * row,
                  image.rgba.begin() + (height - 1 - y) * row);
    }
    return WritePng(path, image);
}

bool LinkFonts(const std::string& dataDir) {
    for (const char* font : {"Helvetica.ttf", "HelveticaBold.ttf"}) {
        const std::string target = std::string(ZV_DATA_DIR) + "/" + font;
        if (symlink(target.c_str(), (dataDir + font).c_str()) != 0) return false;
    }
    return true;
}

}  // namespace

Rgba ProbeColor(int part) {
    return Rgba{uint8_t(40 + part * 10), uint8_t(230 - part * 9), uint8_t((part * 53) % 200 + 20),
                255};
}

Rgba ProbeCornerInner(int part) {
    const Rgba c = ProbeColor(part);
    return Rgba{c.g, c.r, uint8_t(255 - c.b), 255};
}

const ZVWinRects& ProbeRects() { return Layout().rects; }

bool WriteProbeSkin(const std::string& folder) {
    const std::string text = ProbeDescription();
    const std::vector<uint8_t> picture = ProbePicture();
    const std::string dir = VSystem::WithBackslash(folder);
    for (const char* suffix : {"", "_big"}) {
        if (!WriteFile(dir + "win" + suffix + ".xml", text)) return false;
        if (!WritePicture(dir + "win_elements" + suffix + ".vpg", picture, kProbePictureWidth,
                          Layout().height)) {
            return false;
        }
    }
    return true;
}

WorkingFolder::WorkingFolder(SkinSource source) : m_start(VSystem::CurrentDir()) {
    char pattern[] = "/tmp/zv_widgets_XXXXXX";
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
    ZVReleaseWinSkin();
    ReleaseAllFonts();
    m_folder.reset();
    m_camera.reset();
    GLEnvTest::TearDown();
}

void WidgetTest::Frame() {
    Env().SetClearColor(kClearColour.r / 255.0f, kClearColour.g / 255.0f, kClearColour.b / 255.0f, 1);
    Env().Clear();
    m_camera->Apply();
    g_window_manager.ProcessFrame();
}

Rgba WidgetTest::At(int x, int y) { return ReadPixel(x, m_height - 1 - y); }

void WidgetTest::Press(int x, int y, int button) {
    GLPoint p{x, y};
    g_window_manager.DispatchMouseDown(button, &p, 0);
}

void WidgetTest::Release(int x, int y, int button) {
    GLPoint p{x, y};
    g_window_manager.DispatchMouseUp(button, &p, 0);
}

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
    g_window_manager.DispatchPointerDown(id, &p, 0);
}

void WidgetTest::PointerUp(int x, int y, int id) {
    GLPoint p{x, y};
    g_window_manager.DispatchPointerUp(id, &p, 0);
}

void WidgetTest::PointerClick(int x, int y, int id) {
    PointerDown(x, y, id);
    PointerUp(x, y, id);
}

std::string WidgetTest::SaveScreenshot(const std::string& name) {
    const std::string folder = m_folder->StartDir() + "/screenshots";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = folder + "/" + name + "_" + std::to_string(m_width) + "x" +
                             std::to_string(m_height) + ".png";
    return WritePng(path, ReadFrame()) ? path : std::string();
}

}  // namespace zvtest
