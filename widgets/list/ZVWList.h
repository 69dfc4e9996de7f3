#pragma once
// ZVWList: the vertically scrolling list of a window: one ZVWElement row per
// widget record, a ZVWScroll bar beside it (a sibling, child of the window),
// scrolling by moving the list's camera. A drag follows the finger or mouse,
// a flick keeps moving with inertia, a drag past either end bounces back
// (ZVKineticScroll), and the bar fades out when the movement stops. Every row
// and its control forward their press, move and release to the list, so a
// drag begun anywhere on a row scrolls the list.
//
// The item callback tells the owner that the list is ready: the last row
// calls it once its control exists, and a list without rows calls it at the
// end of its own OnCreate, so every list calls it exactly once and a window
// without widgets still appears.
//
// Threads: OnCreate and OnPaint run on the render thread, input handlers
// and the row forwarders on the main thread, all under the window manager's
// lock. The camera is locked by itself; the tweens are atomic. ActivateAll,
// DeactivateAll and SetOpenCallbackAll run under the manager's lock too
// (the menu's window transitions), as the rows are built under it.
#include <vector>

#include "framework/gl/GLTween.h"
#include "framework/gl/GLWindow.h"
#include "widgets/list/ZVKineticScroll.h"
#include "widgets/list/ZVWElement.h"

class ZVWScroll;
class ZVWindow;
struct UIWindowRecord;

class ZVWList : public GLWindow, private ZVKineticScrollHost {
 public:
  ZVWList(UIWindowRecord* record, int width, int height, int x, int y, ZVWindow* owner,
          ZVWElement::ItemCallback itemCallback, void* itemUser,
          ZVWElement::OpenCallback openCallback, void* openUser);
  ~ZVWList() override;

  void ActivateAll();
  void DeactivateAll();
  void SetOpenCallbackAll(ZVWElement::OpenCallback callback, void* user);
  void ScrollTo(float y) override;
  void Settle(float y) { m_kinetics.Settle(y); }
  // The clock of the tweens and of the bar's fade (tests); null is VClock::NowMs.
  void SetClock(GLTweenClock clock);

  unsigned GetRowCount() const { return static_cast<unsigned>(m_rows.size()); }
  ZVWElement* GetRow(unsigned index) const { return index < m_rows.size() ? m_rows[index] : nullptr; }
  ZVWScroll* GetScrollBar() const { return m_scrollBar; }
  const ZVKineticScroll& GetKinetics() const { return m_kinetics; }
  int GetContentHeight() const { return m_kinetics.GetContentHeight(); }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseMove(GLWindow* window, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerMove(GLWindow* window, int id, const GLPoint* point) override;

 private:
  // ZVKineticScrollHost.
  float GetEyeY() override;
  float GetAppliedEyeY() override;
  bool IsCaptureHeld() override;
  void BeginDrag() override;
  void EndPress() override;
  void FadeBar() override;

  void BuildRows(int width, int height);
  void BuildScrollBar(int width, int height);
  void InstallForwarders(ZVWElement* row);
  ZVWScroll* LiveScrollBar();

  UIWindowRecord* m_record;
  std::vector<ZVWElement*> m_rows;
  ZVWScroll* m_scrollBar = nullptr;
  GLCamera* m_camera = nullptr;
  ZVKineticScroll m_kinetics;
  GLTweenClock m_clock = nullptr;
  ZVWElement::ItemCallback m_onItem;
  void* m_onItemUser;
  ZVWElement::OpenCallback m_onOpen;
  void* m_onOpenUser;
  ZVWindow* m_owner;
  int m_left = 0;  // the list's position in its owner, for the bar
  int m_top = 0;
};
