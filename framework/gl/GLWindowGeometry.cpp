// GLWindow: placement in world units, hit rectangles, and drawing of the
// window tree (direct and buffered), all under the window manager's lock.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/gl/GLEnv.h"
#include "framework/gl/GLExtensions.h"
#include "framework/gl/GLState.h"
#include "framework/gl/GLTextScale.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"

bool g_in_surface_pass = false;

namespace {

// Floor, not truncation: a window above or left of its parent's origin (a
// row scrolled past the top) must not land a pixel off. Clamped, so that a
// wild centre gives a far-away rectangle rather than an overflow.
int ToPixel(double v) {
    constexpr double kFar = 1 << 29;
    return int(std::floor(std::max(-kFar, std::min(kFar, v))));
}

// While a window draws its children, what their rectangles take from its
// camera, read once for all of them: a long list of rows, most out of view,
// would otherwise lock and read the camera four times per row and frame.
struct ChildPass {
    const GLWindow* parent = nullptr;
    bool screen = false;
    float eye[2] = {0.0f, 0.0f};
};

ChildPass g_child_pass;

// Draws the children of a window whose camera was just applied; screen tells
// whether that camera is a screen camera.
void DrawChildren(const GLWindow* parent, const VPtrList& children, const GLCamera* camera,
                  bool screen) {
    const ChildPass saved = g_child_pass;
    g_child_pass.parent = parent;
    g_child_pass.screen = screen;
    if (screen) {
        float z;
        camera->GetAppliedEye(&g_child_pass.eye[0], &g_child_pass.eye[1], &z);
    }
    // The count is read at every step, as the children may change meanwhile.
    for (unsigned i = 0; i < children.Count(); ++i) {
        static_cast<GLWindow*>(children.Get(i))->Draw();
    }
    g_child_pass = saved;
}

}  // namespace

// ---- placement ---------------------------------------------------------------

void GLWindow::ParentSize(int* width, int* height) {
    if (!m_parent) {
        GLWindowManager::ScreenSize(width, height);
        return;
    }
    *width = GetParent()->m_size[0];
    *height = GetParent()->m_size[1];
}

void GLWindow::SetCenter(float x, float y) {
    GLWindowLock lock;
    m_center[0] = x;
    m_center[1] = y;
    if (m_parent && !GetParent()->m_resizing) GetParent()->Invalidate();
    UpdateScreenRect();
}

void GLWindow::GetCenter(float* x, float* y) {
    GLWindowLock lock;
    *x = m_center[0];
    *y = m_center[1];
}

void GLWindow::SetPositionFromBottom(int x, int y) {
    GLWindowLock lock;
    int pw, ph;
    ParentSize(&pw, &ph);
    if (ph == 0) return;
    double w = m_size[0], h = m_size[1];
    SetCenter(float(((x + w / 2) * 2 - pw) / ph), float(((y + h / 2) * 2) / ph - 1));
}

void GLWindow::SetPosition(int x, int y) {
    GLWindowLock lock;
    int pw, ph;
    ParentSize(&pw, &ph);
    SetPositionFromBottom(x, ph - m_size[1] - y);
}

void GLWindow::Relayout() {
    GLWindowLock lock;
    SetPosition(m_rect.left, m_rect.top);
    int pw, ph;
    ParentSize(&pw, &ph);
    if (ph > 0) BuildQuad(ph);
}

