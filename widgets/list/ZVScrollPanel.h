#pragma once
// ZVScrollPanel: a plain window that holds children taller than itself and
// scrolls them vertically by moving its own surface camera: a drag follows
// the pointer, a quick release continues with inertia, an overshoot springs
// back into range (ZVKineticScroll), and a ZVWScroll bar beside it shows
// while the content moves and fades when it stops. The weekly program puts
// its hour rows in one.
//
// Threads: the input handlers run on the main thread, OnCreate and OnPaint
// on the render thread, UpdateContent on the owner's thread (the weekly
// program calls it from its render-thread OnPaint); all of them hold the
// window manager's lock (UpdateContent takes it to walk the window list),
// which guards the press state and the camera; the tweens and the bar's
// position are atomic.
#include "framework/gl/GLTween.h"
#include "framework/gl/GLWindow.h"
#include "widgets/list/ZVKineticScroll.h"

class GLCamera;
class ZVWScroll;

class ZVScrollPanel : public GLWindow, private ZVKineticScrollHost {
 public:
  ZVScrollPanel(int width, int height, int x, int y, GLWindow* parent);
  ~ZVScrollPanel() override;
  ZVScrollPanel(const ZVScrollPanel&) = delete;
  ZVScrollPanel& operator=(const ZVScrollPanel&) = delete;

  // Called by the owner once its children exist: adopts them (their events
  // come to the panel's handlers) and builds the scroll bar anew.
  void UpdateContent();
  void ScrollTo(float y) override;
  void Settle(float y) { m_kinetics.Settle(y); }
  // The clock of the tweens and the bar's fade; null is VClock::NowMs.
  void SetClock(GLTweenClock clock);
  // Called when a drag begins (main thread, after the panel took the
  // capture): the owner ends its children's presses, which will see no
  // release of their own.
  using DragStartCallback = void (*)(void* user);
  void SetDragStartCallback(DragStartCallback fn, void* user);

  ZVWScroll* GetScrollBar();
  // How far the content is scrolled, in pixels: 0 at the top, positive down it.
  int GetPosition() { return m_kinetics.PixelsOf(-GetEyeY()); }
  const ZVKineticScroll& GetKinetics() const { return m_kinetics; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseMove(GLWindow* window, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerMove(GLWindow* window, int id, const GLPoint* point) override;

 private:
  void Adopt(GLWindow* child);
  // ZVKineticScrollHost.
  float GetEyeY() override;
  float GetAppliedEyeY() override;
  bool IsCaptureHeld() override;
  void BeginDrag() override;
  void EndPress() override;
  void FadeBar() override;

  ZVKineticScroll m_kinetics;
  ZVWScroll* m_scrollBar = nullptr;
  GLCamera* m_camera = nullptr;
  GLTweenClock m_clock = nullptr;
  int m_contentHeight = 0;
  DragStartCallback m_onDragStart = nullptr;
  void* m_onDragStartUser = nullptr;
};
