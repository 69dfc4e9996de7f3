/*
 * Draws a button in one of two looks, chosen by a flag that the press handlers set and OnPaint
 * reads.
 */
#include "app/ZVMSettings.h"

#include "app/AppFolders.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/skin/ZVLayout.h"

namespace {

constexpr int kBigScreenWidth = 640;  // wider screens take the big button

}  // namespace

ZVMSettings::ZVMSettings() {
  // Same limit as in OnCreate, so that size and picture match: 640 pixels still gives 49 x 45 and
  // the small picture, 641 gives 73 x 68 and the big one.
  const bool big = g_screen_width > kBigScreenWidth;
  Create(big ? 73 : 49, big ? 68 : 45, nullptr);
  SetPosition(0, 0);
}

ZVMSettings::~ZVMSettings() { m_looks.Release(); }

void ZVMSettings::OnCreate(GLWindow*, GLCamera*) {
  int w = 0, h = 0;
  GLWindowManager::ScreenSize(&w, &h);
  const char* picture = w > kBigScreenWidth ? "settings_big.vpg" : "settings.vpg";
  if (m_looks.Open(g_data_folder + picture)) m_looks.Build(GetAspect());
}

void ZVMSettings::OnPaint(GLWindow*, GLCamera*, int) { m_looks.Draw(m_pressed.load()); }

void ZVMSettings::OnMouseDown(GLWindow*, int button, const GLPoint*, int) {
  if (button == GLW_BUTTON_LEFT) m_pressed = true;
}
void ZVMSettings::OnMouseUp(GLWindow*, int, const GLPoint*, int) { m_pressed = false; }
void ZVMSettings::OnPointerDown(GLWindow*, int, const GLPoint*, int) { m_pressed = true; }
void ZVMSettings::OnPointerUp(GLWindow*, int, const GLPoint*, int) { m_pressed = false; }
