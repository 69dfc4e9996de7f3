/*
 * Draws a window's skinned frame, with title bar, border, background, icon, close sprite and
 * title, and turns clicks on the bar into a close callback. OnCreate loads the skin and lays the
 * parts out through BuildFrame, OnResize lays them out again, and OnPaint draws them from back to
 * front. Setters store title and colour under m_titleLock and m_frameLock. The title is fitted
 * late, in the first paint after a change, because its room depends on m_titleEnd, which
 * BuildFrame derives from the icon and the close sprite.
 */
#include "widgets/frame/ZVWinBase.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/VSystem.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"

namespace {

constexpr uint8_t BORDER_GREY = 108;
constexpr int BORDER_WIDTH = 2;  // the client area starts inside the two border lines
constexpr int ICON_RIGHT_MARGIN = 5;
constexpr int ICON_TOP_MARGIN = 2;

const ZVSkinRect& Rect(int part) { return g_win_rects.rect[part]; }

}  // namespace

ZVWinBase::ZVWinBase(GLTex* icon) { CopyIcon(icon); }

ZVWinBase::ZVWinBase(GLTex* icon, ItemCallback itemCallback, void* itemUser)
    : m_onItem(itemCallback), m_onItemUser(itemUser) {
    CopyIcon(icon);
}

ZVWinBase::ZVWinBase(GLTex* icon, bool closeEnabled) : m_closeEnabled(closeEnabled) {
    CopyIcon(icon);
}

ZVWinBase::~ZVWinBase() = default;

// No GL work: the icon's texture is shown here without being owned.
void ZVWinBase::CopyIcon(GLTex* icon) {
    // An icon without a texture leaves m_icon empty, which PlaceIcon later reports as -1 so that
    // the close sprite takes the bar's right end.
    if (!icon || icon->GetTexture() == 0) return;
    m_icon.SetGeometry(icon->GetGeometry());
    m_icon.SetTexture(icon->GetTexture());
    m_icon.SetColor(icon->GetColor());
}

void ZVWinBase::SetTitle(const char16_t* text) { SetTitleAligned(text, TITLE_LEFT); }

void ZVWinBase::SetTitleAligned(const char16_t* text, int align) {
    // Nothing is measured here: the dirty flag makes the next PaintTitle fit and place the text. A
    // null text drops the title, and PaintTitle then draws none.
    std::lock_guard<VCriticalSection> lock(m_titleLock);
    if (text) {
        m_title = ZVFontText(text);
    } else {
        m_title.reset();
    }
    m_titleAlign = align;
    m_titleDirty = true;
}

void ZVWinBase::GetClientRect(GLRect* out) {
    int width, height;
    GetSize(&width, &height);
    out->left = BORDER_WIDTH;
    out->top = m_barHeight;
    out->right = width - BORDER_WIDTH;
    // Without a frame there is no bottom corner to keep clear of, so the area reaches the window's
    // lower edge.
    out->bottom = height - (m_framed ? Rect(WIN_DOWN_CORNER).Height() : 0);
}

// The callback and its user are two plain writes without a lock, so set them before clicks can
// arrive, as ZVMessageBox does ahead of Create.
void ZVWinBase::SetCloseCallback(CloseCallback callback, void* user) {
    m_onClose = callback;
    m_onCloseUser = user;
}

void ZVWinBase::SetItemCallback(ItemCallback callback, void* user) {
    m_onItem = callback;
    m_onItemUser = user;
}

void ZVWinBase::SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::lock_guard<VCriticalSection> lock(m_frameLock);
    const uint8_t color[4] = {r, g, b, a};
    std::copy(color, color + 4, m_bgColor);
    // The corners are kept in m_bgVertices so that a new colour needs no new layout. Before the
    // first BuildBackground only the colour counts, and that method copies it into the corners.
    for (ZVColorVertex& vertex : m_bgVertices) std::copy(color, color + 4, vertex.rgba);
    if (m_bgBuilt) m_background.SetVertices(m_bgVertices, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
}

