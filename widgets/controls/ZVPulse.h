#pragma once
// ZVPulse: the momentary push button of a list row (element pulse): on while
// held, idle when let go.
//
// Value: 1 byte, 0 off, any other value on. Parameter byte 0: rev. A left
// press (or a pointer press) takes the pointer capture, so the list does
// not scroll and the release reaches the pulse wherever it happens, and
// sends 1 (rev: 0); any release sends the idle value rev, both with
// UIDataPoint::SetByte (not forced). A lost release arrives as a mouse-up
// too; a pulse destroyed while held (a reload, a logout) sends the idle
// value, so the device never keeps running.
//
// Threads: as ZVOnOffBase; m_held is written by input handlers and read by
// the destructor, which all run under the window manager's lock.
#include "widgets/controls/ZVOnOffBase.h"

class ZVPulse : public ZVOnOffBase {
 public:
  ZVPulse(ZVWElement* row, UIBinding* binding);
  // Positioned forms (no caller yet): the picture centred.
  ZVPulse(int width, int height, int x, int y, GLWindow* parent);
  ZVPulse(int width, int height, int x, int y, UIDataPoint* point, GLWindow* parent);
  ~ZVPulse() override;

  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;

 private:
  void Hold();
  void LetGo();

  bool m_held = false;
};