// Four GL_T2F_V3F vertices for a triangle strip, in world units of a parent
// of the given height, showing the used part of the surface texture (which
// may lie anywhere in the shared atlas).
void GLWindow::BuildQuad(int parentHeight) {
    float hw = float(m_size[0]) / float(parentHeight);
    float hh = float(m_size[1]) / float(parentHeight);
    float u0 = m_surface.GetU0(), v0 = m_surface.GetV0();
    float u = m_surface.GetU(), v = m_surface.GetV();
    const float vertices[4][5] = {
        {u0, v0, -hw, -hh, 0},
        {u0, v, -hw, hh, 0},
        {u, v0, hw, -hh, 0},
        {u, v, hw, hh, 0},
    };
    m_quad.SetVertices(vertices, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
    m_quad.SetTexture(m_surface.GetTexture());
    m_quadGeneration = m_surface.GetGeneration();
}

// ---- rectangles --------------------------------------------------------------

const GLCamera* GLWindow::HitCamera() {
    if (m_parent) return GetParent()->m_surface.GetCamera();
    return g_scene_camera ? g_scene_camera : g_default_camera;
}

// Hit rectangles follow from the world units only under an upright camera
// at the standard distance that looks straight ahead.
bool GLWindow::IsScreenCamera(const GLCamera* camera) const {
    if (!camera) return false;
    float eye[3], target[3];
    camera->GetAppliedEye(&eye[0], &eye[1], &eye[2]);
    camera->GetAppliedTarget(&target[0], &target[1], &target[2]);
    return eye[2] == GLCAMERA_EYE_Z && camera->GetAppliedFov() == 45.0f && target[0] == eye[0] &&
           target[1] == eye[1] && target[2] == 0.0f;
}

void GLWindow::UpdateScreenRect() {
    GLWindowLock lock;
    int pw, ph;
    ParentSize(&pw, &ph);
    bool screen;
    float eye[3] = {0.0f, 0.0f, 0.0f};
    if (m_parent && g_child_pass.parent == GetParent()) {
        screen = g_child_pass.screen;
        eye[0] = g_child_pass.eye[0];
        eye[1] = g_child_pass.eye[1];
    } else {
        const GLCamera* camera = HitCamera();
        screen = IsScreenCamera(camera);
        if (screen) camera->GetAppliedEye(&eye[0], &eye[1], &eye[2]);
    }
    if (ph == 0 || !screen) {
        m_screenRect = GLRect{-1, -1, -1, -1};
        return;
    }
    double dx = m_center[0] - eye[0];
    double dy = m_center[1] - eye[1];
    for (const auto& offset : m_translations) {
        dx += offset.first;
        dy += offset.second;
    }
    int left = ToPixel((ph * dx + pw - m_size[0]) / 2 + 0.1);
    int top = ToPixel(ph - (dy + 1) / 2 * ph - m_size[1] / 2.0 + 0.1);
    m_screenRect = GLRect{left, top, left + m_size[0], top + m_size[1]};
    m_rect = m_screenRect;
}

GLRect GLWindow::GetScreenRect() {
    GLWindowLock lock;
    return m_screenRect;
}

GLRect GLWindow::GetRect() {
    GLWindowLock lock;
    return m_rect;
}

GLRect GLWindow::GetAbsoluteRect() {
    GLWindowLock lock;
    int left = m_rect.left, top = m_rect.top;
    for (GLWindow* w = m_parent; w; w = w->m_parent) {
        left += w->m_rect.left;
        top += w->m_rect.top;
    }
    return GLRect{left, top, left + (m_rect.right - m_rect.left), top + (m_rect.bottom - m_rect.top)};
}

void GLWindow::GetTargetSize(int* width, int* height) {
    if (m_buffered) {
        *width = m_size[0];
        *height = m_size[1];
    } else if (m_parent) {
        GetParent()->GetTargetSize(width, height);
    } else {
        GLWindowManager::ScreenSize(width, height);
    }
}

void GLWindow::GetTargetOffset(int* x, int* y) {
    if (m_buffered) {
        *x = 0;
        *y = 0;
        return;
    }
    int px = 0, py = 0;
    if (m_parent) GetParent()->GetTargetOffset(&px, &py);
    *x = m_screenRect.left + px;
    *y = m_screenRect.top + py;
}

bool GLWindow::DrawsOnScreen() {
    if (m_buffered) return false;
    return m_parent ? GetParent()->DrawsOnScreen() : true;
}

void GLWindow::GetClipRect(int* x, int* y, int* width, int* height) {
    if (m_buffered) {
        *x = 0;
        *y = 0;
        *width = m_size[0];
        *height = m_size[1];
        return;
    }
    int ox, oy;
    GetTargetOffset(&ox, &oy);
    if (!m_parent) {
        *x = ox;
        *y = oy;
        *width = m_size[0];
        *height = m_size[1];
        return;
    }
    int px, py, pw, ph;
    GetParent()->GetClipRect(&px, &py, &pw, &ph);
    *x = std::max(ox, px);
    *y = std::max(oy, py);
    *width = std::min(px + pw, ox + m_size[0]) - *x;
    *height = std::min(py + ph, oy + m_size[1]) - *y;
}

bool GLWindow::ContainsPoint(int x, int y) const {
    return m_visible && !m_transformed && x >= m_screenRect.left && x <= m_screenRect.right &&
           y >= m_screenRect.top && y <= m_screenRect.bottom;
}

GLWindow* GLWindow::ChildFromPoint(int x, int y) {
    GLWindowLock lock;
    for (unsigned i = m_children.Count(); i-- > 0;) {
        GLWindow* child = static_cast<GLWindow*>(m_children.Get(i));
        if (!child->ContainsPoint(x, y)) continue;
        if (!child->m_enabled) return nullptr;
        if (child->m_children.Count() == 0) return child;
        return child->ChildFromPoint(x - child->m_screenRect.left, y - child->m_screenRect.top);
    }
    return this;
}

// ---- transforms ----------------------------------------------------------------

void GLWindow::Rotate(float x, float y, float z) { QueueRotation(x, y, z, false); }

void GLWindow::RotateRadians(float x, float y, float z) { QueueRotation(x, y, z, true); }

// Under the lock that Draw holds while it consumes the quad's queue.
void GLWindow::QueueRotation(float x, float y, float z, bool radians) {
    GLWindowLock lock;
    if (!m_buffered || !g_window_manager.IsAlive(this)) return;
    if (radians) {
        m_quad.RotateRad(x, y, z);
    } else {
        m_quad.Rotate(x, y, z);
    }
    if (x != 0 || y != 0 || z != 0) m_transformed = true;
    if (m_parent) GetParent()->Invalidate();
}

void GLWindow::Translate(float x, float y, float z) {
    GLWindowLock lock;
    if (!m_buffered || !g_window_manager.IsAlive(this)) return;
    m_quad.Translate(x, y, z);
    m_translations.emplace_back(x, y);
    if (m_parent) GetParent()->Invalidate();
}

// ---- drawing (render thread, manager lock held by the frame pass) ----------------

// Paints so that the surface drawn into keeps a correct alpha channel: the
// colour is blended as on the screen, which over the surface's transparent
// clear leaves it premultiplied by the coverage, and the alpha accumulates
// that coverage once (As + Ad (1 - As)). Weighting the alpha by itself as
// well left a 242 body at 90 % instead of 95 %, and DrawSurfaceQuad then
// showed twice what the body's alpha lets through.
void GLWindow::PaintWithAlpha(bool reportErrors) {
    if (g_gl.BlendFuncSeparate) {
        if (reportErrors && glGetError() != GL_NO_ERROR) std::printf("errore prima di glBlendFuncSeparate\n");
        g_gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (reportErrors && glGetError() != GL_NO_ERROR) std::printf("errore prima di glBlendFuncSeparate\n");
        FirePaint(GLW_PASS_ALL);
    } else {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        FirePaint(GLW_PASS_COLOR);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        FirePaint(GLW_PASS_ALL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The surface holds premultiplied colour, so it is laid over what lies under
// it with (1, 1 - As); the quad's colour (the menu's dimming during a turn)
// is premultiplied the same way for the draw.
void GLWindow::DrawSurfaceQuad() {
    const uint8_t* c = m_quad.GetColor();
    const uint8_t straight[4] = {c[0], c[1], c[2], c[3]};
    auto premultiply = [&](int i) { return uint8_t((straight[i] * straight[3] + 127) / 255); };
    m_quad.SetColor(premultiply(0), premultiply(1), premultiply(2), straight[3]);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_quad.Draw();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_quad.SetColor(straight);
}

void GLWindow::Draw() {
    UpdateScreenRect();
    if (!m_visible) return;
    if (m_buffered) {
        m_quad.Translate(m_center[0], m_center[1], 0);
        DrawSurfaceQuad();
        m_translations.clear();
        m_transformed = false;
        return;
    }
    int tw, th;
    GetTargetSize(&tw, &th);
    const GLRect& r = m_screenRect;
    if (tw < r.left || th < r.top || r.right < 0 || r.bottom < 0) return;
    int sw, sh;
    GLWindowManager::ScreenSize(&sw, &sh);
    // GL counts from the target's bottom; on the screen that is the screen's
    // bottom edge, which lies off the window's once the window was resized.
    const int base = DrawsOnScreen() ? GLWindowManager::ScreenOriginY() : 0;
    if (m_parent) {
        int cx, cy, cw, ch;
        GetParent()->GetClipRect(&cx, &cy, &cw, &ch);
        if (cw < 1 || ch < 1) return;
        GLEnableCap(GL_SCISSOR_TEST);
        glScissor(cx, base + th - cy - ch, cw, ch);
    }
    int ox, oy;
    GetTargetOffset(&ox, &oy);
    glViewport(ox, base + th - oy - m_size[1], m_size[0], m_size[1]);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const float* f = m_surface.GetFrustum();
    glFrustum(f[0], f[1], f[2], f[3], f[4], f[5]);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    m_surface.GetCamera()->Apply();
    // Text keeps its pixel size whatever the window's height.
    SetTextScale(float(sh) / float(m_size[1]), float(sh) / float(m_size[1]), 1);
    // Inside a buffered ancestor's surface, which is laid over premultiplied,
    // every child must leave its coverage in the alpha once, whatever it asked
    // for its own surface: the plain blend squared a translucent child's.
    if (g_in_surface_pass) {
        PaintWithAlpha(false);
    } else {
        FirePaint(GLW_PASS_ALL);
    }
    SetTextScale(1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(0, base, sw, sh);
    if (m_parent) {
        glScissor(0, base, sw, sh);
        GLDisableCap(GL_SCISSOR_TEST);
    }
    if (m_children.Count() > 0) {
        DrawChildren(this, m_children, m_surface.GetCamera(), IsScreenCamera(m_surface.GetCamera()));
    }
}

// Only a pending redraw becomes idle here: this also runs for a parent, whose
// pending create or destroy must survive.
void GLWindow::RenderToSurface() {
    int redraw = GLW_STATE_REDRAW;
    m_state.compare_exchange_strong(redraw, GLW_STATE_IDLE);
    if (!m_buffered || !m_surfaceSet) return;
    int sw, sh;
    GLWindowManager::ScreenSize(&sw, &sh);
    SetTextScale(float(sh) / float(m_size[1]), float(sh) / float(m_size[1]), 1);
    if (GLWindowManager::CanDraw() && m_surface.Begin()) {
        // A lazy surface gets its texture (perhaps a cell of the atlas) here.
        int pw, ph;
        ParentSize(&pw, &ph);
        if (m_quadGeneration != m_surface.GetGeneration()) {
            if (ph > 0) BuildQuad(ph);
            if (m_quad.GetTexture() == 0) m_quad.SetTexture(m_surface.GetTexture());
        }
        // Transparent black whatever colour the frame clears to: what the
        // window leaves unpainted must show what lies under its quad.
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | (m_depth ? GL_DEPTH_BUFFER_BIT : 0));
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        if (m_format == GL_RGBA && m_keepAlpha) {
            PaintWithAlpha(true);
        } else {
            FirePaint(GLW_PASS_ALL);
        }
        g_in_surface_pass = true;
        if (m_children.Count() > 0) {
            DrawChildren(this, m_children, m_surface.GetCamera(),
                         IsScreenCamera(m_surface.GetCamera()));
        }
        g_in_surface_pass = false;
        m_surface.End();
    }
    SetTextScale(1, 1, 1);
    if (!m_parent) return;
    for (unsigned i = 0; i < GetParent()->m_children.Count(); ++i) {
        GLWindow* sibling = static_cast<GLWindow*>(GetParent()->m_children.Get(i));
        if (sibling != this && sibling->m_state.load() == GLW_STATE_REDRAW) return;
    }
    GetParent()->RenderToSurface();
}