std::array<uint8_t, 4> ZVWinBase::GetBackgroundColor() {
    std::lock_guard<VCriticalSection> lock(m_frameLock);
    return {m_bgColor[0], m_bgColor[1], m_bgColor[2], m_bgColor[3]};
}

void ZVWinBase::OnCreate(GLWindow*, GLCamera*) {
    // If the skin does not load, m_framed is not set here, and OnPaint and OnResize return at once
    // while it is false.
    if (!ZVLoadWinSkin()) return;
    for (GLTex* part : {&m_topLeft, &m_topStrip, &m_topRight, &m_bottomLeft, &m_bottomStrip,
                        &m_bottomRight, &m_closeButton}) {
        part->SetTexture(g_win_atlas.GetTexture());
        part->SetEnvMode(static_cast<float>(GL_REPLACE));
    }
    m_titleText.SetFont(VSystem::DataFolder() + g_bold_font_file, g_font_size);
    m_barHeight = Rect(WIN_UP_CORNER).Height();
    m_framed = true;
    BuildFrame();
}

void ZVWinBase::OnResize(GLWindow*, GLCamera*) {
    if (!m_framed) return;
    BuildFrame();
    // BuildFrame takes this lock itself to store m_titleEnd, so it runs first; the flag then makes
    // the next paint fit the title to the new end. The title also returns to the left.
    std::lock_guard<VCriticalSection> lock(m_titleLock);
    m_titleAlign = TITLE_LEFT;
    m_titleDirty = true;
}

void ZVWinBase::BuildFrame() {
    int w, h;
    GetSize(&w, &h);
    const ZVPixelSpace space(w, h);
    const int cw = Rect(WIN_UP_CORNER).Width(), ch = Rect(WIN_UP_CORNER).Height();
    const int sh = Rect(WIN_UP_STRIP).Height();
    const int bw = Rect(WIN_DOWN_CORNER).Width(), bh = Rect(WIN_DOWN_CORNER).Height();
    const int dh = Rect(WIN_DOWN_STRIP).Height();
    ZVSetSkinQuad(&m_topLeft, space, 0, 0, cw, ch, g_win_uv[WIN_UP_CORNER]);
    ZVSetSkinQuad(&m_topRight, space, w - cw, 0, w, ch, g_win_uv[WIN_UP_CORNER], true);
    ZVSetSkinQuad(&m_topStrip, space, cw, 0, w - cw, sh, g_win_uv[WIN_UP_STRIP]);
    ZVSetSkinQuad(&m_bottomLeft, space, 0, h - bh, bw, h, g_win_uv[WIN_DOWN_CORNER]);
    ZVSetSkinQuad(&m_bottomRight, space, w - bw, h - bh, w, h, g_win_uv[WIN_DOWN_CORNER], true);
    ZVSetSkinQuad(&m_bottomStrip, space, bw, h - dh, w - bw, h, g_win_uv[WIN_DOWN_STRIP]);
    // The background and border run between the two strips, not between the corners, which may be
    // taller and are painted over them.
    BuildBackground(space, w, sh, h - dh);
    BuildBorder(space, w, sh, h - dh);
    // The icon keeps the bar's right end; the close sprite then keeps its
    // distance from the icon's left edge instead, so neither covers the other.
    const float iconLeft = PlaceIcon(space, w, ch);
    const ZVSkinRect& close = Rect(WIN_CLOSE);
    // With a width of 400, closePos.x 10 and a sprite 16 wide, the sprite spans 374 to 390 without
    // an icon. An icon whose left edge is 375 moves it to 349 to 365, and the title's end becomes
    // 349.
    const float closeRight = (iconLeft >= 0 ? iconLeft : static_cast<float>(w)) -
                             static_cast<float>(g_win_rects.closePos.x);
    const float closeTop = static_cast<float>(g_win_rects.closePos.y);
    ZVSetSkinQuad(&m_closeButton, space, closeRight - close.Width(), closeTop, closeRight,
                  closeTop + close.Height(), g_win_uv[WIN_CLOSE]);
    std::lock_guard<VCriticalSection> lock(m_titleLock);
    m_titleEnd = m_closeEnabled ? closeRight - close.Width()
                                : (iconLeft >= 0 ? iconLeft : static_cast<float>(w) - 1.25f * cw);
}

