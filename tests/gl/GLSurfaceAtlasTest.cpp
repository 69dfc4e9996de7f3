// Buffered windows whose surfaces share the atlas draw exactly what they draw
// with textures of their own: whole frames compared byte for byte, with
// turned and moved quads whose filtered edges read the cells' borders, and
// children drawn into surfaces that lie inside the atlas. A failing test
// writes both frames to failed-frames/.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/gl/GLCamera.h"
#include "framework/gl/GLEnv.h"
#include "framework/gl/GLState.h"
#include "framework/gl/GLSurfaceAtlas.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"
#include "tests/support/GLEnvFixture.h"

using zvtest::Image;
using zvtest::Rgba;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 480;

// A gradient with a different colour in each corner (alpha too), and a
// one-pixel line of its own colour along each edge, so that any change in
// what a filtered sample at an edge reads shows in the frame.
class PatternWindow : public GLWindow {
public:
    explicit PatternWindow(unsigned seed) : m_seed(seed) {}
    void OnPaint(GLWindow*, GLCamera*, int) override {
        GLDisableTexture2D();
        int w, h;
        GetSize(&w, &h);
        const float a = GetAspect(), px = 2.0f / float(h);
        glBegin(GL_TRIANGLE_STRIP);
        Colour(0, 200);
        glVertex3f(-a, -1, 0);
        Colour(1, 255);
        glVertex3f(-a, 1, 0);
        Colour(2, 90);
        glVertex3f(a, -1, 0);
        Colour(3, 160);
        glVertex3f(a, 1, 0);
        glEnd();
        Band(-a, -1, -a + px, 1, 4);
        Band(a - px, -1, a, 1, 5);
        Band(-a, 1 - px, a, 1, 6);
        Band(-a, -1, a, -1 + px, 7);
    }

private:
    void Colour(unsigned k, int alpha) {
        const unsigned v = (m_seed + 1) * 2654435761u + k * 40503u;
        glColor4ub(GLubyte(v >> 24), GLubyte(v >> 16), GLubyte(v >> 8), GLubyte(alpha));
    }
    void Band(float x0, float y0, float x1, float y1, unsigned k) {
        Colour(k, 255);
        glBegin(GL_TRIANGLE_STRIP);
        glVertex3f(x0, y0, 0);
        glVertex3f(x0, y1, 0);
        glVertex3f(x1, y0, 0);
        glVertex3f(x1, y1, 0);
        glEnd();
    }
    unsigned m_seed;
};

class SurfaceAtlasTest : public zvtest::GLEnvTest {
protected:
    void SetUp() override {
        GLEnvTest::SetUp();
        if (HasFatalFailure()) return;
        Env().SetDepthTest(false);
        Env().SetClearMask(GL_COLOR_BUFFER_BIT);
        m_camera.reset(new GLCamera);
    }

    void TearDown() override {
        GLSurfaceAtlas::SetEnabled(true);
        g_window_manager.DestroyAll();
        g_window_manager.ProcessFrame();
        m_camera.reset();
        GLEnvTest::TearDown();
    }

    void Frame() {
        Env().SetClearColor(0.1f, 0.2f, 0.3f, 1);
        Env().Clear();
        m_camera->Apply();
        g_window_manager.ProcessFrame();
    }

    // The frame of a scene built anew with the atlas on or off, its
    // transforms queued after the creating frame (they hold for one draw);
    // how many surfaces shared the atlas; the windows are gone afterwards.
    Image FrameOf(bool atlas, const std::function<void()>& build,
                  const std::function<void()>& transform, long* shared) {
        GLSurfaceAtlas::SetEnabled(atlas);
        build();
        Frame();
        transform();
        Frame();
        Image image = ReadFrame();
        std::shared_ptr<GLSurfaceAtlas> current = GLSurfaceAtlas::Current();
        *shared = current ? current.use_count() - 1 : 0;
        current.reset();
        g_window_manager.DestroyAll();
        g_window_manager.ProcessFrame();
        return image;
    }

    Rgba At(const Image& image, int x, int y) { return image.At(x, kHeight - 1 - y); }

    void Write(const Image& image, const std::string& what) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::filesystem::create_directories("failed-frames");
        zvtest::WritePng("failed-frames/" + std::string(info->name()) + "." + what + ".png", image);
    }

    PatternWindow* Make(unsigned seed, int w, int h, int x, int y, GLWindow* parent, bool buffered) {
        PatternWindow* window = new PatternWindow(seed);
        window->SetBuffered(buffered);
        window->Create(w, h, parent);
        window->SetPosition(x, y);
        return window;
    }

