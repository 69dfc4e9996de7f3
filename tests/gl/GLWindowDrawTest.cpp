// Drawing of the window tree under Xvfb: a real main window and environment,
// frames drawn through the window manager, pixels read back from the back
// buffer. A failing test writes its frame to failed-frames/.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/gl/GLCamera.h"
#include "framework/gl/GLEnv.h"
#include "framework/gl/GLExtensions.h"
#include "framework/gl/GLState.h"
#include "framework/gl/GLTextScale.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"
#include "platform/MainWindow.h"
#include "tests/support/GLTestContext.h"

using zvtest::Rgba;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 480;
const Rgba kBlue{0, 0, 255, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kYellow{255, 255, 0, 255};

// Fills its whole viewport with one colour, in its own world units (a quad
// larger than the view, so the viewport and the scissor give the edges).
class SolidWindow : public GLWindow {
public:
    explicit SolidWindow(Rgba colour) : colour(colour) {}
    Rgba colour;
    int paints = 0;
    std::vector<int> passes;
    float textScale = 0;
    void OnPaint(GLWindow*, GLCamera*, int pass) override {
        if (pass == GLW_PASS_ALL) ++paints;
        passes.push_back(pass);
        textScale = g_text_scale.y;
        GLDisableTexture2D();
        glColor4ub(colour.r, colour.g, colour.b, colour.a);
        float a = 2 * GetAspect();
        glBegin(GL_TRIANGLE_STRIP);
        glVertex3f(-a, -2, 0);
        glVertex3f(-a, 2, 0);
        glVertex3f(a, -2, 0);
        glVertex3f(a, 2, 0);
        glEnd();
    }
};

class WindowDrawTest : public ::testing::Test {
protected:
    // A context kept for the whole run holds the driver loaded: unloading it
    // with the last context would leave LeakSanitizer stacks in code it can
    // no longer name (and so not match to Mesa's suppressions).
    static void SetUpTestSuite() {
        static zvtest::GLTestContext* keep = new zvtest::GLTestContext(16, 16);
        keep->Release();
    }

    void SetUp() override {
        MainWindowConfig config;
        config.title = "window draw test";
        config.windowClass = "zvtest";
        config.width = kWidth;
        config.height = kHeight;
        ASSERT_TRUE(m_window.Create(config));
        m_env.reset(new GLEnv);
        ASSERT_EQ(GLGetEnv(), m_env.get());
        ASSERT_TRUE(m_env->Create(&m_window));
        m_env->SetDepthTest(false);
        m_env->SetClearMask(GL_COLOR_BUFFER_BIT);
        m_camera.reset(new GLCamera);
    }

    void TearDown() override {
        if (HasFailure()) WriteFrame();
        g_window_manager.DestroyAll();
        g_window_manager.ProcessFrame();
        m_camera.reset();
        m_env->Create(nullptr);
        m_env.reset();
        m_window.Destroy();
    }

    // One frame as the render loop draws it, with a green band over the
    // bottom 40 rows as the application's background; nothing is swapped,
    // so the back buffer can be read.
    void Frame() {
        m_env->SetClearColor(0, 0, 1, 1);
        m_env->Clear();
        GLEnableCap(GL_SCISSOR_TEST);
        glScissor(0, 0, kWidth, 40);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GLDisableCap(GL_SCISSOR_TEST);
        m_camera->Apply();
        g_window_manager.ProcessFrame();
    }

    // x, y in main-window pixels from the top-left corner.
    Rgba At(int x, int y) {
        unsigned char p[4] = {0, 0, 0, 0};
        glReadBuffer(GL_BACK);
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return Rgba{p[0], p[1], p[2], p[3]};
    }

    MainWindow& Window() { return m_window; }
    GLEnv& Env() { return *m_env; }

    SolidWindow* Make(Rgba colour, int w, int h, int x, int y, GLWindow* parent) {
        SolidWindow* window = new SolidWindow(colour);
        window->Create(w, h, parent);
        window->SetPosition(x, y);
        return window;
    }

private:
    void WriteFrame() {
        zvtest::Image image;
        image.width = kWidth;
        image.height = kHeight;
        image.rgba.resize(size_t(kWidth) * kHeight * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::filesystem::create_directories("failed-frames");
        std::string path = std::string("failed-frames/") + info->test_suite_name() + "." +
                           info->name() + ".png";
        if (zvtest::WritePng(path, image)) std::printf("frame written to %s\n", path.c_str());
    }

    MainWindow m_window;
    std::unique_ptr<GLEnv> m_env;
    std::unique_ptr<GLCamera> m_camera;
};

struct Probe {
    int x, y;
    Rgba expected;
};

void ExpectProbes(const std::vector<Probe>& probes, const std::function<Rgba(int, int)>& at) {
    for (const Probe& p : probes) {
        EXPECT_EQ(at(p.x, p.y), p.expected) << "at " << p.x << "," << p.y;
    }
}

}  // namespace

// The child sticks out of its parent to the right and above: only the part
// inside the parent is drawn, and the pixels outside it keep the background.
TEST_F(WindowDrawTest, DirectChildIsClippedByItsParent) {
    SolidWindow* parent = Make(kGreen, 100, 100, 50, 50, nullptr);
    Frame();
    SolidWindow* child = Make(kRed, 100, 60, 60, -20, parent);  // (110, 30)-(210, 90)
    Frame();
    // Text painted in a window keeps its pixel size: scaled by screen height
    // over window height while it paints, and no longer afterwards.
    EXPECT_FLOAT_EQ(parent->textScale, 4.8f);
    EXPECT_FLOAT_EQ(child->textScale, 8.0f);
    EXPECT_FALSE(g_text_scale.on);
    ExpectProbes({{130, 60, kRed},      // inside both
                  {149, 89, kRed},      // the last pixel of the overlap
                  {150, 60, kBlue},     // right of the parent
                  {130, 49, kBlue},     // above the parent
                  {130, 90, kGreen},    // parent below the child
                  {60, 120, kGreen},
                  {10, 10, kBlue}},
                 [this](int x, int y) { return At(x, y); });
}

// Rows scrolled above the parent's top: the child must start at the exact
// row its rectangle says, for drawing and for hit testing alike.
TEST_F(WindowDrawTest, WindowAtNegativePositionDrawsAndHitsAtTheRightPixel) {
    SolidWindow* parent = Make(kGreen, 200, 200, 0, 100, nullptr);
    Frame();
    SolidWindow* child = Make(kRed, 50, 40, 10, -15, parent);
    Frame();
    EXPECT_EQ(child->GetRect(), (GLRect{10, -15, 60, 25}));
    ExpectProbes({{20, 100, kRed}, {20, 124, kRed}, {20, 125, kGreen}, {59, 110, kRed},
                  {60, 110, kGreen}, {9, 110, kGreen}, {20, 99, kBlue}},
                 [this](int x, int y) { return At(x, y); });
    // Hit rectangles include their right and bottom edges.
    GLPoint inside{20, 125}, below{20, 126};
    EXPECT_EQ(g_window_manager.WindowFromPoint(&inside), child);
    EXPECT_EQ(g_window_manager.WindowFromPoint(&below), parent);
}

// A buffered window re-renders its surface only when invalidated, and doing
// so never touches the frame around its quad.
TEST_F(WindowDrawTest, BufferedRedrawLeavesTheBackgroundIntact) {
    SolidWindow* window = new SolidWindow(kRed);
    window->SetBuffered(true);
    window->Create(100, 100, nullptr);
    window->SetPosition(100, 10);  // rows 10 to 109, above the band
    Frame();
    std::vector<Probe> frame = {{150, 60, kRed},  {100, 10, kRed},    {199, 109, kRed},
                                {99, 60, kBlue},  {200, 60, kBlue},   {150, 9, kBlue},
                                {150, 110, kBlue}, {150, 470, kGreen}, {10, 10, kBlue}};
    auto at = [this](int x, int y) { return At(x, y); };
    ExpectProbes(frame, at);
    EXPECT_EQ(window->paints, 1);

    // Not invalidated: drawn from the surface, not painted again.
    window->colour = kYellow;
    Frame();
    ExpectProbes(frame, at);
    EXPECT_EQ(window->paints, 1);

    window->Invalidate();
    Frame();
    EXPECT_EQ(window->paints, 2);
    for (Probe& p : frame) {
        if (p.expected == kRed) p.expected = kYellow;
    }
    ExpectProbes(frame, at);
}

// Under a camera that is not the standard one hit rectangles are unknown and
// direct children are not drawn; a scrolled camera moves them.
TEST_F(WindowDrawTest, ChildrenFollowTheirParentsCamera) {
    SolidWindow* parent = Make(kGreen, 200, 200, 0, 100, nullptr);
    Frame();
    SolidWindow* child = Make(kRed, 50, 40, 10, 0, parent);
    Frame();
    ASSERT_EQ(child->GetRect(), (GLRect{10, 0, 60, 40}));

    // Eye and target up by 0.5: the content moves a quarter of 200 pixels down.
    parent->GetCamera()->SetEye(0, 0.5f, GLCAMERA_EYE_Z);
    parent->GetCamera()->SetTarget(0, 0.5f, 0);
    Frame();
    Frame();
    EXPECT_EQ(child->GetRect(), (GLRect{10, 50, 60, 90}));
    EXPECT_EQ(At(20, 160), kRed);
    EXPECT_EQ(At(20, 120), kGreen);

    parent->GetCamera()->SetEye(0, 0.5f, 3.0f);
    Frame();
    Frame();
    EXPECT_EQ(child->GetScreenRect(), (GLRect{-1, -1, -1, -1}));
    EXPECT_EQ(child->GetRect(), (GLRect{10, 50, 60, 90}));
    EXPECT_NE(At(20, 160), kRed);
}

// Siblings follow their own parent's camera even when a sibling drawn before
// them has children under a camera of its own (scrolled the other way, or
// not a screen camera at all).
TEST_F(WindowDrawTest, ChildrenAfterANestedSiblingStillFollowTheirParentsCamera) {
    SolidWindow* parent = Make(kGreen, 200, 200, 0, 100, nullptr);
    Frame();
    SolidWindow* first = Make(kBlue, 200, 60, 0, 0, parent);
    Frame();
    SolidWindow* inner = Make(kYellow, 50, 20, 10, 10, first);
    SolidWindow* second = Make(kRed, 50, 40, 10, 100, parent);
    Frame();
    ASSERT_EQ(second->GetRect(), (GLRect{10, 100, 60, 140}));

    // The parent's content a quarter of 200 pixels down, the first child's
    // 30 pixels up.
    parent->GetCamera()->SetEye(0, 0.5f, GLCAMERA_EYE_Z);
    parent->GetCamera()->SetTarget(0, 0.5f, 0);
    first->GetCamera()->SetEye(0, -1.0f, GLCAMERA_EYE_Z);
    first->GetCamera()->SetTarget(0, -1.0f, 0);
    Frame();
    Frame();
    EXPECT_EQ(first->GetRect(), (GLRect{0, 50, 200, 110}));
    EXPECT_EQ(inner->GetRect(), (GLRect{10, -20, 60, 0}));
    EXPECT_EQ(second->GetRect(), (GLRect{10, 150, 60, 190}));
    auto at = [this](int x, int y) { return At(x, y); };
    ExpectProbes({{20, 250, kRed}, {20, 289, kRed}, {20, 290, kGreen}, {20, 200, kBlue},
                  {20, 151, kBlue}},
                 at);

    first->GetCamera()->SetEye(0, -1.0f, 3.0f);
    Frame();
    Frame();
    EXPECT_EQ(inner->GetScreenRect(), (GLRect{-1, -1, -1, -1}));
    EXPECT_EQ(second->GetRect(), (GLRect{10, 150, 60, 190}));
    ExpectProbes({{20, 250, kRed}, {20, 289, kRed}, {20, 290, kGreen}}, at);
}

// Two buffered siblings invalidated in the same pass re-render their
// buffered parent once, and the parent shows both new contents.
TEST_F(WindowDrawTest, SiblingRedrawsRenderTheirParentOnce) {
    SolidWindow* parent = new SolidWindow(kGreen);
    parent->SetBuffered(true);
    parent->Create(200, 100, nullptr);
    parent->SetPosition(50, 100);
    Frame();
    SolidWindow* left = new SolidWindow(kRed);
    SolidWindow* right = new SolidWindow(kRed);
    for (SolidWindow* w : {left, right}) {
        w->SetBuffered(true);
        w->Create(50, 50, parent);
    }
    Frame();
    left->SetPosition(10, 10);
    right->SetPosition(120, 10);
    Frame();
    int before = parent->paints;
    left->colour = kYellow;
    right->colour = kYellow;
    left->Invalidate();
    right->Invalidate();
    Frame();
    EXPECT_EQ(parent->paints, before + 1);
    EXPECT_EQ(At(50 + 30, 100 + 30), kYellow);
    EXPECT_EQ(At(50 + 140, 100 + 30), kYellow);
    EXPECT_EQ(At(50 + 100, 100 + 30), kGreen);
}

// A buffered window keeps a correct alpha channel in its surface: with
// glBlendFuncSeparate in one pass, without it in a colour pass and an alpha
// pass; both give the same picture.
TEST_F(WindowDrawTest, AlphaPaintingWithAndWithoutSeparateBlending) {
    const auto separate = g_gl.BlendFuncSeparate;
    ASSERT_NE(separate, nullptr);
    Rgba seen[2];
    const std::vector<int> expectedPasses[2] = {{GLW_PASS_ALL}, {GLW_PASS_COLOR, GLW_PASS_ALL}};
    for (int path = 0; path < 2; ++path) {
        g_gl.BlendFuncSeparate = path == 0 ? separate : nullptr;
        SolidWindow* window = new SolidWindow(Rgba{255, 0, 0, 128});
        window->SetBuffered(true);
        window->Create(60, 60, nullptr);
        window->SetPosition(100, 100);
        Frame();
        seen[path] = At(130, 130);
        EXPECT_EQ(window->passes, expectedPasses[path]) << "path " << path;
        window->Destroy();
        Frame();
    }
    g_gl.BlendFuncSeparate = separate;
    EXPECT_TRUE(zvtest::Near(seen[0], seen[1])) << seen[0] << " " << seen[1];
    // The surface holds red premultiplied to 1/2 with alpha 1/2 (over a
    // transparent clear, whatever colour the frame is cleared to); its quad
    // lays that over the blue frame as one blend of the red at 1/2 would.
    EXPECT_TRUE(zvtest::Near(seen[0], Rgba{128, 0, 127, 255}, 3)) << seen[0];
}

// A translucent child looks the same inside a buffered window as inside a
// direct one, over a parent that is clear, translucent or opaque, with or
// without glBlendFuncSeparate, whatever the child asked for its own surface
// (keep-alpha or not, RGB or RGBA): the buffered parent's surface is laid
// over premultiplied, so what the child leaves in its alpha must be its
// coverage once, not squared.
TEST_F(WindowDrawTest, TranslucentChildOfABufferedWindowReadsAsInADirectOne) {
    const auto separate = g_gl.BlendFuncSeparate;
    ASSERT_NE(separate, nullptr);
    const struct {
        const char* name;
        int format;
        bool keepAlpha;
    } children[] = {{"keep-alpha", GL_RGBA, true}, {"no keep-alpha", GL_RGBA, false},
                    {"RGB", GL_RGB, true}};
    const Rgba parents[] = {{0, 0, 0, 0}, {0, 255, 0, 128}, {0, 255, 0, 255}};
    for (int path = 0; path < 2; ++path) {
        g_gl.BlendFuncSeparate = path == 0 ? separate : nullptr;
        for (const auto& child : children) {
            for (const Rgba& parentColour : parents) {
                SCOPED_TRACE(::testing::Message() << (path == 0 ? "separate" : "two passes") << ", "
                                                  << child.name << ", parent " << parentColour);
                Rgba seen[2];
                for (int buffered = 0; buffered < 2; ++buffered) {
                    SolidWindow* parent = new SolidWindow(parentColour);
                    parent->SetBuffered(buffered == 1);
                    parent->Create(120, 120, nullptr);
                    parent->SetPosition(100, 100);
                    auto* inner = new SolidWindow(Rgba{255, 0, 0, 128});
                    inner->CreateEx(60, 60, child.format, false, child.keepAlpha, parent);
                    inner->SetPosition(30, 30);
                    Frame();
                    Frame();
                    seen[buffered] = At(100 + 60, 100 + 60);
                    parent->Destroy();
                    Frame();
                }
                EXPECT_TRUE(zvtest::Near(seen[1], seen[0], 2))
                    << "buffered " << seen[1] << ", direct " << seen[0];
            }
        }
    }
    g_gl.BlendFuncSeparate = separate;
}

#include <X11/Xlib.h>  // last: X defines bare names

namespace {

// A window manager may resize the window that asked for a fixed size: the
// screen keeps its size and stays at the window's top-left, where the
// input's points are measured from, so each window is drawn, direct, child
// or buffered, where a click hits it.
TEST_F(WindowDrawTest, AResizedMainWindowDrawsWhereInputHits) {
    constexpr int kNewWidth = 480, kNewHeight = 700;
    SolidWindow* parent = Make(kGreen, 200, 300, 60, 40, nullptr);
    SolidWindow* child = Make(kRed, 80, 40, 30, 200, parent);
    SolidWindow* buffered = Make(kYellow, 50, 50, 250, 400, nullptr);
    buffered->SetBuffered(true);
    Frame();
    auto* dpy = static_cast<Display*>(Window().NativeDisplay());
    XResizeWindow(dpy, Window().NativeWindow(), kNewWidth, kNewHeight);
    XSync(dpy, False);
    // The driver takes the new size at a swap, as every frame of the client ends.
    Frame();
    Env().SwapBuffers();
    Frame();
    auto at = [&](int x, int y) {
        unsigned char p[4] = {0, 0, 0, 0};
        glReadBuffer(GL_BACK);
        glReadPixels(x, kNewHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    const struct {
        int x, y;
        Rgba colour;
        GLWindow* hit;
    } probes[] = {
        {60 + 30 + 40, 40 + 200 + 20, kRed, child},
        {60 + 10, 40 + 10, kGreen, parent},
        {250 + 25, 400 + 25, kYellow, buffered},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(at(p.x, p.y), p.colour);
        GLPoint point{p.x, p.y};
        EXPECT_EQ(g_window_manager.WindowFromPoint(&point), p.hit);
    }
    EXPECT_EQ(at(60 + 10, 40 + 300 + 10), kBlue);  // under the parent: the cleared frame
    int w = 0, h = 0;
    GLWindowManager::ScreenSize(&w, &h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
}

}  // namespace