void ZVWinBase::BuildBackground(const ZVPixelSpace& space, int width, int top, int bottom) {
    std::lock_guard<VCriticalSection> lock(m_frameLock);
    const float x0 = space.X(0), x1 = space.X(static_cast<float>(width));
    const float y0 = space.Y(static_cast<float>(bottom)), y1 = space.Y(static_cast<float>(top));
    // Strip order: bottom left, top left, bottom right, top right. Another order would fold the
    // two triangles over each other.
    const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
    for (int i = 0; i < 4; ++i) {
        std::copy(m_bgColor, m_bgColor + 4, m_bgVertices[i].rgba);
        m_bgVertices[i].x = corners[i][0];
        m_bgVertices[i].y = corners[i][1];
    }
    m_background.SetVertices(m_bgVertices, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
    m_bgBuilt = true;
}

void ZVWinBase::BuildBorder(const ZVPixelSpace& space, int width, int top, int bottom) {
    // Half pixels put each line on the centre of a pixel column: at width 400 these are columns 0,
    // 1, 399 and 398. Vertices go in pairs, so i / 2 picks the line and i % 2 its end.
    const float xs[4] = {0.5f, 1.5f, width - 0.5f, width - 1.5f};
    ZVColorVertex lines[8];
    for (int i = 0; i < 8; ++i) {
        lines[i] = ZVColorVertex{{BORDER_GREY, BORDER_GREY, BORDER_GREY, 255},
                                 space.X(xs[i / 2]),
                                 space.Y(static_cast<float>(i % 2 ? bottom : top))};
    }
    m_border.SetVertices(lines, 8, GL_LINES, GL_C4UB_V2F);
}

// Only the icon's positions change: its own texture coordinates, vertex
// count, primitive and format stay, its extent mapped onto the new place.
// Gives the icon's left edge in pixels, or -1 when there is no icon to show.
float ZVWinBase::PlaceIcon(const ZVPixelSpace& space, int width, int cornerHeight) {
    const GLGeometry* geometry = m_icon.GetGeometry();
    if (m_icon.GetTexture() == 0 || geometry->format != GL_T2F_V3F || !geometry->data ||
        geometry->count == 0) {
        return -1;
    }
    const float iw = static_cast<float>(cornerHeight - 4);
    const float ih = iw * g_menu_cell_width / g_menu_cell_height;
    const float right = static_cast<float>(width - ICON_RIGHT_MARGIN);
    const float left = right - iw, top = static_cast<float>(ICON_TOP_MARGIN), bottom = top + ih;
    // GL_T2F_V3F holds five floats a vertex: two texture coordinates, then x, y and z. Hence the
    // stride of 5 and the offsets 2 and 3.
    std::vector<float> vertices(static_cast<const float*>(geometry->data),
                                static_cast<const float*>(geometry->data) + geometry->count * 5);
    float minX = vertices[2], maxX = vertices[2], minY = vertices[3], maxY = vertices[3];
    for (unsigned i = 0; i < geometry->count; ++i) {
        minX = std::min(minX, vertices[i * 5 + 2]);
        maxX = std::max(maxX, vertices[i * 5 + 2]);
        minY = std::min(minY, vertices[i * 5 + 3]);
        maxY = std::max(maxY, vertices[i * 5 + 3]);
    }
    // A flat extent counts as 1 to avoid dividing by zero. The extent is measured afresh at each
    // layout, so positions left by the last one map correctly again.
    const float spanX = maxX > minX ? maxX - minX : 1, spanY = maxY > minY ? maxY - minY : 1;
    for (unsigned i = 0; i < geometry->count; ++i) {
        float& x = vertices[i * 5 + 2];
        float& y = vertices[i * 5 + 3];
        x = space.X(left + (x - minX) / spanX * iw);
        // The lowest y goes to the bottom edge, since pixel rows count downwards while the icon's
        // y counts upwards.
        y = space.Y(bottom - (y - minY) / spanY * ih);
    }
    m_icon.SetVertices(vertices.data(), geometry->count, geometry->mode, GL_T2F_V3F);
    return left;
}

// Render thread, m_titleLock held. GLText centres the text on its anchor.
void ZVWinBase::PlaceTitle() {
    m_titleDirty = false;
    if (!m_title) return;
    int w, h;
    GetSize(&w, &h);
    const float height = static_cast<float>(std::max(h, 1));
    const float a = static_cast<float>(w) / height;
    const float cw = static_cast<float>(Rect(WIN_UP_CORNER).Width());
    // A long title stops, with dots, half a corner short of the close sprite
    // (or of the icon) instead of running under it.
    const int room = static_cast<int>(m_titleEnd - 1.75f * cw);
    m_drawnTitle = m_framed ? ZVFitText(m_titleText, *m_title, room) : *m_title;
    const float tw = static_cast<float>(m_titleText.GetPixelWidth(m_drawnTitle));
    const float ch = static_cast<float>(Rect(WIN_UP_CORNER).Height());
    // One pixel is 2 / height in these units. The centre lies half the bar's height less a quarter
    // of the font size below the top: 9 pixels for a bar of 24 and a font of 12.
    m_titleY = 1 - ch / height + g_font_size / (2 * height);
    if (m_titleAlign == TITLE_LEFT) {
        // The anchor is the text's centre, so half its width in pixels, tw / height in these
        // units, is added to the left margin.
        m_titleX = -a + tw / height + 2.5f * cw / height;
    } else if (m_titleAlign == TITLE_RIGHT) {
        m_titleX = a - tw / height - 2.5f * cw / height;
    } else {
        m_titleX = 0;
    }
    m_shadowX = m_titleX;
    m_shadowY = m_titleY + 2 / height;
}

void ZVWinBase::PaintTitle() {
    std::lock_guard<VCriticalSection> lock(m_titleLock);
    if (m_titleDirty) PlaceTitle();
    if (!m_title || m_drawnTitle.empty()) return;
    // The black copy goes first, one pixel higher, so that the white text covers all but its upper
    // edge.
    m_titleText.SetColor(0, 0, 0, 255);
    m_titleText.Translate(m_shadowX, m_shadowY, 0);
    m_titleText.Draw(m_drawnTitle);
    m_titleText.SetColor(255, 255, 255, 255);
    m_titleText.Translate(m_titleX, m_titleY, 0);
    m_titleText.Draw(m_drawnTitle);
}

void ZVWinBase::OnPaint(GLWindow*, GLCamera*, int) {
    if (!m_framed) return;
    {
        // SetBackgroundColor may replace these vertices from another thread, so the draw holds the
        // lock; the other parts are not touched by that setter.
        std::lock_guard<VCriticalSection> lock(m_frameLock);
        m_background.Draw();
    }
    m_border.Draw();
    for (GLTex* part : {&m_topStrip, &m_bottomStrip, &m_topLeft, &m_topRight, &m_bottomLeft,
                        &m_bottomRight}) {
        part->Draw();
    }
    if (m_closeEnabled) m_closeButton.Draw();
    m_icon.Draw();
    PaintTitle();
}

// The whole title bar closes, not only the close sprite, also when the sprite
// is not painted.
void ZVWinBase::ReportBarClick(const GLPoint* point) {
    // The point's y counts from the window's top. The callback may call Destroy on this window, so
    // nothing follows it here.
    if (m_onClose && point->y < m_barHeight) m_onClose(this, m_onCloseUser);
}

void ZVWinBase::OnClick(GLWindow*, int button, const GLPoint* point, int) {
    if (button == GLW_BUTTON_LEFT) ReportBarClick(point);
}

// Any pointer counts, whereas OnClick accepts the left mouse button alone.
void ZVWinBase::OnPointerClick(GLWindow*, int, const GLPoint* point) { ReportBarClick(point); }