private:
    std::unique_ptr<GLCamera> m_camera;
};

int CountDifferences(const Image& a, const Image& b) {
    int differences = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        if (std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0) ++differences;
    }
    return differences;
}

}  // namespace

TEST_F(SurfaceAtlasTest, SharedSurfacesDrawTheSamePixelsAsOwnTextures) {
    // Widths and heights that fill their power-of-two texture and ones that
    // do not; quads turned about both axes, moved, and upright; a surface
    // too large for the atlas holding children that share it, and a shared
    // surface holding direct and buffered children.
    PatternWindow* turned[4] = {};
    PatternWindow* moved = nullptr;
    auto build = [&] {
        turned[0] = Make(1, 32, 24, 10, 10, nullptr, true);
        turned[1] = Make(2, 50, 30, 70, 10, nullptr, true);
        turned[2] = Make(3, 64, 64, 140, 10, nullptr, true);
        Make(4, 40, 40, 230, 10, nullptr, true);
        moved = Make(5, 16, 16, 280, 20, nullptr, true);
        PatternWindow* large = Make(6, 200, 100, 10, 100, nullptr, true);
        Make(7, 60, 30, -10, 20, large, false);
        turned[3] = Make(8, 32, 32, 150, 50, large, true);
        Make(9, 30, 30, 170, 60, large, false);
        PatternWindow* shared = Make(10, 100, 60, 10, 230, nullptr, true);
        Make(11, 40, 20, 70, -5, shared, false);
        Make(12, 32, 16, 5, 30, shared, true);
    };
    auto turn = [&] {
        turned[0]->Rotate(0, 35, 0);
        turned[1]->Rotate(0, -25, 0);
        turned[2]->Rotate(0, 0, 10);
        turned[3]->Rotate(0, 0, 20);
        moved->Translate(0.013f, -0.007f, 0);
    };
    long sharedOff = 0, sharedOn = 0;
    const Image ownTurned = FrameOf(false, build, turn, &sharedOff);
    const Image sharedTurned = FrameOf(true, build, turn, &sharedOn);
    EXPECT_EQ(sharedOff, 0);
    EXPECT_EQ(sharedOn, 8) << "every surface of 128 texels or less shares the atlas";
    const int differences = CountDifferences(ownTurned, sharedTurned);
    EXPECT_EQ(differences, 0) << "pixels that differ";
    // Not a blank frame: the scene's surfaces are there.
    EXPECT_NE(At(sharedTurned, 250, 30), At(sharedTurned, 5, 470));
    if (differences != 0) {
        Write(ownTurned, "own");
        Write(sharedTurned, "shared");
    }
}

// More surfaces than the atlas has cells for: the rest get textures of their
// own, and every window still shows its own colour.
TEST_F(SurfaceAtlasTest, SurfacesBeyondAFullAtlasGetTexturesOfTheirOwn) {
    struct Solid : GLWindow {
        Rgba colour;
        void OnPaint(GLWindow*, GLCamera*, int) override {
            GLDisableTexture2D();
            glColor4ub(colour.r, colour.g, colour.b, 255);
            const float a = 2 * GetAspect();
            glBegin(GL_TRIANGLE_STRIP);
            glVertex3f(-a, -2, 0);
            glVertex3f(-a, 2, 0);
            glVertex3f(a, -2, 0);
            glVertex3f(a, 2, 0);
            glEnd();
        }
    };
    // 100 x 100 takes a 128 x 128 cell: 49 fit in the atlas.
    constexpr int kColumns = 7, kRows = 11, kStep = 40;
    std::vector<Solid*> windows;
    for (int i = 0; i < kColumns * kRows; ++i) {
        Solid* window = new Solid;
        window->colour = Rgba{uint8_t(i * 3), uint8_t(255 - i * 3), uint8_t(i % 2 ? 40 : 200), 255};
        window->SetBuffered(true);
        window->Create(100, 100, nullptr);
        window->SetPosition((i % kColumns) * kStep, (i / kColumns) * kStep);
        windows.push_back(window);
    }
    Frame();
    Frame();
    const Image frame = ReadFrame();
    std::shared_ptr<GLSurfaceAtlas> atlas = GLSurfaceAtlas::Current();
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas.use_count() - 1, 49);
    for (int i = 0; i < kColumns * kRows; ++i) {
        const int x = (i % kColumns) * kStep + kStep / 2, y = (i / kColumns) * kStep + kStep / 2;
        if (x >= kWidth || y >= kHeight) continue;
        EXPECT_EQ(At(frame, x, y), windows[i]->colour) << "window " << i;
    }
    if (HasFailure()) Write(frame, "frame");
}
