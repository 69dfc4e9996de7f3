// The welcome screen: the product's mark at the top, the maker's at the
// bottom, two captions and three picture buttons, START (the login
// decision), DEMO (the built-in demo) and "discover UVO" (the product's web
// page). A click stores the choice and destroys the window; its destroy
// callback acts on the choice.
//
// Threads: constructed on any thread; OnCreate, OnPaint and DrawButton on the
// render thread; the press, release and click callbacks on the main thread.
// The pressed flags and the choice are atomics; no lock of its own.
#pragma once

#include "app/ZVTwoLooks.h"
#include "framework/gl/GLObj.h"
#include "framework/gl/GLTex.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLWindow.h"

#include <atomic>

enum {
  WELCOME_NONE = -1,  // closed without a choice (shutdown)
  WELCOME_START = 0,
  WELCOME_DEMO = 1,
  WELCOME_DISCOVER = 2,
};

class ZVWWelcome : public GLWindow {
 public:
  ZVWWelcome(int width, int height, int x, int y, GLWindow* parent);
  ~ZVWWelcome() override;

  int GetChoice() const { return m_choice.load(); }
  // The three button windows (null until the screen is made), for tests.
  GLWindow* GetButton(int choice) const;

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

  static void SetButtonDown(GLWindow* button, int which, const GLPoint* point, int keys, void* user);
  static void SetButtonUp(GLWindow* button, int which, const GLPoint* point, int keys, void* user);
  static void Choose(GLWindow* button, int which, const GLPoint* point, int keys, void* user);
  static void ChoosePointer(GLWindow* button, int id, const GLPoint* point, void* user);
  static void SetPointerDown(GLWindow* button, int id, const GLPoint* point, int extra, void* user);
  static void DrawButton(GLWindow* button, GLCamera* camera, int pass, void* user);

 private:
  bool LoadPictures();
  void BuildLogo(GLTex& logo, float centreY);
  void BuildBand(int discoverTop);
  GLWindow* MakeButton(int width, int height, int x, int top);
  int IndexOf(const GLWindow* button) const;

  GLTex m_logo;
  GLTex m_maker_logo;
  ZVTwoLooks m_light;  // START and DEMO
  ZVTwoLooks m_dark;   // "discover UVO"
  GLText m_start_label;
  GLText m_demo_label;
  GLText m_discover_label;
  GLText m_caption1;
  GLText m_caption2;
  GLObj m_band;
  float m_caption1_y = 0;
  float m_caption2_y = 0;
  std::atomic<bool> m_down[3] = {false, false, false};
  std::atomic<GLWindow*> m_buttons[3] = {nullptr, nullptr, nullptr};
  std::atomic<int> m_choice{WELCOME_NONE};
};
