#pragma once
// ZVWinBase: the framed window of the client (menu windows, message boxes,
// the password window, the login and settings screens). It paints a frame
// from the window skin (title bar of two corners and a strip, bottom corners
// and strip, a translucent background, grey side borders), a bold title with
// a one-pixel shadow, an optional close sprite and an optional icon at the
// right of the title bar, and reports clicks on the title bar to its close
// callback. A title too long for the bar is cut with dots before the close
// sprite (or the icon). Subclasses create the window (GLWindow::Create).
//
// Threads: construct on any thread. SetTitle, SetTitleAligned and
// SetBackgroundColor may be called from any thread while the window lives
// (another thread tests it with GLIsWindow under GLWindowLock first); they
// only store: the title is measured, placed and built by the render thread in
// its next paint, since the font cache is the render thread's alone.
// OnCreate, OnResize and OnPaint run on the render thread, the click handlers
// on the main thread, both under the window manager's lock.
// Locks: m_titleLock guards the title, its drawn cut, its alignment, its
// dirty flag and anchors; m_frameLock guards the background colour and vertices.
//
// When the skin's description cannot be read, or is refused (its frame does
// not fit the smallest framed window the client opens), the window stays
// unframed: it paints nothing of its own and its title bar is 0 pixels high;
// a later framed window tries the skin again.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "base/VCriticalSection.h"
#include "framework/gl/GLObj.h"
#include "framework/gl/GLTex.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLWindow.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/skin/ZVWinSkin.h"

class ZVWinBase : public GLWindow {
public:
    typedef void (*CloseCallback)(ZVWinBase* window, void* user);
    typedef void (*ItemCallback)(void* user);

    enum { TITLE_LEFT = -1, TITLE_CENTRE = 0, TITLE_RIGHT = 1 };

    // The icon may be null; its geometry, texture (not owned) and colour are
    // copied, so the caller keeps it.
    explicit ZVWinBase(GLTex* icon);
    ZVWinBase(GLTex* icon, ItemCallback itemCallback, void* itemUser);
    ZVWinBase(GLTex* icon, bool closeEnabled);
    ~ZVWinBase() override;

    // Left-aligned; null clears the title.
    void SetTitle(const char16_t* text);
    // align -1 left, 1 right, anything else centred; the next resize places
    // the title left-aligned again.
    void SetTitleAligned(const char16_t* text, int align);
    // The area inside the frame in window pixels.
    void GetClientRect(GLRect* out);
    void SetCloseCallback(CloseCallback callback, void* user);
    void SetItemCallback(ItemCallback callback, void* user);
    void SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    std::array<uint8_t, 4> GetBackgroundColor();
    // The title as last drawn, cut to its room in the bar (render thread; tests).
    std::u16string GetDrawnTitle() {
        std::lock_guard<VCriticalSection> lock(m_titleLock);
        return m_drawnTitle;
    }
    // Title bar height in pixels (the height of up/corner; 0 until created
    // and while unframed).
    int GetBarHeight() const { return m_barHeight.load(); }
    bool IsFramed() const { return m_framed.load(); }

    void OnCreate(GLWindow* window, GLCamera* camera) override;
    void OnResize(GLWindow* window, GLCamera* camera) override;
    void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
    void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
    void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;

protected:
    ItemCallback m_onItem = nullptr;
    void* m_onItemUser = nullptr;

private:
    void CopyIcon(GLTex* icon);
    void BuildFrame();
    void BuildBackground(const ZVPixelSpace& space, int width, int top, int bottom);
    void BuildBorder(const ZVPixelSpace& space, int width, int top, int bottom);
    float PlaceIcon(const ZVPixelSpace& space, int width, int cornerHeight);
    void PlaceTitle();
    void PaintTitle();
    void ReportBarClick(const GLPoint* point);

    GLTex m_topLeft, m_topStrip, m_topRight, m_bottomLeft, m_bottomStrip, m_bottomRight;
    GLObj m_background;
    VCriticalSection m_frameLock;
    uint8_t m_bgColor[4] = {30, 30, 30, 242};
    ZVColorVertex m_bgVertices[4] = {};
    bool m_bgBuilt = false;
    GLObj m_border;
    GLText m_titleText;
    GLTex m_closeButton;
    GLTex m_icon;
    std::atomic<int> m_barHeight{0};
    std::atomic<bool> m_framed{false};
    bool m_closeEnabled = true;
    float m_titleX = 0, m_titleY = 0, m_shadowX = 0, m_shadowY = 0;
    std::optional<std::u16string> m_title;  // as the fonts draw it
    std::u16string m_drawnTitle;            // the same, cut to end before the close sprite
    float m_titleEnd = 0;  // pixels: where the bar's sprites start (render thread)
    int m_titleAlign = TITLE_LEFT;
    bool m_titleDirty = false;
    VCriticalSection m_titleLock;
    CloseCallback m_onClose = nullptr;
    void* m_onCloseUser = nullptr;
};
