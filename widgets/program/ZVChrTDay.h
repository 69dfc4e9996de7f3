#pragma once
// ZVChrTDay: one of the weekly program's seven day buttons: a one-letter
// label on a quad that is grey, light blue while pressed, and blue once
// selected. A click selects it and is reported through the window's click
// callbacks (GLWindow::SetOnClick, SetOnPointerClick), which the program
// installs.
//
// Threads: constructed, created and drawn on the render thread, input on the
// main thread; SetSelected from the program's handlers. m_lock guards the
// label and the quad's vertices, which paint reads.
#include <cstdint>
#include <string>

#include "base/VCriticalSection.h"
#include "framework/gl/GLObj.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLWindow.h"
#include "widgets/skin/ZVSkinQuad.h"

class ZVChrTDay : public GLWindow {
 public:
  ZVChrTDay(int width, int height, int x, int y, GLWindow* parent);
  ~ZVChrTDay() override;

  void SetLabel(const std::u16string& label);
  std::u16string GetLabel();
  void SetSelected(bool selected);
  bool IsSelected() const { return m_selected != 0; }

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void OnMouseDown(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnMouseUp(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnClick(GLWindow* window, int button, const GLPoint* point, int keys) override;
  void OnPointerDown(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerUp(GLWindow* window, int id, const GLPoint* point, int extra) override;
  void OnPointerClick(GLWindow* window, int id, const GLPoint* point) override;

 private:
  void Paint(const uint8_t* rgba);
  void Select();

  GLText m_text;
  std::u16string m_label;
  VCriticalSection m_lock;
  uint8_t m_selected = 0;
  ZVColorVertex m_vertices[4] = {};
  bool m_dirty = true;
  GLObj m_quad;
};
