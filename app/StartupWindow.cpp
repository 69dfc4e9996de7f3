/*
 * Turns the asked window kind into a plan: full screen takes the screen as it is, the other kinds
 * pass through Fit.
 */
#include "app/StartupWindow.h"

#include <algorithm>

namespace {

constexpr int kMaxSide = 32767;  // X refuses a larger window

// The minimum is applied last, so it wins over a smaller screen: a limit of 300 with a minimum of
// 400 gives 400.
int Fit(int side, int screenSide, int minSide) {
  const int limit = screenSide > 0 ? screenSide : kMaxSide;
  return std::max(minSide, std::min(side, limit));
}

}  // namespace

StartupWindow PlanStartupWindow(const WindowSize& asked, ScreenSize screen, FrameExtents frame) {
  StartupWindow plan;
  const bool screenKnown = screen.width > 0 && screen.height > 0;
  int width = asked.width, height = asked.height;
  switch (asked.kind) {
    case WindowSizeKind::FullScreen:
      plan.fullScreen = true;
      if (screenKnown) {
        plan.width = screen.width;
        plan.height = screen.height;
      }
      return plan;
    case WindowSizeKind::ScreenSize:
      // With no known screen the plan keeps its minimum-size defaults.
      if (!screenKnown) return plan;
      plan.atOrigin = true;
      width = screen.width - frame.left - frame.right;
      height = screen.height - frame.top - frame.bottom;
      break;
    case WindowSizeKind::Numbers:
      break;
  }
  plan.width = Fit(width, screen.width, kMinWindowWidth);
  plan.height = Fit(height, screen.height, kMinWindowHeight);
  return plan;
}
